#pragma once

#include "Strings.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace quillmere {

class AppModel;

// What every page of the settings window (and the icon-style section) shares:
// the model whose settings it shows, its texts in the settings' language, and
// a redraw whenever the model publishes new settings, a new snapshot or a
// new login-item state. The model outlives the page. Main thread only.
class SettingsPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    // The text of each key the page shows, in the settings' language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    SettingsPage(AppModel& model, QStringList keys, QObject* parent = nullptr);

    Strings text() const;
    bool rightToLeft() const;
    QVariantMap texts() const;

    // The page comes into view: it reads again what the system owns.
    virtual void appeared() {}

signals:
    void changed();

protected:
    AppModel& model() const { return *m_model; }
    // A picker's choices, each {"value", "text"}, in order.
    static QVariantList choices(const std::vector<std::pair<QVariant, QString>>& valueAndText);

private:
    AppModel* m_model;
    QStringList m_keys;
};

} // namespace quillmere
