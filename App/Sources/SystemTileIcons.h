#pragma once

#include "AppIconSource.h"

namespace quillmere {

// The picture of anything without an app of its own, for every path and
// name: a gray tile with the generic process symbol, 64 pixels square.
class SystemTileIcons final : public AppIconSource {
public:
    QByteArray iconForPath(const QString& path) override;
    QByteArray iconForName(const QString& name) override;

    // The tile as PNG bytes; empty when none can be made.
    static QByteArray tile();

private:
    QByteArray m_tile; // drawn once
};

} // namespace quillmere
