import QtQuick
import QtQuick.Controls
import Quillmere

// The app-icon section: a swatch per style, always from left to right in the
// styles' order, even in a right-to-left window.
FormSection {
    id: iconSection
    property var section

    header: section.texts["icon.title"]
    footer: section.texts["icon.note"]

    Item {
        id: swatchRow
        width: parent.width
        implicitHeight: swatches.implicitHeight + 24

        Row {
            id: swatches
            objectName: "swatches"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.centerIn: parent
            spacing: 10
            readonly property real swatchWidth: Math.min(72, (swatchRow.width - 24 - 5 * spacing) / 6)

            Repeater {
                model: iconSection.section.swatches
                delegate: AbstractButton {
                    id: swatch
                    objectName: "swatch-" + modelData.style
                    width: swatches.swatchWidth
                    implicitHeight: pictureFrame.height + 5 + caption.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.caption
                    Accessible.selected: modelData.selected
                    onClicked: iconSection.section.pick(modelData.style)

                    background: Item {}
                    contentItem: Column {
                        spacing: 5
                        AppIconPicture {
                            id: pictureFrame
                            objectName: "picture"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 62
                            height: 62
                            style: modelData.style
                            ringed: modelData.selected
                        }
                        Text {
                            id: caption
                            objectName: "caption"
                            width: swatch.width
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData.caption
                            font.pixelSize: 11
                            font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                            color: modelData.selected ? system.windowText
                                                      : Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    SystemPalette { id: system; colorGroup: SystemPalette.Active }
}
