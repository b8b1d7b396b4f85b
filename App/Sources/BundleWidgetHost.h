#pragma once

#include "WidgetHostProgram.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/SystemRoot/SystemRoot.h"

namespace quillmere {

// The widget host the bundle ships: "QuillmereWidgetHost" in its executables
// folder, found running among the processes under the system root by the
// path of their executable, and started directly, in a session of its own.
class BundleWidgetHost final : public WidgetHostProgram {
public:
    static inline const QString executableName = QStringLiteral("QuillmereWidgetHost");

    BundleWidgetHost(Bundle bundle, SystemRoot root);

    QString executablePath() const;

    bool installed() const override;
    bool isRunning() const override;
    void start() override;

private:
    Bundle m_bundle;
    SystemRoot m_root;
};

} // namespace quillmere
