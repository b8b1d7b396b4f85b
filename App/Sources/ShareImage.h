#pragma once

#include "ShareFolder.h"
#include "ShareSurface.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The page's "shareImage" request: a PNG the page drew, saved through a save
// dialog or offered to other apps. Keeps no state; main thread only.
namespace quillmere::ShareImage {

// The reply to the page: a value, or an error text.
struct Reply {
    std::optional<bool> value;
    std::optional<QString> error;
    friend bool operator==(const Reply&, const Reply&) = default;
};
using ReplyFunction = std::function<void(const Reply&)>;

// The longest Base64 text decoded.
constexpr qsizetype maximumLength = 16'000'003;
// Every refused request gets this text.
constexpr const char* refusal = "Not a PNG";

// The PNG file signature.
QByteArray pngSignature();

// Replies exactly once: true when saved or offered, false when the save dialog
// was cancelled, the failure's text when writing failed, "Not a PNG" when the
// request is refused (no surface or window, no text, longer than
// maximumLength, not Base64, not a PNG). "action" "save" saves; anything else shares.
void handle(const QVariantMap& request, ShareSurface* surface, const ShareFolder& folder, ReplyFunction reply);

// The proposed name with "/", ":" and "\" made "-", trimmed; "Quillmere today"
// when that is empty or starts with "."; ".png" appended unless it ends so.
QString fileName(const std::optional<QString>& proposed);

// The page's "rect" (x, y, w, h from the top) as a rectangle of at least 1 × 1
// inside bounds; a 1 × 1 rectangle at the centre when it lies outside.
QRectF anchor(const QVariant& rect, const QRectF& bounds);

} // namespace quillmere::ShareImage
