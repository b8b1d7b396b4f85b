ALTER TABLE app_sweeps ADD COLUMN mem_pressure INTEGER;
ALTER TABLE app_sweeps ADD COLUMN mem_used REAL;
ALTER TABLE app_sweeps ADD COLUMN mem_compressed REAL;
ALTER TABLE app_sweeps ADD COLUMN swap_mb INTEGER;
ALTER TABLE app_sweeps ADD COLUMN apps_open INTEGER;
ALTER TABLE app_sweeps ADD COLUMN front_app TEXT;
ALTER TABLE app_sweeps ADD COLUMN idle_s INTEGER;
