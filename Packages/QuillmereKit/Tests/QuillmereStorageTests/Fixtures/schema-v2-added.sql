CREATE TABLE wake_requests (ts INTEGER NOT NULL, process TEXT NOT NULL, request TEXT NOT NULL, info TEXT, wake_at INTEGER NOT NULL, PRIMARY KEY (ts, process, request));
CREATE TABLE sleep_blockers (id INTEGER PRIMARY KEY, source TEXT NOT NULL, key TEXT NOT NULL, holder TEXT NOT NULL, on_behalf_of TEXT, type TEXT NOT NULL, name TEXT NOT NULL, start_ts INTEGER NOT NULL, end_ts INTEGER NOT NULL, UNIQUE (source, key));
CREATE INDEX sleep_blockers_end ON sleep_blockers(end_ts);
