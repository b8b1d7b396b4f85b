#pragma once

#include "QuillmereHardware/Registry.h"
#include "QuillmereHardware/SystemState.h"

#include "Platform/KernelTime/KernelTimes.h"

namespace quillmere {

// The system state from the kernel: the power-management root domain's
// capabilities, the kernel's sleep and boot times, and the setup-done marker.
// Holds only its system root; any thread may read.
class KernelSystemState final : public SystemStateSource {
public:
    // The file the setup assistant leaves behind when it is done.
    static constexpr const char* setupMarkerPath = "/private/var/db/.AppleSetupDone";

    explicit KernelSystemState(SystemRoot root);

    // Never fails: graphics true, no last sleep or boot and no setup date when
    // they cannot be read.
    SystemState read() const override;

private:
    bool hasGraphics() const;
    std::optional<double> lastSleepOrBoot() const;
    std::optional<double> setupDate() const;

    SystemRoot m_root;
    Registry m_registry;
    KernelTimes m_times;
};

} // namespace quillmere
