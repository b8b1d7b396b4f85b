#pragma once

#include "LiveTimer.h"

#include "QuillmereHardware/BatterySource.h"
#include "QuillmereHardware/HardwareError.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace quillmere::test {

// Fires only when the test says so.
class ManualLiveTimer final : public LiveTimer {
public:
    void start(std::function<void()> fire) override { m_fire = std::move(fire); }
    void stop() override { m_fire = nullptr; }
    bool isActive() const override { return bool(m_fire); }
    void fire() const
    {
        ASSERT_TRUE(m_fire);
        m_fire();
    }

private:
    std::function<void()> m_fire;
};

// Hands out the readings the test queues, the last one again and again; an
// empty queue fails the read.
class QueuedBatterySource final : public BatterySource {
public:
    BatteryReading read() const override
    {
        ++reads;
        if (readings.empty())
            throw HardwareError::invalidReading(QStringLiteral("no reading"));
        const BatteryReading next = readings.front();
        if (readings.size() > 1)
            readings.pop_front();
        return next;
    }
    mutable std::deque<BatteryReading> readings;
    mutable int reads = 0;
};

} // namespace quillmere::test
