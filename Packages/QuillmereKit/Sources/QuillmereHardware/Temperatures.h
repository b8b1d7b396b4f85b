#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace quillmere {

// One named temperature sensor's reading, in degrees Celsius.
struct SensorReading {
    QString name;
    double celsius = 0;
    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

// The machine's battery, chip and SSD temperatures in degrees Celsius,
// rounded to 0.1; each absent when no sensor of its kind gave a usable value.
struct Temperatures {
    // Mean of the battery sensors.
    std::optional<double> battery;
    // Hottest sensor of the first chip group that has any.
    std::optional<double> chip;
    // Hottest SSD sensor.
    std::optional<double> ssd;

    // The sensor-name prefixes of each kind. A sensor is of a kind when its
    // name starts with one of the kind's prefixes (case matters).
    struct SensorNames {
        static const QStringList battery;
        // Two groups, in order of preference: the second counts only when the
        // first has no sensor.
        static const std::vector<QStringList> chip;
        static const QStringList ssd;

        static bool matches(const QString& sensor, const QStringList& prefixes);
    };

    // The record with all three figures absent.
    static Temperatures unavailable() { return {}; }

    // The three figures from named readings. Readings outside 0 (inclusive)
    // to 130 (exclusive) degrees, and values that are not numbers, are left out.
    static Temperatures fromSensors(const std::vector<SensorReading>& sensors);

    // Whether a reading can be a real temperature (0 to below 130 degrees).
    static bool isPlausible(double celsius);

    friend bool operator==(const Temperatures&, const Temperatures&) = default;
};

// Keys "battery", "chip", "ssd"; an absent value is left out and a missing
// key decodes as absent.
void to_json(nlohmann::json& json, const Temperatures& temperatures);
void from_json(const nlohmann::json& json, Temperatures& temperatures);

// Where the three temperatures come from. Never fails.
class TemperatureSource {
public:
    virtual ~TemperatureSource() = default;
    virtual Temperatures read() const = 0;
};

} // namespace quillmere
