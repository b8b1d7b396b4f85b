import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The feedback window's content: the form in every state but "sent", the
// confirmation in "sent". Every text, state and choice comes from the view
// model `feedback`; this file only lays it out.
Item {
    id: root
    objectName: "feedbackView"
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property color primary: system.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.6)
    readonly property color tertiary: Qt.rgba(primary.r, primary.g, primary.b, 0.38)
    readonly property var texts: feedback.texts
    readonly property bool sent: feedback.state === "sent"

    width: feedback.layout.width
    implicitWidth: feedback.layout.width
    implicitHeight: (sent ? confirmation.implicitHeight : form.implicitHeight) + 2 * feedback.layout.padding
    height: implicitHeight
    focus: true

    LayoutMirroring.enabled: feedback.rightToLeft
    LayoutMirroring.childrenInherit: true

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Keys.onEscapePressed: feedback.cancel()
    Keys.onReturnPressed: root.sent ? feedback.done() : feedback.send()
    Keys.onEnterPressed: root.sent ? feedback.done() : feedback.send()

    ColumnLayout {
        id: form
        objectName: "form"
        visible: !root.sent
        x: feedback.layout.padding
        y: feedback.layout.padding
        width: parent.width - 2 * feedback.layout.padding
        spacing: feedback.layout.spacing

        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: root.texts.title
            color: root.primary
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "sub"
            Layout.fillWidth: true
            text: root.texts.sub
            color: root.secondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "editorFrame"
            Layout.fillWidth: true
            Layout.preferredHeight: feedback.layout.editorHeight
            radius: 8
            color: system.base
            border.width: 1
            border.color: Qt.rgba(root.secondary.r, root.secondary.g, root.secondary.b, 0.25)
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    id: editor
                    objectName: "message"
                    text: feedback.message
                    onTextChanged: if (text !== feedback.message) feedback.message = text
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    color: root.primary
                    padding: 6
                    background: null
                    Accessible.name: root.texts.title
                }
            }
            Text {
                objectName: "placeholder"
                visible: feedback.placeholderShown
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 11
                anchors.rightMargin: 11
                anchors.topMargin: 6
                text: root.texts.placeholder
                color: root.tertiary
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }

        TextField {
            objectName: "email"
            Layout.fillWidth: true
            text: feedback.email
            onTextChanged: if (text !== feedback.email) feedback.email = text
            placeholderText: root.texts.email
            inputMethodHints: Qt.ImhEmailCharactersOnly
            font.pixelSize: 13
        }

        // The switch at the top of its two lines; a click on the lines flips it too.
        RowLayout {
            objectName: "diagnostics"
            Layout.fillWidth: true
            spacing: 6
            CheckBox {
                id: diagnosticsBox
                objectName: "diagnosticsBox"
                Layout.alignment: Qt.AlignTop
                padding: 0
                checked: feedback.includeDiagnostics
                onToggled: feedback.includeDiagnostics = checked
                Accessible.name: root.texts.diagnostics
                // Drawn rather than the style's picture, which stays in the
                // scene graph's texture cache after the window is gone.
                indicator: Rectangle {
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 4
                    color: diagnosticsBox.checked ? feedback.theme.accent : system.base
                    border.width: diagnosticsBox.checked ? 0 : 1
                    border.color: Qt.rgba(root.primary.r, root.primary.g, root.primary.b, 0.35)
                    SymbolIcon {
                        objectName: "tick"
                        anchors.fill: parent
                        anchors.margins: 2
                        visible: diagnosticsBox.checked
                        symbol: "checkmark"
                        color: "white"
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.texts.diagnostics
                    color: root.primary
                    font.pixelSize: 13
                }
                Text {
                    Layout.fillWidth: true
                    text: root.texts.diagnostics_help
                    color: root.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                TapHandler { onTapped: feedback.includeDiagnostics = !feedback.includeDiagnostics }
            }
        }

        Text {
            objectName: "failure"
            visible: feedback.failureText.length > 0
            Layout.fillWidth: true
            text: feedback.failureText
            color: feedback.layout.failedColor
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "buttons"
            Layout.fillWidth: true
            Text {
                objectName: "privacy"
                Layout.fillWidth: true
                text: root.texts.privacy
                color: root.secondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
            Item { Layout.minimumWidth: 12 }
            Button {
                objectName: "cancel"
                text: root.texts.cancel
                onClicked: feedback.cancel()
            }
            Button {
                objectName: "send"
                text: feedback.sendTitle
                enabled: feedback.sendEnabled
                highlighted: true
                onClicked: feedback.send()
            }
        }
    }

    ColumnLayout {
        id: confirmation
        objectName: "confirmation"
        visible: root.sent
        x: feedback.layout.padding
        y: feedback.layout.padding
        width: parent.width - 2 * feedback.layout.padding
        spacing: 12

        Row {
            objectName: "sentTitle"
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                symbol: "checkmark.circle.fill"
                color: feedback.layout.sentColor
            }
            Text {
                text: root.texts.sent_title
                color: feedback.layout.sentColor
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }

        Text {
            objectName: "sentText"
            Layout.fillWidth: true
            text: feedback.sentText
            color: root.secondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "done"
                text: root.texts.done
                highlighted: true
                onClicked: feedback.done()
            }
        }
    }
}
