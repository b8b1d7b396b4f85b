#pragma once

#include <QImage>
#include <QString>

namespace quillmere::DesktopAppIcon {

// The picture of the app bundle at `bundlePath` at side × side pixels: the
// bundle's own icon file ("CFBundleIconFile" in its resources) when Qt can read
// it, else the desktop's icon for the app (the "Icon" of its desktop entry,
// named after its bundle identifier or its name, or the theme icon of its
// lower-case name); a null image when there is none. The caller has checked
// the path.
QImage image(const QString& bundlePath, int side);

} // namespace quillmere::DesktopAppIcon
