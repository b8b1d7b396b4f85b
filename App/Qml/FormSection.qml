import QtQuick

// One group of a settings page: an optional header, its rows on a rounded
// tile, and an optional footnote under it.
Column {
    id: section
    property string header
    property string footer
    default property alias rows: box.data

    width: parent ? parent.width : 0
    spacing: 6

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Text {
        objectName: "header"
        visible: section.header !== ""
        width: parent.width
        leftPadding: 4
        rightPadding: 4
        text: section.header
        color: system.windowText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    Rectangle {
        width: parent.width
        height: box.implicitHeight
        radius: 8
        color: settings.theme.tile
        border.color: settings.theme.hairline
        border.width: 1

        Column {
            id: box
            width: parent.width
        }
    }

    Text {
        objectName: "footer"
        visible: section.footer !== ""
        width: parent.width
        leftPadding: 4
        rightPadding: 4
        text: section.footer
        color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
}
