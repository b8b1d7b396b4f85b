import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The welcome flow's sheet: the intro page and the setup page, cross-faded.
// Every text, state and choice comes from the view model `welcome`; this file
// only lays it out and animates it.
Item {
    id: root
    objectName: "welcomeView"
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property color primary: system.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.6)
    readonly property color tertiary: Qt.rgba(primary.r, primary.g, primary.b, 0.38)
    readonly property var texts: welcome.texts
    readonly property int headlineSize: 13
    readonly property int calloutSize: 12
    readonly property int captionSize: 10

    width: welcome.layout.width
    implicitWidth: welcome.layout.width
    implicitHeight: welcome.page === 0 ? intro.implicitHeight : setup.implicitHeight
    height: implicitHeight
    focus: true

    LayoutMirroring.enabled: welcome.rightToLeft
    LayoutMirroring.childrenInherit: true

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    // Return is the default button of the page shown.
    Keys.onReturnPressed: welcome.page === 0 ? welcome.next() : welcome.start()
    Keys.onEnterPressed: welcome.page === 0 ? welcome.next() : welcome.start()

    // The finished state of a step: a green check and its text.
    component DoneLabel: Row {
        property string text
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            symbol: "checkmark.circle.fill"
            color: welcome.layout.done
        }
        Text {
            text: parent.text
            color: welcome.layout.done
            font.pixelSize: root.calloutSize + 1
        }
    }

    // One setup row: its tile, its title and body, and its control.
    component Step: RowLayout {
        id: step
        property var row: ({})
        objectName: row.key || ""
        Layout.fillWidth: true
        spacing: 12
        IconTile {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            symbol: step.row.symbol || ""
            tone: step.row.tone || "gray"
            size: 26
            symbolScale: 1
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: step.row.title || ""
                color: root.primary
                font.pixelSize: root.headlineSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "body"
                Layout.fillWidth: true
                text: step.row.body || ""
                color: root.secondary
                font.pixelSize: root.calloutSize
                wrapMode: Text.Wrap
            }
        }
        Item {
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 8
            implicitWidth: 8
        }
        Item {
            objectName: "control"
            readonly property var control: step.row.control || ({})
            Layout.alignment: Qt.AlignTop
            implicitWidth: control.kind === "done" ? done.implicitWidth
                         : control.kind === "button" ? action.implicitWidth : 0
            implicitHeight: control.kind === "done" ? done.implicitHeight
                          : control.kind === "button" ? action.implicitHeight : 0
            DoneLabel {
                id: done
                objectName: "done"
                visible: parent.control.kind === "done"
                text: parent.control.text || ""
            }
            Button {
                id: action
                objectName: "action"
                visible: parent.control.kind === "button"
                text: parent.control.text || ""
                onClicked: welcome.perform(parent.control.action)
            }
        }
    }

    ColumnLayout {
        id: intro
        objectName: "intro"
        width: parent.width
        spacing: 0
        opacity: welcome.page === 0 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: welcome.layout.pageDuration; easing.type: Easing.InOutQuad } }
        Component.onCompleted: welcome.appear()

        Item {
            objectName: "hero"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 32 + 8
            implicitWidth: 180
            implicitHeight: 180
            // A radial glow of the accent colour, fading out at the rim.
            Canvas {
                anchors.fill: parent
                property color accent: welcome.theme.accent
                onAccentChanged: requestPaint()
                onPaint: {
                    const context = getContext("2d")
                    context.reset()
                    const glow = context.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, width / 2)
                    glow.addColorStop(0, Qt.rgba(accent.r, accent.g, accent.b, 0.35))
                    glow.addColorStop(1, Qt.rgba(accent.r, accent.g, accent.b, 0))
                    context.fillStyle = glow
                    context.fillRect(0, 0, width, height)
                }
            }
            ApplicationIcon {
                objectName: "heroIcon"
                anchors.centerIn: parent
                width: 96 + 2 * 12
                height: 96 + 2 * 12
                shadowed: true
                scale: welcome.appeared ? 1 : 0.9
                Behavior on scale { NumberAnimation { duration: welcome.layout.entranceDuration; easing.type: Easing.OutCubic } }
            }
        }

        Text {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            text: root.texts.title
            color: root.primary
            font.pixelSize: 28
            font.weight: Font.Bold
        }

        Text {
            objectName: "tagline"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 32 + 24
            Layout.rightMargin: 32 + 24
            text: root.texts.tagline
            color: root.secondary
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            objectName: "features"
            Layout.fillWidth: true
            Layout.topMargin: 26
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            spacing: 14
            Repeater {
                model: welcome.features
                RowLayout {
                    id: feature
                    required property var modelData
                    objectName: modelData.key
                    Layout.fillWidth: true
                    spacing: 14
                    opacity: welcome.appeared ? 1 : 0
                    transform: Translate {
                        y: welcome.appeared ? 0 : 8
                        Behavior on y {
                            SequentialAnimation {
                                PauseAnimation { duration: feature.modelData.delay }
                                NumberAnimation { duration: welcome.layout.featureDuration; easing.type: Easing.OutQuad }
                            }
                        }
                    }
                    Behavior on opacity {
                        SequentialAnimation {
                            PauseAnimation { duration: feature.modelData.delay }
                            NumberAnimation { duration: welcome.layout.featureDuration; easing.type: Easing.OutQuad }
                        }
                    }
                    IconTile {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        symbol: feature.modelData.symbol
                        tone: feature.modelData.tone
                        size: 28
                        symbolScale: 1
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: feature.modelData.title
                            color: root.primary
                            font.pixelSize: root.headlineSize
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: feature.modelData.body
                            color: root.secondary
                            font.pixelSize: root.calloutSize
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.bottomMargin: 32
            Text {
                objectName: "privacy"
                text: root.texts.privacy
                color: root.tertiary
                font.pixelSize: root.captionSize
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "next"
                text: root.texts.next
                highlighted: true
                font.pixelSize: 14
                onClicked: welcome.next()
            }
        }
    }

    ColumnLayout {
        id: setup
        objectName: "setup"
        width: parent.width
        spacing: 18
        opacity: welcome.page === 0 ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: welcome.layout.pageDuration; easing.type: Easing.InOutQuad } }

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.topMargin: 28
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 14
            ApplicationIcon {
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: root.texts.setup
                    color: root.primary
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: root.texts.sub
                    color: root.secondary
                    font.pixelSize: root.calloutSize + 1
                    wrapMode: Text.Wrap
                }
            }
        }

        Repeater {
            model: welcome.steps.slice(0, 3)
            Step {
                required property var modelData
                row: modelData
                Layout.leftMargin: 28
                Layout.rightMargin: 28
            }
        }

        // The placement picker, lined up with the steps' texts: one framed
        // row of segments, the chosen one highlighted.
        Rectangle {
            objectName: "placement"
            Layout.leftMargin: 28 + 38
            Layout.rightMargin: 28
            implicitWidth: segments.implicitWidth + 2
            implicitHeight: segments.implicitHeight + 2
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(root.primary.r, root.primary.g, root.primary.b, 0.25)
            Row {
                id: segments
                anchors.centerIn: parent
                Repeater {
                    model: welcome.placements
                    Button {
                        required property int index
                        required property string modelData
                        objectName: "place" + index
                        text: modelData
                        checkable: true
                        checked: welcome.placement === index
                        highlighted: checked
                        flat: !checked
                        onClicked: welcome.setPlacement(index)
                    }
                }
            }
        }

        Step {
            row: welcome.steps[3]
            Layout.leftMargin: 28
            Layout.rightMargin: 28
        }

        RowLayout {
            objectName: "history"
            visible: welcome.historyLine.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 6
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                symbol: "clock.arrow.circlepath"
                color: root.secondary
            }
            Text {
                objectName: "historyText"
                Layout.fillWidth: true
                text: welcome.historyLine
                color: root.secondary
                font.pixelSize: root.calloutSize
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            Button {
                objectName: "back"
                text: root.texts.back
                font.pixelSize: 14
                onClicked: welcome.back()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "start"
                text: root.texts.start
                highlighted: true
                font.pixelSize: 14
                onClicked: welcome.start()
            }
        }
    }
}
