#pragma once

#include "QuillmereHardware/ProcProcessSampler.h"
#include "QuillmereHardware/ProcessActivitySource.h"

#include <memory>
#include <mutex>
#include <optional>

namespace quillmere {

// The recorder's process source on a Linux machine. The kernel's counters
// only grow, so the reading a sample takes is also the start of the next one:
// each sample reads /proc once, on the caller's thread, and covers the time
// since the sample before it. Nothing runs between samples: no thread, no
// timer, no reading the recorder does not ask for. A sample whose previous
// reading is not 48 to 75 seconds old (the first one, one after a skipped
// sweep) is a one-shot sample over one second instead, as the minute sampler
// of a Mac falls back to one.
class ProcMinuteSampler final : public ProcessActivitySource {
public:
    explicit ProcMinuteSampler(SystemRoot root);
    explicit ProcMinuteSampler(std::shared_ptr<const ProcProcessSampler> sampler);

    // A ready future: the activity since the previous sample, or a one-shot
    // one; HardwareError when /proc cannot be read.
    QFuture<ProcessActivity> sample() override;

    // The two-second stream of the live feed, apart from the minute samples.
    ProcessActivityStream stream() override;

private:
    ProcessActivity minute();

    std::shared_ptr<const ProcProcessSampler> m_sampler;
    std::mutex m_lock;
    ProcProcessSampler::Reader m_reader;
    std::optional<ProcProcessSampler::Reading> m_last;
};

} // namespace quillmere
