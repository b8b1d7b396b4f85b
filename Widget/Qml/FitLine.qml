import QtQuick

// One line of texts and symbols side by side that shrinks, down to
// minimumScale, rather than leave the widget; beyond that it is cut.
Item {
    id: line
    default property alias content: row.data
    property alias spacing: row.spacing
    property real minimumScale: 0.75
    readonly property real fit: Math.max(minimumScale, Math.min(1, width > 0 ? width / row.implicitWidth : 1))

    implicitWidth: row.implicitWidth
    // Not the shrunk height: the line's height must not hang on its width.
    implicitHeight: row.implicitHeight
    clip: true

    Row {
        id: row
        anchors.left: parent.left
        scale: line.fit
        transformOrigin: LayoutMirroring.enabled ? Item.TopRight : Item.TopLeft
    }
}
