/*
 * Tests GPUTime. read() sums each accelerator client's usage under the pid parsed from its creator
 * text, using a registry fixture. percent() turns two such readings and the elapsed seconds into
 * per-pid shares of wall time.
 */
#include "QuillmereHardware/GPUTime.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(GPUTime, SumsTheUsageOfEveryClientByTheCreatorsPid)
{
    const Registry registry(SystemRoot(test::fixturePath("GPUTime")));
    // 402: its positive numbers only; 1187: two clients on two accelerators;
    // 733: a client without usage still counts, at 0. A creator text without
    // "pid " and digits contributes nothing.
    const GPUTime::Times expected {{402, 918273645 + 1000}, {733, 0}, {1187, 2000000 + 3000}};
    // The expected map leaves out clients whose creator text lacks "pid " and digits.
    EXPECT_EQ(GPUTime::read(registry), expected);
}

TEST(GPUTime, NoAcceleratorsGiveNoTimes)
{
    QTemporaryDir empty;
    EXPECT_TRUE(GPUTime::read(Registry(SystemRoot(empty.path()))).empty());
}

TEST(GPUTime, PercentIsTheShareOfWallTimeCappedAtAHundred)
{
    struct Case {
        const char* name;
        GPUTime::Times before;
        GPUTime::Times after;
        double seconds;
        GPUTime::Percents expected;
    };
    const Case cases[] = {
        {"2 ms of GPU over 2 s", {{10, 1000}}, {{10, 2001000}}, 2, {{10, 0.1}}},
        {"a new process counts from 0", {{10, 1000}}, {{10, 1000}, {11, 5'000'000'000}}, 10, {{11, 50}}},
        {"more GPU time than wall time", {{10, 0}}, {{10, 3'000'000'000}}, 1, {{10, 100}}},
        {"unchanged or smaller: no entry", {{10, 2000}, {11, 5000}}, {{10, 2000}, {11, 10}}, 1, {}},
        {"no earlier reading", {}, {{10, 5000}}, 1, {}},
        {"no time passed", {{10, 0}}, {{10, 5000}}, 0, {}},
        {"time went back", {{10, 0}}, {{10, 5000}}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GPUTime::Percents percents = GPUTime::percent(c.before, c.after, c.seconds);
        // Sizes are compared first so that at() below cannot throw on a missing pid and extra
        // entries are not missed.
        ASSERT_EQ(percents.size(), c.expected.size());
        for (const auto& [pid, share] : c.expected)
            EXPECT_DOUBLE_EQ(percents.at(pid), share);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
