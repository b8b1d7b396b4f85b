#include "QuillmereHardware/ProcessSampler.h"

#include "QuillmereHardware/ProcProcessSampler.h"
#include "QuillmereHardware/TopProcessSampler.h"

namespace quillmere {

std::shared_ptr<ProcessSampler> ProcessSampler::forSystem(const SystemRoot& root)
{
    if (root.isMac())
        return std::make_shared<TopProcessSampler>(root);
    return std::make_shared<ProcProcessSampler>(root);
}

ProcessActivityStream ProcessSampler::stream()
{
    return stream(streamInterval);
}

} // namespace quillmere
