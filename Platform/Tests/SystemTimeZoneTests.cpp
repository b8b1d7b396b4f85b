/*
 * Tests SystemTimeZone, which keeps the zone returned by the function it is given and calls that
 * function again only when something that names the zone has changed. ZoneFolder builds an etc/
 * and zoneinfo/ tree in a temporary folder, and its zone() follows the lookup order for that tree.
 * KeptTZ clears TZ for one case and restores it afterwards. Each case prepares the folder, reads
 * the zone twice, makes its change, then reads twice more while counting calls.
 */
#include "Platform/SystemRoot/SystemTimeZone.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// A system's zone files in a folder of their own: etc/ with localtime, TZ
// and timezone, and zoneinfo/ with the zones a link can point at.
class ZoneFolder {
public:
    ZoneFolder()
    {
        QDir(m_folder.path()).mkpath("etc");
        for (const char* zone : {"Europe/Berlin", "Asia/Tokyo"}) {
            const QString path = zoneFile(zone);
            QDir().mkpath(QFileInfo(path).path());
            // The zone files hold only a marker; zone() builds a zone from names alone and never
            // parses them.
            test::writeFile(path, QByteArray("TZif ") + zone);
        }
    }

    QString etc() const { return m_folder.filePath("etc"); }
    QString zoneFile(const char* zone) const { return m_folder.filePath(QStringLiteral("zoneinfo/") + zone); }

    // /etc/localtime made a link to the zone, as the system's tools make it.
    void link(const char* zone) const
    {
        // Any earlier link or file is removed first, because QFile::link does not replace an
        // existing file.
        QFile::remove(etc() + "/localtime");
        ASSERT_TRUE(QFile::link(zoneFile(zone), etc() + "/localtime"));
    }
    void write(const char* name, const QByteArray& bytes) const { test::writeFile(etc() + '/' + name, bytes); }
    void remove(const char* name) const { ASSERT_TRUE(QFile::remove(etc() + '/' + name)); }

    // What Qt reads of the folder: TZ, else the zone /etc/localtime links
    // to, else /etc/TZ, else /etc/timezone, else UTC.
    QTimeZone zone() const
    {
        const QByteArray tz = qgetenv("TZ");
        // TZ set to ":/etc/localtime" is treated like no TZ, and the lookup goes on to the folder.
        if (!tz.isEmpty() && tz != ":/etc/localtime")
            return QTimeZone(tz);
        const QString target = QFile::symLinkTarget(etc() + "/localtime");
        // The id is what follows "/zoneinfo/", which is ten characters: a target ending
        // ".../zoneinfo/Asia/Tokyo" gives "Asia/Tokyo".
        if (const qsizetype at = target.indexOf("/zoneinfo/"); at >= 0)
            return QTimeZone(target.mid(at + 10).toUtf8());
        for (const char* name : {"TZ", "timezone"}) {
            QFile file(etc() + '/' + name);
            // The first of TZ and timezone that opens wins, and trimmed drops its newline.
            if (file.open(QIODevice::ReadOnly))
                return QTimeZone(file.readAll().trimmed());
        }
        return QTimeZone::utc();
    }

private:
    QTemporaryDir m_folder;
};

// TZ as the test process found it, put back at the end of a case.
class KeptTZ {
public:
    // m_set records whether TZ was set at all, so a variable set to an empty value comes back as
    // set rather than unset.
    KeptTZ() : m_set(qEnvironmentVariableIsSet("TZ")), m_value(qgetenv("TZ")) { qunsetenv("TZ"); }
    ~KeptTZ()
    {
        if (m_set)
            qputenv("TZ", m_value);
        else
            qunsetenv("TZ");
    }

private:
    bool m_set;
    QByteArray m_value;
};

TEST(SystemTimeZone, AsksAgainOnlyOnceWhatNamesTheZoneChanged)
{
    using Step = std::function<void(const ZoneFolder&)>;
    struct Case {
        const char* name;
        Step before;
        Step change;
        bool asksAgain;
        QByteArray zoneAfter;
    };
    // The last two fields are whether the change must cost exactly one more call and the zone id
    // expected after it. The copied-localtime case has no link, so the timezone file names the
    // zone and rewriting it must be noticed.
    const Case cases[] = {
        {"nothing changes", [](const auto& f) { f.link("Europe/Berlin"); }, [](const auto&) {}, false,
         "Europe/Berlin"},
        {"the link points at another zone", [](const auto& f) { f.link("Europe/Berlin"); },
         [](const auto& f) { f.link("Asia/Tokyo"); }, true, "Asia/Tokyo"},
        {"the link is removed", [](const auto& f) { f.link("Europe/Berlin"); },
         [](const auto& f) { f.remove("localtime"); }, true, "UTC"},
        // The link names the zone: the file beside it is not what Qt reads.
        {"/etc/timezone changes beside the link",
         [](const auto& f) {
             f.link("Europe/Berlin");
             f.write("timezone", "Europe/Berlin\n");
         },
         [](const auto& f) { f.write("timezone", "Asia/Tokyo\n"); }, false, "Europe/Berlin"},
        {"/etc/timezone rewritten in place beside a copied localtime",
         [](const auto& f) {
             f.write("localtime", "TZif copied");
             f.write("timezone", "Europe/Berlin\n");
         },
         [](const auto& f) { f.write("timezone", "Asia/Tokyo\n"); }, true, "Asia/Tokyo"},
        {"/etc/TZ written where nothing named a zone", [](const auto&) {},
         [](const auto& f) { f.write("TZ", "Asia/Tokyo\n"); }, true, "Asia/Tokyo"},
        {"a link made where a file named the zone", [](const auto& f) { f.write("TZ", "Europe/Berlin\n"); },
         [](const auto& f) { f.link("Asia/Tokyo"); }, true, "Asia/Tokyo"},
        {"TZ set", [](const auto& f) { f.link("Europe/Berlin"); }, [](const auto&) { qputenv("TZ", "Asia/Tokyo"); },
         true, "Asia/Tokyo"},
        {"TZ set to read /etc/localtime", [](const auto& f) { f.link("Europe/Berlin"); },
         [](const auto&) { qputenv("TZ", ":/etc/localtime"); }, true, "Europe/Berlin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptTZ tz;
        const ZoneFolder folder;
        c.before(folder);
        int asked = 0;
        // SystemTimeZone watches folder.etc() and is handed a counting function to ask.
        SystemTimeZone zone(folder.etc(), [&] {
            ++asked;
            return folder.zone();
        });
        // The first read asks, and the second must come from what was kept.
        EXPECT_EQ(zone.current(), folder.zone());
        EXPECT_EQ(zone.current(), folder.zone());
        EXPECT_EQ(asked, 1);

        c.change(folder);
        EXPECT_EQ(zone.current().id(), c.zoneAfter);
        EXPECT_EQ(zone.current().id(), c.zoneAfter);
        // Two reads after the change cost at most one call together.
        EXPECT_EQ(asked, c.asksAgain ? 2 : 1);
    }
}

TEST(SystemTimeZone, WhileTZNamesTheZoneNoFileCounts)
{
    const KeptTZ tz;
    const ZoneFolder folder;
    folder.link("Europe/Berlin");
    // TZ is set before SystemTimeZone is built, so its first call already sees New York.
    qputenv("TZ", "America/New_York");
    int asked = 0;
    SystemTimeZone zone(folder.etc(), [&] {
        ++asked;
        return folder.zone();
    });
    EXPECT_EQ(zone.current().id(), "America/New_York");
    folder.link("Asia/Tokyo");
    folder.write("timezone", "Asia/Tokyo\n");
    EXPECT_EQ(zone.current().id(), "America/New_York");
    // While TZ names a zone, neither the new link nor the rewritten timezone file causes a call.
    EXPECT_EQ(asked, 1);

    // Unset, the link names it again.
    qunsetenv("TZ");
    EXPECT_EQ(zone.current().id(), "Asia/Tokyo");
    // Unsetting TZ costs exactly one call, which finds the link now pointing at Asia/Tokyo.
    EXPECT_EQ(asked, 2);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
