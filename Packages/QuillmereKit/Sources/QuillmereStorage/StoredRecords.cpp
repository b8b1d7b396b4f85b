/*
 * Turns query rows into history records, and records back into statement bindings, with a fixed
 * column order for each record. Mode and event-kind columns are matched against their cases'
 * stored words, which are built once per set. A word that matches no case falls back to the word
 * parser, which throws a DatabaseError naming the word. AppSampleReader and PowerEventReader each
 * keep a cache across the rows they read, so repeated app names, causes and details share one
 * QString each. Each bindings overload lists its values in its reader's column order, except that
 * session bindings leave out the leading id.
 */
#include "QuillmereStorage/StoredRecords.h"

#include "QuillmereStorage/DatabaseError.h"

#include <array>
#include <string>
#include <string_view>

namespace quillmere::StoredRecords {
namespace {

// Unwraps a parser's result. An empty optional throws DatabaseError::sqlite with the message
// prefix followed by the word, so an unknown stored word fails the read instead of falling back to
// some default case.
template <typename Enum>
Enum known(const std::optional<Enum>& found, const char* what, const QString& word)
{
    if (!found)
        throw DatabaseError::sqlite(QLatin1String(what) + word);
    return *found;
}

// The words of a closed set's cases as stored, made once: each set is the
// one array of its type and size that lists its cases.
template <typename Word, std::size_t count>
const std::array<std::string, count>& storedWords(const std::array<Word, count>& cases)
{
    // A function-local static, built on the first call for this Word and count and kept
    // afterwards, so each case is turned into a std::string once rather than once per row.
    static const std::array<std::string, count> words = [&cases] {
        std::array<std::string, count> made;
        for (std::size_t i = 0; i < count; ++i)
            made[i] = rawWord(cases[i]).toStdString();
        return made;
    }();
    return words;
}

// The word of a column (a mode, an event kind), compared as stored bytes:
// every reading, sample and event holds one, and the words are plain ASCII.
// A word of no case goes to the parser, which names it in its refusal.
template <typename Word, std::size_t count>
Word wordAt(const Row& row, int column, const std::array<Word, count>& cases, Word (*parse)(const QString&))
{
    // The column's bytes as a view; no QString is built unless the scan below misses.
    const std::string_view word = row.text(column);
    const std::array<std::string, count>& words = storedWords(cases);
    // Scans in case order and returns the first case whose stored word equals the bytes exactly.
    for (std::size_t i = 0; i < count; ++i) {
        if (words[i] == word)
            return cases[i];
    }
    // Reached only on a miss. The parser gets the full decoded text, so it can accept it or throw
    // with the word quoted.
    return parse(row.string(column));
}

// Reads a PowerMode column through the stored-word scan, with mode() as the fallback parser.
PowerMode modeAt(const Row& row, int column)
{
    return wordAt(row, column, allPowerModes, &mode);
}

// Reads a PowerEventKind column the same way, with eventKind() as the fallback.
PowerEventKind eventKindAt(const Row& row, int column)
{
    return wordAt(row, column, allPowerEventKinds, &eventKind);
}

} // namespace

PowerMode mode(const QString& word)
{
    // The prefix ends in a space, so the message reads as the prefix followed directly by the
    // offending word.
    return known(powerModeFromWord(word), "Unknown mode ", word);
}

PowerEventKind eventKind(const QString& word)
{
    return known(powerEventKindFromWord(word), "Unknown event ", word);
}

SleepBlockerRecord::Source blockerSource(const QString& word)
{
    return known(sleepBlockerSourceFromWord(word), "Unknown blocker source ", word);
}

// Sixteen columns, 0 to 15, in the order bindings(ReadingRecord) emits them. Nullable columns
// become empty optionals and columns 3 and 15 become bools.
ReadingRecord reading(const Row& row)
{
    return ReadingRecord{
        .ts = row.integer(0),
        .charge = row.integer(1),
        .mode = modeAt(row, 2),
        .darkWake = row.boolean(3),
        .remainingMAh = row.optionalInt(4),
        .fullChargeMAh = row.optionalInt(5),
        .voltageMV = row.optionalInt(6),
        .amperageMA = row.optionalInt(7),
        .batteryMilliwatts = row.optionalInt(8),
        .systemMilliwatts = row.optionalInt(9),
        .notChargingReason = row.optionalInt(10),
        .thermal = row.optionalInt(11),
        .thermallyLimitedSeconds = row.optionalInt(12),
        .batteryTemperature = row.optionalDouble(13),
        .chipTemperature = row.optionalDouble(14),
        .imported = row.boolean(15),
    };
}

ReadingRecord readingLevel(const Row& row)
{
    // Only the five level columns are read; every other field keeps its default.
    ReadingRecord reading {.ts = row.integer(0), .charge = row.integer(1), .mode = modeAt(row, 2)};
    reading.darkWake = row.boolean(3);
    reading.systemMilliwatts = row.optionalInt(4);
    return reading;
}

ReadingRecord wearReading(const Row& row)
{
    ReadingRecord reading {.ts = row.integer(0), .charge = row.integer(1), .mode = modeAt(row, 2)};
    reading.darkWake = row.boolean(3);
    reading.thermal = row.optionalInt(4);
    reading.thermallyLimitedSeconds = row.optionalInt(5);
    reading.batteryTemperature = row.optionalDouble(6);
    return reading;
}

// Same order as reading()'s columns, so a statement listing the columns in that order round-trips.
// The mode goes in as its raw stored word.
std::vector<SQLValue> bindings(const ReadingRecord& reading)
{
    return {reading.ts, reading.charge, rawWord(reading.mode), reading.darkWake, reading.remainingMAh,
            reading.fullChargeMAh, reading.voltageMV, reading.amperageMA, reading.batteryMilliwatts,
            reading.systemMilliwatts, reading.notChargingReason, reading.thermal, reading.thermallyLimitedSeconds,
            reading.batteryTemperature, reading.chipTemperature, reading.imported};
}

// Column 0 is the row id, so every other field sits one column later than its position in
// bindings(SessionRecord).
SessionRecord session(const Row& row)
{
    return SessionRecord{
        .id = row.integer(0),
        .start = row.integer(1),
        .last = row.integer(2),
        .end = row.optionalInt(3),
        .mode = modeAt(row, 4),
        .darkWake = row.boolean(5),
        .startCharge = row.integer(6),
        .endCharge = row.integer(7),
        .startMAh = row.optionalInt(8),
        .endMAh = row.optionalInt(9),
        .imported = row.boolean(10),
    };
}

std::vector<SQLValue> bindings(const SessionRecord& session)
{
    // Ten values starting with start; the id is not bound here.
    return {session.start, session.last, session.end, rawWord(session.mode), session.darkWake, session.startCharge,
            session.endCharge, session.startMAh, session.endMAh, session.imported};
}

SweepRecord sweep(const Row& row)
{
    // Columns 5 to 11 fill the nested MachineState in its field order.
    return SweepRecord{
        .ts = row.integer(0),
        .mode = modeAt(row, 1),
        .totalCPU = row.real(2),
        .totalEnergy = row.optionalDouble(3),
        .chipTemperature = row.optionalDouble(4),
        .machine =
            MachineState{
                .memoryPressure = row.optionalInt(5),
                .memoryUsed = row.optionalDouble(6),
                .memoryCompressed = row.optionalDouble(7),
                .swapMB = row.optionalInt(8),
                .appsOpen = row.optionalInt(9),
                .frontApp = row.optionalString(10),
                .idleSeconds = row.optionalInt(11),
            },
    };
}

SweepEnergy sweepEnergy(const Row& row)
{
    return SweepEnergy {.ts = row.integer(0), .mode = modeAt(row, 1), .totalEnergy = row.optionalDouble(2)};
}

AppSampleRecord appSample(const Row& row)
{
    // hasEnergy records whether column 4 was NULL, which lets a stored zero energy be told apart
    // from a missing one.
    return AppSampleRecord{
        .ts = row.integer(0),
        .mode = modeAt(row, 1),
        .usage = AppUsage{.app = row.string(2), .cpu = row.real(3), .energy = row.real(4), .gpu = row.real(5)},
        .hasEnergy = !row.isNull(4),
    };
}

AppSampleRecord AppSampleReader::operator()(const Row& row)
{
    // The lookup uses the bytes as they are. The transparent NameHash and std::equal_to<> let a
    // string_view probe the map without allocating a key.
    const std::string_view bytes = row.text(2);
    auto name = m_names.find(bytes);
    // First sight of this name for this reader: keep its bytes as the key and one decoded QString.
    // Later rows copy that QString, and Qt's implicit sharing makes those copies share its data.
    if (name == m_names.end())
        name = m_names.emplace(std::string(bytes), row.string(2)).first;
    return AppSampleRecord{
        .ts = row.integer(0),
        .mode = modeAt(row, 1),
        .usage = AppUsage{.app = name->second, .cpu = row.real(3), .energy = row.real(4), .gpu = row.real(5)},
        .hasEnergy = !row.isNull(4),
    };
}

AppSampleFigures appSampleFigures(const Row& row, AppNames& names)
{
    // Read once and used twice: a NULL energy gives 0 together with hasEnergy false, and real() is
    // never called on the NULL column.
    const bool hasEnergy = !row.isNull(4);
    return AppSampleFigures {
        .ts = row.integer(0),
        .app = names.number(row, 2),
        .mode = modeAt(row, 1),
        .hasEnergy = hasEnergy,
        .cpu = row.real(3),
        .energy = hasEnergy ? row.real(4) : 0,
        .gpu = row.real(5),
    };
}

PowerEventRecord powerEvent(const Row& row)
{
    // A fresh reader per call, so nothing is shared between calls. Callers reading many rows keep
    // one PowerEventReader instead.
    return PowerEventReader()(row);
}

PowerEventRecord PowerEventReader::operator()(const Row& row)
{
    // onBattery is stored as an integer. NULL stays unknown, 0 becomes false and any other value
    // becomes true; for example, 2 reads as true.
    const auto onBattery = row.optionalInt(5);
    return PowerEventRecord{
        .ts = row.integer(0),
        .kind = eventKindAt(row, 1),
        .cause = sharedText(row, 2),
        .detail = sharedText(row, 3),
        .charge = row.optionalInt(4),
        .onBattery = onBattery ? std::optional<bool>(*onBattery != 0) : std::nullopt,
    };
}

std::optional<QString> PowerEventReader::sharedText(const Row& row, int column)
{
    // A NULL cause or detail stays empty and never enters the cache.
    if (row.isNull(column))
        return std::nullopt;
    const std::string_view bytes = row.text(column);
    auto text = m_texts.find(bytes);
    // std::map with std::less<> allows the heterogeneous string_view lookup; on a miss the bytes
    // and their decoded text are stored once.
    if (text == m_texts.end())
        text = m_texts.emplace(std::string(bytes), row.string(column)).first;
    return text->second;
}

std::vector<SQLValue> bindings(const PowerEventRecord& event)
{
    // Same order as the reader's six columns; cause, detail, charge and onBattery are bound as
    // optionals.
    return {event.ts, rawWord(event.kind), event.cause, event.detail, event.charge, event.onBattery};
}

HealthCheck healthCheck(const Row& row)
{
    return HealthCheck{
        .ts = row.integer(0),
        .health = row.integer(1),
        .cycles = row.optionalInt(2),
        .condition = row.string(3),
        .fullChargeMAh = row.optionalInt(4),
        .nominalMAh = row.optionalInt(5),
        .designMAh = row.optionalInt(6),
    };
}

std::vector<SQLValue> bindings(const HealthCheck& check)
{
    return {check.ts, check.health, check.cycles, check.condition, check.fullChargeMAh, check.nominalMAh,
            check.designMAh};
}

WakeRequestRecord wakeRequest(const Row& row)
{
    return WakeRequestRecord{
        .ts = row.integer(0),
        .process = row.string(1),
        .request = row.string(2),
        .info = row.optionalString(3),
        .wakeAt = row.integer(4),
    };
}

std::vector<SQLValue> bindings(const WakeRequestRecord& request)
{
    return {request.ts, request.process, request.request, request.info, request.wakeAt};
}

SleepBlockerRecord sleepBlocker(const Row& row)
{
    return SleepBlockerRecord{
        .source = blockerSource(row.string(0)),
        .holder = row.string(1),
        .onBehalfOf = row.optionalString(2),
        .type = row.string(3),
        .name = row.string(4),
        .start = row.integer(5),
        .end = row.integer(6),
    };
}

} // namespace quillmere::StoredRecords
