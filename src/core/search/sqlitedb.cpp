// SPDX-License-Identifier: MIT
#include "search/sqlitedb.h"

namespace lexivo {

Database OpenDatabase(const std::string &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database owned(db);
    if (rc != SQLITE_OK) {
        owned.reset();
    }
    return owned;
}

bool CloseDatabase(Database &db)
{
    return sqlite3_close(db.release()) == SQLITE_OK;
}

Statement::Statement(sqlite3 *db, const char *sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

} // namespace lexivo
