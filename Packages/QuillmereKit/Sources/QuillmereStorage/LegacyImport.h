#pragma once

#include "QuillmereCore/PowerMode.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/HealthCheck.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The one-time take-over of the predecessor program Tessivane's history: its
// database "tessivane.sqlite" and its health-check file "tessivane.csv".
// History is copied only for the time before the store's first measured
// reading, so the store's own measurements win; power events are copied whole.
namespace LegacyImport {

// The only predecessor database version ("PRAGMA user_version") imported.
inline constexpr std::int64_t supportedVersion = 7;

// The predecessor stored power modes as English labels (UTF-8).
struct ModeLabel {
    const char* label;
    PowerMode mode;
};

inline constexpr std::array modes = {
    ModeLabel {"On battery", PowerMode::onBattery},
    ModeLabel {"Charging", PowerMode::charging},
    ModeLabel {"Fully charged", PowerMode::fullyCharged},
    ModeLabel {"Plugged in \u00b7 Not charging", PowerMode::notCharging},
};

// What one import added: the growth of each table during its copy, and the
// health checks offered to the store (those it already had included).
struct Summary {
    std::int64_t readings = 0;
    std::int64_t sessions = 0;
    std::int64_t appSamples = 0;
    std::int64_t powerEvents = 0;
    std::int64_t healthChecks = 0;

    friend bool operator==(const Summary&, const Summary&) = default;
};

// home + "Library/Application Support/Tessivane".
QString defaultFolder(const QString& home);

// Imports the predecessor's history from folder once per store and then
// records the import time `at` (seconds since 1970) under "legacy_import".
// None when that key is set or when the folder holds no database (the next
// start looks again). Throws DatabaseError when the import fails; nothing is
// imported then and the key stays unset.
std::optional<Summary> runOnce(const QString& folder, BatteryStore& store, double at);

// Copies the predecessor's history older than before (everything when it is
// absent) into the store in one transaction. The predecessor file is opened
// read-only and never changed; a predecessor session with an unknown mode is
// skipped and logged. Throws DatabaseError.
Summary run(const QString& database, const std::optional<QString>& healthCSV, BatteryStore& store,
            std::optional<std::int64_t> before);

// The health checks of the predecessor's CSV text in file order; a line that
// does not parse is skipped, so this never fails.
std::vector<HealthCheck> healthChecks(const QString& csv);

} // namespace LegacyImport
} // namespace quillmere
