#pragma once

#include "QuillmereCore/SystemClock.h"
#include "QuillmereHardware/Hardware.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace quillmere {

class ProcessActivityStream;

// Live figures for the dashboard while it asks for them: each request keeps a
// process stream running, and after every sample the leading apps and the
// temperatures replace the live activity file whole. When the requests stop,
// the feed stops by itself at the first sample after more than `silence`
// seconds without one, ending the stream and with it the sampling.
//
// At most one stream runs at a time, on a thread of the feed's own; requests
// come from any thread and never wait for a sample. The file outlives a stop:
// its time tells readers how old it is.
class LiveFeed {
public:
    // Seconds since 1970, for the requests' times and the silence test.
    using Clock = std::function<double()>;

    // Seconds without a request after which the feed stops.
    static constexpr double silence = 4;
    // The apps a document holds at most.
    static constexpr std::size_t mostApps = 8;

    // hardware's processes and temperatures are read; output is the live
    // activity file. Starts nothing.
    LiveFeed(Hardware hardware, QString output, Clock clock = systemClockSeconds);
    // Ends a running stream and waits for it.
    ~LiveFeed();

    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // A request at `at` (seconds since 1970): starts the stream when none
    // runs, otherwise only keeps it going. Never fails.
    void requested(double at);

    // Whether a stream is running.
    bool isRunning() const;

private:
    void stream();
    // Until the stream ends, stops or fails; what ended it is logged.
    void follow(ProcessActivityStream& activities);

    const Hardware m_hardware;
    const QString m_output;
    const Clock m_clock;

    mutable std::mutex m_mutex;
    double m_lastRequest;
    bool m_running = false;
    bool m_closing = false;
    // The running stream, for the feed's end to cancel.
    ProcessActivityStream* m_stream = nullptr;
    std::thread m_worker;
};

} // namespace quillmere
