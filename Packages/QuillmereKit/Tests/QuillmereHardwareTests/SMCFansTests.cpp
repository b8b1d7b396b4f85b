/*
 * Checks SMCValue decoding and SMCFans, which read fan speeds through a driver that answers from
 * smc/keys.plist under a system root. writeKeys lays out a Mac root and writes each Key as its
 * type code and raw bytes. float32 gives a float's bytes least significant first, as the "flt "
 * type reads them. RecordingConnection wraps a real driver connection, keeps every request, checks
 * its selector and buffer sizes, and can overwrite each answer's result byte. The tests cover each
 * data type, how the fan count selects fans, the order of key-info and read requests, and missing
 * or unreadable controllers.
 */
#include "QuillmereHardware/SMCFans.h"
#include "QuillmereHardware/SMCValue.h"

#include "Platform/PropertyList/PropertyList.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

struct Key {
    const char* name;
    const char* type;
    QByteArray bytes;
};

QByteArray float32(float value)
{
    // bit_cast gives the float's exact bits. For example, 2000.0f is 0x44FA0000 and is written 00
    // 00 FA 44, matching the "flt as bytes" case.
    const auto word = std::bit_cast<std::uint32_t>(value);
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((word >> shift) & 0xFF)); // least significant first
    return bytes;
}

void writeKeys(const QTemporaryDir& root, const std::vector<Key>& keys)
{
    test::makeMacRoot(root.path());
    QVariantMap entries;
    for (const Key& key : keys)
        entries.insert(key.name, QVariantMap {{"type", key.type}, {"bytes", key.bytes}});
    test::writeFile(root.filePath("smc/keys.plist"), PropertyList::serialize(entries, PropertyList::Format::Xml));
}

std::uint32_t code(const char* text)
{
    // The optional is dereferenced unchecked. Every text passed here is four characters, padded
    // with spaces as in "ui8 ".
    return *SMCDriver::fourCharacterCode(QString::fromLatin1(text));
}

std::optional<double> decode(const char* type, const QByteArray& bytes)
{
    // Views the QByteArray's bytes as unsigned, which is how SMCValue::decode takes them.
    return SMCValue::decode(code(type), std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
}

// Records the requests it is sent and answers them through a real driver.
class RecordingConnection final : public SMCConnection {
public:
    explicit RecordingConnection(std::unique_ptr<SMCConnection> driver)
        : m_driver(std::move(driver))
    {
    }
    // Every request in the order sent, copied from the input buffer.
    std::vector<SMCParam> requests;
    // 0 leaves answers untouched. Any other value replaces the result byte of every answer from
    // then on.
    std::uint8_t forcedResult = 0;

    int callStructMethod(std::uint32_t selector, const void* input, std::size_t inputSize, void* output,
                         std::size_t* outputSize) override
    {
        // SMCFans is expected to use selector 2 with 80-byte input and output buffers for every
        // request.
        EXPECT_EQ(selector, 2u);
        EXPECT_EQ(inputSize, 80u);
        EXPECT_EQ(*outputSize, 80u);
        SMCParam request;
        std::memcpy(&request, input, sizeof request);
        requests.push_back(request);
        const int status = m_driver->callStructMethod(selector, input, inputSize, output, outputSize);
        // The result byte is overwritten after the driver answers, so the driver's own result is
        // hidden from SMCFans.
        if (forcedResult != 0)
            static_cast<SMCParam*>(output)->result = forcedResult;
        return status;
    }

private:
    std::unique_ptr<SMCConnection> m_driver;
};

} // namespace

TEST(SMCValue, DecodesEachDataTypeWithItsByteOrder)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        const char* type;
        QByteArray bytes;
        std::optional<double> value;
    };
    // fpe2 counts quarters: 0x1F40 is 8000, and 8000 / 4 = 2000; 0x0005 gives 1.25. Too few bytes,
    // non-finite floats, unknown types and differently cased codes give nullopt. Bytes beyond a
    // ui16's first two are ignored.
    const Case cases[] = {
        {"fpe2, most significant first, a quarter per step", "fpe2", QByteArray("\x1F\x40", 2), 2000.0},
        {"fpe2 fraction", "fpe2", QByteArray("\x00\x05", 2), 1.25},
        {"ui16, most significant first", "ui16", QByteArray("\x07\xD0", 2), 2000.0},
        {"ui16 uses only its first two bytes", "ui16", QByteArray("\x07\xD0\xFF\xFF", 4), 2000.0},
        {"ui8", "ui8 ", QByteArray("\xFF", 1), 255.0},
        {"flt, least significant first", "flt ", float32(1999.5f), 1999.5},
        {"flt as bytes", "flt ", QByteArray("\x00\x00\xFA\x44", 4), 2000.0},
        {"flt infinity refused", "flt ", float32(infinity), std::nullopt},
        {"flt negative infinity refused", "flt ", float32(-infinity), std::nullopt},
        {"flt NaN refused", "flt ", float32(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"flt with three bytes", "flt ", QByteArray("\x00\x00\xFA", 3), std::nullopt},
        {"fpe2 with one byte", "fpe2", QByteArray("\x1F", 1), std::nullopt},
        {"ui16 with one byte", "ui16", QByteArray("\x07", 1), std::nullopt},
        {"ui8 without bytes", "ui8 ", QByteArray(), std::nullopt},
        {"an unknown type", "sp78", QByteArray("\x1E\x00", 2), std::nullopt},
        {"type codes are case-sensitive", "FLT ", float32(1.0f), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.type, c.bytes), c.value);
    }
}

TEST(SMCFans, ReadsEachFanOfTheController)
{
    SMCFans fans {SystemRoot(test::fixturePath("SMCFans"))};
    ASSERT_TRUE(fans.isOpen());
    // 1999.6 rounds to 2000; the second fan's maximum is not reported: 0.
    EXPECT_EQ(fans.read(), (std::vector<SystemStats::Fan> {{2000, 1200, 5779}, {2104, 1200, 0}}));
}

TEST(SMCFans, TheSimulatedMacsFansIdle)
{
    SMCFans fans {SystemRoot(test::sourcePath("Platform/SimulatedMac"))};
    EXPECT_EQ(fans.read(), (std::vector<SystemStats::Fan> {{1205, 1200, 5779}, {1198, 1200, 6241}}));
}

TEST(SMCFans, FanCountDecidesWhichFansAreRead)
{
    const Key fan0 {"F0Ac", "fpe2", QByteArray("\x1F\x40", 2)};
    const Key fan1 {"F1Ac", "ui16", QByteArray("\x05\xDC", 2)};
    const Key fan2 {"F2Ac", "ui16", QByteArray("\x04\xB0", 2)};
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<SystemStats::Fan> fans;
    };
    // FNum may be ui8 or flt. A count of 10 is refused, and a float count is cut toward zero, so
    // 2.9 reads fans 0 and 1. Missing min and max read as 0. A fan without its F*Ac key is skipped
    // but still counts toward the total, so a count of 3 yields fans 1 and 2.
    const Case cases[] = {
        {"no fans", {{"FNum", "ui8 ", QByteArray(1, 0)}, fan0}, {}},
        {"ten fans is not a count", {{"FNum", "ui8 ", QByteArray(1, 10)}, fan0}, {}},
        {"a count of 2.0 reads fans 0 and 1", {{"FNum", "flt ", float32(2.0f)}, fan0, fan1, fan2},
         {{2000, 0, 0}, {1500, 0, 0}}},
        {"a fraction is dropped", {{"FNum", "flt ", float32(2.9f)}, fan0, fan1, fan2}, {{2000, 0, 0}, {1500, 0, 0}}},
        {"a fan without its actual speed is left out, the next still read",
         {{"FNum", "ui8 ", QByteArray(1, 3)}, {"F0Mn", "ui16", QByteArray("\x04\xB0", 2)}, fan1, fan2},
         {{1500, 0, 0}, {1200, 0, 0}}},
        {"no fan count", {fan0}, {}},
        {"an unreadable fan count", {{"FNum", "flt ", float32(std::numeric_limits<float>::infinity())}, fan0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        writeKeys(root, c.keys);
        SMCFans fans {SystemRoot(root.path())};
        EXPECT_EQ(fans.read(), c.fans);
    }
}

TEST(SMCFans, AsksForKeyInfoThenReadsWithThatInfo)
{
    QTemporaryDir root;
    // FNum of 1 limits reading to fan 0's three keys. 1234.4 rounds down to 1234 in the result.
    writeKeys(root, {{"FNum", "ui8 ", QByteArray(1, 1)}, {"F0Ac", "flt ", float32(1234.4f)},
                     {"F0Mn", "flt ", float32(1000)}, {"F0Mx", "flt ", float32(6000)}});
    // The recorder owns the opened driver and is then moved into fans. The reference stays valid
    // because fans keeps the object alive.
    auto connection = std::make_unique<RecordingConnection>(SMCDriver::open(SystemRoot(root.path())));
    RecordingConnection& recorded = *connection;
    SMCFans fans(std::move(connection));
    EXPECT_EQ(fans.read(), (std::vector<SystemStats::Fan> {{1234, 1000, 6000}}));

    ASSERT_EQ(recorded.requests.size(), 8u); // info and read for FNum, F0Ac, F0Mn, F0Mx
    const SMCParam& info = recorded.requests[0];
    EXPECT_EQ(info.key, 0x464E756Du); // "FNum", the first byte most significant
    EXPECT_EQ(info.command, SMCParam::readKeyInfo);
    EXPECT_EQ(info.dataSize, 0u);
    const SMCParam& read = recorded.requests[1];
    EXPECT_EQ(read.key, 0x464E756Du);
    EXPECT_EQ(read.command, SMCParam::readKey);
    EXPECT_EQ(read.dataSize, 1u);
    EXPECT_EQ(read.dataType, code("ui8 "));
    // Requests alternate between info and read for each key. Index 2 asks about F0Ac, index 3
    // reads it with the flt type and 4 bytes, and index 6 asks about F0Mx.
    EXPECT_EQ(recorded.requests[3].dataType, code("flt "));
    EXPECT_EQ(recorded.requests[3].dataSize, 4u);
    EXPECT_EQ(recorded.requests[2].key, code("F0Ac"));
    EXPECT_EQ(recorded.requests[6].key, code("F0Mx"));

    // An answer whose result byte is not 0 carries no value.
    recorded.forcedResult = 132;
    EXPECT_TRUE(fans.read().empty());
}

TEST(SMCFans, WithoutAControllerThereAreNoFans)
{
    QTemporaryDir root;
    test::makeMacRoot(root.path());
    // With no keys.plist, the controller does not open, and read() gives an empty list instead of
    // failing.
    SMCFans missing {SystemRoot(root.path())};
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.read().empty());

    test::writeFile(root.filePath("smc/keys.plist"), "not a property list");
    SMCFans unreadable {SystemRoot(root.path())};
    EXPECT_FALSE(unreadable.isOpen());
    EXPECT_TRUE(unreadable.read().empty());
}

TEST(SystemStatsFan, CodesSpeedsUnderTheirNames)
{
    const SystemStats::Fan fan {2000, 1200, 5779};
    const nlohmann::json json = fan;
    // Speeds are written as doubles. The keys come out sorted because plain nlohmann::json keeps
    // object keys ordered.
    EXPECT_EQ(json.dump(), R"({"max":5779.0,"min":1200.0,"rpm":2000.0})");
    EXPECT_EQ(json.get<SystemStats::Fan>(), fan);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
