#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdlib>

// What the views' screenshot tests share: where the pictures go and how much
// of an area was drawn.
namespace quillmere::test {

// The folder of the screens' pictures, beside the test program in the build tree.
inline QString screenshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

// Pixels of `area` (clipped to the image) that differ clearly from the window's background.
inline int drawnPixels(const QImage& image, const QRect& area, QColor background)
{
    int drawn = 0;
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                    + std::abs(pixel.blue() - background.blue()) > 60)
                ++drawn;
        }
    }
    return drawn;
}

} // namespace quillmere::test
