/*
 * Checks that ProcessActivity and ProcessSample code to and from JSON with their property names as
 * keys, and that ProcessActivityStream hands out yielded values in order, then its end or its
 * error. One stream test drives the continuation returned by make, one cancels while a consumer
 * thread waits in next, and one gives the constructor a producer whose return or throw ends the
 * stream. Each stream test built with make counts calls of the termination handler and expects
 * exactly one.
 */
#include "QuillmereHardware/ProcessActivity.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereHardware/ProcessActivityStream.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Only the date differs between calls, so equality on whole activities tells the yielded values
// apart by it.
ProcessActivity activityAt(double date)
{
    return {date,
            {{1203, "/Applications/Safari.app/Contents/MacOS/Safari", 12.4, 14.6, 3.5},
             {0, "kernel_task", 3.1, 4.6, 0}}};
}

} // namespace

TEST(ProcessActivity, CodesItsPropertyNamesAsKeys)
{
    const ProcessActivity activity = activityAt(1797339900.25);
    const nlohmann::json json = activity;
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "date": 1797339900.25,
        "processes": [
            {"pid": 1203, "path": "/Applications/Safari.app/Contents/MacOS/Safari",
             "cpuPercent": 12.4, "energyImpact": 14.6, "gpuPercent": 3.5},
            {"pid": 0, "path": "kernel_task", "cpuPercent": 3.1, "energyImpact": 4.6, "gpuPercent": 0}
        ]})"));
    // Decoding the coded JSON must give back an equal value, not just matching keys.
    EXPECT_EQ(json.get<ProcessActivity>(), activity);
    // Slashes are written as they are.
    EXPECT_NE(json.dump().find("\"/Applications/Safari.app"), std::string::npos);
    // A document without "processes" must throw DecodingError rather than decode to an empty list.
    EXPECT_THROW(nlohmann::json::parse(R"({"date": 1})").get<ProcessActivity>(), DecodingError);

    // Where no GPU time is kept, the key is left out, and read back as absent.
    const ProcessSample noGPU {7, "/usr/bin/make", 1.5, 2, std::nullopt};
    const nlohmann::json coded = noGPU;
    EXPECT_FALSE(coded.contains("gpuPercent"));
    EXPECT_EQ(coded.get<ProcessSample>(), noGPU);
}

TEST(ProcessActivityStream, GivesWhatWasYieldedThenItsEnd)
{
    std::atomic<int> terminations = 0;
    auto [stream, continuation] = ProcessActivityStream::make([&] { ++terminations; });
    continuation.yield(activityAt(1));
    continuation.yield(activityAt(2));
    // The exception is stored as the stream's end; the later yield and finish are ignored, so the
    // handler still runs only once.
    continuation.finish(std::make_exception_ptr(std::runtime_error("top went away")));
    continuation.yield(activityAt(3)); // after the end: dropped
    continuation.finish();
    EXPECT_TRUE(continuation.isTerminated());
    EXPECT_EQ(terminations, 1);

    // Values yielded before the end stay buffered, then the stored error is thrown once, and after
    // that next keeps giving nullopt.
    EXPECT_EQ(stream.next(), activityAt(1));
    EXPECT_EQ(stream.next(), activityAt(2));
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_EQ(stream.next(), std::nullopt);
    // Cancelling an already ended stream must not run the handler again.
    stream.cancel();
    EXPECT_EQ(terminations, 1);
}

TEST(ProcessActivityStream, CancellingEndsAWaitingConsumerAndDropsWhatIsLeft)
{
    std::atomic<int> terminations = 0;
    auto [stream, continuation] = ProcessActivityStream::make([&] { ++terminations; });
    // Starting non-empty lets the nullopt check prove that next returned because of cancel.
    std::optional<ProcessActivity> received = activityAt(0);
    std::thread consumer([&] { received = stream.next(); });
    // The pause lets the consumer block inside next before cancel; it makes that likely but does
    // not guarantee it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stream.cancel();
    consumer.join();
    EXPECT_EQ(received, std::nullopt);
    EXPECT_TRUE(continuation.isTerminated());
    // A yield after cancel is dropped, so next still gives nullopt.
    continuation.yield(activityAt(1));
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(terminations, 1);
}

TEST(ProcessActivityStream, AProducerThreadEndsTheStreamWhenItReturnsOrThrows)
{
    // When the producer returns normally, next gives nullopt after the last yielded value.
    ProcessActivityStream finishing([](ProcessActivityStream::Continuation continuation) {
        continuation.yield(activityAt(1));
    });
    EXPECT_EQ(finishing.next(), activityAt(1));
    EXPECT_EQ(finishing.next(), std::nullopt);

    ProcessActivityStream failing([](ProcessActivityStream::Continuation continuation) {
        continuation.yield(activityAt(1));
        // A producer's exception is rethrown from next once the earlier values are read.
        throw std::runtime_error("cannot read");
    });
    EXPECT_EQ(failing.next(), activityAt(1));
    EXPECT_THROW(failing.next(), std::runtime_error);

    // Dropping the stream ends a producer that waits for its end.
    std::atomic<bool> producerReturned = false;
    {
        // The loop ends only when the stream is terminated; the check after the scope expects
        // destroying the stream to end it and wait for the producer to return.
        ProcessActivityStream waiting([&](ProcessActivityStream::Continuation continuation) {
            while (!continuation.isTerminated())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            producerReturned = true;
        });
    }
    EXPECT_TRUE(producerReturned);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
