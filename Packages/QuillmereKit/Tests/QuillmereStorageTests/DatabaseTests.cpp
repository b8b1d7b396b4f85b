/*
 * Exercises the Database wrapper over SQLite: how SQLValue binds, how Row readers convert each
 * storage class, how query, queryFirst, run, execute and visitRows map rows and report failures,
 * and how read-only and missing files are handled. It also covers transaction, part and reading. A
 * failed operation must leave no lock, open transaction or unfinished statement behind, and
 * leftBehind checks this after most failures by writing from another thread. `failure` from
 * DatabaseFailure.h turns a thrown DatabaseError into its message so that SQLite's own text can be
 * compared.
 */
#include "QuillmereStorage/Database.h"

#include "DatabaseFailure.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::failure;

namespace {

// A storage class name and SQL literal pair, compared member by member through the defaulted
// equality.
struct Mapped {
    QString typeName;
    QString quoted;
    friend bool operator==(const Mapped&, const Mapped&) = default;
};

// What SQLite made of one bound value: its storage class and SQL literal.
Mapped bound(Database& db, const SQLValue& value)
{
    // Both functions refer to ?1, so they see the same single bound value.
    return *db.queryFirst("SELECT typeof(?1), quote(?1)", {value}, [](const Row& row) {
        return Mapped{row.string(0), row.string(1)};
    });
}

// The first column of every row, read as an integer.
std::vector<std::int64_t> column(Database& db, const char* sql)
{
    return db.query(sql, {}, [](const Row& row) { return row.integer(0); });
}

// Another thread begins a write transaction and drops the table the failed
// operation used: it can only when no lock, open transaction or unfinished
// statement was left behind. Returns the error it met, empty when none.
QString leftBehind(Database& db)
{
    QString problem;
    std::thread([&] {
        problem = failure([&] { db.transaction([&] { db.execute("DROP TABLE t"); }); });
    }).join();
    // failure() gives "(none)" when nothing was thrown, and that becomes an empty string so that
    // tests can compare with QString().
    return problem == QLatin1String("(none)") ? QString() : problem;
}

// An exception that is not a DatabaseError, so tests can tell that the caller's own errors pass
// through unchanged.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

TEST(SQLValue, BindsEachTypeAsItsStorageClass)
{
    struct Case {
        const char* name;
        SQLValue value;
        Mapped stored;
    };
    // -9007199254740993 is 2^53 + 1 negated, which no double holds exactly, so it reading back
    // unchanged shows it was bound as an integer. The text case shows quote() doubling single
    // quotes. The NUL case shows the bound text ends at its first NUL.
    const Case cases[] = {
        {"64-bit integer", std::int64_t{-9007199254740993}, {"integer", "-9007199254740993"}},
        {"narrow integer", 42, {"integer", "42"}},
        {"double", 2.5, {"real", "2.5"}},
        {"true", true, {"integer", "1"}},
        {"false", false, {"integer", "0"}},
        {"text", QStringLiteral("شاحن 'o'"), {"text", "'شاحن ''o'''"}},
        {"C text", "full", {"text", "'full'"}},
        {"text up to its first NUL", QString::fromUtf8("ab\0cd", 5), {"text", "'ab'"}},
        {"absent optional", std::optional<std::int64_t>(), {"null", "NULL"}},
        {"present optional", std::optional<double>(0.5), {"real", "0.5"}},
        {"absent optional text", std::optional<QString>(), {"null", "NULL"}},
        {"null", SQLValue::null(), {"null", "NULL"}},
    };
    Database db = Database::inMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bound(db, c.value), c.stored);
    }
}

TEST(SQLValue, EqualOnlyInTheSameCaseWithEqualPayloads)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // true equals integer 1, and text equals the optional holding the same text.
    EXPECT_EQ(SQLValue::integer(1), sql(true));
    EXPECT_EQ(SQLValue::text("a"), sql(std::optional<QString>("a")));
    EXPECT_NE(SQLValue::integer(1), SQLValue::real(1.0));
    EXPECT_NE(SQLValue::text("1"), SQLValue::integer(1));
    EXPECT_NE(SQLValue::null(), SQLValue::integer(0));
    // NaN payloads compare with double equality, so a NaN is unequal even to itself.
    EXPECT_NE(SQLValue::real(nan), SQLValue::real(nan));
}

TEST(Row, ReadersNeverFail)
{
    struct Case {
        const char* expression;
        std::int64_t integer;
        double real;
        QString string;
        bool boolean;
        bool isNull;
    };
    // Each row lists what every reader returns. For example, -2.5 reads as integer -2 and boolean
    // true, non-numeric text reads as 0, and NULL gives a null QString while '' gives an empty,
    // non-null one.
    const Case cases[] = {
        {"NULL", 0, 0, "", false, true},
        {"42", 42, 42, "42", true, false},
        {"0", 0, 0, "0", false, false},
        {"-2.5", -2, -2.5, "-2.5", true, false},
        {"''", 0, 0, "", false, false},
        {"'شاحن'", 0, 0, "شاحن", false, false},
        {"CAST(X'F09F948B' AS TEXT)", 0, 0, "\U0001F50B", false, false},
        // Each maximal ill-formed part reads as one U+FFFD: a stray byte, a
        // cut-off sequence, an overlong form, an encoded surrogate.
        {"CAST(X'61FF62' AS TEXT)", 0, 0, "a\uFFFDb", false, false},
        {"CAST(X'61E282' AS TEXT)", 0, 0, "a\uFFFD", false, false},
        {"CAST(X'E28241' AS TEXT)", 0, 0, "\uFFFDA", false, false},
        {"CAST(X'C080' AS TEXT)", 0, 0, "\uFFFD\uFFFD", false, false},
        {"CAST(X'EDA080' AS TEXT)", 0, 0, "\uFFFD\uFFFD\uFFFD", false, false},
    };
    Database db = Database::inMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        int checked = 0;
        const auto check = [&](const Row& row) {
            EXPECT_EQ(row.integer(0), c.integer);
            EXPECT_EQ(row.real(0), c.real);
            EXPECT_EQ(row.string(0), c.string);
            EXPECT_EQ(row.string(0).isNull(), c.isNull);
            EXPECT_EQ(row.boolean(0), c.boolean);
            EXPECT_EQ(row.isNull(0), c.isNull);
            using Int = std::optional<std::int64_t>;
            EXPECT_EQ(row.optionalInt(0), c.isNull ? Int() : Int(c.integer));
            EXPECT_EQ(row.optionalDouble(0), c.isNull ? std::optional<double>() : c.real);
            EXPECT_EQ(row.optionalString(0), c.isNull ? std::optional<QString>() : c.string);
            ++checked;
            return 0;
        };
        // A row reads the same whether stepped to or visited in place.
        db.queryFirst((QByteArray("SELECT ") + c.expression).constData(), {}, check);
        db.visitRows((QByteArray("SELECT visit_row(") + c.expression + ")").constData(), {}, check);
        EXPECT_EQ(checked, 2);
    }
}

TEST(Database, QueryMapsEveryRowInOrder)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL);"
               "INSERT INTO t VALUES (3, 'c'), (1, 'a'), (2, 'b')");
    // Parameter 2 keeps a >= 2, and the descending order is kept in the result.
    const auto rows = db.query("SELECT b FROM t WHERE a >= ? ORDER BY a DESC", {2},
                               [](const Row& row) { return row.string(0); });
    EXPECT_EQ(rows, (std::vector<QString>{"c", "b"}));
    EXPECT_TRUE(db.query("SELECT b FROM t WHERE a > ?", {9}, [](const Row& row) { return row.string(0); })
                    .empty());
    EXPECT_EQ(db.queryFirst("SELECT a FROM t WHERE a > ?", {9}, [](const Row& row) { return row.integer(0); }),
              std::nullopt);
    EXPECT_EQ(db.queryFirst("SELECT a FROM t ORDER BY a", {}, [](const Row& row) { return row.integer(0); }),
              1);
}

TEST(Database, RunBindsInOrderAndIgnoresReturnedRows)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL, c REAL)");
    // The RETURNING row is produced but dropped by run().
    db.run("INSERT INTO t (a, b, c) VALUES (?, ?, ?) RETURNING a", {7, "seven", 7.5});
    // Values past the last parameter have nowhere to go.
    db.run("INSERT INTO t (a, b) VALUES (?, ?)", {8, "eight", 99});
    // Row 8 gave no value for c, so it reads back NULL.
    EXPECT_EQ(db.query("SELECT a, b, c FROM t ORDER BY a", {},
                       [](const Row& row) {
                           return std::tuple(row.integer(0), row.string(1), row.optionalDouble(2));
                       }),
              (std::vector<std::tuple<std::int64_t, QString, std::optional<double>>>{
                  {7, "seven", 7.5}, {8, "eight", std::nullopt}}));
    // A parameter without a value stays NULL, which NOT NULL refuses.
    EXPECT_EQ(failure([&] { db.run("INSERT INTO t (a, b) VALUES (?, ?)", {9}); }),
              "NOT NULL constraint failed: t.b");
}

TEST(Database, EveryFailureCarriesSQLiteMessageAndLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::function<void(Database&)> action;
        QString message;
    };
    const auto integers = [](const Row& row) { return row.integer(0); };
    // The table holds 1, 2 and the smallest 64-bit integer, which is written as a subtraction
    // because the positive literal is out of range. Descending order hands back 2 and 1 first, so
    // abs() overflows only after rows were already produced.
    const Case cases[] = {
        {"run, prepare", [](Database& db) { db.run("INSERT INTO nowhere VALUES (1)"); },
         "no such table: nowhere"},
        {"run, step", [](Database& db) { db.run("INSERT INTO t VALUES (1)"); },
         "UNIQUE constraint failed: t.a"},
        {"query, prepare", [&](Database& db) { db.query("SELEC a FROM t", {}, integers); },
         "near \"SELEC\": syntax error"},
        {"query, step after rows", [&](Database& db) { db.query("SELECT abs(a) FROM t ORDER BY a DESC", {}, integers); },
         "integer overflow"},
        {"queryFirst, step after its first row",
         [&](Database& db) { db.queryFirst("SELECT abs(a) FROM t ORDER BY a DESC", {}, integers); },
         "integer overflow"},
        {"execute, second statement",
         [](Database& db) { db.execute("INSERT INTO t VALUES (5); INSERT INTO t VALUES (5)"); },
         "UNIQUE constraint failed: t.a"},
        {"transaction, inner statement",
         [](Database& db) { db.transaction([&] { db.run("INSERT INTO t VALUES (1)"); }); },
         "UNIQUE constraint failed: t.a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = Database::inMemory();
        db.execute("CREATE TABLE t (a INTEGER PRIMARY KEY); "
                   "INSERT INTO t VALUES (1), (2), (-9223372036854775807 - 1)");
        EXPECT_EQ(failure([&] { c.action(db); }), c.message);
        // After every kind of failure, another thread must still be able to write and drop the
        // table.
        EXPECT_EQ(leftBehind(db), QString());
    }
}

TEST(Database, MappingErrorPassesThroughUnchanged)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)");
    int mapped = 0;
    try {
        db.query("SELECT a FROM t", {}, [&](const Row& row) {
            ++mapped;
            if (row.integer(0) == 2)
                throw Refusal("row 2");
            return row.integer(0);
        });
        ADD_FAILURE() << "no error";
    } catch (const Refusal& refusal) {
        EXPECT_STREQ(refusal.what(), "row 2");
    }
    // The mapper stopped at row 2, so row 3 was never mapped.
    EXPECT_EQ(mapped, 2);
    // The statement was finalised mid-way: the table can be dropped.
    EXPECT_EQ(leftBehind(db), QString());
}

// Rows visited in place come in the walk's order, several columns each; a
// visit inside a visit leaves the outer one's visitor in place; an error of
// the visitor ends the query and passes through unchanged, leaving nothing
// behind; visit_row() serves no query but a visit's, and no view or trigger.
TEST(Database, VisitRowsHandsEachRowInPlace)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT, c REAL);"
               "INSERT INTO t VALUES (3, 'c', 3.5), (1, 'a', NULL), (2, NULL, 2.5), (9, 'i', 9)");
    using Visited = std::tuple<std::int64_t, std::optional<QString>, std::optional<double>, std::vector<std::int64_t>>;
    std::vector<Visited> visited;
    // The range excludes 9. The rows were inserted as 3, 1, 2 but arrive as 1, 2, 3, and each
    // visit runs an inner visit over the lower ids.
    db.visitRows("SELECT visit_row(a, b, c) FROM t WHERE a >= ? AND a < ?", {1, 9}, [&](const Row& row) {
        // An inner visit of the rows before this one.
        std::vector<std::int64_t> before;
        db.visitRows("SELECT visit_row(a) FROM t WHERE a < ?", {row.integer(0)},
                     [&](const Row& inner) { before.push_back(inner.integer(0)); });
        visited.emplace_back(row.integer(0), row.optionalString(1), row.optionalDouble(2), std::move(before));
    });
    EXPECT_EQ(visited, (std::vector<Visited> {{1, "a", std::nullopt, {}},
                                              {2, std::nullopt, 2.5, {1}},
                                              {3, "c", 3.5, {1, 2}}}));
    int none = 0;
    // When no row matches, the visitor is never called.
    db.visitRows("SELECT visit_row(a) FROM t WHERE a > ?", {100}, [&](const Row&) { ++none; });
    EXPECT_EQ(none, 0);

    int reached = 0;
    try {
        db.visitRows("SELECT visit_row(a) FROM t", {}, [&](const Row& row) {
            ++reached;
            if (row.integer(0) == 2)
                throw Refusal("row 2");
        });
        ADD_FAILURE() << "no error";
    } catch (const Refusal& refusal) {
        EXPECT_STREQ(refusal.what(), "row 2");
    }
    EXPECT_EQ(reached, 2);
    // The refusal is not met again by the next visit.
    int after = 0;
    db.visitRows("SELECT visit_row(a) FROM t", {}, [&](const Row&) { ++after; });
    // All four rows are visited, so the earlier refusal left nothing behind for the next visit.
    EXPECT_EQ(after, 4);

    const auto integers = [](const Row& row) { return row.integer(0); };
    // A plain query cannot use visit_row.
    EXPECT_EQ(failure([&] { db.query("SELECT visit_row(a) FROM t", {}, integers); }),
              "visit_row() called outside a visit of rows");
    db.execute("CREATE VIEW v AS SELECT visit_row(a) FROM t");
    // Inside a view, SQLite refuses the function itself.
    EXPECT_EQ(failure([&] { db.visitRows("SELECT * FROM v", {}, [](const Row&) {}); }),
              "unsafe use of visit_row()");
    EXPECT_EQ(leftBehind(db), QString());
}

TEST(Database, OpenFailsWithSQLiteMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both a path whose folder is missing and a path that is a folder fail with SQLite's own
    // message.
    EXPECT_EQ(failure([&] { Database db(folder.filePath("missing/history.sqlite")); }),
              "unable to open database file");
    EXPECT_EQ(failure([&] { Database db(folder.path()); }), "unable to open database file");
}

TEST(Database, ReadOnlyNeitherCreatesNorWrites)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("history.sqlite");
    // Opening a missing file read-only fails without creating it, as the check after it shows.
    EXPECT_EQ(failure([&] { Database db = Database::readOnly(path); }), "unable to open database file");
    EXPECT_FALSE(QFile::exists(path));

    Database(path).execute("CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA user_version = 7");
    const QByteArray before = test::readFile(path);
    Database db = Database::readOnly(path);
    EXPECT_EQ(db.userVersion(), 7);
    EXPECT_EQ(column(db, "SELECT x FROM t"), std::vector<std::int64_t> {1});
    EXPECT_EQ(failure([&] { db.run("INSERT INTO t VALUES (2)"); }), "attempt to write a readonly database");
    EXPECT_EQ(failure([&] { db.execute("PRAGMA user_version = 8"); }), "attempt to write a readonly database");
    // The refused writes left the file byte for byte as it was.
    EXPECT_EQ(test::readFile(path), before);
}

TEST(Database, UserVersionOfNewFileIsZero)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Database db(folder.filePath("history.sqlite"));
    EXPECT_EQ(db.userVersion(), 0);
    db.execute("PRAGMA user_version = 7");
    EXPECT_EQ(Database(folder.filePath("history.sqlite")).userVersion(), 7);
}

TEST(Transaction, CommitsAndReturnsTheBodysValue)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER)");
    const QString value = db.transaction([&] {
        db.run("INSERT INTO t VALUES (?)", {1});
        db.run("INSERT INTO t VALUES (?)", {2});
        return QStringLiteral("done");
    });
    EXPECT_EQ(value, "done");
    EXPECT_EQ(column(db, "SELECT a FROM t ORDER BY a"), (std::vector<std::int64_t>{1, 2}));
}

TEST(Transaction, BodyErrorRollsBackAndPassesOn)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
    try {
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (?)", {2});
            db.run("DELETE FROM t WHERE a = ?", {1});
            throw Refusal("body");
        });
        ADD_FAILURE() << "no error";
    } catch (const Refusal& refusal) {
        EXPECT_STREQ(refusal.what(), "body");
    }
    // Both the insert and the delete were undone, so only the original 1 remains.
    EXPECT_EQ(column(db, "SELECT a FROM t"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(leftBehind(db), QString());
}

TEST(Transaction, BodyErrorWinsOverAFailedRollback)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER)");
    try {
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (1)");
            // Ends the transaction, so the ROLLBACK that follows the error fails.
            db.execute("COMMIT");
            throw Refusal("body");
        });
        ADD_FAILURE() << "no error";
    } catch (const Refusal& refusal) {
        EXPECT_STREQ(refusal.what(), "body");
    }
    EXPECT_EQ(leftBehind(db), QString());
}

TEST(Transaction, NestedTransactionFailsAtItsBegin)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER)");
    bool innerRan = false;
    const QString message = failure([&] {
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (1)");
            db.transaction([&] { innerRan = true; });
        });
    });
    // SQLite's own refusal of the inner BEGIN, raised before the inner body could run.
    EXPECT_EQ(message, "cannot start a transaction within a transaction");
    EXPECT_FALSE(innerRan);
    // The outer transaction let the error through, so it was rolled back.
    EXPECT_TRUE(column(db, "SELECT a FROM t").empty());
    EXPECT_EQ(leftBehind(db), QString());
}

TEST(Transaction, FailedCommitRollsBackAndReportsTheCommitsError)
{
    Database db = Database::inMemory();
    // A deferred foreign key is checked only at COMMIT.
    db.execute("PRAGMA foreign_keys = ON;"
               "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
               "CREATE TABLE t (a INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    bool returned = false;
    const QString message = failure([&] {
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (?)", {5});
            return true;
        });
        returned = true;
    });
    // The error comes from COMMIT. returned stays false because transaction() threw instead of
    // returning true.
    EXPECT_EQ(message, "FOREIGN KEY constraint failed");
    EXPECT_FALSE(returned);
    EXPECT_TRUE(column(db, "SELECT a FROM t").empty());
    EXPECT_EQ(leftBehind(db), QString());
}

TEST(Transaction, OtherThreadsWaitUntilItEnds)
{
    // Both outcomes: a thread that asks during the transaction must see the
    // table as the transaction leaves it, never its half-done state.
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        Database db = Database::inMemory();
        db.execute("CREATE TABLE t (a INTEGER)");
        std::vector<std::int64_t> seen;
        std::thread reader;
        try {
            db.transaction([&] {
                db.run("INSERT INTO t VALUES (1)");
                // The reader starts after the first insert, while the transaction is still open,
                // and must see only the final state.
                reader = std::thread([&] { seen = column(db, "SELECT a FROM t ORDER BY a"); });
                // Time for the reader to try; with the lock held it cannot get in.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                db.run("INSERT INTO t VALUES (2)");
                if (!commit)
                    throw Refusal("undo");
            });
        } catch (const Refusal&) {
        }
        // The join comes after the transaction has committed or rolled back.
        reader.join();
        const std::vector<std::int64_t> expected = commit ? std::vector<std::int64_t>{1, 2}
                                                          : std::vector<std::int64_t>{};
        EXPECT_EQ(seen, expected);
    }
}

TEST(Transaction, APartThatFailsIsUndoneAloneAndTheRestCommits)
{
    struct Case {
        const char* name;
        std::function<void(Database&)> fail;
        const char* message;
    };
    const Case cases[] = {
        {"the part's own error", [](Database&) { throw DatabaseError::sqlite(QStringLiteral("part")); }, "part"},
        {"a statement's error", [](Database& db) { db.run("INSERT INTO t VALUES (?)", {1}); },
         "UNIQUE constraint failed: t.a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = Database::inMemory();
        db.execute("CREATE TABLE t (a INTEGER UNIQUE)");
        QString message;
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (?)", {1});
            message = failure([&] {
                db.part([&] {
                    db.run("INSERT INTO t VALUES (?)", {2});
                    c.fail(db);
                });
            });
            // The failed part leaves the outer transaction open, so the next part can still run in
            // it.
            EXPECT_TRUE(db.inTransaction());
            db.part([&] { db.run("INSERT INTO t VALUES (?)", {3}); });
        });
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(db.inTransaction());
        // The part's insert of 2 was undone, while 1 and 3 were committed.
        EXPECT_EQ(column(db, "SELECT a FROM t ORDER BY a"), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(leftBehind(db), QString());
    }
}

TEST(Transaction, ItsOwnStatementsArePreparedOnce)
{
    Database db = Database::inMemory();
    db.execute("CREATE TABLE t (a INTEGER)");
    const auto once = [&] {
        db.transaction([&] {
            db.part([&] { db.run("INSERT INTO t VALUES (1)"); });
            db.reading([&] { return column(db, "SELECT a FROM t"); });
        });
    };
    once();
    // This count already includes what the first run prepared, so later runs show only what is
    // prepared again.
    const std::int64_t afterFirst = db.statementsPrepared();
    for (int i = 0; i < 3; ++i)
        once();
    // Only the two statements not kept are compiled again each time.
    EXPECT_EQ(db.statementsPrepared() - afterFirst, 3 * 2);
    const std::int64_t begun = *db.queryFirst("SELECT COUNT(*), MAX(run) FROM sqlite_stmt WHERE sql = 'BEGIN IMMEDIATE'",
                                               {}, [](const Row& row) {
                                                   EXPECT_EQ(row.integer(0), 1);
                                                   return row.integer(1);
                                               });
    // A single BEGIN IMMEDIATE statement was run four times, once for each call of once().
    EXPECT_EQ(begun, 4);
}

TEST(Transaction, AReadingSeesOneStateOfTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("reading.sqlite");
    Database db(path);
    // Write-ahead logging lets the other connection commit while this one keeps reading its
    // snapshot.
    db.switchToWriteAheadLog();
    db.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
    Database other(path);
    const auto count = [&] { return column(db, "SELECT COUNT(*) FROM t").front(); };

    const std::pair<std::int64_t, std::int64_t> seen = db.reading([&] {
        const std::int64_t before = count();
        // Another connection commits in between: the reading does not see it.
        other.run("INSERT INTO t VALUES (2)");
        return std::pair(before, count());
    });
    // Both counts inside the reading are 1, taken before and after the other connection's commit.
    EXPECT_EQ(seen, (std::pair<std::int64_t, std::int64_t>(1, 1)));
    EXPECT_FALSE(db.inTransaction());
    // Once the reading has ended, the other connection's row is seen.
    EXPECT_EQ(count(), 2);

    // Inside a write transaction, it reads what that transaction wrote.
    db.transaction([&] {
        db.run("INSERT INTO t VALUES (3)");
        // The table now holds 1, 2 and this transaction's 3.
        EXPECT_EQ(db.reading(count), 3);
    });
    // An error ends it and passes on.
    EXPECT_THROW(db.reading([&]() -> int { throw Refusal("read"); }), Refusal);
    EXPECT_FALSE(db.inTransaction());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
