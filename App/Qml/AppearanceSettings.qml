import QtQuick
import QtQuick.Controls

// The Appearance tab.
Item {
    id: pageRoot
    objectName: "appearanceSettings"
    readonly property var page: settings.appearance
    readonly property var texts: page.texts

    width: parent ? parent.width : settings.width
    implicitHeight: form.implicitHeight + 40
    height: implicitHeight

    Column {
        id: form
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 18

        FormSection {
            objectName: "lookSection"
            footer: texts["s.look.note"]
            FormRow {
                label: texts["s.look"]
                last: true
                SegmentedPicker {
                    objectName: "look"
                    choices: page.lookChoices
                    value: page.look
                    onPicked: function(word) { page.setLook(word) }
                }
            }
        }

        FormSection {
            objectName: "appSection"
            header: texts["s.app"]
            footer: texts["s.reach"]
            FormRow {
                label: texts["s.placement"]
                ChoicePicker {
                    objectName: "placement"
                    choices: page.placementChoices
                    value: page.placement
                    onPicked: function(word) { page.setPlacement(word) }
                }
            }
            FormRow {
                label: texts["s.menubar.shows"]
                last: true
                dimmed: !page.menuBarLookEnabled
                ChoicePicker {
                    objectName: "menuBarLook"
                    enabled: page.menuBarLookEnabled
                    choices: page.menuBarLookChoices
                    value: page.menuBarLook
                    onPicked: function(word) { page.setMenuBarLook(word) }
                }
            }
        }

        IconStyleSection {
            objectName: "iconSection"
            section: page.iconStyles
        }
    }
}
