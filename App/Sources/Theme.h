#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QColor>
#include <QObject>
#include <QPalette>

#include <cstdint>

namespace quillmere {

// A colour with one value for the light appearance and one for the dark.
struct AdaptiveColor {
    QColor light;
    QColor dark;

    QColor resolved(bool darkAppearance) const;
    friend bool operator==(const AdaptiveColor&, const AdaptiveColor&) = default;
};

// The application's own colours. The static members are the colours
// themselves; an instance is what the views read (the QML singleton "Theme"):
// every colour resolved for the appearance it is told, recolouring every view
// at once when that changes.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accentColor NOTIFY darkChanged)
    Q_PROPERTY(QColor amber READ amberColor NOTIFY darkChanged)
    Q_PROPERTY(QColor blue READ blueColor NOTIFY darkChanged)
    Q_PROPERTY(QColor red READ redColor NOTIFY darkChanged)
    Q_PROPERTY(QColor onTone READ onToneColor NOTIFY darkChanged)
    Q_PROPERTY(QColor tile READ tileColor NOTIFY darkChanged)
    Q_PROPERTY(QColor hairline READ hairlineColor NOTIFY darkChanged)

public:
    explicit Theme(bool dark, QObject* parent = nullptr);

    static const AdaptiveColor& accent();
    static const AdaptiveColor& amber();
    static const AdaptiveColor& blue();
    static const AdaptiveColor& red();
    static const AdaptiveColor& onTone();
    // The primary text colour, faint: behind a tile, and its edge.
    static const AdaptiveColor& tile();
    static const AdaptiveColor& hairline();

    // The colour of a charge figure or battery fill: red at 10% or less on
    // battery, amber up to 20%, else (and whenever plugged in) the accent.
    static const AdaptiveColor& fill(PowerMode mode, int charge);

    // Whether a palette is a dark one: its text lighter than its window.
    static bool isDark(const QPalette& palette);

    bool dark() const;
    void setDark(bool dark);

    QColor accentColor() const;
    QColor amberColor() const;
    QColor blueColor() const;
    QColor redColor() const;
    QColor onToneColor() const;
    QColor tileColor() const;
    QColor hairlineColor() const;
    // `mode` is the power mode's word ("battery", "charging" …); an unknown
    // word counts as plugged in.
    Q_INVOKABLE QColor fillColor(const QString& mode, int charge) const;

signals:
    void darkChanged();

private:
    bool m_dark;
};

} // namespace quillmere
