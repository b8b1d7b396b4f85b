#pragma once

#include "QuillmereHardware/ChargeLimitSource.h"
#include "QuillmereHardware/Sysctl.h"

#include "Platform/KeyedArchive/KeyedArchive.h"
#include "Platform/ProcessInfo/ProcessInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The charge limit from the power daemon's charging preferences. Holds only
// its system root; each read() reads the file afresh, from any thread.
class PowerdChargeLimit : public ChargeLimitSource {
public:
    // The power daemon's charging preferences: a property list whose
    // "policies" data is a keyed archive of charging policies.
    static constexpr const char* file = "/Library/Preferences/com.apple.powerd.charging.plist";
    // The first system version that keeps the limit where it can be read.
    static constexpr OperatingSystemVersion firstSupportedSystem {26, 4, 0};

    // One charging policy of the daemon, as its archive keeps it.
    struct Policy {
        // The class name the daemon archives its policies under.
        static constexpr const char* archivedClassName = "ChargeCtrlPolicy";

        std::optional<QString> reason; // "reason": a text object, else absent
        std::int64_t limit = 0;         // "soclimit": the archived integer, 0 when missing
        bool terminated = false;        // "terminated": the archived Boolean, false when missing

        // The policy an archived object holds; none when the object is not of
        // the policy class. Only reads values: nothing is made from the archive.
        static std::optional<Policy> decode(const KeyedArchive& archive, const QVariant& object);

        friend bool operator==(const Policy&, const Policy&) = default;
    };

    explicit PowerdChargeLimit(SystemRoot root);

    // Unavailable on a Mac without Apple silicon ("hw.optional.arm64" not 1)
    // or on a system before 26.4; otherwise available, with the manual limit
    // from the preferences file when it can be read.
    ChargeLimit read() const override;

    // The manual charge cap in a keyed archive of policies: the limit of the
    // first policy whose reason is "manualChargeLimit", that is not
    // terminated and whose limit lies in 1 to 99. None when the bytes are no
    // keyed archive, its root is no list or no policy qualifies.
    static std::optional<std::int64_t> manualLimit(const QByteArray& archive);

private:
    SystemRoot m_root;
};

} // namespace quillmere
