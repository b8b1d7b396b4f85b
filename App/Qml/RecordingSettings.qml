import QtQuick
import QtQuick.Controls

// The Recording tab.
Item {
    id: pageRoot
    objectName: "recordingSettings"
    readonly property var page: settings.recording
    readonly property var texts: page.texts

    width: parent ? parent.width : settings.width
    implicitHeight: form.implicitHeight + 40
    height: implicitHeight

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Column {
        id: form
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 18

        FormSection {
            objectName: "recordingSection"
            footer: texts["s.tracking.note"]
            FormRow {
                label: texts["s.agent"]
                Text {
                    objectName: "agentStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.agentStatus
                    color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
                    font.pixelSize: 13
                }
            }
            FormRow {
                label: texts["s.tracking"]
                last: true
                Button {
                    objectName: "refresh"
                    text: texts["refresh"]
                    font.pixelSize: 12
                    onClicked: page.refresh()
                }
            }
        }

        FormSection {
            objectName: "feedbackSection"
            footer: texts["feedback.settings.help"]
            Item {
                width: parent.width
                implicitHeight: reportButton.implicitHeight + 16
                height: implicitHeight
                Button {
                    id: reportButton
                    objectName: "report"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: texts["feedback.menu"]
                    font.pixelSize: 12
                    onClicked: page.reportProblem()
                }
            }
        }

        FormSection {
            objectName: "diagnosticsSection"
            footer: texts["diagnostics.help"]
            Item {
                width: parent.width
                implicitHeight: exportButton.implicitHeight + 16
                height: implicitHeight
                Button {
                    id: exportButton
                    objectName: "exportDiagnostics"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: texts["diagnostics.export"]
                    font.pixelSize: 12
                    enabled: page.canExportDiagnostics
                    onClicked: page.exportDiagnostics()
                }
            }
        }
    }
}
