#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QString>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

class JsonText;

// The battery, adapter and temperature figures of one reading step, as the
// agent publishes them to the application, the widget and the dashboard.
// Its JSON writes every key in a fixed order, an absent figure as null.
struct CurrentReading {
    // The connected power adapter, with the user's nickname for it.
    struct Charger {
        QString name;
        QString maker;
        QString kind;
        std::optional<std::int64_t> voltageMV;
        std::optional<std::int64_t> currentMA;
        std::optional<std::int64_t> watts;
        std::vector<std::int64_t> profiles; // offered voltages, mV
        std::optional<std::int64_t> inputMW;
        std::optional<std::int64_t> inputMV;
        std::optional<QString> port;
        std::optional<std::int64_t> portNumber;
        std::optional<QString> protocol;
        std::optional<std::int64_t> pdRevision;
        QString signature; // the key of the settings' charger nicknames
        QString nickname;  // empty when the user gave none
        friend bool operator==(const Charger&, const Charger&) = default;
    };

    // Chip, battery and SSD temperatures in °C, each when known.
    struct Temperatures {
        std::optional<double> chip = std::nullopt;
        std::optional<double> battery = std::nullopt;
        std::optional<double> ssd = std::nullopt;
        friend bool operator==(const Temperatures&, const Temperatures&) = default;
    };

    CurrentReading() = default;
    // Keeps the charger only when plugged in; adapter and watts come from the
    // kept charger (its name, never its nickname) and are empty texts without one.
    // The other optional figures start absent.
    CurrentReading(std::int64_t ts, QString at, std::int64_t health, std::optional<std::int64_t> cycles,
                   QString condition,
                   std::int64_t charge, bool charging, bool full, bool plugged, std::optional<Charger> source,
                   Temperatures temps);

    // The local time text of a moment: "yyyy-MM-dd'T'HH:mm:ss" and the zone's
    // offset as "+hh:mm" (also "+00:00", never "Z").
    static QString localTimeText(std::int64_t ts, const QTimeZone& zone);

    PowerMode mode() const;
    // Plugged in, neither charging nor full, and the charge at most one point
    // below the charge limit: charging is held there.
    bool isHeldAtChargeLimit() const;

    std::int64_t ts = 0;
    QString at;
    std::int64_t health = 0;
    std::optional<std::int64_t> cycles; // null when the battery does not count them
    QString condition;
    std::int64_t charge = 0;
    bool charging = false;
    bool full = false;
    bool plugged = false;
    QString adapter;
    QString watts;
    std::optional<Charger> source;
    std::optional<std::int64_t> remainingMAh;
    std::optional<std::int64_t> fullMAh;
    std::optional<std::int64_t> nominalMAh;
    std::optional<std::int64_t> designMAh;
    std::optional<std::int64_t> voltageMV;
    std::optional<std::int64_t> amperageMA;
    std::optional<std::int64_t> batteryMW;
    std::optional<std::int64_t> systemMW;
    std::optional<std::int64_t> notChargingReason;
    std::optional<std::int64_t> thermal; // thermal pressure level, 0 to 4
    std::optional<std::int64_t> thermalLimitedS;
    std::optional<std::int64_t> designCycles;
    Temperatures temps;
    std::optional<std::int64_t> chargeLimit;
    std::optional<bool> chargeLimitAvailable;

    friend bool operator==(const CurrentReading&, const CurrentReading&) = default;
};

// Decoding throws DecodingError when a required key is missing or any key
// holds a value of another type; other keys are ignored.
void to_json(nlohmann::ordered_json& json, const CurrentReading::Charger& charger);
void from_json(const nlohmann::ordered_json& json, CurrentReading::Charger& charger);
void to_json(nlohmann::ordered_json& json, const CurrentReading::Temperatures& temps);
void from_json(const nlohmann::ordered_json& json, CurrentReading::Temperatures& temps);
void to_json(nlohmann::ordered_json& json, const CurrentReading& reading);
void from_json(const nlohmann::ordered_json& json, CurrentReading& reading);
// The same objects written as text, byte for byte as to_json's dump() would.
void writeJson(JsonText& out, const CurrentReading::Charger& charger);
void writeJson(JsonText& out, const CurrentReading::Temperatures& temps);
void writeJson(JsonText& out, const CurrentReading& reading);

} // namespace quillmere
