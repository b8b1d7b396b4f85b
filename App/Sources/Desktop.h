#pragma once

#include "Platform/SettingsPanels/SettingsPanels.h"

#include "QuillmereCore/Settings.h"

#include <QIcon>

#include <optional>

class QWindow;

namespace quillmere {

// Whether the application shows in the desktop's taskbar and launcher
// (regular) or lives in the tray alone (accessory).
enum class ActivationPolicy { regular, accessory };

// What the application model asks of the desktop it runs on: its windows,
// its taskbar presence, its icon and its light or dark look.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Some window with a title bar, other than closing (which is about to
    // close), is shown or minimised. Popups and other untitled windows never count.
    virtual bool hasOpenWindow(const QWindow* closing) const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Brings the application's shown windows to the front.
    virtual void activate() = 0;
    // The icon of every window and of the taskbar entry; none restores the
    // bundle's own icon.
    virtual void setApplicationIcon(const std::optional<QIcon>& icon) = 0;
    virtual void setAppearance(AppAppearance appearance) = 0;
    // Opens the pane in the desktop's own settings, where it has one; where
    // it has none, says so in the log and does nothing else.
    virtual void openSystemPane(SettingsPanel panel) = 0;
    // Opens folder in the desktop's file manager; false when nothing opened it.
    virtual bool openFolder(const QString& folder) = 0;
};

} // namespace quillmere
