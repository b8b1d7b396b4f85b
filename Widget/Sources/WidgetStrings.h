#pragma once

#include <QString>

namespace quillmere {

// The widget's own small table of texts, in English and Arabic. It does not
// follow the application's table: the widget's language is its snapshot's.
struct WidgetStrings {
    bool arabic = false;

    // The key's text in the table's language; a key not in the table comes
    // back unchanged (keys are case-sensitive).
    QString operator()(const QString& key) const;
};

} // namespace quillmere
