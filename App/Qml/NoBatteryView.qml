import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The whole window of a computer without a battery. Every text, size and the
// direction come from the view model `view`.
Item {
    id: root
    readonly property bool mirrored: LayoutMirroring.enabled

    width: view.sizes.width
    implicitHeight: stack.implicitHeight + 2 * view.sizes.padding
    height: implicitHeight
    focus: true

    LayoutMirroring.enabled: view.rightToLeft
    LayoutMirroring.childrenInherit: true

    SystemPalette { id: system; colorGroup: SystemPalette.Active }

    Keys.onReturnPressed: view.quit()
    Keys.onEnterPressed: view.quit()

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: view.sizes.padding
        spacing: view.sizes.spacing

        ApplicationIcon {
            objectName: "icon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: view.sizes.iconSize
            Layout.preferredHeight: view.sizes.iconSize
        }

        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: view.title
            color: system.windowText
            font.pixelSize: view.sizes.titleSize
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "body"
            Layout.fillWidth: true
            text: view.body
            color: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.6)
            font.pixelSize: view.sizes.bodySize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "quit"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: view.sizes.quitSpacing
            text: view.quitTitle
            highlighted: true
            onClicked: view.quit()
        }
    }
}
