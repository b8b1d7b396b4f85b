import QtQuick
import Quillmere

// One row of a form section: its label on the leading side, its control on
// the trailing side, a hairline under it unless it is the last.
Item {
    id: row
    property string label
    property bool last: false
    property bool dimmed: false
    // A symbol before the label, and the label's colour when it is not the usual.
    property string symbol
    property color labelColor: system.windowText
    default property alias content: trailing.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(labelText.implicitHeight, trailing.implicitHeight) + 16
    height: implicitHeight

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Row {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SymbolIcon {
            visible: row.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            symbol: row.symbol
            color: row.labelColor
        }
        Text {
            id: labelText
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - trailing.width - 44)
            text: row.label
            color: row.labelColor
            opacity: row.dimmed ? 0.45 : 1
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }

    Rectangle {
        visible: !row.last
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        height: 1
        color: settings.theme.hairline
    }
}
