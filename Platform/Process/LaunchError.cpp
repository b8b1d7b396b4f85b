#include "Platform/Process/LaunchError.h"

#include <cstring>

namespace quillmere {

LaunchError::LaunchError(QString path, int code)
    : m_path(std::move(path))
    , m_code(code)
{
    m_text = description().toStdString();
}

QString LaunchError::description() const
{
    // strerrordesc_np ignores the locale, which Qt sets from the environment.
    const char* reason = strerrordesc_np(m_code);
    return QStringLiteral("Cannot launch ") + m_path + QStringLiteral(": ")
        + (reason ? QString::fromUtf8(reason) : QStringLiteral("error ") + QString::number(m_code));
}

} // namespace quillmere
