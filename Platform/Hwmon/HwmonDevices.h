#pragma once

#include "Platform/SystemRoot/KeptFiles.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The hardware-monitoring devices of a Linux machine: each
// "sys/class/hwmon/hwmon<N>" under the system root, in the order of N. A
// device names its chip in "name" ("coretemp", "k10temp", "nvme", "BAT0" …)
// and keeps one file per channel and reading: "temp<k>_input" in thousandths
// of a degree Celsius with an optional "temp<k>_label", "fan<k>_input" in
// revolutions per minute with optional "fan<k>_min" and "fan<k>_max". Older
// drivers keep these files in the device's "device" folder instead.
//
// The device folders are links into the kernel's device tree; one whose link
// leads out of the root's "sys" folder, and one without a name, is passed
// over. Any thread may use it.
class HwmonDevices {
public:
    // One temperature channel.
    struct Temperature {
        // The chip's name and the channel's label ("coretemp Package id 0",
        // "nvme Composite"), or the chip's name and "temp<k>" without a label.
        QString name;
        QString input; // the file of its reading
    };

    // One fan channel: the files of its speed and of its limits (empty when
    // the driver gives no such limit).
    struct Fan {
        QString input;
        QString minimum;
        QString maximum;
    };

    explicit HwmonDevices(SystemRoot root);

    // The entries of the class folder ("hwmon0" …) with their file serial
    // numbers, in name order: a device that goes and another that comes under
    // the same number differ in them, so an unchanged list means the same
    // devices, whose channels need not be found again.
    struct Entry {
        QString name;
        std::uint64_t serial = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries() const;

    std::vector<Temperature> temperatures() const;
    std::vector<Fan> fans() const;

    // A channel file's reading, a whole number as the kernel writes it; none
    // when the file cannot be read (a sensor that is not ready reports an
    // error) or holds anything else.
    static std::optional<std::int64_t> reading(const QString& file);
    // The same, the file kept open among files between readings.
    static std::optional<std::int64_t> reading(KeptFiles& files, const QString& file);

private:
    struct Device {
        QString folder; // where its channel files are
        QString name;
    };
    // The channels of one kind ("temp", "fan") that have an input file: their
    // numbers in ascending order.
    static std::vector<int> channels(const QString& folder, const QString& kind);
    std::vector<Device> devices() const;

    SystemRoot m_root;
};

} // namespace quillmere
