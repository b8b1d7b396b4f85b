#pragma once

#include "QuillmereStorage/DatabaseError.h"
#include "QuillmereStorage/Row.h"
#include "QuillmereStorage/SQLValue.h"

#include <QAnyStringView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;

namespace quillmere {

// One SQLite connection to one file, shared by reference among threads.
// Every operation holds the connection's recursive lock from preparing its
// statement to finalising it; a transaction holds it from BEGIN to COMMIT or
// ROLLBACK, so other threads' statements never land inside it. Every failure
// is a DatabaseError with SQLite's message. A statement outlives the
// operation that prepared it only when asked to (keepPrepared()).
class Database {
public:
    // Opens or creates the file. Busy waits up to 5 s before reporting the
    // database as locked. Throws DatabaseError.
    explicit Database(const QString& path);
    // A private in-memory database.
    static Database inMemory();
    // Opens an existing file for reading only: nothing done on this
    // connection can change the file. Throws DatabaseError.
    static Database readOnly(const QString& path);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one or more statements separated by semicolons, without bindings;
    // rows they produce are dropped.
    void execute(QAnyStringView sql);
    // Runs one statement to its first step; rows it returns (RETURNING) are
    // dropped. Bindings fill parameters 1, 2, …: missing ones stay NULL,
    // extra ones are ignored.
    void run(QAnyStringView sql, const std::vector<SQLValue>& bindings = {});

    // Maps every result row, in SQLite's order. An exception of the mapping
    // function ends the query and passes through unchanged.
    template <typename Map>
    auto query(QAnyStringView sql, const std::vector<SQLValue>& bindings, Map&& map)
        -> std::vector<std::invoke_result_t<Map&, const Row&>>;
    // The first mapped row of the whole query (no LIMIT is added), or nothing.
    template <typename Map>
    auto queryFirst(QAnyStringView sql, const std::vector<SQLValue>& bindings, Map&& map)
        -> std::optional<std::invoke_result_t<Map&, const Row&>>;
    // Hands every result row to visit, in SQLite's order, keeping none: for
    // a reader that folds many rows into a few figures.
    void eachRow(QAnyStringView sql, const std::vector<SQLValue>& bindings,
                 const std::function<void(const Row&)>& visit);
    // Hands visit every row that the query passes to visit_row(…), the
    // connection's own aggregate function, its arguments being the row's
    // columns: "SELECT visit_row(ts, mode) FROM t WHERE …". Each row is
    // handed over from inside SQLite's walk through the table, which spares
    // a return to the caller and the column calls of every row: for readers
    // of millions of rows. The rows come in the order of SQLite's walk (an
    // aggregate's query orders no rows). An exception of visit ends the query
    // and passes through unchanged.
    void visitRows(QAnyStringView sql, const std::vector<SQLValue>& bindings,
                   const std::function<void(const Row&)>& visit);

    // Runs body inside one write transaction ("BEGIN IMMEDIATE") and returns
    // its value. When body throws, the transaction is rolled back and body's
    // exception passes on; when COMMIT fails, it is rolled back and the
    // commit's error thrown. A transaction inside another fails at its BEGIN.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&>;
    // Inside transaction(): runs body as a part of it that fails on its own.
    // When body throws, only its own changes are undone and its exception
    // passes on; the transaction goes on unless SQLite itself ended it (see
    // inTransaction()), and commits everything else.
    template <typename Body>
    void part(Body&& body);
    // Runs body, which only reads, inside one read transaction ("BEGIN"), so
    // that its many statements see one state of the file and take its read
    // lock once; inside a transaction already, body simply runs in it.
    template <typename Body>
    auto reading(Body&& body) -> std::invoke_result_t<Body&>;
    // Whether a transaction is open on the connection: false once SQLite
    // rolled one back by itself after an error (a full disk, an I/O error).
    bool inTransaction();

    // Switches the file to write-ahead logging. The switch needs the file to
    // itself and SQLite does not wait for that: this waits while another
    // connection holds it, up to the busy timeout. Throws DatabaseError.
    void switchToWriteAheadLog();

    // How long a statement waits for another connection's lock from now on,
    // instead of the 5 s it waits from the open.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // "PRAGMA user_version"; 0 for a new file.
    std::int64_t userVersion();
    // "PRAGMA data_version": changes whenever another connection has committed
    // to the file since this one last asked.
    std::int64_t dataVersion();
    // Whether the file could only be opened for reading: SQLite falls back
    // to that silently when the file or its folder is not ours to write.
    bool isReadOnly();
    // How many rows this connection has changed since it opened.
    std::int64_t changesMade();

    // From now on statement sql stays prepared for the connection's life:
    // run, query and queryFirst with the same text reuse it instead of
    // preparing it again. For the statements that run at every recording step.
    void keepPrepared(QAnyStringView sql);
    // How many statements this connection has compiled since it opened (not
    // counting execute()), kept or not: what shows that a step keeps its own.
    std::int64_t statementsPrepared();

private:
    struct Close {
        void operator()(sqlite3* handle) const;
    };
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    class BoundStatement;

    Database(const QString& path, int flags);

    BoundStatement boundStatement(QAnyStringView sql, const std::vector<SQLValue>& bindings);

    // Runs one of the connection's own statements (BEGIN, COMMIT, savepoints),
    // kept prepared: they run at every step.
    void control(const char* sql);
    // Runs body between begin and COMMIT, rolled back when body throws.
    template <typename Body>
    auto enclosed(const char* begin, Body& body) -> std::invoke_result_t<Body&>;
    void commit();
    void rollbackQuietly();
    void undoPartQuietly();

    // What visit_row(…) hands its rows to, while visitRows() runs.
    struct RowVisit {
        const std::function<void(const Row&)>* visit = nullptr;
        std::exception_ptr failure;
    };
    static void visitRow(sqlite3_context* context, int count, sqlite3_value** values);
    static void endVisit(sqlite3_context* context);

    std::unique_ptr<sqlite3, Close> m_handle;
    std::recursive_mutex m_lock;
    std::int64_t m_prepared = 0;
    // Declared after the handle: finalised before the connection closes.
    std::map<QString, std::unique_ptr<sqlite3_stmt, Finalize>> m_keptStatements;
    RowVisit m_rowVisit;
};

template <typename Map>
auto Database::query(QAnyStringView sql, const std::vector<SQLValue>& bindings, Map&& map)
    -> std::vector<std::invoke_result_t<Map&, const Row&>>
{
    std::vector<std::invoke_result_t<Map&, const Row&>> values;
    eachRow(sql, bindings, [&](const Row& row) { values.push_back(map(row)); });
    return values;
}

template <typename Map>
auto Database::queryFirst(QAnyStringView sql, const std::vector<SQLValue>& bindings, Map&& map)
    -> std::optional<std::invoke_result_t<Map&, const Row&>>
{
    auto values = query(sql, bindings, std::forward<Map>(map));
    if (values.empty())
        return std::nullopt;
    return std::move(values.front());
}

template <typename Body>
auto Database::transaction(Body&& body) -> std::invoke_result_t<Body&>
{
    std::lock_guard hold(m_lock);
    return enclosed("BEGIN IMMEDIATE", body);
}

template <typename Body>
auto Database::enclosed(const char* begin, Body& body) -> std::invoke_result_t<Body&>
{
    control(begin);
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        try {
            body();
        } catch (...) {
            rollbackQuietly();
            throw;
        }
        commit();
    } else {
        auto value = [&] {
            try {
                return body();
            } catch (...) {
                rollbackQuietly();
                throw;
            }
        }();
        commit();
        return value;
    }
}

template <typename Body>
void Database::part(Body&& body)
{
    std::lock_guard hold(m_lock);
    control("SAVEPOINT part");
    try {
        body();
    } catch (...) {
        undoPartQuietly();
        throw;
    }
    control("RELEASE part");
}

template <typename Body>
auto Database::reading(Body&& body) -> std::invoke_result_t<Body&>
{
    std::lock_guard hold(m_lock);
    if (inTransaction())
        return body();
    return enclosed("BEGIN", body);
}

} // namespace quillmere
