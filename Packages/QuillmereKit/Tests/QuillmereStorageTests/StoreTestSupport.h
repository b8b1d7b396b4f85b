/*
 * Runs each store test once on an in-memory store and once on an on-disk store, giving the test
 * that store, a way to run its own SQL and a row count. It also lets GoogleTest print a failed
 * comparison of the store's records by their main fields.
 */
#pragma once

#include "QuillmereStorage/BatteryStore.h"

#include "DatabaseFailure.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillmere::test {

// Where a store under test keeps its database.
enum class StoreKind { inMemory, onDisk };

// Gives each instance its store kind as the suffix of the test's name.
inline std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::inMemory ? "InMemory" : "OnDisk";
}

// Every store test runs once on an in-memory and once on an on-disk store.
class StoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // GoogleTest makes a new fixture for each test. The on-disk store therefore opens a path
    // inside a fresh temporary folder, and no test sees another's file.
    void SetUp() override
    {
        if (GetParam() == StoreKind::inMemory)
            store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
        else
            store = BatteryStore::open(folder.filePath(QStringLiteral("container/Quillmere.sqlite")));
    }

    // Runs one statement of the test's own on the store's connection.
    void sql(const char* statement, const std::vector<SQLValue>& values = {})
    {
        store->database().run(statement, values);
    }

    std::int64_t count(const char* table)
    {
        // COUNT(*) always yields one row, so the first result can be dereferenced.
        return *store->database().queryFirst(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table), {},
                                             [](const Row& row) { return row.integer(0); });
    }

    // The folder is declared before the store, so the store is destroyed first and lets go of its
    // file before the folder is removed.
    QTemporaryDir folder;
    std::shared_ptr<BatteryStore> store;
};

// The instantiation's prefix is left empty, so tests are named by the suite, test and store kind
// only.
#define QUILLMERE_STORE_TEST_KINDS(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(quillmere::test::StoreKind::inMemory,                    \
                                                        quillmere::test::StoreKind::onDisk),                     \
                             quillmere::test::storeKindName)

} // namespace quillmere::test

// Failing comparisons show the records' main fields, not their bytes.
namespace quillmere {

// These sit in namespace quillmere so GoogleTest finds them by argument-dependent lookup.
inline void PrintTo(const ReadingRecord& r, std::ostream* out)
{
    *out << "reading " << r.ts << ' ' << r.charge << "% " << rawWord(r.mode).toStdString()
         << (r.imported ? " imported" : "");
}

// A session without an id or an end prints -1 in its place.
inline void PrintTo(const SessionRecord& s, std::ostream* out)
{
    *out << "session " << s.id.value_or(-1) << ' ' << s.start << '-' << s.last << '-' << s.end.value_or(-1) << ' '
         << rawWord(s.mode).toStdString();
}

inline void PrintTo(const SleepBlockerRecord& b, std::ostream* out)
{
    *out << rawWord(b.source).toStdString() << ' ' << b.holder.toStdString() << '/' << b.name.toStdString() << ' '
         << b.start << '-' << b.end << " for " << b.onBehalfOf.value_or("-").toStdString();
}

inline void PrintTo(const AppSampleRecord& s, std::ostream* out)
{
    *out << "sample " << s.ts << ' ' << s.usage.app.toStdString() << ' ' << s.usage.cpu << '/' << s.usage.energy
         << '/' << s.usage.gpu << (s.hasEnergy ? "" : " no energy");
}

inline void PrintTo(const SweepRecord& s, std::ostream* out)
{
    *out << "sweep " << s.ts << ' ' << s.totalCPU << '/' << s.totalEnergy.value_or(-1);
}

inline void PrintTo(const PowerEventRecord& e, std::ostream* out)
{
    *out << "event " << e.ts << ' ' << rawWord(e.kind).toStdString();
}

inline void PrintTo(const HealthCheck& c, std::ostream* out)
{
    *out << "health " << c.ts << ' ' << c.health << "% ";
    // Health without a cycle count prints "uncounted" where the count would go.
    if (c.cycles)
        *out << *c.cycles << ' ';
    else
        *out << "uncounted ";
    *out << c.condition.toStdString();
}

inline void PrintTo(const WakeRequestRecord& w, std::ostream* out)
{
    *out << "wake request " << w.ts << ' ' << w.process.toStdString() << ' ' << w.request.toStdString();
}

} // namespace quillmere
