#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"

#include "FakeNotificationCenter.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

Settings decode(const char* text, Language whenMissing = Language::english)
{
    Settings settings(whenMissing);
    from_json(nlohmann::json::parse(text), settings);
    return settings;
}

QProcessEnvironment environmentWith(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    return environment;
}

// Every field away from its default, and a nickname beyond ASCII.
Settings changedSettings()
{
    Settings settings(Language::arabic);
    settings.lowBatteryAlert = false;
    settings.setLowBatteryThreshold(35);
    settings.healthAlerts = false;
    settings.cycleAlerts = false;
    settings.highDrawAlert = false;
    settings.nightAlert = false;
    settings.nightAlertDaily = true;
    settings.setHighDrawWatts(42);
    settings.setShowInDock(false);
    settings.setMenuBarPercent(true);
    settings.setMenuBarBattery(false);
    settings.nameCharger("Apple 96W USB-C Power Adapter/0x1234", "شاحن المكتب");
    settings.nameCharger("Anker 65W", "Travel");
    settings.welcomed = true;
    settings.shareUsage = false;
    settings.appIconStyle = AppIconStyle::pearl;
    settings.appearance = AppAppearance::dark;
    return settings;
}

} // namespace

TEST(Settings, StartsFromItsDefaultsAndReadsThemForMissingKeys)
{
    // A fresh record and one read from a file that names only the language
    // hold the same fixed defaults.
    Settings decoded(Language::english);
    from_json(nlohmann::json::parse(R"({"language":"ar"})"), decoded);
    for (const Settings& settings : {Settings(Language::arabic), decoded}) {
        EXPECT_EQ(settings.language, Language::arabic);
        EXPECT_TRUE(settings.lowBatteryAlert);
        EXPECT_EQ(settings.lowBatteryThreshold(), 20);
        EXPECT_TRUE(settings.healthAlerts && settings.cycleAlerts && settings.highDrawAlert && settings.nightAlert);
        EXPECT_FALSE(settings.nightAlertDaily);
        EXPECT_EQ(settings.highDrawWatts(), 15);
        EXPECT_TRUE(settings.showInDock() && settings.showInMenuBar() && settings.menuBarBattery());
        EXPECT_FALSE(settings.menuBarPercent());
        EXPECT_TRUE(settings.chargerNames().empty());
        EXPECT_FALSE(settings.welcomed);
        EXPECT_TRUE(settings.shareUsage);
        EXPECT_EQ(settings.appIconStyle, AppIconStyle::classic);
        EXPECT_EQ(settings.appearance, AppAppearance::system);
    }
}

TEST(Settings, ClampsItsLimits)
{
    struct Case {
        int given, threshold, watts;
    };
    const Case cases[] = {{-3, 5, 5}, {4, 5, 5}, {5, 5, 5}, {50, 50, 50}, {51, 50, 51}, {60, 50, 60}, {61, 50, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Settings settings(Language::english);
        settings.setLowBatteryThreshold(c.given);
        settings.setHighDrawWatts(c.given);
        EXPECT_EQ(settings.lowBatteryThreshold(), c.threshold);
        EXPECT_EQ(settings.highDrawWatts(), c.watts);
    }
}

TEST(Settings, NeverTurnsBothOfAPairOff)
{
    struct Pair {
        const char* name;
        void (Settings::*setFirst)(bool);
        void (Settings::*setSecond)(bool);
        bool (Settings::*first)() const;
        bool (Settings::*second)() const;
    };
    const Pair pairs[] = {
        {"where it shows", &Settings::setShowInDock, &Settings::setShowInMenuBar, &Settings::showInDock,
         &Settings::showInMenuBar},
        {"what the menu bar shows", &Settings::setMenuBarBattery, &Settings::setMenuBarPercent,
         &Settings::menuBarBattery, &Settings::menuBarPercent},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        Settings settings(Language::english);
        (settings.*p.setFirst)(false);
        EXPECT_FALSE((settings.*p.first)());
        EXPECT_TRUE((settings.*p.second)());
        (settings.*p.setSecond)(false);
        EXPECT_TRUE((settings.*p.first)());
        EXPECT_FALSE((settings.*p.second)());
        // Turning one on leaves the other as it was.
        (settings.*p.setSecond)(true);
        EXPECT_TRUE((settings.*p.first)());
        EXPECT_TRUE((settings.*p.second)());
    }
}

TEST(Settings, KeepsNicknamesTrimmedAndShort)
{
    const QString fifty(50, QLatin1Char('n'));
    // "é" written as e and a combining accent is one character of two code units.
    const QString accented = QString(39, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("zz");
    struct Case {
        const char* name;
        QString signature;
        QString nickname;
        std::map<QString, QString> expected;
    };
    const Case cases[] = {
        {"trimmed", "sig", " \tDesk\n", {{"sig", "Desk"}, {"other", "Kept"}}},
        {"spaces and line ends remove it", "sig", " \n \r\n", {{"other", "Kept"}}},
        {"empty signature changes nothing", "", "Desk", {{"sig", "Old"}, {"other", "Kept"}}},
        {"signature kept untrimmed", " sig ", "Desk", {{"sig", "Old"}, {" sig ", "Desk"}, {"other", "Kept"}}},
        {"cut to 40", "sig", fifty, {{"sig", fifty.left(40)}, {"other", "Kept"}}},
        {"cut by characters", "sig", accented, {{"sig", accented.left(41)}, {"other", "Kept"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings(Language::english);
        settings.nameCharger("sig", "Old");
        settings.nameCharger("other", "Kept");
        settings.nameCharger(c.signature, c.nickname);
        EXPECT_EQ(settings.chargerNames(), c.expected);
    }
}

TEST(Settings, DecodesLenientlyIntoARecordThatKeepsItsRules)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(Settings&)> expected; // changes from the English defaults
    };
    const Case cases[] = {
        {"empty object", "{}", [](Settings&) {}},
        {"every key null",
         R"({"language":null,"lowBatteryAlert":null,"lowBatteryThreshold":null,"healthAlerts":null,
             "cycleAlerts":null,"highDrawAlert":null,"highDrawWatts":null,"nightAlert":null,
             "nightAlertDaily":null,"showInDock":null,"showInMenuBar":null,"menuBarBattery":null,
             "menuBarPercent":null,"chargerNames":null,"welcomed":null,"shareUsage":null,
             "appIconStyle":null,"appearance":null})",
         [](Settings&) {}},
        {"stored language", R"({"language":"ar"})", [](Settings& s) { s.language = Language::arabic; }},
        {"threshold 3", R"({"lowBatteryThreshold":3})", [](Settings& s) { s.setLowBatteryThreshold(5); }},
        {"threshold 75", R"({"lowBatteryThreshold":75})", [](Settings& s) { s.setLowBatteryThreshold(50); }},
        {"threshold far below", R"({"lowBatteryThreshold":-9000000000})",
         [](Settings& s) { s.setLowBatteryThreshold(5); }},
        {"threshold written 30.0", R"({"lowBatteryThreshold":30.0})",
         [](Settings& s) { s.setLowBatteryThreshold(30); }},
        {"watts 0", R"({"highDrawWatts":0})", [](Settings& s) { s.setHighDrawWatts(5); }},
        {"watts 100", R"({"highDrawWatts":100})", [](Settings& s) { s.setHighDrawWatts(60); }},
        {"both places off", R"({"showInDock":false,"showInMenuBar":false})",
         [](Settings& s) { s.setShowInMenuBar(false); }},
        {"dock off only", R"({"showInDock":false})", [](Settings& s) { s.setShowInDock(false); }},
        {"battery symbol off, percent missing", R"({"menuBarBattery":false})", [](Settings&) {}},
        {"battery symbol off, percent on", R"({"menuBarBattery":false,"menuBarPercent":true})",
         [](Settings& s) { s.setMenuBarBattery(false); }},
        {"unknown style", R"({"appIconStyle":"neon"})", [](Settings&) {}},
        {"style in capitals", R"({"appIconStyle":"Aurora"})", [](Settings&) {}},
        {"appearance a number", R"({"appearance":3})", [](Settings&) {}},
        {"known style and appearance", R"({"appIconStyle":"sunset","appearance":"light"})",
         [](Settings& s) {
             s.appIconStyle = AppIconStyle::sunset;
             s.appearance = AppAppearance::light;
         }},
        {"switches", R"({"nightAlertDaily":true,"welcomed":true,"shareUsage":false,"cycleAlerts":false})",
         [](Settings& s) {
             s.nightAlertDaily = true;
             s.welcomed = true;
             s.shareUsage = false;
             s.cycleAlerts = false;
         }},
        {"bad nicknames dropped",
         R"({"chargerNames":{"":"Desk","sig-a":"   ","sig-b":"  Travel  "}})",
         [](Settings& s) { s.nameCharger("sig-b", "Travel"); }},
        {"long nickname cut",
         R"({"chargerNames":{"sig":"01234567890123456789012345678901234567890123456789"}})",
         [](Settings& s) { s.nameCharger("sig", "0123456789012345678901234567890123456789"); }},
        {"other keys ignored", R"({"theme":"dark","lowBatteryThreshold":25,"LowBatteryThreshold":40})",
         [](Settings& s) { s.setLowBatteryThreshold(25); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings expected(Language::english);
        c.expected(expected);
        EXPECT_EQ(decode(c.json), expected);
    }
}

TEST(Settings, RefusesValuesOfAnotherType)
{
    const char* cases[] = {
        R"({"language":"fr"})",
        R"({"language":"AR"})",
        R"({"language":1})",
        R"({"lowBatteryAlert":"yes"})",
        R"({"nightAlertDaily":1})",
        R"({"lowBatteryThreshold":"20"})",
        R"({"lowBatteryThreshold":20.5})",
        R"({"highDrawWatts":true})",
        R"({"highDrawWatts":1e30})",
        R"({"showInMenuBar":0})",
        R"({"chargerNames":[]})",
        R"({"chargerNames":{"sig":5}})",
        R"(["language","en"])",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(decode(json), DecodingError);
    }
}

TEST(Settings, EncodesAllKeysUnderTheirFieldNames)
{
    const nlohmann::json json = changedSettings();
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "appIconStyle": "pearl", "appearance": "dark",
        "chargerNames": {"Anker 65W": "Travel", "Apple 96W USB-C Power Adapter/0x1234": "شاحن المكتب"},
        "cycleAlerts": false, "healthAlerts": false, "highDrawAlert": false, "highDrawWatts": 42,
        "language": "ar", "lowBatteryAlert": false, "lowBatteryThreshold": 35,
        "menuBarBattery": false, "menuBarPercent": true, "nightAlert": false, "nightAlertDaily": true,
        "shareUsage": false, "showInDock": false, "showInMenuBar": true, "welcomed": true})"));
    EXPECT_EQ(decode(json.dump().c_str()), changedSettings());
}

TEST(Language, PrefersTheFirstIdentifierThatNamesOne)
{
    struct Case {
        const char* name;
        QStringList identifiers;
        Language expected;
    };
    const Case cases[] = {
        {"French, then Saudi Arabic, then US English", {"fr-FR", "ar-SA", "en-US"}, Language::arabic},
        {"British English before Arabic", {"en-GB", "ar"}, Language::english},
        {"bare Arabic", {"ar"}, Language::arabic},
        {"only German", {"de-DE"}, Language::english},
        {"empty list", {}, Language::english},
        {"three-letter code", {"ara", "arz-EG"}, Language::english},
        {"capitals", {"AR-EG"}, Language::english},
        {"underscore is not a separator", {"ar_EG"}, Language::english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preferredLanguage(c.identifiers), c.expected);
    }
}

TEST(Language, ReadsThePreferenceFromTheLocaleEnvironment)
{
    struct Case {
        const char* name;
        QProcessEnvironment environment;
        QStringList identifiers;
        Language expected;
    };
    const Case cases[] = {
        {"LANG with codeset", environmentWith({{"LANG", "ar_EG.UTF-8"}}), {"ar-EG"}, Language::arabic},
        {"LC_ALL before LANG", environmentWith({{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "ar_EG.UTF-8"}}), {"de-DE"},
         Language::english},
        {"LC_MESSAGES before LANG", environmentWith({{"LC_MESSAGES", "ar_SA@calendar"}, {"LANG", "en_US"}}),
         {"ar-SA"}, Language::arabic},
        {"LANGUAGE list first", environmentWith({{"LANGUAGE", "fr_FR:ar:en"}, {"LANG", "en_GB.UTF-8"}}),
         {"fr-FR", "ar", "en", "en-GB"}, Language::arabic},
        {"empty variables skipped", environmentWith({{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ar_MA.UTF-8"}}),
         {"ar-MA"}, Language::arabic},
        {"C locale", environmentWith({{"LANG", "C.UTF-8"}}), {"C"}, Language::english},
        {"nothing set", QProcessEnvironment(), {}, Language::english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preferredLanguageIdentifiers(c.environment), c.identifiers);
        EXPECT_EQ(preferredLanguage(c.environment), c.expected);
    }
}

TEST(StylesAndLanguages, CodeAsTheirWordsOnly)
{
    EXPECT_EQ(rawWord(Language::arabic), "ar");
    EXPECT_EQ(languageFromWord("en"), Language::english);
    EXPECT_EQ(languageFromWord("english"), std::nullopt);
    QStringList styles;
    for (AppIconStyle style : allAppIconStyles)
        styles.append(rawWord(style));
    EXPECT_EQ(styles, QStringList({"classic", "aurora", "graphite", "sunset", "violet", "pearl"}));
    EXPECT_EQ(appIconStyleFromWord("graphite"), AppIconStyle::graphite);
    EXPECT_EQ(appIconStyleFromWord("Graphite"), std::nullopt);
    QStringList appearances;
    for (AppAppearance appearance : allAppAppearances)
        appearances.append(rawWord(appearance));
    EXPECT_EQ(appearances, QStringList({"system", "light", "dark"}));
    EXPECT_EQ(appAppearanceFromWord("dark"), AppAppearance::dark);
    EXPECT_EQ(appAppearanceFromWord(""), std::nullopt);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    SharedContainer container{folder.filePath("data/group.app.quillmere")};
    test::FakeNotificationCenter center;
    SettingsStore store{container, center, environmentWith({{"LANG", "ar_EG.UTF-8"}})};
};

TEST_F(SettingsStoreTest, LoadsDefaultsSilentlyWithoutAFile)
{
    test::LogCapture log;
    EXPECT_EQ(store.load(), Settings(Language::arabic));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(container.root()));
}

TEST_F(SettingsStoreTest, SavesIntoAMissingFolderAndLoadsTheSameRecord)
{
    const Settings settings = changedSettings();
    store.save(settings);
    EXPECT_TRUE(QFileInfo(container.settings()).isFile());
    EXPECT_EQ(store.load(), settings);
    EXPECT_EQ(center.posted, QStringList({"app.quillmere.Quillmere.settings-changed"}));

    // Written pretty-printed with sorted keys, one key a line.
    const QList<QByteArray> lines = test::readFile(container.settings()).split('\n');
    QList<QByteArray> keys;
    for (const QByteArray& line : lines) {
        if (line.startsWith("  \""))
            keys.append(line.mid(3, line.indexOf('"', 3) - 3));
    }
    EXPECT_EQ(keys, QList<QByteArray>({"appIconStyle", "appearance", "chargerNames", "cycleAlerts", "healthAlerts",
                                       "highDrawAlert", "highDrawWatts", "language", "lowBatteryAlert",
                                       "lowBatteryThreshold", "menuBarBattery", "menuBarPercent", "nightAlert",
                                       "nightAlertDaily", "shareUsage", "showInDock", "showInMenuBar",
                                       "welcomed"}));
}

TEST_F(SettingsStoreTest, AFailedSaveSignalsNothingAndKeepsTheOldFile)
{
    store.save(Settings(Language::english));
    const QByteArray before = test::readFile(container.settings());
    center.posted.clear();
    // A folder where the file should be: the file cannot be replaced.
    SharedContainer blocked(folder.filePath("blocked"));
    test::writeFile(blocked.settings() + "/in-the-way", "x");
    SettingsStore blockedStore(blocked, center);
    EXPECT_THROW(blockedStore.save(changedSettings()), FileWriteError);
    // A file where the folder should be.
    test::writeFile(folder.filePath("plain-file"), "x");
    SettingsStore noFolderStore(SharedContainer(folder.filePath("plain-file/container")), center);
    EXPECT_THROW(noFolderStore.save(changedSettings()), FileWriteError);
    EXPECT_TRUE(center.posted.isEmpty());
    EXPECT_EQ(test::readFile(container.settings()), before);
}

TEST_F(SettingsStoreTest, FallsBackOnADamagedFileWithoutRepairingIt)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"unknown language word", R"({"language":"fr","lowBatteryThreshold":30})"},
        {"wrong-typed switch", R"({"lowBatteryAlert":"yes"})"},
        {"not JSON", "lowBatteryThreshold = 30"},
        {"cut short", R"({"language":"en","lowBatt)"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(container.settings(), c.content);
        test::LogCapture log;
        EXPECT_EQ(store.load(), Settings(Language::arabic));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().front().startsWith(
            "app.quillmere.Quillmere.settings: Settings file invalid, using defaults: "))
            << log.messages().front().toStdString();
        EXPECT_EQ(test::readFile(container.settings()), c.content);
    }
    EXPECT_TRUE(center.posted.isEmpty());
}

TEST_F(SettingsStoreTest, FallsBackOnAnUnreadableFile)
{
    const QString path = container.settings();
    const QByteArray good = R"({"welcomed":true})";
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"a folder", [&] { AtomicFile::makeFolder(path); }},
        // A pipe with no writer would block a plain open, hanging every
        // program that loads the settings.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link to valid settings",
         [&] {
             test::writeFile(folder.filePath("elsewhere.json"), good);
             ASSERT_TRUE(QFile::link(folder.filePath("elsewhere.json"), path));
         }},
        {"valid settings padded past the size limit",
         [&] {
             QByteArray huge = good;
             huge.insert(1, QByteArray(SettingsStore::largestFile, ' '));
             test::writeFile(path, huge);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        AtomicFile::makeFolder(container.root());
        c.place();
        test::LogCapture log;
        EXPECT_EQ(store.load(), Settings(Language::arabic));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().front().startsWith(
            "app.quillmere.Quillmere.settings: Settings unreadable, using defaults: "))
            << log.messages().front().toStdString();
    }
}

TEST_F(SettingsStoreTest, AFileWithoutALanguageTakesTheLocaleOne)
{
    test::writeFile(container.settings(), R"({"welcomed":true})");
    Settings expected(Language::arabic);
    expected.welcomed = true;
    EXPECT_EQ(store.load(), expected);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
