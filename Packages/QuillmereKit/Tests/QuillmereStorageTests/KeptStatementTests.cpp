#include "QuillmereStorage/Database.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

struct Pair {
    std::int64_t a;
    std::optional<std::int64_t> b;
    friend bool operator==(const Pair&, const Pair&) = default;
};

std::vector<Pair> pairs(Database& db)
{
    return db.query("SELECT a, b FROM t ORDER BY a", {},
                    [](const Row& row) { return Pair{row.integer(0), row.optionalInt(1)}; });
}

// How many prepared statements of the connection have this text, and how
// often the busiest of them has run.
std::pair<std::int64_t, std::int64_t> prepared(Database& db, const char* sql)
{
    return *db.queryFirst("SELECT COUNT(*), IFNULL(MAX(run), 0) FROM sqlite_stmt WHERE sql = ?", {sql},
                          [](const Row& row) { return std::pair(row.integer(0), row.integer(1)); });
}

constexpr const char* insert = "INSERT INTO t (a, b) VALUES (?, ?)";

} // namespace

TEST(KeptStatements, ArePreparedOnceAndBoundAfreshEachRun)
{
    Database db(QStringLiteral(":memory:"));
    db.execute("CREATE TABLE t (a INTEGER, b INTEGER)");
    db.keepPrepared(insert);
    db.run(insert, {1, 2});
    db.run(insert, {3}); // the earlier run's second value does not linger
    EXPECT_EQ(pairs(db), (std::vector<Pair>{{1, 2}, {3, std::nullopt}}));
    EXPECT_EQ(prepared(db, insert), (std::pair<std::int64_t, std::int64_t>(1, 2)));

    // A failed run leaves it ready for the next one, also across a change of schema.
    db.execute("CREATE UNIQUE INDEX t_a ON t (a)");
    try {
        db.run(insert, {1, 9});
        ADD_FAILURE() << "a duplicate was stored";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "UNIQUE constraint failed: t.a");
    }
    db.run(insert, {5, 6});
    EXPECT_EQ(pairs(db), (std::vector<Pair>{{1, 2}, {3, std::nullopt}, {5, 6}}));
    EXPECT_EQ(prepared(db, insert).first, 1);

    // Statements not kept are gone once they have run.
    db.run("INSERT INTO t (a) VALUES (7)");
    EXPECT_EQ(prepared(db, "INSERT INTO t (a) VALUES (7)").first, 0);
}

TEST(KeptStatements, AQueryStoppedEarlyStartsOverAndHoldsNoLock)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.sqlite");
    Database db(path);
    db.execute("CREATE TABLE t (a INTEGER, b INTEGER); INSERT INTO t (a) VALUES (1), (2), (3)");
    const char* select = "SELECT a FROM t ORDER BY a";
    db.keepPrepared(select);
    EXPECT_THROW(db.query(select, {}, [](const Row&) -> int { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // A statement left mid-way would hold its read lock, and this write could
    // not commit.
    Database other(path);
    other.run(insert, {4, 4});
    EXPECT_EQ(db.query(select, {}, [](const Row& row) { return row.integer(0); }),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST(KeptStatements, ARowMappingMayRunTheSameStatement)
{
    Database db(QStringLiteral(":memory:"));
    db.execute("CREATE TABLE t (a INTEGER, b INTEGER); INSERT INTO t (a) VALUES (1), (2), (3)");
    const char* above = "SELECT a FROM t WHERE a > ? ORDER BY a";
    db.keepPrepared(above);
    const auto counts = db.query(above, {0}, [&](const Row& row) {
        return db.query(above, {row.integer(0)}, [](const Row&) { return 0; }).size();
    });
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 0}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
