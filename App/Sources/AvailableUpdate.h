#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace quillmere {

// An update that a quiet check found: the release's build number and its
// notes, one list of items per language code ("en", "ar"); a language
// without notes has no key.
struct AvailableUpdate {
    QString build;
    std::map<QString, QStringList> notes;
    friend bool operator==(const AvailableUpdate&, const AvailableUpdate&) = default;

    // {"build":…,"notes":{code:[…]}} without added white space, for the
    // dashboard page; "null" should it not be written.
    QString json() const;

    // The notes of a release's HTML description: per language, the first
    // <ul lang="en"> (or "ar") list exactly so written, its items without
    // tags, "&amp;", "&lt;", "&gt;" and "&quot;" decoded in one pass (so
    // "&amp;lt;" stays the text "&lt;"), trimmed, the empty ones dropped.
    // The result is plain text: whatever shows it shows it as text.
    static std::map<QString, QStringList> notesFromHtml(const std::optional<QString>& html);
};

} // namespace quillmere
