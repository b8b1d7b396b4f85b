import QtQuick
import QtQuick.Controls

// The General tab.
Item {
    id: pageRoot
    objectName: "generalSettings"
    readonly property var page: settings.general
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
            objectName: "languageSection"
            footer: page.loginFooter
            FormRow {
                label: texts["s.language"]
                SegmentedPicker {
                    objectName: "language"
                    choices: page.languageChoices
                    value: page.language
                    onPicked: function(word) { page.setLanguage(word) }
                }
            }
            FormRow {
                label: texts["s.login"]
                last: true
                SettingSwitch {
                    objectName: "login"
                    value: page.opensAtLogin
                    onFlipped: function(on) { page.setOpensAtLogin(on) }
                }
            }
        }

        FormSection {
            objectName: "batterySection"
            visible: page.showsBattery
            header: texts["s.battery"]
            footer: texts["s.limit.note"]
            FormRow {
                label: texts["s.limit"]
                last: true
                Text {
                    objectName: "limit"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.chargeLimit
                    color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
                    font.pixelSize: 13
                }
                Button {
                    objectName: "openBattery"
                    text: texts["s.limit.change"]
                    font.pixelSize: 12
                    onClicked: page.openBatterySettings()
                }
            }
        }

        FormSection {
            objectName: "updatesSection"
            header: texts["s.updates"]
            footer: page.updatesFooter
            FormRow {
                label: texts["s.version"]
                Text {
                    objectName: "version"
                    anchors.verticalCenter: parent.verticalCenter
                    // A version reads left to right in both languages.
                    text: "\u200E" + page.version
                    color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
                    font.pixelSize: 13
                }
            }
            FormRow {
                label: texts["s.autoUpdate"]
                dimmed: !page.hasUpdater
                SettingSwitch {
                    objectName: "autoUpdate"
                    enabled: page.hasUpdater
                    value: page.installsUpdates
                    onFlipped: function(on) { page.setInstallsUpdates(on) }
                }
            }
            FormRow {
                label: texts["updates.check"]
                last: true
                Button {
                    objectName: "checkNow"
                    text: texts["updates.now"]
                    font.pixelSize: 12
                    enabled: page.canCheckForUpdates
                    onClicked: page.checkForUpdates()
                }
            }
        }

        FormSection {
            objectName: "usageSection"
            footer: texts["s.usage.note"]
            FormRow {
                label: texts["s.usage"]
                last: true
                SettingSwitch {
                    objectName: "usage"
                    value: page.shareUsage
                    onFlipped: function(on) { page.setShareUsage(on) }
                }
            }
        }
    }

    SystemPalette { id: system; colorGroup: SystemPalette.Active }
}
