#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace quillmere {

// A bundle folder: "<name>.app/Contents/Info.plist" describes it.
class Bundle {
public:
    // The bundle of the running program: the ".app" folder three levels above
    // its executable ("X.app/Contents/MacOS/program").
    static Bundle main();

    explicit Bundle(QString folder);

    const QString& bundlePath() const { return m_folder; }
    QString contentsPath() const;
    QString executablesPath() const;
    // The program the bundle names under "CFBundleExecutable" in its
    // executables folder; empty when it names none or the name is no plain file name.
    QString executablePath() const;
    QString resourcesPath() const;
    QString infoPlistPath() const;

    // The whole "Contents/Info.plist", read afresh on every call; empty when it
    // is missing or unreadable.
    QVariantMap infoDictionary() const;
    // One Info.plist value; invalid when absent.
    QVariant objectForInfoDictionaryKey(const QString& key) const;

private:
    QString m_folder;
};

} // namespace quillmere
