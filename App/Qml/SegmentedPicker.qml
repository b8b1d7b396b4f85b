import QtQuick
import QtQuick.Controls

// Side-by-side segments, one per choice (each {"value", "text"}), the one of
// `value` filled; a click on another goes to `picked`.
Rectangle {
    id: picker
    property var choices: []
    property var value
    signal picked(var value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 28
    radius: 7
    color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.07)
    border.color: settings.theme.hairline

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 2

        Repeater {
            model: picker.choices
            delegate: AbstractButton {
                id: segment
                objectName: "choice-" + modelData.value
                readonly property bool selected: modelData.value === picker.value
                implicitWidth: Math.max(64, segmentText.implicitWidth + 22)
                implicitHeight: 24
                Accessible.name: modelData.text
                onClicked: picker.picked(modelData.value)

                background: Rectangle {
                    radius: 5
                    color: segment.selected ? settings.theme.accent : "transparent"
                }
                contentItem: Text {
                    id: segmentText
                    text: modelData.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? settings.theme.onTone : system.windowText
                }
            }
        }
    }
}
