#pragma once

#include "DashboardSection.h"

#include <QObject>
#include <QString>

namespace quillmere {

// The two in-process notices through which the menu commands reach an open
// dashboard window: show a section, run a script in the page. Only a window
// that already listens acts on one; nothing is kept for a window made later.
class DashboardNotices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void showDashboardSection(quillmere::DashboardSection section);
    void runDashboardScript(const QString& script);
};

} // namespace quillmere
