/*
 * Turns the system's diagnostics and crash files into crash reports, saves them in the outbox and
 * uploads them. Diagnostic deliveries pass through didReceive, report and keep. Crash-file scans
 * pass through crashFileEntries, a time filter against the watermark file, CrashFile::read and
 * keep. Both paths end in sendPending, which posts outbox entries one by one and removes those the
 * service has settled. Nothing is collected or sent while the usage-sharing setting is off, and
 * the m_sending flag under m_lock keeps at most one upload loop running at a time.
 */
#include "Telemetry/CrashReports.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/CrashFile.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SystemClock.h"
#include "Telemetry/Completion.h"
#include "Telemetry/Telemetry.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quillmere {
namespace {

const QLoggingCategory& log()
{
    return Logger::quillmere(LogCategory::crashReports);
}

// value with the given decimals, rounded as printf rounds, in any locale.
QString fixed(double value, int decimals)
{
    std::array<char, 64> text {};
    // std::to_chars ignores the locale, so the decimal point is '.' everywhere; with 0 decimals,
    // 90.4 gives "90".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(text.data(), result.ptr - text.data());
}

// The shortest decimal text that reads back as value.
QByteArray exact(double value)
{
    std::array<char, 64> text {};
    // Without a precision, to_chars in fixed format writes the fewest digits that parse back to
    // the same double, so the watermark keeps its value through a write and a later read.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return QByteArray(text.data(), result.ptr - text.data());
}

// Accepts only text that is wholly one finite number: "1700000000.25" gives that value, while "",
// "12x" (parsing stops short of the end) and "inf" or "nan" (not finite) give nothing.
std::optional<double> decimal(const QByteArray& text)
{
    double value = 0;
    const char* end = text.constData() + text.size();
    const auto [stop, error] = std::from_chars(text.constData(), end, value);
    if (text.isEmpty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The application version a diagnostic's JSON names; "?" when it names none.
QString appVersion(const QByteArray& json)
{
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so
    // malformed input ends in "?" just as missing fields do.
    const auto document = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (!document.is_object())
        return QStringLiteral("?");
    const auto meta = document.find("diagnosticMetaData");
    if (meta == document.end() || !meta->is_object())
        return QStringLiteral("?");
    const auto version = meta->find("appVersion");
    if (version == meta->end() || !version->is_string())
        return QStringLiteral("?");
    return QString::fromStdString(version->get<std::string>());
}

// One candidate crash file: its bare name, its full path and its modification time in seconds
// since 1970, with a fractional part.
struct CrashFileEntry {
    QString name;
    QString path;
    double modified;
};

// The entries of folder our crash files could be, with their modification
// times; entries whose time cannot be read are left out.
std::vector<CrashFileEntry> crashFileEntries(const QString& folder)
{
    std::vector<CrashFileEntry> entries;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        // Only names that CrashFile::process accepts are looked at; the rest are skipped before
        // any stat call.
        if (!CrashFile::process(name))
            continue;
        const QString path = dir.filePath(name);
        struct stat status {};
        // lstat reads the entry itself rather than a link's target, so a symbolic link is judged
        // by its own time.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        // Seconds plus nanoseconds: 1700000000 s and 500000000 ns give 1700000000.5, the same
        // scale as wallClock and the watermark.
        const double modified
            = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
        entries.push_back({name, path, modified});
    }
    return entries;
}

} // namespace

const QUrl CrashReports::endpoint(QStringLiteral("https://quillmere.app/api/crash"));

const QSet<QString> CrashReports::binaries {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                            QStringLiteral("QuillmereWidgetExtension")};

// m_diagnostics is moved out of m_services.diagnostics in the initializer list, which works
// because m_services is declared, and so built, before m_diagnostics.
CrashReports::CrashReports(SharedContainer container, QString process, SettingsStore settings, Services services)
    : m_container(std::move(container))
    , m_process(std::move(process))
    , m_outbox(m_container, m_process)
    , m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_diagnostics(std::move(m_services.diagnostics))
{
    // Without an injected clock the system clock is used, so every later wallClock() call has a
    // target.
    if (!m_services.wallClock)
        m_services.wallClock = systemClockSeconds;
}

CrashReports::~CrashReports()
{
    // Deliveries end first, because their subscriber holds a raw pointer to this object and queues
    // uploads; then queued scans and uploads are awaited while every member they use still exists.
    m_diagnostics.reset();
    m_background.waitForDone();
}

std::unique_ptr<CrashReports> CrashReports::start(SharedContainer container, QString process, SettingsStore settings,
                                                  Services services)
{
    std::unique_ptr<CrashReports> reports(
        new CrashReports(std::move(container), std::move(process), std::move(settings), std::move(services)));
    if (reports->m_diagnostics) {
        // A raw pointer is captured; it stays usable because the destructor resets m_diagnostics
        // before anything else is torn down.
        CrashReports* self = reports.get();
        reports->m_diagnostics->subscribe([self](const auto& payloads) { self->didReceive(payloads); });
    }
    // The first upload runs in the background, so reports left from an earlier run go out without
    // blocking the caller.
    reports->startUpload();
    return reports;
}

QString CrashReports::crashFileFolder(const QString& home)
{
    return home + QStringLiteral("/Library/Logs/DiagnosticReports");
}

QString CrashReports::watermarkFile() const
{
    return m_container.root() + QStringLiteral("/crash-reports/files-read-until");
}

bool CrashReports::sharing() const
{
    // The setting is read afresh on each call, so a change takes effect at the next delivery, scan
    // or upload.
    return m_settings.load().shareUsage;
}

void CrashReports::startUpload()
{
    m_background.start([this] { sendPending(); });
}

QString CrashReports::summary(CrashReport::Kind kind, const Diagnostic& diagnostic)
{
    switch (kind) {
    case CrashReport::Kind::hang:
        // hangSeconds 2.26 gives "Hang 2.3 s"; cpuSeconds 90.4 over sampledSeconds 180 gives "CPU
        // 90 s in 180 s"; writtenMegabytes 1024 gives "Disk writes 1024 MB".
        return QStringLiteral("Hang ") + fixed(diagnostic.hangSeconds, 1) + QStringLiteral(" s");
    case CrashReport::Kind::cpu:
        return QStringLiteral("CPU ") + fixed(diagnostic.cpuSeconds, 0) + QStringLiteral(" s in ")
            + fixed(diagnostic.sampledSeconds, 0) + QStringLiteral(" s");
    case CrashReport::Kind::diskWrites:
        return QStringLiteral("Disk writes ") + fixed(diagnostic.writtenMegabytes, 0) + QStringLiteral(" MB");
    case CrashReport::Kind::crash:
        // A crash has no measure here, so its summary is empty.
        break;
    }
    return {};
}

void CrashReports::didReceive(const std::vector<DiagnosticPayload>& payloads)
{
    // With sharing off, the whole delivery is dropped rather than kept for later.
    if (!sharing())
        return;
    for (const DiagnosticPayload& payload : payloads) {
        // The pointers refer into payload, which outlives this inner loop.
        std::vector<std::pair<const Diagnostic*, CrashReport::Kind>> diagnostics;
        for (const auto& hang : payload.hangs)
            diagnostics.emplace_back(&hang, CrashReport::Kind::hang);
        for (const auto& cpu : payload.cpuExceptions)
            diagnostics.emplace_back(&cpu, CrashReport::Kind::cpu);
        for (const auto& writes : payload.diskWriteExceptions)
            diagnostics.emplace_back(&writes, CrashReport::Kind::diskWrites);
        // Truncation keeps the first entries, so hangs come before CPU and disk-write exceptions:
        // 8 hangs and 5 CPU exceptions keep all 8 hangs and 2 CPU exceptions.
        if (diagnostics.size() > diagnosticsPerPayload)
            diagnostics.resize(diagnosticsPerPayload);
        for (const auto& [diagnostic, kind] : diagnostics) {
            if (const auto made = report(*diagnostic, kind))
                keep(*made, QStringLiteral("MetricKit"));
        }
    }
    // One upload is queued per delivery; if an upload is already running, the new one returns at
    // once.
    startUpload();
}

std::optional<CrashReport> CrashReports::report(const Diagnostic& diagnostic, CrashReport::Kind kind) const
{
    // No report is built for the crash kind from a diagnostic; crash reports come from crash files
    // instead.
    if (kind == CrashReport::Kind::crash)
        return std::nullopt;
    // A malformed or non-object stack tree becomes an empty object, so ownFrame is always given an
    // object.
    const auto tree = nlohmann::json::parse(diagnostic.callStackTree.constBegin(), diagnostic.callStackTree.constEnd(),
                                            nullptr, false);
    // The app field reads version, then build, such as "2.1 (345)", or "? (345)" when the JSON
    // names no version; a diagnostic JSON larger than CrashFile::largestPayload is replaced by an
    // empty string.
    return CrashReport {
        m_process,
        kind,
        summary(kind, diagnostic),
        CrashReport::ownFrame(tree.is_object() ? tree : nlohmann::json::object(), binaries),
        appVersion(diagnostic.json) + QStringLiteral(" (") + diagnostic.applicationBuildVersion + QLatin1Char(')'),
        m_services.macName ? m_services.macName() : QString(),
        diagnostic.osVersion,
        diagnostic.json.size() <= CrashFile::largestPayload ? QString::fromUtf8(diagnostic.json) : QString(),
    };
}

void CrashReports::keep(const CrashReport& report, const QString& source)
{
    // The log line and the analytics signal come before saving, so both happen even when the
    // outbox write fails.
    qCInfo(log(), "%s from %s: %s \u00B7 %s", qUtf8Printable(rawWord(report.kind)), qUtf8Printable(source),
           qUtf8Printable(report.summary), qUtf8Printable(report.frame));
    if (m_services.analytics)
        Telemetry::send(*m_services.analytics, m_settings, QStringLiteral("Diagnostic.") + rawWord(report.kind),
                        {{QStringLiteral("process"), report.process},
                         {QStringLiteral("summary"), report.summary},
                         {QStringLiteral("build"), report.app}});
    // A save failure is logged and swallowed, so one bad report does not stop the loops that call
    // keep.
    try {
        m_outbox.add(report);
    } catch (const std::exception& error) {
        qCCritical(log(), "Crash report not saved: %s", error.what());
    }
}

double CrashReports::watermark() const
{
    // At most 256 bytes are read, and surrounding whitespace is trimmed before parsing.
    if (const auto text = RegularFile::read(watermarkFile(), 256)) {
        if (const auto value = decimal(text->trimmed()))
            return *value;
    }
    // No readable mark means a first scan: look back firstLookBack seconds (seven days) from now.
    return m_services.wallClock() - firstLookBack;
}

void CrashReports::collectCrashFiles(const QString& folder)
{
    if (!sharing())
        return;
    const double now = m_services.wallClock();
    const double stored = watermark();
    // A clock set back leaves the mark ahead of the present, where no new file
    // would pass it for as long as the clock was moved. Look back from the
    // present then; the files newer than the present were taken before.
    const bool setBack = stored > now;
    if (setBack)
        qCWarning(log(), "The clock is behind the crash files already read: looking back from now");
    // With a stored mark of 10000 and now at 9000, since becomes 9000 - 604800, and files stamped
    // after 9000 are dropped below.
    const double since = setBack ? now - firstLookBack : stored;
    std::vector<CrashFileEntry> entries = crashFileEntries(folder);
    // The filter is strict: a file stamped exactly at since was taken by the scan that wrote that
    // mark.
    std::erase_if(entries, [since, now, setBack](const CrashFileEntry& entry) {
        return !(entry.modified > since) || (setBack && entry.modified > now);
    });
    // Sorting oldest first lets the cap below drop the oldest files; stable_sort keeps directory
    // order among equal times.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CrashFileEntry& a, const CrashFileEntry& b) { return a.modified < b.modified; });
    // With 25 candidates, the 5 oldest go and the 20 newest stay.
    if (entries.size() > filesPerScan)
        entries.erase(entries.begin(), entries.end() - filesPerScan);

    // Starting at since means that, with no files, the mark stays where the scan began.
    double newest = since;
    const QString mac = m_services.macName ? m_services.macName() : QString();
    // macName is asked once per scan rather than once per file. With now at 5000, files stamped
    // 4000 and 6000 move newest to 5000, not 6000.
    for (const CrashFileEntry& entry : entries) {
        // Never ahead of the present: a file stamped later is no reason to
        // skip the files the next hours bring.
        newest = std::max(newest, std::min(entry.modified, now));
        // Files that CrashFile::read cannot turn into a report are passed over, yet their times
        // have already moved the mark.
        if (const auto made = CrashFile::read(entry.path, mac, m_services.home))
            keep(*made, entry.name);
    }
    // Also past files that could not be read: they are not tried again.
    if (newest > since || setBack) {
        try {
            // The mark is also written when the clock was set back, which pulls a stored mark that
            // lies ahead of the present back to it; exact writes the value without loss.
            AtomicFile::write(watermarkFile(), exact(newest));
        } catch (const FileWriteError&) {
            // The next scan looks at the same files again; nothing is lost.
        }
    }
    // The upload runs on the calling thread, so collectCrashFiles returns only after both steps.
    sendPending();
}

void CrashReports::collectCrashFilesInBackground(const QString& folder, QObject* context, std::function<void()> done)
{
    // The Completion is shared with the task, so it lives until finish has been emitted on the
    // pool thread; done then runs queued on the thread of context.
    auto completion = std::make_shared<Completion>(context, std::move(done));
    m_background.start([this, folder, completion] {
        collectCrashFiles(folder);
        completion->finish();
    });
}

void CrashReports::waitForDone()
{
    m_background.waitForDone();
}

void CrashReports::sendPending()
{
    if (!sharing())
        return;
    {
        std::lock_guard hold(m_lock);
        // A second caller returns at once instead of waiting; the lock guards only the flag and is
        // never held during network calls.
        if (m_sending)
            return;
        m_sending = true;
    }
    for (const CrashOutbox::Entry& entry : m_outbox.pending()) {
        HttpsRequest request;
        request.url = m_services.endpoint;
        request.method = "POST";
        request.timeoutSeconds = timeoutSeconds;
        request.headers = {{"Content-Type", QStringLiteral("application/json")},
                           {"User-Agent", QStringLiteral("Quillmere/") + entry.report.app}};
        // A report that cannot be serialized is still sent, with an empty body, rather than
        // skipped.
        try {
            request.body = QByteArray::fromStdString(nlohmann::json(entry.report).dump());
        } catch (const nlohmann::json::exception&) {
            // Sent without a body; the service refuses it for good.
        }
        HttpsAnswer answer;
        try {
            // A transfer error ends the loop: this entry and all later ones stay in the outbox for
            // the next upload.
            answer = m_services.https.send(request);
        } catch (const TransferError&) {
            break;
        }
        // 200 delivered; 400, 413 and 415 refused for good: either way done.
        if (answer.status != 200 && answer.status != 400 && answer.status != 413 && answer.status != 415)
            break;
        // Only settled entries leave the outbox; any other status, such as 503, keeps this entry
        // and stops the loop, so later entries are not sent ahead of it.
        m_outbox.remove(entry.file);
    }
    // The flag is cleared under the lock after the loop, which lets the next sendPending run.
    std::lock_guard hold(m_lock);
    m_sending = false;
}

} // namespace quillmere
