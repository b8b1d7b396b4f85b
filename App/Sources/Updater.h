#pragma once

#include "UpdateInstaller.h"
#include "UpdaterControls.h"
#include "UpdaterDelegate.h"

#include "Platform/UserDefaults/UserDefaults.h"
#include "QuillmereCore/AppcastRelease.h"
#include "QuillmereCore/Language.h"
#include "Telemetry/HttpsClient.h"

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class UpdateWindow;

// The application's own updater: reads the update feed the bundle's
// Info.plist names (or UpdateFeed::addressVariable, when set) over HTTPS, tells its delegate what each check found, and
// installs a release from its signed archive (UpdateInstaller) in its own
// small window. Created not started; checks only once started. Main thread.
class Updater : public QObject, public UpdaterControls {
    Q_OBJECT

public:
    struct Setup {
        QString bundlePath;
        TransferSetup transfer;
        // Where the automatic download switch and the last check's time are kept.
        UserDefaults defaults {QString()};
        // The language of the window's texts, asked each time it shows.
        std::function<Language()> language = [] { return Language::english; };
        // Starts the application from executable once this one has quit.
        std::function<void(const QString& executable)> relaunch;
        // Seconds since 1970.
        std::function<double()> now;
        QString tar = QStringLiteral("/usr/bin/tar");
        // Where UpdateFeed::addressVariable is read.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };

    static inline const QString automaticDownloadsKey = QStringLiteral("UpdaterAutomaticallyDownloads");
    static inline const QString lastCheckKey = QStringLiteral("UpdaterLastCheck");
    static constexpr int feedTimeoutSeconds = 20;
    static constexpr int feedDeadlineSeconds = 60;

    // The running bundle, its transfer tool, the user's defaults; the
    // application quits and starts again from the new bundle.
    static Setup forMainBundle(std::function<Language()> language);

    Updater(Setup setup, UpdaterDelegate* delegate, QObject* parent = nullptr);
    ~Updater() override;

    void start();
    bool isStarted() const { return m_started; }
    // A check whose find is shown in the updater's window, as a check of the
    // user's would be; with automatic downloads on, the archive is fetched
    // and made ready first.
    void checkForUpdatesInBackground();
    // Only tells the delegate; shows nothing.
    void checkForUpdateInformation();

    bool canCheckForUpdates() const override;
    void checkForUpdates() override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override;

    // The window, once a check or an offer has shown it.
    UpdateWindow* window() const { return m_window.get(); }

    // The window's Install: fetches, checks and swaps in the offered release,
    // then relaunches; or says why not in the window.
    void install();

    // Starts the application from executable once the process with id pid
    // has ended, without a shell reading either as code.
    static void relaunchAfterExit(const QString& executable, qint64 pid);

signals:
    // A check's answer has gone to the delegate (and the window).
    void checkFinished();
    // An install has ended, installed or not.
    void installFinished();

private:
    enum class Kind { background, information, user };
    enum class Busy { no, checking, installing };
    struct Found {
        std::optional<AppcastItem> newer;
        std::optional<QString> error;
    };

    std::optional<UpdateFeed> feed() const;
    QString feedSource(const QString& info) const;
    void check(Kind kind);
    void checked(Kind kind, const Found& found);
    void offer(const AppcastItem& item);
    void prepareThenOffer(const AppcastItem& item);
    void installed(const std::optional<UpdateInstallError>& error);
    UpdateWindow& shownWindow();
    UpdateInstaller installer() const;
    template <typename Work, typename Done>
    void inBackground(Work work, Done done);

    Setup m_setup;
    UpdaterDelegate* m_delegate;
    bool m_started = false;
    Busy m_busy = Busy::no;
    // The user asked while another check was under way: its answer is theirs.
    bool m_userWaits = false;
    std::optional<AppcastItem> m_offered;
    // A download made ready by an automatic download, for m_offered.
    std::shared_ptr<UpdateInstaller::Prepared> m_prepared;
    std::unique_ptr<UpdateWindow> m_window;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread
};

} // namespace quillmere
