#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmere {

// One release of the update feed, an RSS document whose items name their
// build number and short version in the update feed's own namespace.
struct AppcastRelease {
    QString build;   // the machine-comparable version
    QString version; // the version shown to the user

    // The largest feed that is read; a feed of releases is a few kilobytes.
    static constexpr qsizetype largestFeed = 4 * 1024 * 1024;

    // The release with the greatest build, the earlier one on ties; none when
    // the feed is no well-formed XML, holds no item with a build, is larger
    // than largestFeed, carries a document type (and so could declare
    // entities) or is not admitted by XmlLimits. Never fails.
    static std::optional<AppcastRelease> newest(const QByteArray& feed);

    // Whether this release's build is greater than build; equal is not newer.
    bool isNewer(const QString& build) const;

    friend bool operator==(const AppcastRelease&, const AppcastRelease&) = default;
};

// Compares two build texts: runs of digits by their value ("1.10" is greater
// than "1.9", "100" than "99"), everything else character by character,
// case-sensitive and without a locale. Negative, zero or positive.
int compareBuilds(const QString& a, const QString& b);

} // namespace quillmere
