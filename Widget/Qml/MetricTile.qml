import QtQuick

// One figure of the medium widget: its title over its value and unit, on a
// faint rounded tile. The value and unit keep their order in Arabic.
Rectangle {
    id: tile
    property var metric: ({})
    property var palette: ({})

    objectName: metric.name || ""
    color: palette.tile
    radius: 10
    implicitHeight: column.implicitHeight + 14

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        anchors.topMargin: 7
        spacing: 2

        WidgetText {
            width: parent.width
            text: tile.metric.title || ""
            color: tile.palette.tertiary
            font.pixelSize: 10
            font.weight: Font.Medium
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        FitLine {
            width: parent.width
            minimumScale: 0.7
            spacing: 1
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            WidgetText {
                id: value
                objectName: "value"
                text: tile.metric.value || ""
                color: tile.metric.tint || "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            WidgetText {
                objectName: "unit"
                anchors.baseline: value.baseline
                text: tile.metric.unit || ""
                color: tile.palette.tertiary
                // 10.5 points, to the nearest pixel.
                font.pixelSize: 11
                font.weight: Font.Medium
            }
        }
    }
}
