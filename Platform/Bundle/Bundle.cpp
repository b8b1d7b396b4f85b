/*
 * Derives the folders of a ".app" bundle from its root, with each path built on contentsPath. It
 * also reads "Contents/Info.plist" on demand. objectForInfoDictionaryKey and executablePath go
 * through infoDictionary, so each call rereads and reparses the whole file.
 */
#include "Platform/Bundle/Bundle.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quillmere {

Bundle Bundle::main()
{
    // For "/x/Y.app/Contents/MacOS/prog" this is "/x/Y.app/Contents/MacOS", and the two cdUp calls
    // below lead to "/x/Y.app".
    QDir folder(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    folder.cdUp(); // MacOS -> Contents
    folder.cdUp(); // Contents -> X.app
    return Bundle(folder.absolutePath());
}

// The folder is stored absolute and cleaned, so a relative or slash-ended path gives the same
// bundlePath as its plain absolute form.
Bundle::Bundle(QString folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString Bundle::contentsPath() const
{
    return m_folder + QStringLiteral("/Contents");
}

QString Bundle::executablesPath() const
{
    return contentsPath() + QStringLiteral("/MacOS");
}

QString Bundle::executablePath() const
{
    const QVariant name = objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable"));
    // A missing key or a value of any other type, such as a number, gives an empty path.
    if (name.typeId() != QMetaType::QString)
        return {};
    // A name that leads out of the executables folder names nothing of the bundle's.
    const QString file = name.toString();
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") || file.contains(QLatin1Char('/')))
        return {};
    return executablesPath() + QLatin1Char('/') + file;
}

QString Bundle::resourcesPath() const
{
    return contentsPath() + QStringLiteral("/Resources");
}

QString Bundle::infoPlistPath() const
{
    return contentsPath() + QStringLiteral("/Info.plist");
}

QVariantMap Bundle::infoDictionary() const
{
    // Reads with a one-mebibyte limit; a top level that is not a dictionary counts as no
    // Info.plist.
    const auto value = PropertyList::readFile(infoPlistPath(), 1024 * 1024);
    if (!value || value->metaType().id() != QMetaType::QVariantMap)
        return {};
    return value->toMap();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    return infoDictionary().value(key);
}

} // namespace quillmere
