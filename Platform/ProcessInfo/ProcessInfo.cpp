/*
 * Reads the operating system's version from SystemVersion.plist below the system root.
 * systemVersion() yields the file's top-level dictionary. operatingSystemVersion() parses its
 * ProductVersion into up to three numbers, and operatingSystemVersionString() formats that version
 * with the build for display. Each public method calls systemVersion() again; the class keeps only
 * its root.
 */
#include "Platform/ProcessInfo/ProcessInfo.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <QStringList>
#include <QSysInfo>
#include <QVariantMap>

#include <optional>

namespace quillmere {
namespace {

// The file is a few hundred bytes; anything far larger is not it.
constexpr qint64 maximumFileSize = 64 * 1024;

// One dot-separated part as a number; a leading minus is refused before decimal parsing.
std::optional<std::int64_t> component(const QString& text)
{
    const QByteArray digits = text.toLatin1();
    // A version has no signs.
    if (digits.startsWith('-'))
        return std::nullopt;
    return SystemFile::decimal<std::int64_t>(digits);
}

// "26.4.1" as a version; none unless it is one to three decimal parts.
std::optional<OperatingSystemVersion> versionFrom(const QString& text)
{
    // Missing parts stay 0, so "26.4" gives 26, 4, 0.
    const QStringList parts = text.split(u'.');
    if (parts.size() > 3)
        return std::nullopt;
    std::int64_t numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto number = component(parts[i]);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return OperatingSystemVersion {numbers[0], numbers[1], numbers[2]};
}

} // namespace

ProcessInfo::ProcessInfo(SystemRoot root)
    : m_root(std::move(root))
{
}

QVariantMap ProcessInfo::systemVersion() const
{
    // An unreadable file, or one whose top level is not a dictionary, gives an empty map, which
    // both callers below treat as no version.
    const auto document = m_root.propertyList(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"), maximumFileSize);
    if (!document || document->metaType().id() != QMetaType::QVariantMap)
        return {};
    return document->toMap();
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const
{
    const QVariant version = systemVersion().value(QStringLiteral("ProductVersion"));
    // A missing or non-string ProductVersion, or one that does not parse, gives the default
    // version.
    if (version.metaType().id() != QMetaType::QString)
        return {};
    return versionFrom(version.toString().trimmed()).value_or(OperatingSystemVersion {});
}

QString ProcessInfo::operatingSystemVersionString() const
{
    const QVariantMap system = systemVersion();
    const QVariant version = system.value(QStringLiteral("ProductVersion"));
    // Without a ProductVersion string, Qt's description of the running system stands in.
    if (version.metaType().id() != QMetaType::QString)
        return QSysInfo::prettyProductName();
    QString text = QStringLiteral("Version ") + version.toString().trimmed();
    const QVariant build = system.value(QStringLiteral("ProductBuildVersion"));
    if (build.metaType().id() == QMetaType::QString)
        text += QStringLiteral(" (Build ") + build.toString().trimmed() + u')';
    return text;
}

bool ProcessInfo::isOperatingSystemAtLeast(const OperatingSystemVersion& version) const
{
    return operatingSystemVersion() >= version;
}

} // namespace quillmere
