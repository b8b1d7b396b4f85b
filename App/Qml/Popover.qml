import QtQuick

// The tray item's popup: the content at its own size, once it has its view
// model "popover"; until then an empty frame.
Rectangle {
    id: frame
    width: content.item ? content.width : 340
    height: content.item ? content.height : 120
    color: system.window
    border.color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.15)
    border.width: 1

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Loader {
        id: content
        objectName: "content"
        active: popover !== null
        source: "qrc:/qml/PopoverContent.qml"
    }
}
