#include "QuillmereStorage/Database.h"

#include <sqlite3.h>

namespace quillmere {

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// SQLite reads its texts as NUL-terminated UTF-8.
QByteArray utf8(QAnyStringView text)
{
    return text.toString().toUtf8();
}

DatabaseError lastError(sqlite3* handle)
{
    return DatabaseError::sqlite(QString::fromUtf8(sqlite3_errmsg(handle)));
}

// The statement with its parameters bound. Bind results are not checked: a
// value past the last parameter has nowhere to go, and a parameter without a
// value stays NULL, which NOT NULL columns then refuse.
Statement prepare(sqlite3* handle, QAnyStringView sql, const std::vector<SQLValue>& bindings)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, utf8(sql).constData(), -1, &prepared, nullptr) != SQLITE_OK)
        throw lastError(handle);
    Statement statement(prepared);
    int parameter = 1;
    for (const SQLValue& value : bindings) {
        std::visit(
            [&](const auto& payload) {
                using Payload = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<Payload, std::int64_t>) {
                    sqlite3_bind_int64(prepared, parameter, payload);
                } else if constexpr (std::is_same_v<Payload, double>) {
                    sqlite3_bind_double(prepared, parameter, payload);
                } else if constexpr (std::is_same_v<Payload, QString>) {
                    // Up to the first NUL, as SQLite reads a C string; SQLite
                    // keeps its own copy.
                    sqlite3_bind_text(prepared, parameter, payload.toUtf8().constData(), -1,
                                      SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(prepared, parameter);
                }
            },
            value.payload());
        ++parameter;
    }
    return statement;
}

} // namespace

void Database::Close::operator()(sqlite3* handle) const
{
    sqlite3_close_v2(handle);
}

Database::Database(const QString& path)
{
    sqlite3* opened = nullptr;
    // NOMUTEX: the connection's own lock is the only guard, so SQLite's
    // per-connection mutex would be paid for nothing.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &opened, flags, nullptr);
    m_handle.reset(opened);
    if (result != SQLITE_OK) {
        if (!opened)
            throw DatabaseError::sqlite(QStringLiteral("cannot open"));
        throw lastError(opened);
    }
    // The application and the agent share the file: wait for the other's
    // write to end rather than failing at once.
    sqlite3_busy_timeout(opened, 5000);
}

Database Database::inMemory()
{
    return Database(QStringLiteral(":memory:"));
}

void Database::execute(QAnyStringView sql)
{
    std::lock_guard hold(m_lock);
    if (sqlite3_exec(m_handle.get(), utf8(sql).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw lastError(m_handle.get());
}

void Database::run(QAnyStringView sql, const std::vector<SQLValue>& bindings)
{
    std::lock_guard hold(m_lock);
    const Statement statement = prepare(m_handle.get(), sql, bindings);
    const int result = sqlite3_step(statement.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw lastError(m_handle.get());
}

void Database::eachRow(QAnyStringView sql, const std::vector<SQLValue>& bindings,
                       const std::function<void(const Row&)>& visit)
{
    std::lock_guard hold(m_lock);
    const Statement statement = prepare(m_handle.get(), sql, bindings);
    const Row row(statement.get());
    for (;;) {
        const int result = sqlite3_step(statement.get());
        if (result == SQLITE_DONE)
            return;
        if (result != SQLITE_ROW)
            throw lastError(m_handle.get());
        visit(row);
    }
}

std::int64_t Database::userVersion()
{
    std::int64_t version = 0;
    bool first = true;
    eachRow("PRAGMA user_version", {}, [&](const Row& row) {
        if (first)
            version = row.integer(0);
        first = false;
    });
    return version;
}

void Database::commit()
{
    try {
        execute("COMMIT");
    } catch (const DatabaseError&) {
        rollbackQuietly();
        throw;
    }
}

// A failed statement may already have ended the transaction; the error that
// matters is the one that led here.
void Database::rollbackQuietly()
{
    try {
        execute("ROLLBACK");
    } catch (const DatabaseError&) {
    }
}

} // namespace quillmere
