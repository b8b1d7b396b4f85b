#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace quillmere {

// The dashboard's web view as sharing a picture needs it: its window, its
// size, a save dialog as a sheet of its window and the desktop's way to offer
// a file to other apps.
class ShareSurface {
public:
    virtual ~ShareSurface() = default;

    virtual bool inWindow() const = 0;
    // The view's bounds, y measured from the top.
    virtual QRectF bounds() const = 0;
    // Asks where to save a PNG, proposing `name`; chosen gets the file, or none
    // when the user cancelled.
    virtual void chooseSaveLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) = 0;
    // Offers the file to other apps, pointing at `anchor` in the view.
    virtual void offer(const QString& file, const QRectF& anchor) = 0;
};

} // namespace quillmere
