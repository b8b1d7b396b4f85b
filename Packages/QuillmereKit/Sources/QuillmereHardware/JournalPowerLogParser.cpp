#include "QuillmereHardware/JournalPowerLogParser.h"

#include "QuillmereHardware/PowerLogParser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>

namespace quillmere {
namespace {

using Kind = PowerLogEntry::Kind;

// Records of sleeps and boots are short; the journal keeps messages of any
// length, and none of those needs to be read here.
constexpr qsizetype recordLimit = 16 * 1024;

// The sleep service's records of entering and leaving a sleep state, named by
// message identifier so that a translated or reworded text still counts.
constexpr std::string_view sleepEntered = "6bbd95ee977941e497c48be27c254128";
constexpr std::string_view sleepLeft = "8811e6df2a8e40f58a94cea26f8ebf14";

// The journal takes the kernel's last lines before a sleep in only once it
// runs again, so they may be stamped a little after the wake.
constexpr std::int64_t kernelLateness = 60;

constexpr std::int64_t microseconds = 1'000'000;
constexpr int errorPriority = 3;

enum class Origin { kernel, sleepService, loginManager };

struct Record {
    Origin origin;
    std::int64_t realtime;  // microseconds since 1970
    std::int64_t monotonic; // microseconds since the boot, sleeps not counted
    std::string_view boot;
    std::string_view message;
    std::string_view messageId;
    std::string_view sleepWord;
    std::optional<int> priority;

    std::int64_t ts() const { return realtime / microseconds; }
};

// One sleep as the sleep service and the kernel tell it; either end may be
// missing when the journal kept only the other.
struct Sleep {
    std::string boot;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    std::string serviceKind;
    std::string kernelKind;
    std::string wakeReason;
    bool lidClosed = false;
    bool failed = false;
};

std::string_view text(const nlohmann::json& record, const char* key)
{
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return {};
    return found->get_ref<const std::string&>();
}

std::optional<std::int64_t> number(std::string_view digits)
{
    std::int64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end || value < 0)
        return std::nullopt;
    return value;
}

// A short word of lower-case letters, digits and hyphens, as the kernel and
// the sleep service name sleep kinds; empty for anything else.
std::string word(std::string_view candidate)
{
    constexpr size_t longest = 32;
    const bool fits = !candidate.empty() && candidate.size() <= longest
        && std::all_of(candidate.begin(), candidate.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    return fits ? std::string(candidate) : std::string();
}

std::optional<Origin> originOf(const nlohmann::json& record)
{
    if (text(record, "_TRANSPORT") == "kernel")
        return Origin::kernel;
    // Trusted fields, set by the journal itself: a program may log under any
    // identifier it likes, but not run as root under another process name.
    if (text(record, "_UID") != "0")
        return std::nullopt;
    const std::string_view process = text(record, "_COMM");
    if (process == "systemd-sleep")
        return Origin::sleepService;
    if (process == "systemd-logind")
        return Origin::loginManager;
    return std::nullopt;
}

std::optional<Record> recordOf(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto origin = originOf(json);
    const auto realtime = number(text(json, "__REALTIME_TIMESTAMP"));
    const auto monotonic = number(text(json, "__MONOTONIC_TIMESTAMP"));
    const std::string_view boot = text(json, "_BOOT_ID");
    const std::string_view message = text(json, "MESSAGE");
    if (!origin || !realtime || !monotonic || boot.empty() || message.empty())
        return std::nullopt;
    Record record {*origin, *realtime, *monotonic, boot, message, text(json, "MESSAGE_ID"), text(json, "SLEEP"), {}};
    if (const auto priority = number(text(json, "PRIORITY")); priority && *priority <= 7)
        record.priority = int(*priority);
    return record;
}

// What the journal says, turned into boots and sleeps in the journal's order.
class Reading {
public:
    void take(const Record& record)
    {
        if (record.boot != m_boot) {
            m_boot = record.boot;
            m_lidClosed = false;
        }
        switch (record.origin) {
        case Origin::kernel: kernel(record); break;
        case Origin::sleepService: sleepService(record); break;
        case Origin::loginManager:
            if (record.message == "Lid closed.")
                m_lidClosed = true;
            else if (record.message == "Lid opened.")
                m_lidClosed = false;
            break;
        }
    }

    std::vector<PowerLogEntry> entries()
    {
        for (const Sleep& sleep : m_sleeps) {
            if (sleep.failed)
                continue;
            if (sleep.start) {
                PowerLogEntry entry {*sleep.start, Kind::sleep};
                const std::string& kind = !sleep.kernelKind.empty() ? sleep.kernelKind : sleep.serviceKind;
                if (!kind.empty())
                    entry.cause = QString::fromStdString(kind);
                if (sleep.lidClosed)
                    entry.detail = QStringLiteral("Lid closed");
                m_entries.push_back(std::move(entry));
            }
            if (sleep.end) {
                PowerLogEntry entry {*sleep.end, Kind::wake};
                if (!sleep.wakeReason.empty()) {
                    entry.cause = QString::fromStdString(sleep.wakeReason);
                    entry.detail = *entry.cause;
                }
                m_entries.push_back(std::move(entry));
            }
        }
        PowerLogParser::sort(m_entries);
        return std::move(m_entries);
    }

private:
    void kernel(const Record& record)
    {
        const std::string_view message = record.message;
        if (message.starts_with("Linux version ")) {
            // Both clocks of the record were read when the journal took it in,
            // before any sleep of this boot: their difference is the boot.
            if (record.monotonic <= record.realtime && m_boots.emplace(record.boot).second)
                m_entries.push_back({(record.realtime - record.monotonic) / microseconds, Kind::boot});
            return;
        }
        Sleep* sleep = sleepAround(record.ts());
        if (!sleep)
            return;
        constexpr std::string_view entry = "PM: suspend entry (";
        constexpr std::string_view irq = "PM: Triggering wakeup from IRQ ";
        if (message.starts_with(entry) && message.ends_with(')') && sleep->kernelKind.empty())
            sleep->kernelKind = word(message.substr(entry.size(), message.size() - entry.size() - 1));
        else if ((message == "PM: hibernation: hibernation entry" || message == "PM: hibernation entry")
                 && sleep->kernelKind.empty())
            sleep->kernelKind = "hibernate";
        else if (message.starts_with(irq) && sleep->wakeReason.empty()) {
            const auto line = number(message.substr(irq.size()));
            if (line)
                sleep->wakeReason = "IRQ " + std::to_string(*line);
        }
    }

    void sleepService(const Record& record)
    {
        if (record.messageId == sleepEntered) {
            Sleep sleep;
            sleep.boot = std::string(record.boot);
            sleep.start = record.ts();
            sleep.serviceKind = word(record.sleepWord);
            sleep.lidClosed = m_lidClosed;
            m_sleeps.push_back(std::move(sleep));
        } else if (record.messageId == sleepLeft) {
            const bool failed = record.priority && *record.priority <= errorPriority;
            Sleep* open = m_sleeps.empty() ? nullptr : &m_sleeps.back();
            if (!open || open->boot != record.boot || open->end || !open->start) {
                // Its start is no longer in the journal: the wake alone is known.
                Sleep wakeOnly;
                wakeOnly.boot = std::string(record.boot);
                m_sleeps.push_back(std::move(wakeOnly));
                open = &m_sleeps.back();
            }
            open->end = record.ts();
            open->failed = failed;
        }
    }

    // The sleep of this boot that a kernel line at ts belongs to: the last one
    // begun, while it lasts and shortly after.
    Sleep* sleepAround(std::int64_t ts)
    {
        if (m_sleeps.empty())
            return nullptr;
        Sleep& last = m_sleeps.back();
        if (last.boot != m_boot || !last.start || ts < *last.start || (last.end && ts > *last.end + kernelLateness))
            return nullptr;
        return &last;
    }

    std::string m_boot;
    bool m_lidClosed = false;
    std::set<std::string, std::less<>> m_boots;
    std::vector<Sleep> m_sleeps;
    std::vector<PowerLogEntry> m_entries;
};

} // namespace

std::vector<PowerLogEntry> JournalPowerLogParser::parse(QByteArrayView output)
{
    Reading reading;
    while (!output.isEmpty()) {
        qsizetype end = output.indexOf('\n');
        if (end < 0)
            end = output.size();
        const QByteArrayView line = output.first(end);
        output = output.sliced(std::min(end + 1, output.size()));
        if (line.isEmpty() || line.size() > recordLimit)
            continue;
        const auto json = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        if (const auto record = recordOf(json))
            reading.take(*record);
    }
    return reading.entries();
}

} // namespace quillmere
