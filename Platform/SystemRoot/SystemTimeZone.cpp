#include "Platform/SystemRoot/SystemTimeZone.h"

#include <QFile>

namespace quillmere {

namespace {

// TZ names the zone unless it is unset, empty or libc's word for "read
// /etc/localtime", as Qt reads it.
bool namesZone(const QByteArray& tz)
{
    return !tz.isEmpty() && tz != ":/etc/localtime";
}

} // namespace

SystemTimeZone::SystemTimeZone(QString etc, Source source)
    : m_localTime(QFile::encodeName(etc + QStringLiteral("/localtime")))
    , m_tzFile(QFile::encodeName(etc + QStringLiteral("/TZ")))
    , m_timezoneFile(QFile::encodeName(etc + QStringLiteral("/timezone")))
    , m_source(std::move(source))
{
}

QTimeZone SystemTimeZone::current()
{
    const QByteArray tz = qgetenv("TZ");
    if (m_zone && origin(tz, m_linked) == m_origin)
        return *m_zone;
    // Qt takes the zone's name from the first link of the chain that points
    // into the zone database, and reads the two files only when there is
    // none: a link there now is what names the next zone. The origin is
    // taken before the zone, so a change in between shows at the next look.
    m_linked = !namesZone(tz) && QFile::symLinkTarget(QFile::decodeName(m_localTime)).contains(u"/zoneinfo/");
    m_origin = origin(tz, m_linked);
    m_zone = m_source();
    return *m_zone;
}

SystemTimeZone::Origin SystemTimeZone::origin(const QByteArray& tz, bool linked) const
{
    Origin origin {tz, {}};
    if (namesZone(tz))
        return origin;
    // The stamp follows the link: another zone is another file.
    origin.files.push_back(FileStamp::of(m_localTime));
    if (!linked) {
        origin.files.push_back(FileStamp::of(m_tzFile));
        origin.files.push_back(FileStamp::of(m_timezoneFile));
    }
    return origin;
}

} // namespace quillmere
