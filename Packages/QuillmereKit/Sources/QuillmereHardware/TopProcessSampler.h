#pragma once

#include "QuillmereHardware/GPUTime.h"
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/ProcessSampler.h"
#include "QuillmereHardware/TopOutputParser.h"

#include "Platform/ProcessTable/ProcessTable.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <sys/types.h>

#include <optional>
#include <vector>

namespace quillmere {

// Per-process CPU, energy impact and GPU share, sampled by running "top" in
// logging mode with the columns pid, cpu and power, with the GPU share taken
// from the graphics accelerators' per-process GPU time. This program and the
// tool itself are never listed; an XPC service is listed under the path of the
// app responsible for it. Holds only its settings: copies are independent, and
// any number of samples and streams may run at once.
class TopProcessSampler : public ProcessSampler {
public:
    // How long one sample's run of top may take.
    static constexpr double timeout = 15;

    explicit TopProcessSampler(SystemRoot root, ActivityClock clock = systemClockSeconds);

    // One activity over one second: top runs for two samples, one second
    // apart, on a pool thread. The future holds the command runner's error when
    // top cannot start, ends badly or runs past its time-out (LaunchError or
    // HardwareError), and HardwareError when its output holds no second sample
    // with a process in it; a second sample cut short gives the rows there were.
    QFuture<ProcessActivity> sample() override;

    using ProcessSampler::stream;

    // One top process kept running, yielding an activity every `every` seconds
    // from its second sample on. The stream ends with the error of starting
    // top or of reading its output, with HardwareError when the output ends
    // before any activity came of it, and normally when it ends later. Dropping
    // or cancelling it ends top.
    ProcessActivityStream stream(int every) override;

    // The error of a top whose output held no sample to hand out.
    static HardwareError noSample();

private:
    using Rows = std::vector<TopOutputParser::Row>;

    static ProcessActivity sampleNow(const SystemRoot& root, const ActivityClock& clock);
    // The activity of parsed rows, without this program, without topPID when
    // given, and without processes whose path cannot be found.
    static ProcessActivity activity(const Rows& rows, const GPUTime::Percents& gpu, std::optional<pid_t> topPID,
                                    const ProcessTable& table, const ActivityClock& clock);

    SystemRoot m_root;
    ActivityClock m_clock;
};

} // namespace quillmere
