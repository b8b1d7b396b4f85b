#pragma once

#include "QuillmereHardware/ProcessActivitySource.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include <functional>
#include <memory>

namespace quillmere {

// A process source that samples at any interval: the minute sampler keeps one
// of its streams running a minute apart. One implementation per platform.
class ProcessSampler : public ProcessActivitySource {
public:
    // Seconds between the activities of stream().
    static constexpr int streamInterval = 2;

    // The sampler of the machine under root: the "top" tool on a Mac root,
    // Linux's own process counters on a Linux machine.
    static std::shared_ptr<ProcessSampler> forSystem(const SystemRoot& root);

    // stream(streamInterval).
    ProcessActivityStream stream() override;

    // An activity every `every` seconds, each over the seconds before it; the
    // first sample, which has nothing before it, is never handed out. The
    // stream ends with the error that stopped sampling; dropping or cancelling
    // it stops the sampling.
    virtual ProcessActivityStream stream(int every) = 0;

protected:
    // The activity that work returns, or the error it throws, worked out on a
    // pool thread: a sample blocks for a second or two, never on its caller's.
    static QFuture<ProcessActivity> onPool(std::function<ProcessActivity()> work);
};

} // namespace quillmere
