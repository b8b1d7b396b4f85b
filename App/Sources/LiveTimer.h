#pragma once

#include <QTimer>

#include <functional>

namespace quillmere {

// What fires the popover's live updates once a second while it is open.
class LiveTimer {
public:
    virtual ~LiveTimer() = default;
    // Calls fire every second, on the calling thread, until stop().
    virtual void start(std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A coarse Qt timer: the system may move a firing by a few tens of
// milliseconds to batch wake-ups, which a once-a-second figure does not mind.
class CoarseLiveTimer final : public LiveTimer {
public:
    CoarseLiveTimer();
    void start(std::function<void()> fire) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace quillmere
