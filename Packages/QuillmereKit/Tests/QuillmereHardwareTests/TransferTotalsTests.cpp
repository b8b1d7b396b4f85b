/*
 * Tests how TransferTotals::read adds up network bytes from an interface list and disk bytes from
 * a storage registry or a proc-style tree. FakeInterfaces builds the interface list as raw
 * messages, writing each field straight into a byte buffer, and keeps a separate index-to-name
 * table for lookups. The network helper always passes a registry whose root does not exist, so
 * only the network side can produce totals. The last two tests use real fixture trees for disk
 * statistics and Linux counters.
 */
#include "QuillmereHardware/TransferTotals.h"

#include "TestSupport/TestSupport.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// An interface list made message by message, with a table of names.
class FakeInterfaces final : public NetworkInterfaces {
public:
    // Starts as an empty buffer, which means a list with no interfaces; resetting it to nullopt
    // means the list could not be read at all.
    std::optional<QByteArray> list = QByteArray();
    QHash<std::uint16_t, QString> names;

    std::optional<QByteArray> interfaceList() const override { return list; }
    std::optional<QString> name(std::uint16_t index) const override
    {
        if (!names.contains(index))
            return std::nullopt;
        return names.value(index);
    }

    // Appends a message of the given length (at least 112) and type.
    void add(std::uint16_t index, const char* name, std::uint64_t in, std::uint64_t out, std::int32_t flags = 0x8863,
             std::uint8_t type = 18, std::uint16_t length = 160)
    {
        // The buffer is at least 112 bytes, so every field write fits even when the declared
        // length is shorter; it is cut to the declared length only when appended.
        QByteArray message(std::max<int>(length, 112), '\0');
        // The length field holds the requested length even when 0, so a zero-length message still
        // occupies 112 bytes in the list.
        put(message, lengthOffset, length);
        put(message, typeOffset, type);
        put(message, flagsOffset, flags);
        put(message, indexOffset, index);
        put(message, bytesInOffset, in);
        put(message, bytesOutOffset, out);
        // Example: length 0 appends 112 bytes whose length field reads 0; length 140 appends
        // exactly 140 bytes.
        list->append(message.first(length == 0 ? 112 : length));
        // A null name leaves the index out of the table, so name() returns nullopt for it.
        if (name)
            names.insert(index, QString::fromLatin1(name));
    }

private:
    template<typename Value>
    static void put(QByteArray& message, std::size_t offset, Value value)
    {
        // Copies the value's bytes in host order at the offset, so each field's width comes from
        // the type of the value passed.
        std::memcpy(message.data() + offset, &value, sizeof value);
    }
};

// A registry rooted at a missing directory, so there are no storage drivers and no disk totals.
const Registry noRegistry {SystemRoot("/no/such/root")};

// Received and sent; none when the two are absent, and a failure when only one is.
std::optional<std::pair<std::uint64_t, std::uint64_t>> network(const FakeInterfaces& interfaces)
{
    const TransferTotals totals = TransferTotals::read(noRegistry, interfaces);
    EXPECT_FALSE(totals.diskRead.has_value()); // no block-storage driver to count
    // Received and sent must be present together; if only one is present the test fails here, and
    // the helper then returns none.
    EXPECT_EQ(totals.networkIn.has_value(), totals.networkOut.has_value());
    if (!totals.networkIn || !totals.networkOut)
        return std::nullopt;
    return std::pair {*totals.networkIn, *totals.networkOut};
}

} // namespace

TEST(TransferTotals, CountsEveryInterfaceButLoopbackAndTunnels)
{
    FakeInterfaces interfaces;
    // These flags replace the default 0x8863 that every other interface in this test gets.
    interfaces.add(1, "lo0", 1'000'000, 1'000'000, 0x8049); // the loopback flag
    interfaces.add(4, "en0", 5000, 700);
    interfaces.add(5, "bridge0", 300, 30);
    interfaces.add(6, "awdl0", 20, 2);
    interfaces.add(12, "utun3", 1 << 20, 1 << 20);
    interfaces.add(13, "ipsec0", 1 << 20, 1 << 20);
    interfaces.add(2, "gif0", 1 << 20, 1 << 20);
    interfaces.add(3, "stf0", 1 << 20, 1 << 20);
    interfaces.add(14, nullptr, 1, 1); // no name to look up: counted
    // Only en0, bridge0, awdl0 and the unnamed index 14 are counted: 5000+300+20+1 = 5321 received
    // and 700+30+2+1 = 733 sent.
    EXPECT_EQ(network(interfaces), std::make_pair(std::uint64_t {5321}, std::uint64_t {733}));
}

TEST(TransferTotals, WalksMessagesByTheirOwnLength)
{
    struct Case {
        const char* name;
        std::function<void(FakeInterfaces&)> build;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> totals;
    };
    const Case cases[] = {
        {"address messages between interfaces are stepped over",
         [](FakeInterfaces& f) {
             f.add(4, "en0", 100, 10);
             // A type-12 message of 140 bytes sits between the interfaces; its 999 bytes are
             // skipped, giving 100+50 = 150 and 10+5 = 15.
             f.add(4, "en0", 999, 999, 0, 12, 140);
             f.add(6, "awdl0", 50, 5, 0x8863, 18, 192);
         },
         std::pair {150, 15}},
        {"a last message shorter than 112 bytes ends the walk",
         [](FakeInterfaces& f) {
             f.add(4, "en0", 100, 10);
             f.add(7, "en1", 1000, 1000);
             // en1's length field still says 160, but only 111 bytes remain.
             f.list->chop(160 - 111); // en1's message, cut to 111 bytes
         },
         std::pair {100, 10}},
        {"a message of length 0 ends the walk",
         [](FakeInterfaces& f) {
             f.add(4, "en0", 100, 10);
             // awdl0's length field reads 0, so neither its counts nor en1's behind it are added.
             f.add(6, "awdl0", 7, 7, 0x8863, 18, 0);
             f.add(7, "en1", 1000, 1000);
         },
         std::pair {100, 10}},
        {"an empty list: no interface moved a byte", [](FakeInterfaces&) {}, std::pair {0, 0}},
        {"no list: nothing is known", [](FakeInterfaces& f) { f.list.reset(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInterfaces interfaces;
        c.build(interfaces);
        EXPECT_EQ(network(interfaces), c.totals);
    }
}

TEST(TransferTotals, SumsTheStorageDriversThatKeepStatistics)
{
    // The fixture tree holds a registry with storage drivers, some of which carry statistics.
    const Registry registry {SystemRoot(test::fixturePath("TransferTotals"))};
    FakeInterfaces interfaces;
    interfaces.add(4, "en0", 5000, 700);
    // The read-only image adds its read bytes although it has no written bytes;
    // drivers without a statistics dictionary add nothing.
    EXPECT_EQ(TransferTotals::read(registry, interfaces),
              (TransferTotals {201863356416 + 734003200 + 52428800, 148982259712 + 10485760, 5000, 700}));
}

TEST(TransferTotals, ReadsLinuxCountersThroughTheStandIn)
{
    QTemporaryDir root;
    test::writeFile(root.filePath("proc/net/dev"),
                    "Inter-|   Receive                                                |  Transmit\n"
                    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                    "    lo: 9000 90 0 0 0 0 0 0 9000 90 0 0 0 0 0 0\n"
                    "  eth0: 4000 40 0 0 0 0 0 0 300 3 0 0 0 0 0 0\n"
                    " utun0: 700 7 0 0 0 0 0 0 70 1 0 0 0 0 0 0\n");
    // Each interface gets an ifindex file and a flags file; of the three, only eth0 is counted,
    // giving 4000 received and 300 sent.
    for (const auto& [name, index, flags] : {std::tuple {"lo", "1", "0x9"}, {"eth0", "2", "0x1003"}, {"utun0", "3", "0x1091"}}) {
        test::writeFile(root.filePath(QStringLiteral("sys/class/net/%1/ifindex").arg(name)), index);
        test::writeFile(root.filePath(QStringLiteral("sys/class/net/%1/flags").arg(name)), flags);
    }
    const SystemRoot systemRoot(root.path());
    // Without disk statistics there are no disk counters, not counters of 0.
    EXPECT_EQ(TransferTotals::read(ProcDiskStatistics(systemRoot), ProcNetworkInterfaces(systemRoot)),
              (TransferTotals {std::nullopt, std::nullopt, 4000, 300}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
