CREATE TABLE readings (ts INTEGER PRIMARY KEY, charge INTEGER NOT NULL, mode TEXT NOT NULL, dark_wake INTEGER NOT NULL DEFAULT 0, remaining_mah INTEGER, full_mah INTEGER, voltage_mv INTEGER, amperage_ma INTEGER, battery_mw INTEGER, system_mw INTEGER, not_charging_reason INTEGER, thermal INTEGER, thermal_limited_s INTEGER, battery_temp REAL, chip_temp REAL, imported INTEGER NOT NULL DEFAULT 0);
CREATE TABLE sessions (id INTEGER PRIMARY KEY, start_ts INTEGER NOT NULL, last_ts INTEGER NOT NULL, end_ts INTEGER, mode TEXT NOT NULL, dark_wake INTEGER NOT NULL DEFAULT 0, start_charge INTEGER NOT NULL, end_charge INTEGER NOT NULL, start_mah INTEGER, end_mah INTEGER, imported INTEGER NOT NULL DEFAULT 0);
CREATE INDEX sessions_start ON sessions(start_ts);
CREATE TABLE app_sweeps (ts INTEGER PRIMARY KEY, mode TEXT NOT NULL, total_cpu REAL NOT NULL, total_power REAL, chip_temp REAL);
CREATE TABLE app_samples (ts INTEGER NOT NULL, app TEXT NOT NULL, cpu REAL NOT NULL, power REAL, gpu REAL, mode TEXT NOT NULL, PRIMARY KEY (ts, app));
CREATE TABLE app_paths (app TEXT PRIMARY KEY, path TEXT NOT NULL);
CREATE TABLE power_events (ts INTEGER NOT NULL, kind TEXT NOT NULL, cause TEXT, detail TEXT, charge INTEGER, on_battery INTEGER, PRIMARY KEY (ts, kind));
CREATE TABLE health_checks (ts INTEGER PRIMARY KEY, health INTEGER NOT NULL, cycles INTEGER NOT NULL, condition TEXT NOT NULL, full_mah INTEGER, nominal_mah INTEGER, design_mah INTEGER);
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
