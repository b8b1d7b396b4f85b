#pragma once

// Every statement of the battery store. Values are always bound, never
// written into the text; the one statement with a varying length (samples of
// named apps) adds only placeholders to these pieces.

namespace quillmere::StoreSQL {

// The columns of a reading, in the order of ReadingRecord's fields.
#define QUILLMERE_READING_COLUMNS                                                                              \
    "ts, charge, mode, dark_wake, remaining_mah, full_mah, voltage_mv, amperage_ma, battery_mw, system_mw, "    \
    "not_charging_reason, thermal, thermal_limited_s, battery_temp, chip_temp, imported"
#define QUILLMERE_READING_VALUES "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
// The columns of a session, in the order of SessionRecord's fields.
#define QUILLMERE_SESSION_COLUMNS                                                                              \
    "id, start_ts, last_ts, end_ts, mode, dark_wake, start_charge, end_charge, start_mah, end_mah, imported"
#define QUILLMERE_HEALTH_CHECK_COLUMNS "ts, health, cycles, condition, full_mah, nominal_mah, design_mah"

inline constexpr const char* meta = "SELECT value FROM meta WHERE key = ?";
inline constexpr const char* setMeta = "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)";
inline constexpr const char* historyChanged =
    "INSERT INTO meta (key, value) VALUES ('generation', '1') "
    "ON CONFLICT (key) DO UPDATE SET value = CAST(value AS INTEGER) + 1";

// A blocker goes only once it has ended.
inline constexpr const char* appActivityDeletions[] = {
    "DELETE FROM app_samples WHERE ts < ?",
    "DELETE FROM app_sweeps WHERE ts < ?",
    "DELETE FROM wake_requests WHERE ts < ?",
    "DELETE FROM sleep_blockers WHERE end_ts < ?",
    "DELETE FROM energy_intervals WHERE ts < ?",
    "DELETE FROM app_energy WHERE ts < ?",
};

inline constexpr const char* latestReading =
    "SELECT " QUILLMERE_READING_COLUMNS " FROM readings ORDER BY ts DESC LIMIT 1";
inline constexpr const char* readings =
    "SELECT " QUILLMERE_READING_COLUMNS " FROM readings WHERE ts >= ? AND ts < ? ORDER BY ts";
// What the day reports take of each reading: no other column is read. This
// and the next visit their rows in place, in time order: the time is the
// table's key, and the one way through a range of times.
inline constexpr const char* readingLevels =
    "SELECT visit_row(ts, charge, mode, dark_wake, system_mw) FROM readings WHERE ts >= ? AND ts < ?";
// What the wear tally takes of each reading.
inline constexpr const char* wearReadings =
    "SELECT visit_row(ts, charge, mode, dark_wake, thermal, thermal_limited_s, battery_temp) FROM readings "
    "WHERE ts >= ? AND ts < ?";
inline constexpr const char* hasReadings = "SELECT EXISTS (SELECT 1 FROM readings WHERE ts >= ? AND ts < ?)";
inline constexpr const char* saveReading =
    "INSERT OR REPLACE INTO readings (" QUILLMERE_READING_COLUMNS ") " QUILLMERE_READING_VALUES;
inline constexpr const char* addImportedReading =
    "INSERT OR IGNORE INTO readings (" QUILLMERE_READING_COLUMNS ") " QUILLMERE_READING_VALUES;
inline constexpr const char* firstReading = "SELECT MIN(ts) FROM readings";
inline constexpr const char* nextReading = "SELECT MIN(ts) FROM readings WHERE ts >= ?";
inline constexpr const char* firstMeasuredReading = "SELECT MIN(ts) FROM readings WHERE imported = 0";

inline constexpr const char* openSession =
    "SELECT " QUILLMERE_SESSION_COLUMNS " FROM sessions WHERE end_ts IS NULL ORDER BY id DESC LIMIT 1";
inline constexpr const char* sessions =
    "SELECT " QUILLMERE_SESSION_COLUMNS " FROM sessions WHERE last_ts >= ? AND start_ts < ? ORDER BY start_ts";
inline constexpr const char* allSessions = "SELECT " QUILLMERE_SESSION_COLUMNS " FROM sessions ORDER BY start_ts, id";
inline constexpr const char* sessionCount = "SELECT count(*) FROM sessions";
inline constexpr const char* sessionsFrom =
    "SELECT " QUILLMERE_SESSION_COLUMNS " FROM sessions WHERE start_ts >= ? ORDER BY start_ts, id";
// One pass through the table: nearly every session starts before the time
// asked about, and a walk of the start index would look each one up again.
inline constexpr const char* latestAwakeSessionEnd =
    "SELECT MAX(COALESCE(end_ts, last_ts)) FROM sessions NOT INDEXED WHERE dark_wake = 0 AND start_ts < ?";
// The same for the sessions of lower ids only, the ones a kept copy already holds.
inline constexpr const char* latestAwakeSessionEndBelowId =
    "SELECT MAX(COALESCE(end_ts, last_ts)) FROM sessions NOT INDEXED WHERE dark_wake = 0 AND start_ts < ? AND id < ?";
// By id, the table's own order: ordered by start, SQLite would walk the start
// index through every session to find the few new ones.
inline constexpr const char* sessionsFromId =
    "SELECT " QUILLMERE_SESSION_COLUMNS " FROM sessions WHERE id >= ? ORDER BY id";
inline constexpr const char* latestSessionId = "SELECT MAX(id) FROM sessions";
inline constexpr const char* insertSession =
    "INSERT INTO sessions (start_ts, last_ts, end_ts, mode, dark_wake, start_charge, end_charge, start_mah, end_mah,\n"
    "imported) VALUES (?,?,?,?,?,?,?,?,?,?) RETURNING id";
inline constexpr const char* updateSession =
    "UPDATE sessions SET start_ts=?, last_ts=?, end_ts=?, mode=?, dark_wake=?, start_charge=?, end_charge=?,\n"
    "start_mah=?, end_mah=?, imported=? WHERE id=?";
inline constexpr const char* firstMeasuredSession = "SELECT MIN(start_ts) FROM sessions WHERE imported = 0";

inline constexpr const char* latestSweep = "SELECT MAX(ts) FROM app_sweeps";
inline constexpr const char* firstSweep = "SELECT MIN(ts) FROM app_sweeps";
inline constexpr const char* saveSweep =
    "INSERT OR REPLACE INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp, mem_pressure, mem_used, "
    "mem_compressed,\nswap_mb, apps_open, front_app, idle_s) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
inline constexpr const char* saveSample =
    "INSERT OR REPLACE INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (?,?,?,?,?,?)";
inline constexpr const char* sweeps =
    "SELECT ts, mode, total_cpu, total_power, chip_temp, mem_pressure, mem_used, mem_compressed, swap_mb, "
    "apps_open, front_app, idle_s FROM app_sweeps WHERE ts >= ? AND ts < ? ORDER BY ts";
inline constexpr const char* sweepEnergies =
    "SELECT ts, mode, total_power FROM app_sweeps WHERE ts >= ? AND ts < ? ORDER BY ts";
#define QUILLMERE_SAMPLES_SELECT "SELECT a.ts, a.mode, a.app, a.cpu, a.power, a.gpu FROM app_samples a"
#define QUILLMERE_SAMPLES_RANGE " WHERE a.ts >= ? AND a.ts < ?"
#define QUILLMERE_SAMPLES_ORDER " ORDER BY a.ts"
inline constexpr const char* samplesSelect = QUILLMERE_SAMPLES_SELECT;
inline constexpr const char* samplesHotChip = " JOIN app_sweeps w ON w.ts = a.ts AND w.chip_temp >= ?";
inline constexpr const char* samplesRange = QUILLMERE_SAMPLES_RANGE;
inline constexpr const char* samplesOfApps = " AND a.app IN (";
inline constexpr const char* samplesOrder = QUILLMERE_SAMPLES_ORDER;
// Every sample of a range: the pieces above with nothing between them.
inline constexpr const char* samplesInRange = QUILLMERE_SAMPLES_SELECT QUILLMERE_SAMPLES_RANGE QUILLMERE_SAMPLES_ORDER;
// The samples taken on battery, bound with the battery's word and then the
// three other modes' words: a word of no mode still comes through, and fails
// the read. Compared one by one: SQLite looks each row up in a table of its
// own for NOT IN. Most samples are taken on battery, so its word is tried
// first and the others only for the rest.
// Both visit their rows in place: the table's key, (ts, app), is the one
// way through a range, so its rows come in time order.
inline constexpr const char* batterySamples =
    "SELECT visit_row(ts, mode, app, cpu, power, gpu) FROM app_samples WHERE ts >= ? AND ts < ? AND (mode = ? OR "
    "(mode <> ? AND mode <> ? AND mode <> ?))";
// Every sample of a range, visited in place.
inline constexpr const char* samplesVisited =
    "SELECT visit_row(ts, mode, app, cpu, power, gpu) FROM app_samples WHERE ts >= ? AND ts < ?";
inline constexpr const char* hotSweeps = "SELECT ts FROM app_sweeps WHERE ts >= ? AND ts < ? AND chip_temp >= ? ORDER BY ts";
// From the few hot sweeps to their samples, not through every sample of the
// span: CROSS JOIN keeps that order, the sweeps by their time (their key),
// each sweep's samples by app (the rest of theirs), so the rows, visited in
// place, come by time and then app with no sorting.
inline constexpr const char* hotSamples =
    "SELECT visit_row(a.ts, a.app, a.cpu, a.gpu) FROM app_sweeps w CROSS JOIN app_samples a ON a.ts = w.ts\n"
    "WHERE w.ts >= ? AND w.ts < ? AND w.chip_temp >= ? AND (a.cpu >= ? OR IFNULL(a.gpu, 0) >= ?)";
inline constexpr const char* rememberAppPath =
    "INSERT INTO app_paths (app, path) VALUES (?, ?)\n"
    "ON CONFLICT(app) DO UPDATE SET path = excluded.path WHERE path != excluded.path";
inline constexpr const char* appPath = "SELECT path FROM app_paths WHERE app = ?";

inline constexpr const char* addPowerEvent =
    "INSERT OR IGNORE INTO power_events (ts, kind, cause, detail, charge, on_battery) VALUES (?,?,?,?,?,?)";
inline constexpr const char* powerEvents =
    "SELECT ts, kind, cause, detail, charge, on_battery FROM power_events WHERE ts >= ? AND ts < ? ORDER BY ts";
// Events are only ever added (or dropped with a rewrite): the row ids count them in the order stored.
inline constexpr const char* latestPowerEventRow = "SELECT MAX(rowid) FROM power_events";
// NOT INDEXED: through the time index, SQLite would look for the smallest time
// among all events instead of reading the few new rows.
inline constexpr const char* earliestPowerEventAfterRow =
    "SELECT MIN(ts) FROM power_events NOT INDEXED WHERE rowid > ?";
inline constexpr const char* powerEventCount = "SELECT count(*) FROM power_events WHERE ts >= ? AND ts < ?";

inline constexpr const char* latestHealthCheck =
    "SELECT " QUILLMERE_HEALTH_CHECK_COLUMNS " FROM health_checks ORDER BY ts DESC LIMIT 1";
inline constexpr const char* healthChecks = "SELECT " QUILLMERE_HEALTH_CHECK_COLUMNS " FROM health_checks ORDER BY ts";
inline constexpr const char* deleteHealthCheck = "DELETE FROM health_checks WHERE ts = ?";
inline constexpr const char* saveHealthCheck =
    "INSERT OR REPLACE INTO health_checks (" QUILLMERE_HEALTH_CHECK_COLUMNS ") VALUES (?,?,?,?,?,?,?)";

inline constexpr const char* addWakeRequest =
    "INSERT OR IGNORE INTO wake_requests (ts, process, request, info, wake_at) VALUES (?,?,?,?,?)";
inline constexpr const char* wakeRequests =
    "SELECT ts, process, request, info, wake_at FROM wake_requests WHERE ts >= ? AND ts < ? ORDER BY ts";

inline constexpr const char* recordLiveBlocker =
    "INSERT INTO sleep_blockers (source, key, holder, on_behalf_of, type, name, start_ts, end_ts) "
    "VALUES (?,?,?,?,?,?,?,?)\n"
    "ON CONFLICT(source, key) DO UPDATE SET end_ts = MAX(end_ts, excluded.end_ts),\n"
    "on_behalf_of = COALESCE(excluded.on_behalf_of, on_behalf_of)";
inline constexpr const char* nearestLoggedBlocker =
    "SELECT id FROM sleep_blockers WHERE source = ? AND holder = ? AND type = ? AND name = ?\n"
    "AND start_ts BETWEEN ? AND ? ORDER BY ABS(start_ts - ?) LIMIT 1";
inline constexpr const char* extendLoggedBlocker = "UPDATE sleep_blockers SET end_ts = MAX(end_ts, ?) WHERE id = ?";
inline constexpr const char* insertLoggedBlocker =
    "INSERT OR IGNORE INTO sleep_blockers (source, key, holder, on_behalf_of, type, name, start_ts, end_ts)\n"
    "VALUES (?,?,?,?,?,?,?,?)";
inline constexpr const char* sleepBlockers =
    "SELECT source, holder, on_behalf_of, type, name, start_ts, end_ts FROM sleep_blockers\n"
    "WHERE end_ts >= ? AND start_ts < ? ORDER BY start_ts, id";

#undef QUILLMERE_READING_COLUMNS
#undef QUILLMERE_READING_VALUES
#undef QUILLMERE_SESSION_COLUMNS
#undef QUILLMERE_HEALTH_CHECK_COLUMNS
#undef QUILLMERE_SAMPLES_SELECT
#undef QUILLMERE_SAMPLES_RANGE
#undef QUILLMERE_SAMPLES_ORDER

// What the agent runs every minute (the step, the app sweep, the published
// snapshot) or row by row in an import, and what the reports run once for
// every recorded day, kept prepared for the connection's life (each is
// prepared at its first run).
inline constexpr const char* kept[] = {
    nextReading,   hasReadings,       sweeps,            samplesInRange,    batterySamples,    samplesVisited,    readingLevels,    wearReadings,    sweepEnergies,
    meta,          setMeta,           historyChanged,    latestReading,     saveReading,      addImportedReading, readings,
    openSession,   insertSession,     updateSession,     sessionsFrom,     latestAwakeSessionEnd,
    sessionsFromId, latestSessionId,  latestPowerEventRow, earliestPowerEventAfterRow,
    latestSweep,   saveSweep,         saveSample,        rememberAppPath,  latestHealthCheck,
    healthChecks,  deleteHealthCheck, saveHealthCheck,   addPowerEvent,    powerEvents,
    addWakeRequest, wakeRequests,     recordLiveBlocker, nearestLoggedBlocker, sleepBlockers, powerEventCount,
};

} // namespace quillmere::StoreSQL
