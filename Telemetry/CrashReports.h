#pragma once

#include "QuillmereCore/CrashOutbox.h"
#include "QuillmereCore/CrashReport.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "Telemetry/DiagnosticSource.h"
#include "Telemetry/HttpsClient.h"

#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace quillmere {

class AnalyticsClient;

// A program's crash and diagnostic reports, while the user shares usage data:
// the system's diagnostics of the program's own process become reports in its
// outbox; the agent also files the system's crash files of all three
// programs; each program uploads its own outbox, oldest first, one upload at
// a time. Methods may be called from any thread.
class CrashReports {
public:
    static const QUrl endpoint;
    // The programs' executables, by which their own stack frames are known.
    static const QSet<QString> binaries;
    // How far back a first scan of the crash files looks.
    static constexpr double firstLookBack = 604800;
    // How many crash files one scan takes at most: the newest.
    static constexpr int filesPerScan = 20;
    // How many diagnostics of one payload are kept.
    static constexpr int diagnosticsPerPayload = 10;
    static constexpr int timeoutSeconds = 30;

    struct Services {
        std::unique_ptr<DiagnosticSource> diagnostics;
        std::shared_ptr<AnalyticsClient> analytics;
        std::function<QString()> macName;
        HttpsClient https {LogCategory::crashReports};
        QUrl endpoint = CrashReports::endpoint;
        QString home;                      // the user's home folder, hidden in payloads
        std::function<double()> wallClock; // seconds since 1970
    };

    // The reports of process ("app" or "agent"): subscribed to the
    // diagnostics, with one upload started.
    static std::unique_ptr<CrashReports> start(SharedContainer container, QString process, SettingsStore settings,
                                               Services services);
    ~CrashReports();
    CrashReports(const CrashReports&) = delete;
    CrashReports& operator=(const CrashReports&) = delete;

    // Files the crash files of folder that are newer than the last scan took,
    // then uploads. Returns when both have ended.
    void collectCrashFiles(const QString& folder);
    // collectCrashFiles in the background, then done on the thread of context.
    void collectCrashFilesInBackground(const QString& folder, QObject* context, std::function<void()> done);

    // Uploads the outbox, oldest first; returns at once when an upload runs.
    void sendPending();

    // Returns once the background work started so far has ended.
    void waitForDone();

    // One delivery of system diagnostics.
    void didReceive(const std::vector<DiagnosticPayload>& payloads);

    // Where the system keeps the crash files of the user's programs.
    static QString crashFileFolder(const QString& home);

    // The file that remembers the newest crash file taken.
    QString watermarkFile() const;

    // The summary of a diagnostic of kind.
    static QString summary(CrashReport::Kind kind, const Diagnostic& diagnostic);

private:
    CrashReports(SharedContainer container, QString process, SettingsStore settings, Services services);

    bool sharing() const;
    std::optional<CrashReport> report(const Diagnostic& diagnostic, CrashReport::Kind kind) const;
    void keep(const CrashReport& report, const QString& source);
    double watermark() const;
    void startUpload();

    SharedContainer m_container;
    QString m_process;
    CrashOutbox m_outbox;
    SettingsStore m_settings;
    Services m_services;
    std::mutex m_lock;
    bool m_sending = false; // under m_lock
    // Last: deliveries stop first, then the background work ends, before the
    // rest goes.
    QThreadPool m_background;
    std::unique_ptr<DiagnosticSource> m_diagnostics;
};

} // namespace quillmere
