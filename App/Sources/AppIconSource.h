#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere {

// Where the page's pictures of apps and processes come from: PNG bytes for an
// app's file path or for an app or process name. Never fails: whatever it is
// asked, it gives a picture.
class AppIconSource {
public:
    virtual ~AppIconSource() = default;
    virtual QByteArray iconForPath(const QString& path) = 0;
    // The name is empty when the page gave none.
    virtual QByteArray iconForName(const QString& name) = 0;
};

} // namespace quillmere
