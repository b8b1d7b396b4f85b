import QtQuick
import QtQuick.Controls

// The Notifications tab.
Item {
    id: pageRoot
    objectName: "notificationSettings"
    readonly property var page: settings.notifications
    readonly property var texts: page.texts
    readonly property var switches: page.switches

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
            objectName: "banner"
            visible: page.showsBanner
            footer: texts["s.notify.off.note"]
            FormRow {
                label: texts["s.notify.off"]
                symbol: "bell.slash"
                labelColor: settings.theme.amber
                last: true
                Button {
                    objectName: "openNotifications"
                    text: texts["welcome.notify.denied"]
                    font.pixelSize: 12
                    onClicked: page.openNotificationSettings()
                }
            }
        }

        FormSection {
            objectName: "batteryAlerts"
            FormRow {
                label: texts["s.low"]
                SettingSwitch {
                    objectName: "lowBatteryAlert"
                    value: switches.lowBatteryAlert
                    onFlipped: function(on) { page.setSwitch("lowBatteryAlert", on) }
                }
            }
            FormRow {
                label: texts["s.threshold"]
                dimmed: !page.thresholdEnabled
                ChoicePicker {
                    objectName: "threshold"
                    enabled: page.thresholdEnabled
                    choices: page.thresholdChoices
                    value: page.lowBatteryThreshold
                    shownText: page.lowBatteryThresholdText
                    onPicked: function(percent) { page.setLowBatteryThreshold(percent) }
                }
            }
            FormRow {
                label: texts["s.health"]
                SettingSwitch {
                    objectName: "healthAlerts"
                    value: switches.healthAlerts
                    onFlipped: function(on) { page.setSwitch("healthAlerts", on) }
                }
            }
            FormRow {
                label: texts["s.cycles"]
                last: true
                SettingSwitch {
                    objectName: "cycleAlerts"
                    value: switches.cycleAlerts
                    onFlipped: function(on) { page.setSwitch("cycleAlerts", on) }
                }
            }
        }

        FormSection {
            objectName: "drawAlerts"
            footer: texts["s.draw.note"]
            FormRow {
                label: texts["s.draw"]
                SettingSwitch {
                    objectName: "highDrawAlert"
                    value: switches.highDrawAlert
                    onFlipped: function(on) { page.setSwitch("highDrawAlert", on) }
                }
            }
            FormRow {
                label: texts["s.draw.watts"]
                last: true
                dimmed: !page.wattsEnabled
                ChoicePicker {
                    objectName: "watts"
                    enabled: page.wattsEnabled
                    choices: page.wattChoices
                    value: page.highDrawWatts
                    shownText: page.highDrawWattsText
                    onPicked: function(watts) { page.setHighDrawWatts(watts) }
                }
            }
        }

        FormSection {
            objectName: "nightAlerts"
            footer: texts["s.night.note"]
            FormRow {
                label: texts["s.night"]
                SettingSwitch {
                    objectName: "nightAlert"
                    value: switches.nightAlert
                    onFlipped: function(on) { page.setSwitch("nightAlert", on) }
                }
            }
            FormRow {
                label: texts["s.night.daily"]
                last: true
                SettingSwitch {
                    objectName: "nightAlertDaily"
                    value: switches.nightAlertDaily
                    onFlipped: function(on) { page.setSwitch("nightAlertDaily", on) }
                }
            }
        }
    }
}
