#pragma once

#include "AppMessenger.h"

#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/AppcastRelease.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "Telemetry/HttpsClient.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace quillmere {

class AnalyticsClient;
class BatteryStore;
class Workspace;

// Watches the update feed for the agent, which runs when the application does
// not: once a day it fetches the feed the application's Info.plist names (or
// UpdateFeed::addressVariable, when set) and announces a build newer than the
// application's own once, as an alert in the outbox, unless the application
// runs (it then offers the update itself).
// What it remembers (the last fetch, the last announced build) lives in the
// database, so restarts do not repeat it.
class UpdateCheck {
public:
    // The Info.plist key holding the feed's address.
    static inline const QString feedInfoKey = AppcastRelease::feedInfoKey;
    static constexpr std::int64_t interval = 86400;
    static constexpr int timeoutSeconds = 20;

    struct Services {
        std::shared_ptr<Workspace> workspace;       // is the application running
        std::shared_ptr<AnalyticsClient> analytics; // for "Agent.daily"
        HttpsClient https {LogCategory::updates};
        SystemRoot root;                            // the machine's name and system
    };

    UpdateCheck(std::shared_ptr<BatteryStore> store, SharedContainer container, AppMessenger messenger,
                SettingsStore settings, Services services);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Checks when a day has passed since the last fetch; at is seconds since
    // 1970. Waits for the fetch on the calling thread; calls must not overlap.
    // Never fails.
    void runIfDue(double at);
    // runIfDue on the check's own thread, then done on the thread of context.
    // While an earlier check found nothing can fall due before a later time,
    // neither the check's thread nor the database is woken: done runs at once
    // (directly when called on context's thread). Only this check writes the
    // time of the last fetch, so what it read stays true until then.
    void runIfDueInBackground(double at, QObject* context, std::function<void()> done);

    // "Quillmere/<build> (<machine>; <system>)", with ";" and line breaks
    // taken out of the machine's name.
    static QString userAgent(const QString& build, const QString& macName, const QString& system);
    // The system as the User-Agent names it: "macOS 14.5" on a Mac, the
    // kernel's "Linux 6.1" elsewhere.
    static QString systemText(const SystemRoot& root);

private:
    // Seconds in which a call finds nothing due: from the check that learnt
    // it up to, not including, the time a fetch falls due.
    struct Quiet {
        std::int64_t from = 0;
        std::int64_t until = 0;
    };

    // The time of the last fetch while a day has not passed since it (nor is
    // it still to come); none when a fetch is due.
    std::optional<std::int64_t> lastFetchWithinADay(std::int64_t stamp);
    void keepQuiet(std::int64_t from, std::int64_t until);
    bool isQuiet(std::int64_t stamp) const;
    void announce(const AppcastRelease& release);

    std::shared_ptr<BatteryStore> m_store;
    SharedContainer m_container;
    AppMessenger m_messenger;
    SettingsStore m_settings;
    Services m_services;
    // When a missing feed was last looked for: it is looked for again, and
    // said again, a day later, like a fetch. Never stored, so a feed put in
    // place is found at the next start at the latest.
    std::optional<std::int64_t> m_feedMissingAt;
    mutable std::mutex m_quietLock;
    std::optional<Quiet> m_quiet;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread
};

} // namespace quillmere
