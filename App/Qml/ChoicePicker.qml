import QtQuick
import QtQuick.Controls

// A pop-up menu of `choices` (each {"value", "text"}) showing the choice of
// `value`, or `shownText` when the value is none of them; each choice made
// goes to `picked`.
ComboBox {
    id: control
    property var choices: []
    property var value
    property string shownText
    signal picked(var value)

    function indexOf(v) {
        for (let i = 0; i < choices.length; ++i) {
            if (choices[i].value === v)
                return i
        }
        return -1
    }

    model: choices
    textRole: "text"
    currentIndex: indexOf(value)
    displayText: currentIndex >= 0 ? choices[currentIndex].text : shownText
    implicitWidth: 150
    font.pixelSize: 13
    onActivated: function(index) {
        const chosen = choices[index].value
        currentIndex = Qt.binding(function() { return control.indexOf(control.value) })
        control.picked(chosen)
    }
}
