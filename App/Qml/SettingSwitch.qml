import QtQuick
import QtQuick.Controls

// A switch that always shows `value` and hands each flip to `flipped`; the
// page decides, and the switch shows what it decided.
Switch {
    id: control
    property bool value
    signal flipped(bool on)

    checked: value
    onToggled: {
        const on = checked
        checked = Qt.binding(function() { return control.value })
        control.flipped(on)
    }
}
