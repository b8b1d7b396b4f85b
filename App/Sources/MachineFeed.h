#pragma once

#include "QuillmereHardware/MachineActivity.h"
#include "QuillmereHardware/ProcessMemory.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quillmere {

// The machine's memory and storage, its open and Dock apps and the apps that
// hold the most memory, sampled on a thread of its own at most every 3 seconds
// and kept as the page's "machine" object for the live push. Lives on the main
// thread; needs no stopping.
class MachineFeed : public QObject {
    Q_OBJECT

public:
    // Readers, run on the feed's thread one at a time.
    using ReadActivity = std::function<MachineActivity()>;
    using ReadMemory = std::function<std::vector<ProcessMemory::Process>()>;
    // The current time in seconds since 1970; called on both threads.
    using Clock = std::function<double()>;
    using AppMemory = std::vector<std::pair<QString, std::uint64_t>>;

    static constexpr double minimumInterval = 3;
    static constexpr std::size_t appLimit = 6;

    MachineFeed(ReadActivity activity, ReadMemory memory, Clock clock, QObject* parent = nullptr);
    // Waits for a sample under way.
    ~MachineFeed() override;

    // The readers of the machine under root.
    static ReadActivity liveActivity(const SystemRoot& root);
    static ReadMemory liveMemory(const SystemRoot& root);

    // Starts a sample unless one is under way or the last began less than 3 s
    // ago; returns at once.
    void refresh();
    // The object of the last finished sample; none before the first.
    const std::optional<nlohmann::json>& latest() const { return m_latest; }

    // The page's machine object at `now` seconds since 1970.
    static nlohmann::json page(const MachineActivity& activity, const AppMemory& apps, double now);

signals:
    // A new latest object is there.
    void updated();

private:
    ReadActivity m_activity;
    ReadMemory m_memory;
    Clock m_clock;
    double m_lastRead;
    bool m_reading = false;
    std::optional<nlohmann::json> m_latest;
    QThread m_thread;
    QObject* m_worker; // lives on m_thread
};

} // namespace quillmere
