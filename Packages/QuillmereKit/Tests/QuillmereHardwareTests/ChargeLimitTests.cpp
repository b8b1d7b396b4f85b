/*
 * Tests how PowerdChargeLimit reads the manual charge limit from keyed archives of charging
 * policies, and when read() reports the limit as available at all. archiveOf builds a policy list
 * with ChargeLimitArchive, and preferencesHolding wraps those archive bytes in the preferences
 * property list. The first test maps well-formed policy lists to expected limits. The second feeds
 * malformed, circular and deep archives that must all end with a plain result. The third lays out
 * kernel names, system version and preferences files under a temporary SystemRoot and checks the
 * combined answer.
 */
#include "QuillmereHardware/PowerdChargeLimit.h"

#include "Platform/PropertyList/PropertyList.h"

#include "BatteryTestSupport.h"
#include "ChargeLimitArchive.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::ChargeLimitArchive;

namespace {

// An archive holding a list of the given policies.
QByteArray archiveOf(const std::function<QVariantList(ChargeLimitArchive&)>& policies,
                     const QString& listClass = "NSArray")
{
    ChargeLimitArchive archive;
    // The empty placeholder reserves the list's slot before the callback adds policies, so its
    // reference exists up front; since the table starts with "$null" at 0, the list always lands
    // at index 1.
    const QVariant list = archive.add(QVariant());
    const QVariantList elements = policies(archive);
    // add() only appends, so the placeholder is overwritten in place through its index to become
    // the real list holding the elements.
    archive.objects()[list.value<PropertyListUid>().value] =
        QVariantMap {{"$class", archive.classNamed(listClass)}, {"NS.objects", elements}};
    return archive.bytes(list);
}

// Wraps archive bytes as the "policies" data value of a binary property list, the shape the third
// test writes as the preferences file.
QByteArray preferencesHolding(const QByteArray& policies)
{
    return PropertyList::serialize(QVariantMap {{"policies", policies}, {"chargingEnabled", true}},
                                   PropertyList::Format::Binary);
}

} // namespace

// Per the cases, a limit counts only from a policy whose reason is "manualChargeLimit", that is
// not terminated, and whose limit lies from 1 to 99. A missing terminated flag still counts as
// live, while a missing limit or reason gives none. The first such policy in list order wins.
TEST(PowerdChargeLimit, ManualLimitIsTheFirstLiveManualPolicy)
{
    using Archive = ChargeLimitArchive;
    struct Case {
        const char* name;
        std::function<QVariantList(Archive&)> policies;
        std::optional<std::int64_t> limit;
    };
    const Case cases[] = {
        {"one manual policy", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 80, false)}; }, 80},
        {"terminated", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 80, true)}; }, std::nullopt},
        {"limit 100", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 100, false)}; }, std::nullopt},
        {"limit 0", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 0, false)}; }, std::nullopt},
        {"limit 99", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 99, false)}; }, 99},
        {"limit 1", [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 1, false)}; }, 1},
        {"no limit archived",
         [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", std::nullopt, false)}; }, std::nullopt},
        {"no terminated flag archived",
         [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 75, std::nullopt)}; }, 75},
        {"no reason archived", [](Archive& a) { return QVariantList {a.policy(std::nullopt, 80, false)}; }, std::nullopt},
        {"the first of two",
         [](Archive& a) {
             // Both policies qualify, so the earlier 85 is returned rather than 90.
             return QVariantList {a.policy("manualChargeLimit", 85, false), a.policy("manualChargeLimit", 90, false)};
         },
         85},
        {"after a policy of another reason",
         [](Archive& a) {
             // The policy whose reason is not "manualChargeLimit" is passed over, even with a
             // valid limit of 80.
             return QVariantList {a.policy("optimizedBatteryCharging", 80, false),
                                  a.policy("manualChargeLimit", 70, false)};
         },
         70},
        {"after a terminated one",
         [](Archive& a) {
             // The terminated 60 is skipped, so the next live policy's 65 is returned.
             return QVariantList {a.policy("manualChargeLimit", 60, true), a.policy("manualChargeLimit", 65, false)};
         },
         65},
        {"an element of another class is skipped",
         [](Archive& a) {
             // The policy of class ChargeCtrlSchedule is skipped despite its manual reason and
             // fields, and so are the bare integer and bare text elements; only the final policy
             // gives 80.
             return QVariantList {a.policy("manualChargeLimit", 50, false, "ChargeCtrlSchedule"), a.add(qint64(7)),
                                  a.add(QString("manualChargeLimit")), a.policy("manualChargeLimit", 80, false)};
         },
         80},
        {"a reason kept as a mutable text",
         [](Archive& a) {
             QVariant policy = a.policy(std::nullopt, 80, false);
             // policy() has already stored its fields, so the object's table index is taken from
             // its reference to edit those fields in place.
             const auto index = policy.value<PropertyListUid>().value;
             QVariantMap fields = a.objects()[index].toMap();
             // The reason becomes a reference to an NSMutableString object holding its text under
             // "NS.string"; the expected 80 shows the reader accepts that form as well as plain
             // text.
             fields.insert("reason", a.add(QVariantMap {{"$class", a.classNamed("NSMutableString")},
                                                        {"NS.string", "manualChargeLimit"}}));
             a.objects()[index] = fields;
             return QVariantList {policy};
         },
         80},
        {"a reason that is no text",
         [](Archive& a) {
             QVariant policy = a.policy(std::nullopt, 80, false);
             const auto index = policy.value<PropertyListUid>().value;
             QVariantMap fields = a.objects()[index].toMap();
             // The reason refers to an integer rather than text, so the policy is not taken as
             // manual.
             fields.insert("reason", a.add(qint64(1)));
             a.objects()[index] = fields;
             return QVariantList {policy};
         },
         std::nullopt},
        {"an empty list", [](Archive&) { return QVariantList {}; }, std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the case name, since every case shares one
        // expectation line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PowerdChargeLimit::manualLimit(archiveOf(c.policies)), c.limit);
    }

    // The same list archived under NSMutableArray is read like NSArray.
    EXPECT_EQ(PowerdChargeLimit::manualLimit(archiveOf(
                  [](Archive& a) { return QVariantList {a.policy("manualChargeLimit", 80, false)}; }, "NSMutableArray")),
              80);
}

// Each case hands manualLimit bytes that are broken or built to loop. It must return rather than
// hang or crash, and find 80 only where a live policy is reachable in one step from a proper list.
TEST(PowerdChargeLimit, ManualLimitReadsHostileArchivesAsDataOnly)
{
    using Archive = ChargeLimitArchive;
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        std::optional<std::int64_t> limit;
    };
    // Adds one live manual policy with limit 80 to the given archive and returns its reference.
    const auto live = [](Archive& a) { return a.policy("manualChargeLimit", 80, false); };
    const Case cases[] = {
        {"no property list", [] { return QByteArray("bplist00 but not really"); }, std::nullopt},
        {"a property list that is no archive",
         [] { return PropertyList::serialize(QVariantList {qint64(80)}, PropertyList::Format::Binary); },
         std::nullopt},
        {"no root object",
         [&] {
             Archive a;
             a.array({live(a)});
             // Serialized directly because bytes() always writes a "root" entry; here "$top" is
             // empty, so nothing can be found.
             return PropertyList::serialize(
                 QVariantMap {{"$top", QVariantMap {}}, {"$objects", a.objects()}}, PropertyList::Format::Binary);
         },
         std::nullopt},
        {"a root that is no list",
         [&] {
             Archive a;
             // The root is the policy itself rather than a list of policies, which yields none.
             return a.bytes(live(a));
         },
         std::nullopt},
        {"a root that is a set",
         [&] {
             Archive a;
             // A set holding a live policy is not accepted as the policy list.
             return a.bytes(a.array({live(a)}, "NSSet"));
         },
         std::nullopt},
        {"a root of a class the archive makes up",
         [&] {
             Archive a;
             // A list-shaped object whose class name is unknown is rejected as a root.
             return a.bytes(a.array({live(a)}, "NSArrayButNotReally"));
         },
         std::nullopt},
        {"a root referring outside the table",
         [] {
             Archive a;
             // The table holds only "$null", so reference 4096 points past its end.
             return a.bytes(test::reference(4096));
         },
         std::nullopt},
        {"elements referring outside the table or to null are skipped",
         [&] {
             Archive a;
             // Reference 0 is the "$null" slot; both it and the out-of-range reference are skipped
             // and the live policy still gives 80.
             return a.bytes(a.array({test::reference(4096), test::reference(0), live(a)}));
         },
         80},
        {"a list holding itself",
         [&] {
             Archive a;
             const QVariant list = a.add(QVariant());
             const auto index = list.value<PropertyListUid>().value;
             // The list's elements are references to the list itself, so the reader must not
             // recurse into it without end.
             a.objects()[index] =
                 QVariantMap {{"$class", a.classNamed("NSArray")}, {"NS.objects", QVariantList {list, list}}};
             return a.bytes(list);
         },
         std::nullopt},
        {"references that go round in a circle",
         [&] {
             Archive a;
             const QVariant first = a.add(QVariant());
             const QVariant second = a.add(first);
             // Slot 1 now refers to slot 2, which refers back to slot 1; that element is skipped
             // and the live policy still gives 80.
             a.objects()[first.value<PropertyListUid>().value] = second;
             return a.bytes(a.array({first, live(a)}));
         },
         80},
        {"a class description that refers to itself",
         [&] {
             Archive a;
             const QVariant policy = live(a);
             const QVariant loop = a.add(QVariant());
             // A slot that refers to itself becomes the policy's class description, so the class
             // cannot be resolved and the policy yields none.
             a.objects()[loop.value<PropertyListUid>().value] = loop;
             QVariantMap fields = a.objects()[policy.value<PropertyListUid>().value].toMap();
             fields.insert("$class", loop);
             a.objects()[policy.value<PropertyListUid>().value] = fields;
             return a.bytes(a.array({policy}));
         },
         std::nullopt},
        {"a long chain of references",
         [&] {
             Archive a;
             QVariant chain = live(a);
             // Wraps the live policy in 100 nested references; the expected none shows the reader
             // does not follow a chain this long to the policy.
             for (int i = 0; i < 100; ++i)
                 chain = a.add(chain);
             return a.bytes(a.array({chain}));
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PowerdChargeLimit::manualLimit(c.bytes()), c.limit);
    }
}

// Per the cases, the limit is available only when the kernel names say "hw.optional.arm64: 1" and
// ProductVersion is at least 26.4; 26.3.2 is too early while 26.4 and 26.4.0 qualify. Once
// available, preferences that are absent, unreadable or of the wrong shape give no limit rather
// than unavailable.
TEST(PowerdChargeLimit, AvailableOnAppleSiliconFromSystem26Point4)
{
    const QByteArray limit80 = preferencesHolding(archiveOf([](ChargeLimitArchive& a) {
        return QVariantList {a.policy("manualChargeLimit", 80, false)};
    }));
    struct Case {
        const char* name;
        const char* names; // sysctl/names.txt; none when null
        const char* version; // ProductVersion; no file when null
        QByteArray preferences; // no file when empty
        ChargeLimit expected;
    };
    const Case cases[] = {
        {"Intel", "hw.optional.arm64: 0\n", "27.1", limit80, ChargeLimit::unavailable},
        {"no arm64 name", "hw.model: Mac15,6\n", "27.1", limit80, ChargeLimit::unavailable},
        {"no kernel names", nullptr, "27.1", limit80, ChargeLimit::unavailable},
        {"system 26.3", "hw.optional.arm64: 1\n", "26.3.2", limit80, ChargeLimit::unavailable},
        {"no system version", "hw.optional.arm64: 1\n", nullptr, limit80, ChargeLimit::unavailable},
        {"system 26.4 without preferences", "hw.optional.arm64: 1\n", "26.4", {}, {true, std::nullopt}},
        {"system 26.4.0 with a limit", "hw.optional.arm64: 1\n", "26.4.0", limit80, {true, 80}},
        {"system 27 with a limit", "hw.optional.arm64: 1\n", "27.0.1", limit80, {true, 80}},
        {"preferences that are no property list", "hw.optional.arm64: 1\n", "27.0", "policies=80", {true, std::nullopt}},
        {"preferences that are a list", "hw.optional.arm64: 1\n", "27.0",
         PropertyList::serialize(QVariantList {limit80}, PropertyList::Format::Xml), {true, std::nullopt}},
        {"policies that are no data", "hw.optional.arm64: 1\n", "27.0",
         PropertyList::serialize(QVariantMap {{"policies", QVariantList {qint64(80)}}}, PropertyList::Format::Xml),
         {true, std::nullopt}},
        {"policies that are no archive", "hw.optional.arm64: 1\n", "27.0", preferencesHolding("80"),
         {true, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's files from leaking into the next.
        QTemporaryDir root;
        if (c.names)
            test::writeFile(root.filePath("sysctl/names.txt"), c.names);
        if (c.version)
            test::writeFile(root.filePath("System/Library/CoreServices/SystemVersion.plist"),
                            PropertyList::serialize(QVariantMap {{"ProductName", "macOS"}, {"ProductVersion", c.version}},
                                                    PropertyList::Format::Xml));
        // An empty preferences value leaves the file out, which reads as available with no limit.
        if (!c.preferences.isEmpty())
            test::writeFile(root.filePath("Library/Preferences/com.apple.powerd.charging.plist"), c.preferences);
        // The SystemRoot maps the system paths written above onto the temporary folder.
        EXPECT_EQ(PowerdChargeLimit(SystemRoot(root.path())).read(), c.expected);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
