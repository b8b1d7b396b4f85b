-- History as an older program left it. Sweeps 100, 200 and 300 hold
-- impossible samples (cpu or power above 5000); sweep 400 is heavy but real.
INSERT INTO readings (ts, charge, mode, dark_wake, remaining_mah, voltage_mv, battery_temp) VALUES (50, 80, 'battery', 0, 4100, 12400, 31.5);
INSERT INTO sessions (start_ts, last_ts, end_ts, mode, start_charge, end_charge) VALUES (10, 50, NULL, 'battery', 82, 80);
INSERT INTO meta VALUES ('last_cleanup', '2026-03-01');
INSERT INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp) VALUES (100, 'battery', 6010, 12.5, 40.0);
INSERT INTO app_samples VALUES (100, 'Runaway', 6000, 2.0, NULL, 'battery');
INSERT INTO app_samples VALUES (100, 'Mail', 10, 10.5, 0, 'battery');
INSERT INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp) VALUES (200, 'charging', 30, 7020, NULL);
INSERT INTO app_samples VALUES (200, 'Spike', 20, 7000, NULL, 'charging');
INSERT INTO app_samples VALUES (200, 'Editor', 10, 20, NULL, 'charging');
INSERT INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp) VALUES (300, 'battery', 5500, NULL, NULL);
INSERT INTO app_samples VALUES (300, 'Busy', 5500, NULL, NULL, 'battery');
INSERT INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp) VALUES (400, 'battery', 4000, 4000, 55.0);
INSERT INTO app_samples VALUES (400, 'Heavy', 4000, 4000, NULL, 'battery');
INSERT INTO health_checks VALUES (60, 91, 213, 'Normal', 4512, 4600, 4990);
INSERT INTO health_checks VALUES (120, 90, 214, 'Normal', NULL, NULL, NULL);
