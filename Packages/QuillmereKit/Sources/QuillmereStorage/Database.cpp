#include "QuillmereStorage/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

namespace quillmere {

namespace {

// How long a statement waits for another connection's lock before it fails.
constexpr std::chrono::milliseconds busyTimeout {5000};

// SQLite reads its texts as NUL-terminated UTF-8.
QByteArray utf8(QAnyStringView text)
{
    return text.toString().toUtf8();
}

DatabaseError lastError(sqlite3* handle)
{
    return DatabaseError::sqlite(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_errcode(handle));
}

sqlite3_stmt* prepare(sqlite3* handle, QAnyStringView sql)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, utf8(sql).constData(), -1, &prepared, nullptr) != SQLITE_OK)
        throw lastError(handle);
    return prepared;
}

// Bind results are not checked: a value past the last parameter has nowhere
// to go, and a parameter without a value stays NULL, which NOT NULL columns
// then refuse.
void bind(sqlite3_stmt* prepared, const std::vector<SQLValue>& bindings)
{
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
}

} // namespace

void Database::Close::operator()(sqlite3* handle) const
{
    sqlite3_close_v2(handle);
}

void Database::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

// One run of a statement with its parameters bound. A kept statement is reset
// and its bindings cleared afterwards, ready for its next run; any other is
// finalised.
class Database::BoundStatement {
public:
    BoundStatement(sqlite3_stmt* statement, bool kept)
        : m_statement(statement)
        , m_keptStatements(kept)
    {
    }
    BoundStatement(BoundStatement&& other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr))
        , m_keptStatements(other.m_keptStatements)
    {
    }
    BoundStatement& operator=(BoundStatement&&) = delete;
    ~BoundStatement()
    {
        if (!m_statement)
            return;
        if (m_keptStatements) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        } else {
            sqlite3_finalize(m_statement);
        }
    }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
    bool m_keptStatements;
};

Database::BoundStatement Database::boundStatement(QAnyStringView sql, const std::vector<SQLValue>& bindings)
{
    const auto kept = m_keptStatements.find(sql.toString());
    // A kept statement still stepping (a row mapping that runs the same
    // query) cannot serve a second run at once: that one gets its own.
    const bool reuse = kept != m_keptStatements.end() && !sqlite3_stmt_busy(kept->second.get());
    if (reuse && !kept->second) {
        kept->second.reset(prepare(m_handle.get(), sql));
        ++m_prepared;
    }
    sqlite3_stmt* const prepared = reuse ? kept->second.get() : prepare(m_handle.get(), sql);
    if (!reuse)
        ++m_prepared;
    BoundStatement statement(prepared, reuse);
    bind(statement.get(), bindings);
    return statement;
}

void Database::keepPrepared(QAnyStringView sql)
{
    std::lock_guard hold(m_lock);
    m_keptStatements.try_emplace(sql.toString());
}

// URI names are understood so that a file can be attached read-only
// ("file:…?mode=ro"); plain paths open as before.
Database::Database(const QString& path)
    : Database(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI)
{
}

Database Database::readOnly(const QString& path)
{
    return Database(path, SQLITE_OPEN_READONLY);
}

Database::Database(const QString& path, int flags)
{
    sqlite3* opened = nullptr;
    // NOMUTEX: the connection's own lock is the only guard, so SQLite's
    // per-connection mutex would be paid for nothing.
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    m_handle.reset(opened);
    if (result != SQLITE_OK) {
        if (!opened)
            throw DatabaseError::sqlite(QStringLiteral("cannot open"), SQLITE_NOMEM);
        throw lastError(opened);
    }
    // The application and the agent share the file: wait for the other's
    // write to end rather than failing at once.
    sqlite3_busy_timeout(opened, static_cast<int>(busyTimeout.count()));
    // Only our own statements call it: never a view or trigger of the file.
    if (sqlite3_create_function_v2(opened, "visit_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &m_rowVisit, nullptr,
                                   &Database::visitRow, &Database::endVisit, nullptr)
        != SQLITE_OK)
        throw lastError(opened);
}

void Database::visitRow(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* visit = static_cast<RowVisit*>(sqlite3_user_data(context));
    if (!visit->visit) {
        sqlite3_result_error(context, "visit_row() called outside a visit of rows", -1);
        return;
    }
    // No exception may cross SQLite's frames: it is kept, the query ended
    // with an error, and visitRows() throws it again.
    try {
        (*visit->visit)(Row(values));
    } catch (...) {
        visit->failure = std::current_exception();
        sqlite3_result_error(context, "the visit of a row failed", -1);
    }
}

void Database::endVisit(sqlite3_context* context)
{
    sqlite3_result_null(context);
}

void Database::switchToWriteAheadLog()
{
    std::lock_guard hold(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + busyTimeout;
    for (;;) {
        const int result = sqlite3_exec(m_handle.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            return;
        if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            throw lastError(m_handle.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard hold(m_lock);
    sqlite3_busy_timeout(m_handle.get(), static_cast<int>(timeout.count()));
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
    const BoundStatement statement = boundStatement(sql, bindings);
    const int result = sqlite3_step(statement.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw lastError(m_handle.get());
}

void Database::eachRow(QAnyStringView sql, const std::vector<SQLValue>& bindings,
                       const std::function<void(const Row&)>& visit)
{
    std::lock_guard hold(m_lock);
    const BoundStatement statement = boundStatement(sql, bindings);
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

void Database::visitRows(QAnyStringView sql, const std::vector<SQLValue>& bindings,
                         const std::function<void(const Row&)>& visit)
{
    std::lock_guard hold(m_lock);
    // A visit may run another on the same connection: the outer one's
    // visitor is back in place when the inner one ends.
    struct Restore {
        RowVisit& slot;
        RowVisit outer;
        ~Restore() { slot = std::move(outer); }
    } restore {m_rowVisit, std::exchange(m_rowVisit, RowVisit {&visit, nullptr})};
    const BoundStatement statement = boundStatement(sql, bindings);
    for (;;) {
        const int result = sqlite3_step(statement.get());
        if (result == SQLITE_DONE)
            return;
        if (result == SQLITE_ROW)
            continue;
        if (m_rowVisit.failure)
            std::rethrow_exception(m_rowVisit.failure);
        throw lastError(m_handle.get());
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

std::int64_t Database::dataVersion()
{
    return queryFirst("PRAGMA data_version", {}, [](const Row& row) { return row.integer(0); }).value_or(0);
}

bool Database::isReadOnly()
{
    std::lock_guard hold(m_lock);
    return sqlite3_db_readonly(m_handle.get(), "main") == 1;
}

std::int64_t Database::changesMade()
{
    std::lock_guard hold(m_lock);
    return sqlite3_total_changes64(m_handle.get());
}

void Database::control(const char* sql)
{
    std::lock_guard hold(m_lock);
    m_keptStatements.try_emplace(QString::fromLatin1(sql));
    run(sql);
}

std::int64_t Database::statementsPrepared()
{
    std::lock_guard hold(m_lock);
    return m_prepared;
}

bool Database::inTransaction()
{
    std::lock_guard hold(m_lock);
    return sqlite3_get_autocommit(m_handle.get()) == 0;
}

void Database::commit()
{
    try {
        control("COMMIT");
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
        if (inTransaction())
            control("ROLLBACK");
    } catch (const DatabaseError&) {
    }
}

void Database::undoPartQuietly()
{
    try {
        if (!inTransaction())
            return;
        control("ROLLBACK TO part");
        control("RELEASE part");
    } catch (const DatabaseError&) {
    }
}

} // namespace quillmere
