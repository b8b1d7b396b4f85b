#include "QuillmereStorage/Schema.h"

#include "QuillmereStorage/Database.h"

namespace quillmere::Schema {

// Never edit a script once released: files in the field have run it.
const std::array<const char*, currentVersion> migrations = {
    R"sql(
CREATE TABLE readings (
    ts INTEGER PRIMARY KEY,
    charge INTEGER NOT NULL,
    mode TEXT NOT NULL,
    dark_wake INTEGER NOT NULL DEFAULT 0,
    remaining_mah INTEGER,
    full_mah INTEGER,
    voltage_mv INTEGER,
    amperage_ma INTEGER,
    battery_mw INTEGER,
    system_mw INTEGER,
    not_charging_reason INTEGER,
    thermal INTEGER,
    thermal_limited_s INTEGER,
    battery_temp REAL,
    chip_temp REAL,
    imported INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    start_ts INTEGER NOT NULL,
    last_ts INTEGER NOT NULL,
    end_ts INTEGER,
    mode TEXT NOT NULL,
    dark_wake INTEGER NOT NULL DEFAULT 0,
    start_charge INTEGER NOT NULL,
    end_charge INTEGER NOT NULL,
    start_mah INTEGER,
    end_mah INTEGER,
    imported INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sessions_start ON sessions (start_ts);
CREATE TABLE app_sweeps (
    ts INTEGER PRIMARY KEY,
    mode TEXT NOT NULL,
    total_cpu REAL NOT NULL,
    total_power REAL,
    chip_temp REAL
);
CREATE TABLE app_samples (
    ts INTEGER NOT NULL,
    app TEXT NOT NULL,
    cpu REAL NOT NULL,
    power REAL,
    gpu REAL,
    mode TEXT NOT NULL,
    PRIMARY KEY (ts, app)
);
CREATE TABLE app_paths (
    app TEXT PRIMARY KEY,
    path TEXT NOT NULL
);
CREATE TABLE power_events (
    ts INTEGER NOT NULL,
    kind TEXT NOT NULL,
    cause TEXT,
    detail TEXT,
    charge INTEGER,
    on_battery INTEGER,
    PRIMARY KEY (ts, kind)
);
CREATE TABLE health_checks (
    ts INTEGER PRIMARY KEY,
    health INTEGER NOT NULL,
    cycles INTEGER NOT NULL,
    condition TEXT NOT NULL,
    full_mah INTEGER,
    nominal_mah INTEGER,
    design_mah INTEGER
);
CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql",
    R"sql(
CREATE TABLE wake_requests (
    ts INTEGER NOT NULL,
    process TEXT NOT NULL,
    request TEXT NOT NULL,
    info TEXT,
    wake_at INTEGER NOT NULL,
    PRIMARY KEY (ts, process, request)
);
CREATE TABLE sleep_blockers (
    id INTEGER PRIMARY KEY,
    source TEXT NOT NULL,
    key TEXT NOT NULL,
    holder TEXT NOT NULL,
    on_behalf_of TEXT,
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    start_ts INTEGER NOT NULL,
    end_ts INTEGER NOT NULL,
    UNIQUE (source, key)
);
CREATE INDEX sleep_blockers_end ON sleep_blockers (end_ts);
)sql",
    R"sql(
CREATE TABLE energy_intervals (
    ts INTEGER PRIMARY KEY,
    seconds INTEGER NOT NULL,
    mode TEXT NOT NULL,
    dark_wake INTEGER NOT NULL,
    battery_j REAL,
    points REAL
);
CREATE TABLE app_energy (
    ts INTEGER NOT NULL,
    app TEXT NOT NULL,
    joules REAL NOT NULL,
    PRIMARY KEY (ts, app)
);
)sql",
    // Samples above 5000 (percent CPU or energy) were impossible readings:
    // take them out of their sweep's totals first, then zero them.
    R"sql(
UPDATE app_sweeps SET
    total_cpu = total_cpu - (SELECT coalesce(sum(s.cpu), 0) FROM app_samples s
        WHERE s.ts = app_sweeps.ts AND (s.cpu > 5000 OR s.power > 5000)),
    total_power = total_power - (SELECT coalesce(sum(s.power), 0) FROM app_samples s
        WHERE s.ts = app_sweeps.ts AND (s.cpu > 5000 OR s.power > 5000))
WHERE total_cpu > 5000 OR total_power > 5000;
UPDATE app_samples SET cpu = 0, power = 0 WHERE cpu > 5000 OR power > 5000;
)sql",
    R"sql(
ALTER TABLE app_sweeps ADD COLUMN mem_pressure INTEGER;
ALTER TABLE app_sweeps ADD COLUMN mem_used REAL;
ALTER TABLE app_sweeps ADD COLUMN mem_compressed REAL;
ALTER TABLE app_sweeps ADD COLUMN swap_mb INTEGER;
ALTER TABLE app_sweeps ADD COLUMN apps_open INTEGER;
ALTER TABLE app_sweeps ADD COLUMN front_app TEXT;
ALTER TABLE app_sweeps ADD COLUMN idle_s INTEGER;
)sql",
    // A battery that does not count its cycles still has its health checked:
    // the count may be NULL. SQLite cannot drop a NOT NULL, so the table is
    // made anew with the same columns in the same order, its rows kept aside
    // in a plain table meanwhile (a rename would bring in the temp schema).
    R"sql(
CREATE TABLE health_checks_kept AS
    SELECT ts, health, cycles, condition, full_mah, nominal_mah, design_mah FROM health_checks;
DROP TABLE health_checks;
CREATE TABLE health_checks (
    ts INTEGER PRIMARY KEY,
    health INTEGER NOT NULL,
    cycles INTEGER,
    condition TEXT NOT NULL,
    full_mah INTEGER,
    nominal_mah INTEGER,
    design_mah INTEGER
);
INSERT INTO health_checks (ts, health, cycles, condition, full_mah, nominal_mah, design_mah)
    SELECT ts, health, cycles, condition, full_mah, nominal_mah, design_mah FROM health_checks_kept;
DROP TABLE health_checks_kept;
)sql",
    // App samples are read by time, a day or a week at once: kept in a table
    // ordered by their key, a range is one walk of one tree rather than a
    // walk of the key's index with a lookup in the table for every sample.
    // The rows wait in a plain table in key order, so the new tree is filled
    // from its end (a rename would bring in the temp schema, as above).
    R"sql(
CREATE TABLE app_samples_kept AS
    SELECT ts, app, cpu, power, gpu, mode FROM app_samples ORDER BY ts, app;
DROP TABLE app_samples;
CREATE TABLE app_samples (
    ts INTEGER NOT NULL,
    app TEXT NOT NULL,
    cpu REAL NOT NULL,
    power REAL,
    gpu REAL,
    mode TEXT NOT NULL,
    PRIMARY KEY (ts, app)
) WITHOUT ROWID;
INSERT INTO app_samples (ts, app, cpu, power, gpu, mode)
    SELECT ts, app, cpu, power, gpu, mode FROM app_samples_kept ORDER BY rowid;
DROP TABLE app_samples_kept;
)sql",
};

namespace {

// A version this program can migrate from; the refusal leaves the file as it is.
void checkKnown(std::int64_t version)
{
    if (version > currentVersion)
        throw DatabaseError::sqlite(QStringLiteral("Database version %1 is newer than this app (%2)")
                                        .arg(QString::number(version), QString::number(currentVersion)));
    if (version < 0)
        throw DatabaseError::sqlite(
            QStringLiteral("Database version %1 is not valid").arg(QString::number(version)));
}

} // namespace

void checkVersion(Database& db)
{
    checkKnown(db.userVersion());
}

void migrate(Database& db)
{
    std::int64_t version = db.userVersion();
    checkKnown(version);
    while (version < currentVersion) {
        // Read again under the write lock: another program opening the same
        // file may have run this step since the last read.
        version = db.transaction([&] {
            const std::int64_t stored = db.userVersion();
            checkKnown(stored);
            if (stored == currentVersion)
                return stored;
            db.execute(migrations[stored]);
            db.execute("PRAGMA user_version = " + QString::number(stored + 1));
            return stored + 1;
        });
    }
}

} // namespace quillmere::Schema
