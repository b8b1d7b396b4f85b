#pragma once

#include "Desktop.h"

#include "Platform/Bundle/Bundle.h"

#include <QPalette>

namespace quillmere {

// The desktop of the running Qt application: its top-level windows, the
// application icon and palette. A Linux desktop lists an application in its
// taskbar through its shown windows, so the policy decides only whether a
// window is brought to the front when the application becomes regular.
class QtDesktop final : public Desktop {
public:
    // bundle holds the icon that "none" restores. Takes the palette in force
    // now as the system's.
    explicit QtDesktop(Bundle bundle);

    bool hasOpenWindow(const QWindow* closing) const override;
    ActivationPolicy activationPolicy() const override { return m_policy; }
    void setActivationPolicy(ActivationPolicy policy) override { m_policy = policy; }
    void activate() override;
    void setApplicationIcon(const std::optional<QIcon>& icon) override;
    void setAppearance(AppAppearance appearance) override;
    // The settings program of the desktop XDG_CURRENT_DESKTOP names, started
    // on its own, from the programs' search path.
    void openSystemPane(SettingsPanel panel) override;
    bool openFolder(const QString& folder) override;

    // The icon file the bundle's Info.plist names under "CFBundleIconFile" in
    // its resources folder (".png" or ".svg" added when the name has no
    // extension); empty when it names none or the file is missing.
    static QString bundleIconFile(const Bundle& bundle);
    // The bundle's own icon: its icon file, or the classic art drawn when it
    // ships none.
    static QIcon bundleIcon(const Bundle& bundle);

private:
    Bundle m_bundle;
    QPalette m_systemPalette;
    // Until the model first decides, the application counts as in the taskbar.
    ActivationPolicy m_policy = ActivationPolicy::regular;
};

// Opens the panel in the settings program of the desktop XDG_CURRENT_DESKTOP
// names; where it has none, says so in the log.
void openSettingsPanel(SettingsPanel panel);

} // namespace quillmere
