#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace quillmere {

// An update that a quiet check found: the release's build number and its
// notes, one list of items per language code ("en", "ar"); a language
// without notes has no key.
struct AvailableUpdate {
    QString build;
    std::map<QString, QStringList> notes;
    friend bool operator==(const AvailableUpdate&, const AvailableUpdate&) = default;
};

} // namespace quillmere
