CREATE TABLE energy_intervals (ts INTEGER PRIMARY KEY, seconds INTEGER NOT NULL, mode TEXT NOT NULL, dark_wake INTEGER NOT NULL, battery_j REAL, points REAL);
CREATE TABLE app_energy (ts INTEGER NOT NULL, app TEXT NOT NULL, joules REAL NOT NULL, PRIMARY KEY (ts, app));
