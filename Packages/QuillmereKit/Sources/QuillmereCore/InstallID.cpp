#include "QuillmereCore/InstallID.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SharedContainer.h"

#include <QRegularExpression>
#include <QUuid>

namespace quillmere::InstallID {
namespace {

// The 36-character form only: five groups of hex digits, 8-4-4-4-12.
bool isUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return form.match(text).hasMatch();
}

} // namespace

QString load(const SharedContainer& container)
{
    const QString path = container.root() + QStringLiteral("/install-id");
    // A UUID with a line end or two is tiny; anything much larger is not one.
    // Only a regular file is read: a pipe put in its place must not hang start-up.
    if (const auto bytes = RegularFile::read(path, 256)) {
        const QString stored = QString::fromUtf8(*bytes).trimmed();
        if (isUuid(stored))
            return stored;
    }
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        AtomicFile::write(path, fresh.toUtf8());
    } catch (const FileWriteError&) {
        // This run still gets an identifier; the next run tries to store one again.
    }
    return fresh;
}

} // namespace quillmere::InstallID
