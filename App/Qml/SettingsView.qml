import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The settings window: the tab strip and the selected tab's page, as tall as
// that page. Every text, choice and direction comes from the view model
// `settings` and its pages; this file only lays them out.
Pane {
    id: root
    objectName: "settingsView"

    width: settings.width
    implicitWidth: settings.width
    implicitHeight: column.implicitHeight
    height: implicitHeight
    padding: 0
    background: Rectangle { color: system.window }

    // The controls take the application's palette as it is now, so they
    // follow a change of the look like everything else in the window.
    palette.window: system.window
    palette.windowText: system.windowText
    palette.base: system.base
    palette.alternateBase: system.alternateBase
    palette.text: system.text
    palette.button: system.button
    palette.buttonText: system.buttonText
    palette.highlight: system.highlight
    palette.highlightedText: system.highlightedText
    palette.light: system.light
    palette.midlight: system.midlight
    palette.mid: system.mid
    palette.dark: system.dark
    palette.shadow: system.shadow
    palette.placeholderText: system.placeholderText

    LayoutMirroring.enabled: settings.rightToLeft
    LayoutMirroring.childrenInherit: true

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    readonly property var pages: ({
        general: "qrc:/qml/GeneralSettings.qml",
        appearance: "qrc:/qml/AppearanceSettings.qml",
        notifications: "qrc:/qml/NotificationSettings.qml",
        recording: "qrc:/qml/RecordingSettings.qml"
    })

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: 66

            Row {
                id: tabStrip
                objectName: "tabs"
                anchors.centerIn: parent
                spacing: 2

                Repeater {
                    model: settings.tabs
                    delegate: AbstractButton {
                        id: tabButton
                        objectName: "tab-" + modelData.tab
                        readonly property bool selected: settings.currentTab === modelData.tab
                        width: Math.max(76, tabLabel.implicitWidth + 18)
                        height: 54
                        Accessible.name: modelData.label
                        onClicked: settings.selectTab(modelData.tab)

                        background: Rectangle {
                            radius: 7
                            color: tabButton.selected
                                ? Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.08)
                                : "transparent"
                        }
                        contentItem: Item {
                            SymbolIcon {
                                id: tabSymbol
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 7
                                width: 22
                                height: 22
                                symbol: modelData.symbol
                                color: tabButton.selected ? settings.theme.accent
                                                          : Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
                            }
                            Text {
                                id: tabLabel
                                objectName: "label"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.top: tabSymbol.bottom
                                anchors.topMargin: 4
                                text: modelData.label
                                font.pixelSize: 11
                                font.weight: tabButton.selected ? Font.DemiBold : Font.Normal
                                color: tabButton.selected ? settings.theme.accent : system.windowText
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: settings.theme.hairline
        }

        Loader {
            id: page
            objectName: "page"
            width: parent.width
            source: root.pages[settings.currentTab] || ""
        }
    }
}
