// SPDX-License-Identifier: MIT
#include "search/sqlitedb.h"

namespace lexivo {

namespace {

// A process opens a connection only for the word splitter, in memory. SQLite's defaults give every
// connection about 200 KB of fresh memory written through at once (a lookaside pool and a first
// block of page-cache slots), which costs more to fault in than the connection's use: connections
// take their memory as they need it instead. This can only be set before SQLite starts; when
// something in the process started it first, the defaults stay.
void ConfigureOnce()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
}

} // namespace

Database OpenDatabase(const std::string &path, int flags)
{
    ConfigureOnce();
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
