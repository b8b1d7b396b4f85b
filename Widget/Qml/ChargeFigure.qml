import QtQuick

// The large charge number with its smaller "%", the "%" right of the number
// in both directions. Shrinks to 80 % of its size before the line is cut.
Item {
    id: figure
    property int charge
    property real size: 42
    property color percentColor

    readonly property real naturalWidth: number.implicitWidth + 1 + percent.implicitWidth
    readonly property real fit: Math.max(0.8, Math.min(1, width > 0 ? width / naturalWidth : 1))

    implicitWidth: naturalWidth
    implicitHeight: number.implicitHeight * fit
    clip: true
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Item {
        width: figure.naturalWidth
        height: number.implicitHeight
        scale: figure.fit
        transformOrigin: Item.TopLeft

        WidgetText {
            id: number
            objectName: "chargeNumber"
            text: figure.charge.toString()
            color: "white"
            font.pixelSize: figure.size
            font.weight: Font.DemiBold
        }
        WidgetText {
            id: percent
            objectName: "chargePercent"
            x: number.implicitWidth + 1
            y: number.baselineOffset - baselineOffset
            text: "%"
            color: figure.percentColor
            font.pixelSize: Math.round(figure.size * 0.42)
            font.weight: Font.Medium
        }
    }
}
