#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace quillmere {

// The application's icon in the user's icon theme, where launchers, the
// autostart settings and task bars look it up by name:
// "<data home>/icons/hicolor/<n>x<n>/apps/<name>.png" at the usual sizes.
class ThemeIcons {
public:
    static constexpr std::array<int, 7> sizes {16, 32, 48, 64, 128, 256, 512};

    ThemeIcons(QString dataHome, QString iconName);
    // In "$XDG_DATA_HOME" (by default "~/.local/share").
    static ThemeIcons forUser(const QString& iconName);

    QString file(int size) const;

    // Writes every size whose file is missing or holds another picture than
    // `art` draws at that size; the others are left as they are. Returns the
    // files written. A size that cannot be written is logged and the others
    // are still written.
    QStringList install(const std::function<QImage(int size)>& art) const;

private:
    QString m_dataHome;
    QString m_iconName;
};

} // namespace quillmere
