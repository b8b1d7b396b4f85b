/*
 * Tests that KeptSettings loads each change of the settings file on disk, and that it rereads an
 * unchanged file no more than once per change. The fixture builds a SettingsStore over a temporary
 * container with English defaults, and it writes settings files either in place or through
 * AtomicFile. Only the low battery threshold varies between writes, so the file size stays the
 * same from one write to the next.
 */
#include "KeptSettings.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCoreTests/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

class KeptSettingsTest : public ::testing::Test {
protected:
    SettingsStore store() const
    {
        // The environment is empty and the defaults are English, so a missing or undecodable file
        // loads as Settings(Language::english).
        return SettingsStore(container, QProcessEnvironment(), [] { return Settings(Language::english); }, [] {});
    }

    // The file with a threshold of two digits: every such file has one size.
    void write(int threshold, bool inPlace)
    {
        Settings settings(Language::english);
        settings.setLowBatteryThreshold(threshold);
        const QByteArray bytes = QByteArray::fromStdString(nlohmann::json(settings).dump());
        // In-place writes go through test::writeFile to the existing path, and the others go
        // through AtomicFile::write; change detection has to catch both kinds.
        if (inPlace)
            test::writeFile(container.settings(), bytes);
        else
            AtomicFile::write(container.settings(), bytes);
    }

    QTemporaryDir home;
    SharedContainer container {home.path()};
};

TEST_F(KeptSettingsTest, EveryChangeOfTheFileShowsInTheNextLoad)
{
    const int byDefault = Settings(Language::english).lowBatteryThreshold();
    struct Case {
        const char* name;
        std::function<void()> change;
        int threshold;
    };
    const Case cases[] = {
        {"no file yet", [] {}, byDefault},
        {"the file appears", [this] { write(15, false); }, 15},
        {"nothing changed", [] {}, 15},
        {"replaced by the application", [this] { write(30, false); }, 30},
        // The same size at once, in place: the times may not have moved.
        {"rewritten in place at once", [this] { write(40, true); }, 40},
        {"rewritten in place again", [this] { write(45, true); }, 45},
        {"removed", [this] { ASSERT_TRUE(QFile::remove(container.settings())); }, byDefault},
        {"written again", [this] { write(25, false); }, 25},
    };
    // One KeptSettings serves every case, and the cases run in order, so each load sees only the
    // change made since the load before it.
    KeptSettings settings(store());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(settings.load().lowBatteryThreshold(), c.threshold);
    }
}

TEST_F(KeptSettingsTest, AnUnchangedFileIsReadOncePerChange)
{
    // A file that does not decode is logged each time it is read.
    test::writeFile(container.settings(), "{ not json");
    test::LogCapture log;
    // The second argument is zero nanoseconds, and three loads of the same undecodable file still
    // log only once.
    KeptSettings settings(store(), std::chrono::nanoseconds(0));
    for (int load = 0; load < 3; ++load)
        EXPECT_EQ(settings.load().lowBatteryThreshold(), Settings(Language::english).lowBatteryThreshold());
    EXPECT_EQ(log.messages().filter(QStringLiteral("Settings file invalid")).size(), 1);

    test::writeFile(container.settings(), "{ not json either");
    settings.load();
    settings.load();
    EXPECT_EQ(log.messages().filter(QStringLiteral("Settings file invalid")).size(), 2);
    // A valid write after two bad files loads its threshold, so the bad files left no lasting
    // state.
    write(35, false);
    EXPECT_EQ(settings.load().lowBatteryThreshold(), 35);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
