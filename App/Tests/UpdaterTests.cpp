/*
 * Runs Updater end to end. A fixed build 1 bundle sits in a temporary Applications folder, and a
 * local HTTPS server serves an appcast offering build 2 plus its signed tar.gz archive. Each test
 * builds Updater from a Setup that injects the language, clock, relaunch action, environment and a
 * defaults file. RecordingDelegate logs the delegate's answers in order. `emitted` connects to an
 * Updater signal, runs an action and waits for the signal, so asynchronous checks and installs are
 * awaited the same way. The last test draws UpdateWindow in English and Arabic and checks that the
 * text sits on the reading side.
 */
#include "ScreenPictures.h"
#include "UpdateFixture.h"

#include "UpdateWindow.h"
#include "Updater.h"

#include "Platform/Bundle/Bundle.h"

#include "TestSupport/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;
using namespace std::chrono_literals;

// Every answer the updater gives its delegate, in order.
class RecordingDelegate final : public UpdaterDelegate {
public:
    // Each answer becomes one string, so a test compares the whole sequence with a single
    // QStringList.
    void didFindValidUpdate(const AppcastItem& item) override { answers << QStringLiteral("found ") + item.release.build; }
    void didNotFindUpdate() override { answers << QStringLiteral("not found"); }
    void didAbortWithError(const QString&) override { answers << QStringLiteral("aborted"); }
    QStringList answers;
};

// The injected clock always returns this time, so a stored check date can be compared exactly at
// whole seconds.
constexpr double now = 1'750'000'000;

// Build 1 installed in a folder of the user's; the feed offers build 2, whose
// signed archive the local server serves.
class UpdaterTest : public ::testing::Test {
protected:
    // The order of the steps matters. The installed bundle gets the feed address and public key
    // first. Build 2 is then written, packed and served, and the feed is served with a signature
    // over exactly those archive bytes. The English notes hold a real tag, which must be stripped
    // to "Faster charts", and an escaped tag, which must show as the literal text "<i>not
    // markup</i>".
    UpdaterTest()
    {
        setFeed(server.url(QStringLiteral("/appcast.xml")));
        test::writeBundle(release.filePath(QStringLiteral("Quillmere.app")), QStringLiteral("2"));
        archive = test::tarGz(release.path(), QStringLiteral("Quillmere.app"));
        server.serve("/Quillmere-2.tar.gz", {200, archive});
        serveFeed(QStringLiteral("2"), key.sign(archive),
                  QStringLiteral("<ul lang=\"en\"><li><b>Faster</b> charts</li><li>&lt;i&gt;not markup&lt;/i&gt;</li></ul>"
                                 "<ul lang=\"ar\"><li>رسوم أسرع</li></ul>"));
    }
    // Gives back the owner's write permission, which the read-only case takes from the
    // Applications folder.
    ~UpdaterTest() override
    {
        QFile::setPermissions(apps(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Rewrites the installed bundle as build 1 with the given feed address. An empty or non-URL
    // address is how tests take the feed away.
    void setFeed(const QString& address)
    {
        test::writeBundle(bundle(), QStringLiteral("1"),
                          {{QStringLiteral("QuillmereFeedURL"), address},
                           {QStringLiteral("QuillmereUpdatePublicKey"), key.publicKey()}});
    }
    // The archive link in the feed is always the HTTPS path on the local server. Tests that need
    // another link serve the feed themselves.
    void serveFeed(const QString& build, const QString& signature, const QString& notes = {})
    {
        server.serve("/appcast.xml",
                     {200, test::feedWith(build, server.url(QStringLiteral("/Quillmere-2.tar.gz")), signature, notes)});
    }

    QString apps() const { return folder.filePath(QStringLiteral("Applications")); }
    QString bundle() const { return apps() + QStringLiteral("/Quillmere.app"); }
    // Counts over every request the server has seen, so a test that loops over cases compares
    // differences, not totals.
    std::size_t requestsFor(const QByteArray& path) const
    {
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(), [&path](const auto& r) { return r.path == path; });
    }

    // Each call makes a new Updater over the same defaults file, so values stored by one are read
    // by the next. `language` is read when the lambda runs, so a test can change it between
    // checks. Relaunch is recorded, never performed.
    std::unique_ptr<Updater> updater()
    {
        Updater::Setup setup;
        setup.bundlePath = bundle();
        setup.transfer = TestHttpsServer::clientConfiguration();
        setup.defaults = UserDefaults(folder.filePath(QStringLiteral("defaults.conf")));
        setup.language = [this] { return language; };
        setup.relaunch = [this](const QString& executable) { relaunched << executable; };
        setup.now = [] { return now; };
        setup.environment = environment;
        return std::make_unique<Updater>(std::move(setup), &delegate);
    }

    // Returns false if nothing was counted within 60 seconds.
    static bool finished(const int& count) { return test::waitUntil([&count] { return count > 0; }, 60s); }
    // Runs action and waits until made emits signal.
    template <typename Signal>
    static bool emitted(Updater& made, Signal signal, const std::function<void()>& action)
    {
        // `counting` is the connection's context object, so the connection ends when this function
        // returns, before `count` goes out of scope.
        QObject counting;
        int count = 0;
        // The connection is made before the action, so a signal emitted synchronously inside the
        // action is still counted.
        QObject::connect(&made, signal, &counting, [&count] { ++count; });
        action();
        return finished(count);
    }
    // A started updater whose check (one of its three) has answered.
    std::unique_ptr<Updater> checked(void (Updater::*check)())
    {
        auto made = updater();
        made->start();
        EXPECT_TRUE(emitted(*made, &Updater::checkFinished, [&made, check] { (made.get()->*check)(); }));
        return made;
    }
    static bool installed(Updater& made) { return emitted(made, &Updater::installFinished, [&made] { made.install(); }); }

    QTemporaryDir folder;
    QTemporaryDir release;
    test::TestSigningKey key;
    test::UpdateServer server;
    QByteArray archive;
    RecordingDelegate delegate;
    Language language = Language::english;
    QStringList relaunched;
    // The run's own: an address the test's caller set never stands in.
    QProcessEnvironment environment;
};

// Before start, nothing can be checked and a check sends no request. After start, a second check
// while one runs is ignored, which gives one feed request and one answer.
TEST_F(UpdaterTest, ChecksOnlyOnceStartedWithAFeedAndOneAtATime)
{
    auto made = updater();
    EXPECT_FALSE(made->canCheckForUpdates());
    EXPECT_EQ(made->lastUpdateCheckDate(), std::nullopt);
    made->checkForUpdateInformation();
    EXPECT_TRUE(delegate.answers.isEmpty());
    EXPECT_TRUE(server.requests().empty());

    made->start();
    EXPECT_TRUE(made->canCheckForUpdates());
    ASSERT_TRUE(emitted(*made, &Updater::checkFinished, [&made] {
        made->checkForUpdateInformation();
        // While the first check runs, canCheckForUpdates is false, which is why the call on the
        // next line does nothing.
        EXPECT_FALSE(made->canCheckForUpdates());
        made->checkForUpdateInformation();
    }));
    EXPECT_TRUE(made->canCheckForUpdates());
    EXPECT_EQ(delegate.answers, QStringList {QStringLiteral("found 2")});
    EXPECT_EQ(requestsFor("/appcast.xml"), 1u);
    // An information-only check shows nothing.
    EXPECT_EQ(made->window(), nullptr);
    EXPECT_EQ(made->lastUpdateCheckDate(), QDateTime::fromSecsSinceEpoch(static_cast<qint64>(now)));
    // The time survives the updater.
    EXPECT_EQ(updater()->lastUpdateCheckDate(), QDateTime::fromSecsSinceEpoch(static_cast<qint64>(now)));

    // canCheckForUpdates reflects the bundle's current Info.plist: taking the address out turns it
    // false on an updater already started.
    setFeed(QString());
    EXPECT_FALSE(made->canCheckForUpdates());
}

// Without a feed the user's check says where the address was looked for:
// the environment variable, once it is set, stands in for the Info.plist.
TEST_F(UpdaterTest, WithoutAFeedTheUsersCheckSaysWhereItsAddressWasMissing)
{
    // Rows with no `infoAddress` keep a working address in the Info.plist, which shows that a set
    // variable wins even over a good plist address.
    struct Case {
        const char* name;
        std::optional<QString> infoAddress;
        std::optional<QString> variable;
        QString why;
    };
    const QString info = QStringLiteral("No update feed in the application's Info.plist");
    const QString variable = QStringLiteral("No update feed in the environment variable QUILLMERE_UPDATE_FEED");
    const Case cases[] = {
        {"none in the Info.plist", QString(), std::nullopt, info},
        {"no address in the Info.plist", QStringLiteral("not an address"), std::nullopt, info},
        {"the variable set empty", std::nullopt, QString(), variable},
        {"the variable set to no address", std::nullopt, QStringLiteral("not an address"), variable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFeed(c.infoAddress.value_or(server.url(QStringLiteral("/appcast.xml"))));
        // Cleared each row, so one row's variable does not carry into the next.
        environment.clear();
        if (c.variable)
            environment.insert(UpdateFeed::addressVariable, *c.variable);
        test::LogCapture log;
        auto made = updater();
        made->start();
        EXPECT_FALSE(made->canCheckForUpdates());
        // With no feed the failure is shown at once in the window, without waiting for a signal.
        made->checkForUpdates();
        ASSERT_TRUE(made->window());
        EXPECT_EQ(made->window()->state(), UpdateWindow::State::failed);
        EXPECT_EQ(made->window()->findChild<QLabel*>(QStringLiteral("message"))->text(), c.why);
        // The log must hold exactly one line with this prefix and reason. On failure, every
        // captured message is printed.
        EXPECT_EQ(log.messages().filter(QStringLiteral(": Update check not started: ") + c.why).size(), 1)
            << log.messages().join(QLatin1Char('\n')).toStdString();
    }
    // Across all rows, the delegate got no answer and the server no request.
    EXPECT_TRUE(delegate.answers.isEmpty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterTest, TheUsersCheckShowsWhatItFoundInItsOwnWindow)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString answer;
        UpdateWindow::State state;
    };
    // Same and older builds both answer "not found". A server error, a non-feed body and a
    // plain-HTTP address all abort.
    const Case cases[] = {
        {"a newer release", [] {}, QStringLiteral("found 2"), UpdateWindow::State::offer},
        {"the same build", [this] { serveFeed(QStringLiteral("1"), QString()); }, QStringLiteral("not found"),
         UpdateWindow::State::upToDate},
        {"an older build", [this] { serveFeed(QStringLiteral("0"), QString()); }, QStringLiteral("not found"),
         UpdateWindow::State::upToDate},
        {"the feed's server fails", [this] { server.serve("/appcast.xml", {500, "down"}); }, QStringLiteral("aborted"),
         UpdateWindow::State::failed},
        {"a feed that is no feed", [this] { server.serve("/appcast.xml", {200, "<html>"}); }, QStringLiteral("aborted"),
         UpdateWindow::State::failed},
        {"a plain-HTTP feed", [this] { setFeed(QStringLiteral("http://127.0.0.1:1/appcast.xml")); },
         QStringLiteral("aborted"), UpdateWindow::State::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arranged before the updater is made, so the new updater meets the changed feed or
        // bundle.
        c.arrange();
        delegate.answers.clear();
        auto made = updater();
        made->start();
        ASSERT_TRUE(emitted(*made, &Updater::checkFinished, [&made] {
            made->checkForUpdates();
            // The window appears in its checking state right away, before the answer comes.
            ASSERT_TRUE(made->window());
            EXPECT_EQ(made->window()->state(), UpdateWindow::State::checking);
        }));
        EXPECT_EQ(delegate.answers, QStringList {c.answer});
        EXPECT_EQ(made->window()->state(), c.state);
        EXPECT_TRUE(made->window()->isVisible());
        // Restores the working feed and address for the next row.
        setFeed(server.url(QStringLiteral("/appcast.xml")));
        serveFeed(QStringLiteral("2"), key.sign(archive));
    }
}

// The user's check joins the running information check rather than sending another request: its
// window waits in the checking state and shows that check's offer.
TEST_F(UpdaterTest, TheUsersCheckDuringAnotherIsAnsweredByThatOne)
{
    auto made = updater();
    made->start();
    ASSERT_TRUE(emitted(*made, &Updater::checkFinished, [&made] {
        made->checkForUpdateInformation();
        made->checkForUpdates();
        ASSERT_TRUE(made->window());
        EXPECT_EQ(made->window()->state(), UpdateWindow::State::checking);
    }));
    EXPECT_EQ(made->window()->state(), UpdateWindow::State::offer);
    EXPECT_EQ(delegate.answers, QStringList {QStringLiteral("found 2")});
    EXPECT_EQ(requestsFor("/appcast.xml"), 1u);
}

TEST_F(UpdaterTest, TheOfferShowsTheVersionAndTheNotesAsTextInTheUsersLanguage)
{
    // Each round makes a new updater after setting `language`, so the window is built in that
    // language.
    for (const Language shown : {Language::english, Language::arabic}) {
        SCOPED_TRACE(rawWord(shown).toStdString());
        language = shown;
        const auto made = checked(&Updater::checkForUpdatesInBackground);
        const UpdateWindow* window = made->window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->state(), UpdateWindow::State::offer);
        const auto* notes = window->findChild<QLabel*>(QStringLiteral("notes"));
        ASSERT_TRUE(notes);
        if (shown == Language::english) {
            EXPECT_EQ(window->headline(), QStringLiteral("A new version of Quillmere is available"));
            // "2.2" comes from the test feed for build 2, and the build is shown beside it.
            EXPECT_EQ(window->message(), QStringLiteral("Version 2.2 (build 2)"));
            EXPECT_EQ(window->notes(), (QStringList {QStringLiteral("Faster charts"), QStringLiteral("<i>not markup</i>")}));
            // The label shows the notes as bullet lines joined by newlines, with the escaped tag
            // as literal text.
            EXPECT_EQ(notes->text(), QStringLiteral("• Faster charts\n• <i>not markup</i>"));
        } else {
            EXPECT_EQ(window->notes(), QStringList {QStringLiteral("رسوم أسرع")});
            EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
        }
        // Every label is plain text, so no note, even one that looks like markup, is rendered as
        // rich text.
        for (const auto* label : window->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const auto* install = window->findChild<QPushButton*>(QStringLiteral("install"));
        const auto* later = window->findChild<QPushButton*>(QStringLiteral("later"));
        ASSERT_TRUE(install && later);
        EXPECT_TRUE(install->isVisible());
        EXPECT_TRUE(later->isVisible());
    }
}

TEST_F(UpdaterTest, InstallReplacesTheBundleAndRelaunchesFromIt)
{
    // The install starts from the window's install button after a user check has shown the offer.
    const auto made = checked(&Updater::checkForUpdates);
    ASSERT_TRUE(emitted(*made, &Updater::installFinished, [&made] {
        made->window()->findChild<QPushButton*>(QStringLiteral("install"))->click();
        // The state changes to installing synchronously on the click, before any download
        // finishes.
        EXPECT_EQ(made->window()->state(), UpdateWindow::State::installing);
    }));
    EXPECT_EQ(made->window()->state(), UpdateWindow::State::restarting);
    EXPECT_EQ(test::contentsOf(bundle()), test::contentsOf(release.filePath(QStringLiteral("Quillmere.app"))));
    // The relaunch path is the executable inside the replaced bundle, so the new build is the one
    // that runs.
    EXPECT_EQ(relaunched, QStringList {bundle() + QStringLiteral("/Contents/MacOS/Quillmere")});
}

// `archiveFetches` shows where each failure stops. A bad signature or a truncated archive is found
// after one download. An insecure link or an unwritable folder is refused before any download.
// Every row keeps the old bundle and relaunches nothing.
TEST_F(UpdaterTest, AFailedInstallSaysWhyAndKeepsTheOldBundle)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        UpdateWindow::State state;
        QString headline;
        std::size_t archiveFetches;
    };
    const Case cases[] = {
        {"a wrong signature", [this] { serveFeed(QStringLiteral("2"), test::TestSigningKey().sign(archive)); },
         UpdateWindow::State::failed, QStringLiteral("The update’s signature does not match. It was not installed."), 1},
        {"a truncated archive", [this] { server.serve("/Quillmere-2.tar.gz", {200, archive.left(archive.size() - 10)}); },
         UpdateWindow::State::failed, QStringLiteral("The update’s signature does not match. It was not installed."), 1},
        {"a plain-HTTP archive link",
         [this] {
             server.serve("/appcast.xml", {200, test::feedWith(QStringLiteral("2"), QStringLiteral("http://127.0.0.1:9/Quillmere-2.tar.gz"),
                                                               key.sign(archive))});
         },
         UpdateWindow::State::failed, QStringLiteral("The update’s address is not secure (not HTTPS)."), 0},
        {"a read-only bundle folder",
         [this] { QFile::setPermissions(apps(), QFile::ReadOwner | QFile::ExeOwner); },
         UpdateWindow::State::releasePage,
         QStringLiteral("Quillmere’s folder is not yours to change. Get the new version from its release page."), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto before = test::contentsOf(bundle());
        // The server's count grows across rows, so only this row's fetches are compared.
        const std::size_t fetchedBefore = requestsFor("/Quillmere-2.tar.gz");
        const auto made = checked(&Updater::checkForUpdates);
        ASSERT_TRUE(installed(*made));
        EXPECT_EQ(made->window()->state(), c.state);
        EXPECT_EQ(made->window()->headline(), c.headline);
        EXPECT_EQ(test::contentsOf(bundle()), before);
        EXPECT_EQ(requestsFor("/Quillmere-2.tar.gz") - fetchedBefore, c.archiveFetches);
        EXPECT_TRUE(relaunched.isEmpty());
        const auto* page = made->window()->findChild<QPushButton*>(QStringLiteral("releasePage"));
        ASSERT_TRUE(page);
        // The release page button shows only when the folder cannot be written.
        EXPECT_EQ(page->isVisible(), c.state == UpdateWindow::State::releasePage);
        // Undoes every row's arrangement so the next row starts from a working feed, archive and
        // folder.
        QFile::setPermissions(apps(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server.serve("/Quillmere-2.tar.gz", {200, archive});
        serveFeed(QStringLiteral("2"), key.sign(archive));
    }
}

// The setting is stored in the defaults file, so the updater made in the inner block passes it to
// the next. With it on, the background check downloads before offering. The install then reuses
// that download: the count stays at 1.
TEST_F(UpdaterTest, WithAutomaticDownloadsTheBackgroundCheckFetchesTheArchiveBeforeOffering)
{
    {
        auto made = updater();
        EXPECT_FALSE(made->automaticallyDownloadsUpdates());
        made->setAutomaticallyDownloadsUpdates(true);
    }
    EXPECT_TRUE(updater()->automaticallyDownloadsUpdates());
    const auto made = checked(&Updater::checkForUpdatesInBackground);
    EXPECT_EQ(requestsFor("/Quillmere-2.tar.gz"), 1u);
    ASSERT_TRUE(made->window());
    EXPECT_EQ(made->window()->state(), UpdateWindow::State::offer);
    // Ready, but nothing replaced before the user says so.
    EXPECT_EQ(Bundle(bundle()).objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("1"));

    ASSERT_TRUE(installed(*made));
    EXPECT_EQ(requestsFor("/Quillmere-2.tar.gz"), 1u);
    EXPECT_EQ(Bundle(bundle()).objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("2"));
    EXPECT_EQ(relaunched.size(), 1);
}


// The window in both languages, saved for a reviewer to look at: its texts
// are drawn, on the reading side of the language.
TEST(UpdateWindow, DrawsItsStatesInEnglishAndArabic)
{
    // Draws each state in both languages and saves a picture of it. For every text label, it
    // checks that the reading half (left in English, right in Arabic) has over 50 drawn pixels and
    // more than the other half.
    ASSERT_TRUE(QDir().mkpath(test::screenshotFolder()));
    AppcastItem item;
    item.release = {QStringLiteral("120"), QStringLiteral("2.1")};
    item.description = QStringLiteral("<ul lang=\"en\"><li>Faster charts</li><li>A calmer night report</li></ul>"
                                      "<ul lang=\"ar\"><li>رسوم بيانية أسرع</li><li>تقرير ليلي أهدأ</li></ul>");
    struct Case {
        const char* name;
        std::function<void(UpdateWindow&, Language)> show;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"offer", [&item](UpdateWindow& w, Language l) { w.showOffer(l, item); }, {"headline", "message", "notes"}},
        {"failed",
         [](UpdateWindow& w, Language l) {
             w.showFailure(l, QStringLiteral("update.error.signature"), QStringLiteral("The archive's signature does not match"));
         },
         {"headline"}},
        {"release-page",
         [](UpdateWindow& w, Language l) { w.showReleasePage(l, QUrl(QStringLiteral("https://quillmere.app/releases/120"))); },
         {"headline"}},
    };
    for (const Case& c : cases) {
        for (const Language language : {Language::english, Language::arabic}) {
            SCOPED_TRACE(std::string(c.name) + " " + rawWord(language).toStdString());
            UpdateWindow window;
            c.show(window, language);
            window.resize(480, 300);
            window.show();
            const QImage picture = window.grab().toImage();
            const QString path = test::screenshotFolder() + QStringLiteral("/update-") + QString::fromLatin1(c.name)
                + QLatin1Char('-') + rawWord(language) + QStringLiteral(".png");
            EXPECT_TRUE(picture.save(path)) << path.toStdString();
            // The pixel near the top-left corner is taken as the window's background, and anything
            // that differs from it counts as drawn.
            const QColor background = picture.pixelColor(2, 2);
            for (const char* name : c.texts) {
                SCOPED_TRACE(name);
                const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
                ASSERT_TRUE(label && label->isVisible());
                const QRect line = label->geometry();
                // The start half runs from the label's left edge and the end half from its centre,
                // each half the label's width.
                const QRect start(line.left(), line.top(), line.width() / 2, line.height());
                const QRect end(line.center().x(), line.top(), line.width() / 2, line.height());
                const QRect reading = language == Language::arabic ? end : start;
                const QRect other = language == Language::arabic ? start : end;
                EXPECT_GT(test::drawnPixels(picture, reading, background), 50);
                EXPECT_GT(test::drawnPixels(picture, reading, background), test::drawnPixels(picture, other, background));
            }
        }
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
