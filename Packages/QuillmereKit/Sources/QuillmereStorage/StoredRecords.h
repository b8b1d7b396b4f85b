#pragma once

#include "QuillmereStorage/AppNames.h"
#include "QuillmereStorage/AppSweep.h"
#include "QuillmereStorage/HealthCheck.h"
#include "QuillmereStorage/PowerEventRecord.h"
#include "QuillmereStorage/ReadingRecord.h"
#include "QuillmereStorage/Row.h"
#include "QuillmereStorage/SQLValue.h"
#include "QuillmereStorage/SessionRecord.h"
#include "QuillmereStorage/SleepBlockerRecord.h"
#include "QuillmereStorage/WakeRequestRecord.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

// How the history records map to their tables' columns, both ways. Each
// reader takes the columns in the order of its record's fields, starting at
// column 0. A stored word that names no case fails the whole read with a
// DatabaseError that quotes the word.
namespace StoredRecords {

PowerMode mode(const QString& word);
PowerEventKind eventKind(const QString& word);
SleepBlockerRecord::Source blockerSource(const QString& word);

ReadingRecord reading(const Row& row);
// ts, charge, mode, dark_wake, system_mw; the rest left empty.
ReadingRecord readingLevel(const Row& row);
// ts, charge, mode, dark_wake, thermal, thermal_limited_s, battery_temp; the rest left empty.
ReadingRecord wearReading(const Row& row);
std::vector<SQLValue> bindings(const ReadingRecord& reading);

// id first; bindings leave the id out, for the columns after it.
SessionRecord session(const Row& row);
std::vector<SQLValue> bindings(const SessionRecord& session);

// ts, mode, total_cpu, total_power, chip_temp, then the machine's seven columns.
SweepRecord sweep(const Row& row);
// ts, mode, total_power.
SweepEnergy sweepEnergy(const Row& row);
// ts, mode, app, cpu, power, gpu.
AppSampleRecord appSample(const Row& row);
// ts, mode, app, cpu, power, gpu of a sample, the app numbered in names.
AppSampleFigures appSampleFigures(const Row& row, AppNames& names);
// Reads app samples as appSample does, making one text of each app's name
// however many samples of it one query returns: a day holds thousands of
// samples of a few dozen apps.
class AppSampleReader {
public:
    AppSampleRecord operator()(const Row& row);

private:
    // Found by the stored bytes, hashed, without making a string of them.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view> {}(bytes); }
    };
    std::unordered_map<std::string, QString, NameHash, std::equal_to<>> m_names;
};

PowerEventRecord powerEvent(const Row& row);
// Reads power events as powerEvent does, making one text of each cause and
// detail however many events of one query carry it: a year holds tens of
// thousands of events with a few dozen causes.
class PowerEventReader {
public:
    PowerEventRecord operator()(const Row& row);

private:
    std::optional<QString> sharedText(const Row& row, int column);

    std::map<std::string, QString, std::less<>> m_texts;
};
std::vector<SQLValue> bindings(const PowerEventRecord& event);

HealthCheck healthCheck(const Row& row);
std::vector<SQLValue> bindings(const HealthCheck& check);

WakeRequestRecord wakeRequest(const Row& row);
std::vector<SQLValue> bindings(const WakeRequestRecord& request);

// source, holder, on_behalf_of, type, name, start_ts, end_ts.
SleepBlockerRecord sleepBlocker(const Row& row);

} // namespace StoredRecords
} // namespace quillmere
