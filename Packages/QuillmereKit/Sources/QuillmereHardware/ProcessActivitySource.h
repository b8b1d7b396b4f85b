#pragma once

#include "QuillmereHardware/ProcessActivity.h"
#include "QuillmereHardware/ProcessActivityStream.h"

#include <QFuture>

namespace quillmere {

// Where per-process activity comes from.
class ProcessActivitySource {
public:
    virtual ~ProcessActivitySource() = default;

    // One activity, sampled off the calling thread. The future holds it, or the
    // error that stopped the sample (result() throws it).
    virtual QFuture<ProcessActivity> sample() = 0;

    // Activities as they come, until the consumer drops the stream or it ends
    // by itself, normally or with an error.
    virtual ProcessActivityStream stream() = 0;
};

} // namespace quillmere
