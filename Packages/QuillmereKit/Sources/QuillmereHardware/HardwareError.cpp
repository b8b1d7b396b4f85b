/*
 * Builds the machine readers' single error type from a kind and a detail, and fixes its message
 * text when the error is constructed.
 */
#include "QuillmereHardware/HardwareError.h"

namespace quillmere {

HardwareError HardwareError::invalidReading(const QString& detail)
{
    return HardwareError(Kind::invalidReading, detail);
}

HardwareError HardwareError::commandFailed(const QString& detail)
{
    return HardwareError(Kind::commandFailed, detail);
}

HardwareError HardwareError::noBattery()
{
    return HardwareError(Kind::noBattery, QString());
}

HardwareError::HardwareError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
    // what() returns a pointer into m_text, so the text is built once here and lives as long as
    // the error.
    m_text = description().toStdString();
}

QString HardwareError::description() const
{
    switch (m_kind) {
    case Kind::invalidReading:
        return QStringLiteral("Invalid battery reading: ") + m_detail;
    case Kind::commandFailed:
        return QStringLiteral("Command failed: ") + m_detail;
    case Kind::noBattery:
        // noBattery falls through to the shared return below, which has no detail to append.
        break;
    }
    return QStringLiteral("This Mac has no battery");
}

} // namespace quillmere
