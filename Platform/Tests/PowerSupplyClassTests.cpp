/*
 * Builds small sysfs-like trees in temporary folders and checks PowerSupplyClass against them
 * through a SystemRoot. names() lists the supplies, and text() and number() read one attribute
 * file. look() takes a snapshot that answers both. The first two tests fix what counts as a supply
 * and how an attribute's bytes become text or a number. The third checks two things: a later
 * look() sees every change made after earlier looks the class may remember, and a copy of the
 * class sees the same.
 */
#include "Platform/PowerSupply/PowerSupplyClass.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// Only folders, or links that resolve to folders, that have plain names are listed. Sorting is by
// code point: uppercase 'B' (0x42) is below lowercase 'a' (0x61), so "BAT1" comes before "ac@0".
TEST(PowerSupplyClass, ListsOnlyPlainSupplyNamesInCodePointOrder)
{
    QTemporaryDir root;
    const QDir folder(root.path());
    ASSERT_TRUE(folder.mkpath("sys/class/power_supply"));
    ASSERT_TRUE(folder.mkpath("sys/devices/BAT0/power_supply/BAT0"));
    // The kernel's layout: a link per supply to its device's folder.
    ASSERT_TRUE(QFile::link("../../devices/BAT0/power_supply/BAT0", root.filePath("sys/class/power_supply/BAT0")));
    // A link whose target was never made must not be listed.
    ASSERT_TRUE(QFile::link("../../devices/gone", root.filePath("sys/class/power_supply/BAT9")));
    // These are made as real folders, so only the name rule keeps the space, tab, leading-dot and
    // non-ASCII names out of the expected list.
    for (const char* name : {"ucsi-source-psy-USBC000:001", "AC", "BAT1", "hid-00:1f:20:aa:bb:cc-battery",
                             "ac@0", "with space", "tab\there", ".hidden", "ümlaut"})
        ASSERT_TRUE(folder.mkpath(QString("sys/class/power_supply/") + name));
    // A plain file in the class folder is not a supply.
    test::writeFile(root.filePath("sys/class/power_supply/BAT2"), "a file, not a supply\n");

    const PowerSupplyClass supplies {SystemRoot(root.path())};
    EXPECT_EQ(supplies.names(), QStringList({"AC", "BAT0", "BAT1", "ac@0", "hid-00:1f:20:aa:bb:cc-battery",
                                             "ucsi-source-psy-USBC000:001"}));
    // A root with no class folder gives an empty list rather than an error.
    EXPECT_TRUE(PowerSupplyClass {SystemRoot(root.filePath("nowhere"))}.names().isEmpty());
}

TEST(PowerSupplyClass, ReadsAttributesAsTheKernelWritesThem)
{
    QTemporaryDir root;
    const QString bat = root.filePath("sys/class/power_supply/BAT0/");
    test::writeFile(bat + "status", "Not charging\n");
    test::writeFile(bat + "voltage_now", "11712000\n");
    test::writeFile(bat + "current_now", "-850000\n");
    test::writeFile(bat + "two_lines", "1\n2\n");
    test::writeFile(bat + "bare", "42");
    test::writeFile(bat + "spaced", " 42\n");
    // 4097 bytes read as nothing. "page" below, 4095 digits and a newline making 4096 bytes, still
    // reads, so the size limit lies between the two.
    test::writeFile(bat + "oversized", QByteArray(4097, '7'));
    test::writeFile(bat + "page", QByteArray(4095, '7') + '\n');
    ASSERT_TRUE(QDir(bat).mkdir("folder"));
    // A fifo with no writer must give nothing, like the folder beside it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bat + "pipe").constData(), 0600), 0);
    // Reachable as "../secret" from the class folder, so a supply named ".." would find it.
    test::writeFile(root.filePath("sys/class/secret"), "5\n");

    const PowerSupplyClass supplies {SystemRoot(root.path())};
    struct Case {
        const char* supply;
        const char* attribute;
        std::optional<QString> text;
        std::optional<std::int64_t> number;
    };
    // Text drops only the one trailing newline ("1\n2\n" gives "1\n2") and keeps leading space. A
    // number must be the whole text, so " 42" and "Not charging" give none, while "-850000" reads
    // as a negative value.
    const Case cases[] = {
        {"BAT0", "status", "Not charging", std::nullopt},
        {"BAT0", "voltage_now", "11712000", 11712000},
        {"BAT0", "current_now", "-850000", -850000},
        {"BAT0", "two_lines", "1\n2", std::nullopt},
        {"BAT0", "bare", "42", 42},
        {"BAT0", "spaced", " 42", std::nullopt},
        {"BAT0", "oversized", std::nullopt, std::nullopt},
        {"BAT0", "page", QString(4095, u'7'), std::nullopt},
        {"BAT0", "folder", std::nullopt, std::nullopt},
        {"BAT0", "pipe", std::nullopt, std::nullopt},
        {"BAT0", "missing", std::nullopt, std::nullopt},
        {"BAT1", "status", std::nullopt, std::nullopt},
        // A supply name is never a way out of the class folder.
        {"..", "secret", std::nullopt, std::nullopt},
        {"", "status", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.supply) + "/" + c.attribute);
        EXPECT_EQ(supplies.text(c.supply, c.attribute), c.text);
        EXPECT_EQ(supplies.number(c.supply, c.attribute), c.number);
    }
}
TEST(PowerSupplyClass, ALookNeverHidesWhatChangedSinceTheLastOne)
{
    // Short enough for a test, longer than a file system's clock tick; each
    // folder is left to settle first, so that the looks remember what it lacks.
    constexpr auto settled = std::chrono::milliseconds(50);
    struct Case {
        const char* name;
        std::function<void(const QString& battery)> change;
        const char* attribute;
        std::optional<QString> before;
        std::optional<QString> after;
        bool listedAfter = true;
    };
    // Opens the existing file with truncation, so the change happens in the same file, unlike the
    // rename case that swaps in another.
    const auto rewrite = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const Case cases[] = {
        {"a figure that appears later", [](const QString& battery) { test::writeFile(battery + "temp", "312\n"); },
         "temp", std::nullopt, "312"},
        {"a figure written in place", [&](const QString& battery) { rewrite(battery + "charge_now", "2900000\n"); },
         "charge_now", "3000000", "2900000"},
        {"another file put in a figure's place",
         [](const QString& battery) {
             // The new file is written first, then the old one removed and the new one renamed
             // onto its name, so the attribute path ends up naming a different file.
             test::writeFile(battery + "model_name.new", "PACK2\n");
             ASSERT_TRUE(QFile::remove(battery + "model_name"));
             ASSERT_TRUE(QFile::rename(battery + "model_name.new", battery + "model_name"));
         },
         "model_name", "PACK1", "PACK2"},
        {"a figure that goes", [](const QString& battery) { ASSERT_TRUE(QFile::remove(battery + "charge_now")); },
         "charge_now", "3000000", std::nullopt},
        {"the battery made again with another figure",
         [](const QString& battery) {
             // The folder and all its files go. It is made again without charge_now and
             // model_name, but with a health file that was never there before.
             ASSERT_TRUE(QDir(battery).removeRecursively());
             test::writeFile(battery + "type", "Battery\n");
             test::writeFile(battery + "health", "Good\n");
         },
         "health", std::nullopt, "Good"},
        {"the battery removed", [](const QString& battery) { ASSERT_TRUE(QDir(battery).removeRecursively()); },
         "charge_now", "3000000", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString battery = root.filePath("sys/class/power_supply/BAT0/");
        test::writeFile(battery + "type", "Battery\n");
        test::writeFile(battery + "charge_now", "3000000\n");
        test::writeFile(battery + "model_name", "PACK1\n");
        test::writeFile(root.filePath("sys/class/power_supply/AC/type"), "Mains\n");
        // Twice the settle time, so every file written above is older than that when the class
        // first looks.
        std::this_thread::sleep_for(settled * 2);

        const PowerSupplyClass supplies(SystemRoot(root.path()), settled);
        // The first look finds what is there and what is not, the second reads
        // what the first remembered.
        for (int look = 0; look < 2; ++look) {
            const PowerSupplyClass::Look now = supplies.look();
            EXPECT_EQ(now.names(), QStringList({"AC", "BAT0"}));
            EXPECT_EQ(now.text("BAT0", c.attribute), c.before);
            EXPECT_EQ(now.text("BAT0", "scope"), std::nullopt);
        }
        // The change comes only after two looks, so the class has had the chance to remember the
        // state before it.
        c.change(battery);
        // A copy shares what the class remembers.
        const PowerSupplyClass copy = supplies;
        // Reading through the copy checks that the remembered state it shares still lets the
        // change show.
        const PowerSupplyClass::Look after = copy.look();
        EXPECT_EQ(after.names().contains("BAT0"), c.listedAfter);
        EXPECT_EQ(after.text("BAT0", c.attribute), c.after);
        // AC was never touched and must read as before.
        EXPECT_EQ(after.text("AC", "type"), "Mains");
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
