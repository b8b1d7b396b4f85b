#include "QuillmereCore/InstallID.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SharedContainer.h"

#include <QUuid>

namespace quillmere::InstallID {
namespace {

// The 36-character form only: five groups of hex digits, 8-4-4-4-12. Plain
// parsing: a regular expression would bring its engine's memory into the
// agent for this one check at its start.
bool isUuid(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    return true;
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
