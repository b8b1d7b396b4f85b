/*
 * Adapts the desktop to Qt: it tells whether a titled window is open, brings titled windows
 * forward, picks the application icon from the bundle's resources or the built-in art, applies a
 * light, dark or system palette, and opens settings panels and folders. The system palette is
 * captured once, when the object is made, and every later choice of "system" restores that
 * capture. Settings panels are looked up from the XDG_CURRENT_DESKTOP variable.
 */
#include "QtDesktop.h"

#include "AppIconArt.h"
#include "AppLog.h"

#include "Platform/SettingsPanels/DesktopSettingsPanels.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QUrl>
#include <QWindow>

namespace quillmere {
namespace {

// Only plain windows and dialogs with a frame count, so tool windows and frameless ones, such as
// the tray popup, are left out.
bool isTitled(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return (type == Qt::Window || type == Qt::Dialog) && !window.flags().testFlag(Qt::FramelessWindowHint);
}

// A minimized window still counts as open even when it is not visible.
bool isOpen(const QWindow& window)
{
    return window.isVisible() || window.windowStates().testFlag(Qt::WindowMinimized);
}

// Roles left unset keep the default palette's colours; disabled text, window text and button text
// share the dimmed grey.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xec, 0xec, 0xee);
    const QColor dimmed(0x8e, 0x8e, 0x93);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x40, 0x9c, 0xff));
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    return palette;
}

// Sets fewer roles than the dark palette, so tooltip, placeholder and disabled colours stay at the
// defaults.
QPalette lightPalette()
{
    QPalette palette;
    const QColor window(0xf5, 0xf5, 0xf7);
    const QColor text(0x1d, 0x1d, 0x1f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x7a, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xcc));
    return palette;
}

} // namespace

QtDesktop::QtDesktop(Bundle bundle)
    : m_bundle(std::move(bundle))
    , m_systemPalette(QGuiApplication::palette())
{
}

// The window being closed is skipped, so closing the only titled window yields false even while it
// is still visible.
bool QtDesktop::hasOpenWindow(const QWindow* closing) const
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [closing](const QWindow* window) {
        return window != closing && isTitled(*window) && isOpen(*window);
    });
}

void QtDesktop::activate()
{
    // Unlike hasOpenWindow, this skips minimized windows, since it only raises visible ones.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (isTitled(*window) && window->isVisible()) {
            window->raise();
            window->requestActivate();
        }
    }
}

QString QtDesktop::bundleIconFile(const Bundle& bundle)
{
    const QVariant name = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile"));
    // The name must be a non-empty string without a slash, so the path stays directly inside the
    // resources folder.
    if (name.typeId() != QMetaType::QString || name.toString().isEmpty() || name.toString().contains(QLatin1Char('/')))
        return {};
    const QString file = bundle.resourcesPath() + QLatin1Char('/') + name.toString();
    // Tries the name as given, then with ".png", then with ".svg"; for "AppIcon" with only
    // "AppIcon.png" present, the second candidate is returned.
    for (const QString& candidate : {file, file + QStringLiteral(".png"), file + QStringLiteral(".svg")}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QIcon QtDesktop::bundleIcon(const Bundle& bundle)
{
    const QString file = bundleIconFile(bundle);
    // An empty path means no usable file, so the built-in classic art is used.
    return file.isEmpty() ? AppIconArt::image(AppIconStyle::classic) : QIcon(file);
}

void QtDesktop::setApplicationIcon(const std::optional<QIcon>& icon)
{
    // An explicit icon wins; an empty one restores the bundle's icon.
    QGuiApplication::setWindowIcon(icon ? *icon : bundleIcon(m_bundle));
}

void QtDesktop::setAppearance(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system:
        // Restores the palette captured at construction, not the platform's current one.
        QGuiApplication::setPalette(m_systemPalette);
        return;
    case AppAppearance::light:
        QGuiApplication::setPalette(lightPalette());
        return;
    case AppAppearance::dark:
        QGuiApplication::setPalette(darkPalette());
        return;
    }
}

void QtDesktop::openSystemPane(SettingsPanel panel)
{
    openSettingsPanel(panel);
}

void openSettingsPanel(SettingsPanel panel)
{
    // The raw value, which may name several desktops, is passed on unchanged; when no panel opens,
    // only an info line is logged.
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (!DesktopSettingsPanels(desktops).open(panel))
        qCInfo(appLog(), "No settings panel for %s on this desktop (%s)", qUtf8Printable(rawWord(panel)),
               qUtf8Printable(desktops));
}

bool QtDesktop::openFolder(const QString& folder)
{
    // Returns false when Qt cannot hand the folder's file URL to the desktop.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace quillmere
