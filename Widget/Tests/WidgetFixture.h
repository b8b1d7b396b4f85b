#pragma once

#include "BatteryEntry.h"

#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/WidgetSnapshot.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <cstdint>
#include <optional>

// What the widget's tests share: snapshots as the agent publishes them, a
// container to put them in, and a machine whose battery gives a live charge.
namespace quillmere::test {

// A snapshot of a reading at ts: 64 %, health 92 %, 213 of 1000 cycles, on
// battery with 12.345 W drawn and 3.25 hours left, in English.
inline WidgetSnapshot widgetSnapshot(std::int64_t ts, bool plugged = false, std::int64_t charge = 64,
                                     Language language = Language::english)
{
    CurrentReading current(ts, QStringLiteral("2026-12-15T14:05:00+01:00"), 92, 213, QStringLiteral("Normal"), charge,
                           false, false, plugged, std::nullopt, {});
    current.designCycles = 1000;
    return WidgetSnapshot(current, plugged ? QStringLiteral("Plugged in \u00B7 Not charging") : QStringLiteral("On battery"),
                          12.345, plugged ? std::optional<double>() : 20.0,
                          plugged ? std::optional<double>() : 3.25, std::nullopt, {}, std::nullopt, language);
}

// A container of the test's own.
class WidgetContainer {
public:
    SharedContainer container() const { return SharedContainer(folder.path()); }
    void publish(const WidgetSnapshot& snapshot) const { WidgetSnapshotFile::save(container(), snapshot); }
    QByteArray stamp() const { return readFile(container().widgetTimeline()); }
    bool stamped() const { return QFileInfo::exists(container().widgetTimeline()); }

    QTemporaryDir folder;
};

// A Linux machine whose one battery pack is at percent, on mains or not;
// with no percent, a machine without a battery.
class LiveBattery {
public:
    explicit LiveBattery(std::optional<int> percent, bool plugged = false)
    {
        if (!percent)
            return;
        const QString supplies = folder.filePath(QStringLiteral("sys/class/power_supply/"));
        writeFile(supplies + QStringLiteral("BAT0/type"), "Battery\n");
        writeFile(supplies + QStringLiteral("BAT0/charge_now"), QByteArray::number(*percent * 10) + '\n');
        writeFile(supplies + QStringLiteral("BAT0/charge_full"), "1000\n");
        writeFile(supplies + QStringLiteral("AC/type"), "Mains\n");
        writeFile(supplies + QStringLiteral("AC/online"), plugged ? "1\n" : "0\n");
    }
    SystemRoot root() const { return SystemRoot(folder.path()); }

    QTemporaryDir folder;
};

} // namespace quillmere::test
