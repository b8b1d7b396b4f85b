#pragma once

#include "Platform/SystemRoot/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// The system's time zone, kept from one look to the next until what names it
// changes. Qt works it out afresh at every ask (three file checks and a new
// zone each time), dear when the agent asks every minute on a virtual
// machine; here a look costs one file check while the zone comes from where
// /etc/localtime points into the zone database, none while TZ names it, and
// the same three checks as Qt's otherwise (/etc/TZ or /etc/timezone).
//
// Not shared between threads: the one caller asks.
class SystemTimeZone {
public:
    using Source = std::function<QTimeZone()>;

    // etc is the folder of localtime, TZ and timezone; source is asked for
    // the zone at the first look and again whenever they or TZ changed.
    explicit SystemTimeZone(QString etc = QStringLiteral("/etc"), Source source = QTimeZone::systemTimeZone);

    QTimeZone current();

private:
    // What the zone was worked out from: TZ, and the stamps of the files
    // that could have named it.
    struct Origin {
        QByteArray tz;
        std::vector<std::optional<FileStamp>> files;
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // The origin now; with linked, only /etc/localtime's stamp is taken.
    Origin origin(const QByteArray& tz, bool linked) const;

    QByteArray m_localTime;
    QByteArray m_tzFile;
    QByteArray m_timezoneFile;
    Source m_source;
    // Whether the kept zone came from /etc/localtime's link into the zone database.
    bool m_linked = false;
    Origin m_origin;
    std::optional<QTimeZone> m_zone;
};

} // namespace quillmere
