/*
 * Connects a producer to a consumer through a shared ActivityChannel. The producer yields
 * activities into its queue and ends it with finish; next() blocks until an activity or the end
 * arrives. The constructor runs the producer on its own thread, while make hands the Continuation
 * to the caller. Dropping or reassigning the stream cancels the channel and joins that thread, so
 * a producer must watch sleepUntil or isTerminated to stop.
 */
#include "QuillmereHardware/ProcessActivityStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillmere {

struct detail::ActivityChannel {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ProcessActivity> waiting;
    bool ended = false;
    bool cancelled = false;
    std::exception_ptr error;
    std::function<void()> onTermination;

    // Ends the channel once; the termination handler runs outside the lock.
    void end(std::exception_ptr failure, bool byConsumer)
    {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            // Only the first end counts: a finish after a cancel, or a second cancel, leaves the
            // recorded error and flag as they are and does not run the handler again.
            if (ended)
                return;
            ended = true;
            cancelled = byConsumer;
            error = std::move(failure);
            handler = std::move(onTermination);
        }
        changed.notify_all();
        if (handler)
            handler();
    }
};

struct ProcessActivityStream::State {
    std::shared_ptr<detail::ActivityChannel> channel = std::make_shared<detail::ActivityChannel>();
    std::thread producer;
};

ProcessActivityStream::Continuation::Continuation(std::shared_ptr<detail::ActivityChannel> channel)
    : m_channel(std::move(channel))
{
}

void ProcessActivityStream::Continuation::yield(ProcessActivity activity) const
{
    {
        std::lock_guard lock(m_channel->mutex);
        // Activities yielded after the end are dropped, so a producer that carries on past a
        // cancel loses only its work.
        if (m_channel->ended)
            return;
        m_channel->waiting.push_back(std::move(activity));
    }
    m_channel->changed.notify_all();
}

void ProcessActivityStream::Continuation::finish(std::exception_ptr error) const
{
    m_channel->end(std::move(error), false);
}

bool ProcessActivityStream::Continuation::isTerminated() const
{
    std::lock_guard lock(m_channel->mutex);
    return m_channel->ended;
}

bool ProcessActivityStream::Continuation::sleepUntil(std::chrono::steady_clock::time_point moment) const
{
    std::unique_lock lock(m_channel->mutex);
    // Returns false as soon as the channel ends, even before the moment, so a producer sleeping
    // between readings wakes at once on a cancel.
    return !m_channel->changed.wait_until(lock, moment, [this] { return m_channel->ended; });
}

ProcessActivityStream::ProcessActivityStream(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

ProcessActivityStream::ProcessActivityStream(std::function<void(Continuation)> produce,
                                             std::function<void()> onTermination)
    : m_state(std::make_shared<State>())
{
    m_state->channel->onTermination = std::move(onTermination);
    Continuation continuation(m_state->channel);
    // A producer that returns ends the stream without error; one that throws ends it with that
    // exception, which next() rethrows.
    m_state->producer = std::thread([produce = std::move(produce), continuation] {
        try {
            produce(continuation);
            continuation.finish();
        } catch (...) {
            continuation.finish(std::current_exception());
        }
    });
}

std::pair<ProcessActivityStream, ProcessActivityStream::Continuation>
ProcessActivityStream::make(std::function<void()> onTermination)
{
    auto state = std::make_shared<State>();
    state->channel->onTermination = std::move(onTermination);
    Continuation continuation(state->channel);
    return {ProcessActivityStream(std::move(state)), continuation};
}

ProcessActivityStream::ProcessActivityStream(ProcessActivityStream&& other) noexcept = default;

ProcessActivityStream& ProcessActivityStream::operator=(ProcessActivityStream&& other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

ProcessActivityStream::~ProcessActivityStream()
{
    release();
}

void ProcessActivityStream::release()
{
    if (!m_state)
        return;
    // Cancelling first wakes a producer waiting in sleepUntil, so the join below need not wait out
    // its sleep.
    cancel();
    if (m_state->producer.joinable())
        m_state->producer.join();
    m_state.reset();
}

std::optional<ProcessActivity> ProcessActivityStream::next()
{
    if (!m_state)
        return std::nullopt;
    detail::ActivityChannel& channel = *m_state->channel;
    std::unique_lock lock(channel.mutex);
    channel.changed.wait(lock, [&] { return !channel.waiting.empty() || channel.ended; });
    // After a cancel, queued activities are no longer handed out; otherwise the queue drains
    // before the end is reported.
    if (!channel.cancelled && !channel.waiting.empty()) {
        ProcessActivity activity = std::move(channel.waiting.front());
        channel.waiting.pop_front();
        return activity;
    }
    if (channel.error && !channel.cancelled)
        std::rethrow_exception(std::exchange(channel.error, nullptr));
    return std::nullopt;
}

void ProcessActivityStream::cancel()
{
    if (m_state)
        m_state->channel->end(nullptr, true);
}

} // namespace quillmere
