// SPDX-License-Identifier: MIT
// Owners of SQLite's handles, for the full-text word splitter (fulltextquery.cpp, which takes
// FTS5's "unicode61" from an in-memory connection): a connection closed and a statement finalised
// when their owner goes.
#pragma once

#include <memory>
#include <sqlite3.h>
#include <string>

namespace lexivo {

struct DatabaseCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};

/// An open SQLite connection; empty for none.
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

/// Opens a connection with sqlite3_open_v2's flags; empty when it cannot be opened (the handle
/// SQLite hands back even then is closed).
Database OpenDatabase(const std::string &path, int flags);

/// Closes the connection now and says whether SQLite closed it (it cannot while a statement is
/// open). True when there was none.
bool CloseDatabase(Database &db);

/// A prepared statement finalised with its owner; empty when the SQL could not be prepared.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace lexivo
