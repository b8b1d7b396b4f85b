/*
 * Checks the error type's user-facing texts and equality, the log category name, and how
 * fixed-size C character buffers become a QString. Each table-driven test runs every case under
 * SCOPED_TRACE, so a failure names the case that caused it.
 */
#include "QuillmereHardware/CBufferText.h"
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/HardwareLog.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(HardwareError, TextsAreTheMessages)
{
    struct Case {
        HardwareError error;
        const char* text;
    };
    const Case cases[] = {
        {HardwareError::invalidReading("no CycleCount"), "Invalid battery reading: no CycleCount"},
        {HardwareError::commandFailed("/usr/bin/pmset exited with 1"), "Command failed: /usr/bin/pmset exited with 1"},
        {HardwareError::noBattery(), "This Mac has no battery"},
    };
    // Both description() and what() are compared, so the QString text and the C string seen by
    // std::exception handlers must agree for every kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.description(), QString(c.text));
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(HardwareError, EqualByKindAndDetail)
{
    EXPECT_EQ(HardwareError::invalidReading("x"), HardwareError::invalidReading("x"));
    EXPECT_NE(HardwareError::invalidReading("x"), HardwareError::invalidReading("y"));
    EXPECT_NE(HardwareError::invalidReading("x"), HardwareError::commandFailed("x"));
    EXPECT_EQ(HardwareError::noBattery(), HardwareError::noBattery());
    // An empty detail does not make commandFailed equal to noBattery: the kind alone already
    // separates them.
    EXPECT_NE(HardwareError::noBattery(), HardwareError::commandFailed(""));
}

TEST(HardwareError, LogsUnderTheHardwareCategory)
{
    EXPECT_STREQ(Logger::quillmereHardware().categoryName(), "app.quillmere.Quillmere.hardware");
}

TEST(StringFromCBuffer, TakesTheBytesBeforeTheFirstZero)
{
    struct Case {
        const char* name;
        std::vector<char> bytes;
        QString expected;
    };
    // Only bytes before the first zero count, and a buffer with no zero is taken whole. Bytes that
    // are not valid UTF-8 become U+FFFD, so 65, 0xff, 66 gives "A", the replacement character,
    // then "B". A valid two-byte sequence is kept even with a stray 0xff after the zero.
    const Case cases[] = {
        {"zero in the middle", {65, 66, 0, 67}, "AB"},
        {"zero first", {0, 65}, ""},
        {"no zero", {65, 66}, "AB"},
        {"empty", {}, ""},
        {"invalid UTF-8", {65, char(0xff), 66, 0}, QString("A") + QChar(0xfffd) + "B"},
        {"UTF-8", {char(0xc3), char(0xa9), 0, char(0xff)}, QString::fromUtf8("\xc3\xa9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stringFromCBuffer(c.bytes), c.expected);
    }
    // A fixed std::array works as well as a vector, and the zero padding after the five letters is
    // dropped.
    const std::array<char, 8> filled {'M', 'a', 'c', '1', '5', 0, 0, 0};
    EXPECT_EQ(stringFromCBuffer(filled), "Mac15");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
