#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace quillmere {

// One release of the update feed, an RSS document whose items name their
// build number and short version in the update feed's own namespace.
struct AppcastRelease {
    QString build;   // the machine-comparable version
    QString version; // the version shown to the user

    // The application's Info.plist key holding the feed's address.
    static inline const QString feedInfoKey = QStringLiteral("QuillmereFeedURL");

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

// The feed an application bundle's Info.plist names under
// AppcastRelease::feedInfoKey, with the bundle's own build.
struct UpdateFeed {
    QUrl url;
    QString build; // "CFBundleVersion"

    // The environment variable that, when set, names the feed in place of the
    // Info.plist's address; set but empty, there is no feed. Test runs point
    // it at a feed of their own or at none, so they never reach the real one.
    static inline const QString addressVariable = QStringLiteral("QUILLMERE_UPDATE_FEED");

    // None when either is missing or not a text, or the address is no URL.
    static std::optional<UpdateFeed> inInfo(const QVariantMap& info);
    // inInfo, with the address of addressVariable when environment sets it.
    static std::optional<UpdateFeed> inInfo(QVariantMap info, const QProcessEnvironment& environment);
};

// The whole item of a release, as the application's updater needs it: the
// release, its notes (the item's description, HTML as text), the archive its
// enclosure points to with the archive's Ed25519 signature in Base64, and the
// release's page (the item's link).
struct AppcastItem {
    AppcastRelease release;
    QString description;
    QUrl archive;
    QString signature;
    QUrl page;

    // The item of AppcastRelease::newest, read the same way; none when it gives none.
    static std::optional<AppcastItem> newest(const QByteArray& feed);

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// Compares two build texts: runs of digits by their value ("1.10" is greater
// than "1.9", "100" than "99"), everything else character by character,
// case-sensitive and without a locale. Negative, zero or positive.
int compareBuilds(const QString& a, const QString& b);

} // namespace quillmere
