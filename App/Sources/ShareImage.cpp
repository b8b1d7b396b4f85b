/*
 * Checks the page's shareImage request step by step and answers each call with exactly one reply:
 * a refusal, a save through the surface's dialog, or a copy in the share folder offered to other
 * apps. Cheap checks come first, then the length, then Base64 and the signature, so refused input
 * never reaches the disk. Saving replies later from the dialog's callback; sharing replies before
 * returning.
 */
#include "ShareImage.h"

#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace quillmere::ShareImage {
namespace {

// Only numeric variants count; a missing key or a string such as "12" yields 0.
double rectNumber(const QVariantMap& rect, const char* key)
{
    const QVariant value = rect.value(QString::fromLatin1(key));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return 0;
    }
}

void save(const QByteArray& png, const QString& name, ShareSurface& surface, ReplyFunction reply)
{
    // The callback holds its own copies of the bytes and the reply, as it may run after handle has
    // returned.
    surface.chooseSaveLocation(name, [png, reply = std::move(reply)](std::optional<QString> location) {
        if (!location || location->isEmpty()) {
            reply({false, std::nullopt});
            return;
        }
        QSaveFile file(*location);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
            reply({std::nullopt, file.errorString()});
            return;
        }
        reply({true, std::nullopt});
    });
}

void share(const QByteArray& png, const QString& name, const QRectF& anchor, ShareSurface& surface,
           const ShareFolder& folder, const ReplyFunction& reply)
{
    QString file;
    try {
        file = folder.put(png, name);
    } catch (const std::exception& error) {
        reply({std::nullopt, QString::fromUtf8(error.what())});
        return;
    }
    surface.offer(file, anchor);
    reply({true, std::nullopt});
}

} // namespace

QByteArray pngSignature()
{
    return QByteArray::fromHex("89504e470d0a1a0a");
}

void handle(const QVariantMap& request, ShareSurface* surface, const ShareFolder& folder, ReplyFunction reply)
{
    const Reply refused {std::nullopt, QString::fromLatin1(refusal)};
    const QVariant png = request.value(QStringLiteral("png"));
    // A missing "png" gives an invalid variant whose type is not QString, so it is refused here
    // too.
    if (!surface || !surface->inWindow() || png.typeId() != QMetaType::QString) {
        reply(refused);
        return;
    }
    const QString text = png.toString();
    // Length first: a huge text is never decoded.
    if (text.size() > maximumLength) {
        reply(refused);
        return;
    }
    // toLatin1 turns characters outside Latin-1 into "?", which the strict decoder rejects, so
    // such text is refused.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(pngSignature())) {
        reply(refused);
        return;
    }

    const QVariant proposed = request.value(QStringLiteral("name"));
    const QString name = fileName(proposed.typeId() == QMetaType::QString ? std::optional(proposed.toString())
                                                                           : std::nullopt);
    const QVariant action = request.value(QStringLiteral("action"));
    if (action.typeId() == QMetaType::QString && action.toString() == QLatin1String("save")) {
        save(decoded.decoded, name, *surface, std::move(reply));
        return;
    }
    share(decoded.decoded, name, anchor(request.value(QStringLiteral("rect")), surface->bounds()), *surface, folder, reply);
}

QString fileName(const std::optional<QString>& proposed)
{
    QString name = proposed.value_or(QString());
    // For "a/b: c " the loop gives "a-b- c ", trimming gives "a-b- c" and the suffix step "a-b-
    // c.png".
    for (const QChar separator : {QChar(u'/'), QChar(u':'), QChar(u'\\')})
        name.replace(separator, QChar(u'-'));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(u'.'))
        name = QStringLiteral("Quillmere today");
    // The test ignores case, so "Chart.PNG" keeps its name unchanged.
    if (!name.toLower().endsWith(QLatin1String(".png")))
        name += QStringLiteral(".png");
    return name;
}

QRectF anchor(const QVariant& rect, const QRectF& bounds)
{
    const QVariantMap values = rect.typeId() == QMetaType::QVariantMap ? rect.toMap() : QVariantMap();
    // Missing or zero sizes become 1, so {x: 10, y: 20} yields a 1 × 1 rectangle at 10, 20.
    const QRectF area(rectNumber(values, "x"), rectNumber(values, "y"), std::max(rectNumber(values, "w"), 1.0),
                      std::max(rectNumber(values, "h"), 1.0));
    // The view's y grows downwards as the page's does: nothing to turn over.
    if (!area.intersects(bounds))
        return QRectF(bounds.center(), QSizeF(1, 1));
    return area;
}

} // namespace quillmere::ShareImage
