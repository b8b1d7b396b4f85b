#include "DashboardBuilder.h"

#include "DashboardBuilderThreads.h"

#include "QuillmereHardware/KernelSystemState.h"
#include "QuillmereHardware/MacName.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereReports/SnapshotHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace quillmere {

namespace {

const QByteArray dataPlaceholder = QByteArrayLiteral("__DATA_JSON__");
// The name stands where the page's script expects a string literal, so the
// quotes around the placeholder go with it.
const QByteArray macNamePlaceholder = QByteArrayLiteral("\"__MAC_NAME__\"");
const QByteArray replacementCharacter = QByteArrayLiteral("\xEF\xBF\xBD");

// How many bytes a UTF-8 sequence led by `lead` holds, and the range its
// second byte must fall in (the lead alone rules out overlong forms,
// surrogates and code points past U+10FFFF); 0 for a byte that leads nothing.
struct SequenceShape {
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

SequenceShape sequenceShape(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4};
    return {};
}

const QByteArray eventOpening = QByteArrayLiteral("window.dispatchEvent(new CustomEvent('");
const QByteArray eventDetail = QByteArrayLiteral("', {detail:");
const QByteArray eventClosing = QByteArrayLiteral("}));\n");

// Room for what scriptSafe() writes of size bytes: escapes and replacements
// are rare, so a little over the size itself.
qsizetype scriptSafeRoom(qsizetype size)
{
    return size + size / 16;
}

// Where the run of plain ASCII other than "<" that starts at i ends: eight
// bytes at a time while none of them is "<" or has its high bit set.
qsizetype plainRunEnd(const unsigned char* bytes, qsizetype i, qsizetype size)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    constexpr std::uint64_t lessThans = ones * '<';
    while (size - i >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        // A byte of x is zero where the word holds a "<".
        const std::uint64_t x = word ^ lessThans;
        if (((word | ((x - ones) & ~x)) & highBits) != 0)
            break;
        i += 8;
    }
    while (i < size && bytes[i] < 0x80 && bytes[i] != '<')
        ++i;
    return i;
}

// Appends the bytes as scriptSafe() writes them.
void appendScriptSafe(QByteArray& safe, std::string_view json)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
    const auto size = qsizetype(json.size());
    qsizetype i = 0;
    while (i < size) {
        // A run of plain ASCII other than "<" goes over whole: nearly all of
        // a report is.
        const qsizetype plain = plainRunEnd(bytes, i, size);
        safe.append(json.data() + i, plain - i);
        i = plain;
        if (i == size)
            break;
        const unsigned char lead = bytes[i];
        if (lead == '<') {
            safe.append("\\u003c", 6);
            ++i;
            continue;
        }
        const SequenceShape shape = sequenceShape(lead);
        qsizetype end = i + 1;
        bool whole = shape.length > 0;
        for (int k = 1; whole && k < shape.length; ++k, ++end) {
            const unsigned char low = k == 1 ? shape.low : 0x80;
            const unsigned char high = k == 1 ? shape.high : 0xBF;
            whole = end < size && bytes[end] >= low && bytes[end] <= high;
            if (!whole)
                break;
        }
        if (whole)
            safe.append(json.data() + i, end - i);
        else
            safe.append(replacementCharacter); // the broken part, up to the byte that broke it
        i = end;
    }
}

} // namespace

// The builder's state, on its own thread.
class DashboardBuilder::Work {
public:
    Work(QString database, QByteArray pageTemplate, Machine machine, std::function<QTimeZone()> timeZone,
         std::size_t threads)
        : m_database(std::move(database))
        , m_template(std::move(pageTemplate))
        , m_machine(std::move(machine))
        , m_timeZone(std::move(timeZone))
        , m_threadCount(threads)
        , m_threads(std::make_shared<DashboardBuilderThreads>(m_database, threads))
        , m_cache(dayScript, m_threads)
    {
    }

    Outcome build(const CurrentReading& reading)
    {
        try {
            return {make(reading), {}};
        } catch (const std::exception& error) {
            // What the failed build kept may be half made, and its connections
            // may be left in a state of their own, or open on a file that is
            // no longer the store's: the next one starts afresh.
            m_history.reset();
            m_store.reset();
            m_threads = std::make_shared<DashboardBuilderThreads>(m_database, m_threadCount);
            m_cache = DashboardCache(dayScript, m_threads);
            return {nullptr, QString::fromUtf8(error.what())};
        }
    }

private:
    // The script that hands a day's report to the page. The cache keeps the
    // past days' scripts, so each is written once.
    static QByteArray dayScript(const DailyReport& report)
    {
        return safeEvent(QByteArrayLiteral("battery-day"), Reports::dashboardEncoder().encode(report));
    }

    std::shared_ptr<const DashboardPages> make(const CurrentReading& reading)
    {
        // A store that could not be opened is tried again by the next build.
        if (!m_store)
            m_store = BatteryStore::open(m_database);
        // Every session and power event is kept from one build to the next:
        // a build reads only what the store gained since the last.
        if (!m_history)
            m_history = SnapshotHistory::whole(m_store);

        const DashboardMoment moment {reading.ts,     reading.charge,      reading.mode(),       reading.cycles,
                                      reading.systemMW, reading.designCycles, m_machine.setupDate};
        // One snapshot of the store for the whole document: the threads that
        // build the past days check that they see this one too.
        HistoryReadTransaction snapshot(m_store->database());
        const Reports reports(m_history, m_timeZone(), true);
        const Reports::Dashboard dashboard = reports.dashboard(moment, nlohmann::ordered_json(reading), m_cache);
        snapshot.end();

        const ReportEncoder encoder = Reports::dashboardEncoder();
        const std::string encoded = encoder.encode(dashboard.data);
        QByteArray dataJson;
        dataJson.reserve(scriptSafeRoom(qsizetype(encoded.size())));
        appendScriptSafe(dataJson, encoded);

        auto pages = std::make_shared<DashboardPages>();
        for (const auto& [day, built] : dashboard.days)
            pages->days.emplace(day, built.kept.isNull() ? dayScript(*built.report) : built.kept);
        pages->html = fill(m_template, dataJson, macNameJson(m_machine.macName));
        pages->dataScript = event(QByteArrayLiteral("battery-data"), dataJson);
        return pages;
    }

    const QString m_database;
    const QByteArray m_template;
    const Machine m_machine;
    const std::function<QTimeZone()> m_timeZone;
    std::shared_ptr<BatteryStore> m_store;
    std::shared_ptr<SnapshotHistory> m_history;
    const std::size_t m_threadCount;
    std::shared_ptr<DashboardBuilderThreads> m_threads;
    DashboardCache m_cache;
};

DashboardBuilder::Machine DashboardBuilder::Machine::read(const SystemRoot& root)
{
    Machine machine {MacName::current(root), std::nullopt};
    // Whole seconds, the fraction dropped.
    if (const std::optional<double> setup = KernelSystemState(root).read().setupDate)
        machine.setupDate = static_cast<std::int64_t>(*setup);
    return machine;
}

DashboardBuilder::DashboardBuilder(QString database, const QString& pageTemplate, Machine machine,
                                   std::function<QTimeZone()> timeZone, QObject* parent)
    : DashboardBuilder(std::move(database), pageTemplate, std::move(machine), std::move(timeZone),
                       DashboardBuilderThreads::idealCount(), parent)
{
}

DashboardBuilder::DashboardBuilder(QString database, const QString& pageTemplate, Machine machine,
                                   std::function<QTimeZone()> timeZone, std::size_t threads, QObject* parent)
    : QObject(parent)
    , m_work(std::make_unique<Work>(std::move(database), pageTemplate.toUtf8(), std::move(machine),
                                    std::move(timeZone), threads))
    , m_workContext(new QObject)
{
    m_thread.setObjectName(QStringLiteral("dashboard-builder"));
    m_workContext->moveToThread(&m_thread);
    m_thread.start();
}

DashboardBuilder::~DashboardBuilder()
{
    // Builds not yet started are dropped with the thread's queue; one under
    // way ends first, and its outcome is dropped with this object.
    m_thread.quit();
    m_thread.wait();
    delete m_workContext;
}

void DashboardBuilder::build(const CurrentReading& reading, std::function<void(Outcome)> done)
{
    Work* work = m_work.get();
    QMetaObject::invokeMethod(
        m_workContext,
        [this, work, reading, done = std::move(done)]() mutable {
            Outcome outcome = work->build(reading);
            // This object outlives the thread, so it is still there to take it.
            QMetaObject::invokeMethod(
                this, [outcome = std::move(outcome), done = std::move(done)]() { done(outcome); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QByteArray DashboardBuilder::scriptSafe(const QByteArray& json)
{
    QByteArray safe;
    safe.reserve(scriptSafeRoom(json.size()));
    appendScriptSafe(safe, std::string_view(json.constData(), std::size_t(json.size())));
    return safe;
}

QByteArray DashboardBuilder::event(const QByteArray& name, const QByteArray& json)
{
    QByteArray script;
    script.reserve(eventOpening.size() + name.size() + eventDetail.size() + json.size() + eventClosing.size());
    script.append(eventOpening).append(name).append(eventDetail).append(json).append(eventClosing);
    return script;
}

QByteArray DashboardBuilder::safeEvent(const QByteArray& name, std::string_view json)
{
    QByteArray script;
    // Kept for as long as the day is, so no room to spare: the JSON comes
    // from the encoder, whose text is whole UTF-8, and a "<" in it is rare.
    script.reserve(eventOpening.size() + name.size() + eventDetail.size() + qsizetype(json.size())
                   + eventClosing.size());
    script.append(eventOpening).append(name).append(eventDetail);
    appendScriptSafe(script, json);
    script.append(eventClosing);
    return script;
}

QByteArray DashboardBuilder::fill(const QByteArray& pageTemplate, const QByteArray& dataJson,
                                  const QByteArray& macNameJson)
{
    QByteArray page;
    page.reserve(pageTemplate.size() + dataJson.size() + macNameJson.size());
    qsizetype from = 0;
    qsizetype data = pageTemplate.indexOf(dataPlaceholder, from);
    qsizetype name = pageTemplate.indexOf(macNamePlaceholder, from);
    while (data >= 0 || name >= 0) {
        const bool dataFirst = name < 0 || (data >= 0 && data < name);
        const qsizetype at = dataFirst ? data : name;
        page.append(pageTemplate.constData() + from, at - from);
        if (dataFirst) {
            page.append(dataJson);
            from = at + dataPlaceholder.size();
        } else {
            page.append(macNameJson);
            from = at + macNamePlaceholder.size();
        }
        // Only the template is searched, and only past what was replaced.
        if (data >= 0 && data < from)
            data = pageTemplate.indexOf(dataPlaceholder, from);
        if (name >= 0 && name < from)
            name = pageTemplate.indexOf(macNamePlaceholder, from);
    }
    page.append(pageTemplate.constData() + from, pageTemplate.size() - from);
    return page;
}

QByteArray DashboardBuilder::macNameJson(const QString& name)
{
    QByteArray json = QByteArray::fromStdString(nlohmann::json(name.toStdString()).dump());
    // Written as a default JSON encoder writes it.
    json.replace('/', QByteArrayLiteral("\\/"));
    return scriptSafe(json);
}

} // namespace quillmere
