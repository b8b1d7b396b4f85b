import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The whole content of the menu-bar popover: header and status badge, the
// summary of the last reading with its tiles and sections, the line about the
// last night or sleep, and the actions. Every text, colour and choice comes
// from the view model `popover`; this file only lays it out.
Item {
    id: root
    objectName: "popoverContent"
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property var ink: popover.ink
    readonly property var theme: popover.theme
    readonly property int captionSize: 11
    readonly property int caption2Size: 10
    readonly property int rowSize: 12

    width: popover.sizes.width
    implicitWidth: popover.sizes.width
    implicitHeight: column.implicitHeight + 2 * popover.sizes.padding
    height: implicitHeight
    focus: true

    LayoutMirroring.enabled: popover.rightToLeft
    LayoutMirroring.childrenInherit: true

    // Return presses the default button.
    Keys.onReturnPressed: popover.openDashboard()
    Keys.onEnterPressed: popover.openDashboard()

    // The rounded, hairline-edged background of a tile.
    component TileBackground: Rectangle {
        color: root.theme.tile
        border.color: root.theme.hairline
        border.width: 0.5
        radius: 12
    }

    // A tile's label: its symbol and its title.
    component SectionLabel: Row {
        property string symbol
        property string title
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            symbol: parent.symbol
            color: root.ink.secondary
        }
        Text {
            text: parent.title
            color: root.ink.secondary
            font.pixelSize: root.captionSize
            font.weight: Font.DemiBold
        }
    }

    // A title on the leading side, a value on the trailing side.
    component FigureRow: RowLayout {
        property var row: ({})
        property color valueColor: root.ink.primary
        property int valueSize: root.rowSize
        property bool strong: false
        objectName: row.name || ""
        Layout.fillWidth: true
        Text {
            text: parent.row.title || ""
            color: root.ink.secondary
            font.pixelSize: root.rowSize
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "value"
            text: parent.row.value || ""
            color: parent.valueColor
            font.pixelSize: parent.valueSize
            font.weight: parent.strong ? Font.DemiBold : Font.Normal
        }
    }

    // A thin capsule track with a bar from its leading edge.
    component Gauge: Item {
        property real barWidth
        property color barColor
        Layout.fillWidth: true
        implicitHeight: 5
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.ink.track
        }
        Rectangle {
            objectName: "bar"
            anchors.left: parent.left
            height: parent.height
            width: Math.min(parent.barWidth, parent.width)
            radius: height / 2
            color: parent.barColor
        }
    }

    // An icon button with its help as tooltip and accessible name.
    component IconButton: AbstractButton {
        id: iconButton
        property string symbol
        property string help
        implicitWidth: 30
        implicitHeight: 28
        hoverEnabled: true
        Accessible.name: help
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: help
        background: TileBackground { radius: 8 }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                width: 13
                height: 13
                symbol: iconButton.symbol
                color: root.ink.secondary
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: popover.sizes.padding
        spacing: popover.sizes.spacing

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Text {
                objectName: "title"
                text: popover.title
                color: root.ink.secondary
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: badge
                objectName: "badge"
                visible: popover.hasSnapshot
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: popover.badge.help
                onClicked: popover.toggleExplanation()
                contentItem: Row {
                    spacing: 4
                    Text {
                        objectName: "badgeText"
                        text: popover.badge.text
                        color: popover.badge.color
                        font.pixelSize: root.captionSize
                        font.weight: Font.Medium
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        symbol: "info.circle"
                        color: popover.badge.color
                    }
                }
            }
        }

        Text {
            objectName: "explanation"
            visible: popover.explanation !== ""
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: popover.explanation
            color: root.ink.secondary
            font.pixelSize: root.captionSize
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "waiting"
            visible: !popover.hasSnapshot
            text: popover.waiting
            color: root.ink.secondary
            font.pixelSize: 13
        }

        // The charge, its state and the battery cell.
        ColumnLayout {
            objectName: "charge"
            visible: popover.hasSnapshot
            Layout.fillWidth: true
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                // Number then "%", in both languages.
                Item {
                    objectName: "chargeFigure"
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    implicitWidth: figure.implicitWidth + 1 + percent.implicitWidth
                    implicitHeight: figure.implicitHeight
                    Text {
                        id: figure
                        text: popover.charge.figure
                        color: root.ink.primary
                        font.pixelSize: 46
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: percent
                        x: figure.implicitWidth + 1
                        anchors.baseline: figure.baseline
                        text: popover.charge.percent
                        color: root.ink.secondary
                        font.pixelSize: 20
                        font.weight: Font.Medium
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Text {
                    objectName: "state"
                    Layout.maximumWidth: 200
                    text: popover.charge.state
                    color: popover.charge.stateColor
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                    elide: Text.ElideRight
                }
            }

            // The battery cell, drawn left to right in both languages.
            BatteryCell {
                objectName: "cell"
                Layout.fillWidth: true
                Layout.preferredHeight: popover.cell.height
                Layout.bottomMargin: 2
                LayoutMirroring.enabled: false
                charge: popover.cell.charge
                tint: popover.cell.tint
                ink: popover.cell.ink
                glyph: popover.cell.glyph
                glyphInk: popover.cell.glyphInk
            }
        }

        RowLayout {
            objectName: "tiles"
            visible: popover.hasSnapshot
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: popover.tiles
                TileBackground {
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    implicitHeight: tileColumn.implicitHeight + 18
                    ColumnLayout {
                        id: tileColumn
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.topMargin: 9
                        anchors.bottomMargin: 9
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: modelData.title
                            color: root.ink.secondary
                            font.pixelSize: root.captionSize
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "value"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: modelData.value
                            color: root.ink.primary
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 11
                            clip: true
                        }
                        Text {
                            visible: modelData.detail !== ""
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: modelData.detail
                            color: root.ink.secondary
                            font.pixelSize: root.caption2Size
                            elide: Text.ElideRight
                        }
                        Item { Layout.fillHeight: true }
                    }
                }
            }
        }

        TileBackground {
            objectName: "batterySection"
            visible: popover.battery.title !== undefined
            Layout.fillWidth: true
            implicitHeight: batteryColumn.implicitHeight + 20
            ColumnLayout {
                id: batteryColumn
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 8
                SectionLabel {
                    symbol: "minus.plus.batteryblock"
                    title: popover.battery.title || ""
                }
                ColumnLayout {
                    id: capacityBlock
                    objectName: "capacity"
                    readonly property var capacity: popover.battery.capacity
                    visible: capacity !== undefined
                    Layout.fillWidth: true
                    Layout.bottomMargin: 2
                    spacing: 5
                    RowLayout {
                        Layout.fillWidth: true
                        Column {
                            spacing: 1
                            Text {
                                text: capacityBlock.capacity ? capacityBlock.capacity.maxTitle : ""
                                color: root.ink.secondary
                                font.pixelSize: root.caption2Size
                            }
                            Text {
                                objectName: "max"
                                text: capacityBlock.capacity ? capacityBlock.capacity.maxValue : ""
                                color: root.ink.primary
                                font.pixelSize: root.rowSize
                                font.weight: Font.DemiBold
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Column {
                            spacing: 1
                            Text {
                                anchors.right: parent.right
                                text: capacityBlock.capacity ? capacityBlock.capacity.designTitle : ""
                                color: root.ink.secondary
                                font.pixelSize: root.caption2Size
                            }
                            Text {
                                objectName: "design"
                                anchors.right: parent.right
                                text: capacityBlock.capacity ? capacityBlock.capacity.designValue : ""
                                color: root.ink.primary
                                font.pixelSize: root.rowSize
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Gauge {
                        objectName: "capacityGauge"
                        barWidth: width * (capacityBlock.capacity ? capacityBlock.capacity.fraction : 0)
                        barColor: root.theme.accent
                    }
                }
                Repeater {
                    model: popover.battery.rows || []
                    FigureRow {
                        required property var modelData
                        row: modelData
                    }
                }
            }
        }

        TileBackground {
            objectName: "adapterSection"
            readonly property var adapter: popover.adapter
            visible: adapter.title !== undefined
            Layout.fillWidth: true
            implicitHeight: adapterColumn.implicitHeight + 20
            ColumnLayout {
                id: adapterColumn
                readonly property var adapter: parent.adapter
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel {
                        symbol: "powerplug.portrait"
                        title: adapterColumn.adapter.title || ""
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "line"
                        Layout.maximumWidth: 170
                        text: adapterColumn.adapter.line || ""
                        color: root.ink.secondary
                        font.pixelSize: root.caption2Size
                        elide: Text.ElideMiddle
                    }
                }
                FigureRow {
                    row: adapterColumn.adapter.charging || ({})
                    valueColor: adapterColumn.adapter.chargingColor || root.ink.primary
                    strong: true
                }
                FigureRow {
                    row: adapterColumn.adapter.power || ({})
                    valueSize: 13
                    strong: true
                }
                Gauge {
                    objectName: "adapterGauge"
                    visible: adapterColumn.adapter.gauge !== undefined
                    barWidth: Math.max(adapterColumn.adapter.gaugeMinimum || 0, width * (adapterColumn.adapter.gauge || 0))
                    barColor: root.theme.blue
                }
                Repeater {
                    model: adapterColumn.adapter.rows || []
                    FigureRow {
                        required property var modelData
                        row: modelData
                    }
                }
                Text {
                    objectName: "split"
                    visible: (adapterColumn.adapter.split || "") !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: adapterColumn.adapter.split || ""
                    color: root.ink.secondary
                    font.pixelSize: root.captionSize
                }
            }
        }

        TileBackground {
            objectName: "topAppsSection"
            readonly property var apps: popover.topApps
            visible: apps.title !== undefined
            Layout.fillWidth: true
            implicitHeight: appsColumn.implicitHeight + 20
            ColumnLayout {
                id: appsColumn
                readonly property var apps: parent.apps
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 7
                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel {
                        symbol: "bolt.horizontal"
                        title: appsColumn.apps.title || ""
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: appsColumn.apps.unit || ""
                        color: root.ink.tertiary
                        font.pixelSize: root.caption2Size
                    }
                }
                Repeater {
                    model: appsColumn.apps.rows || []
                    RowLayout {
                        required property var modelData
                        objectName: "app"
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "name"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: modelData.name
                            color: root.ink.primary
                            font.pixelSize: root.rowSize
                            elide: Text.ElideMiddle
                            HoverHandler { id: nameHover }
                            ToolTip.visible: nameHover.hovered
                            ToolTip.delay: 600
                            ToolTip.text: modelData.app
                        }
                        Item {
                            Layout.preferredWidth: appsColumn.apps.barTrack
                            Layout.preferredHeight: appsColumn.apps.barHeight
                            Rectangle {
                                objectName: "bar"
                                anchors.left: parent.left
                                width: modelData.barWidth
                                height: parent.height
                                radius: height / 2
                                color: Qt.rgba(root.theme.blue.r, root.theme.blue.g, root.theme.blue.b, 0.75)
                            }
                        }
                        Text {
                            objectName: "figure"
                            Layout.preferredWidth: 40
                            horizontalAlignment: Text.AlignRight
                            text: modelData.figure
                            color: root.ink.secondary
                            font.pixelSize: root.rowSize
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "sleepLine"
            visible: popover.sleepLine.text !== undefined
            Layout.fillWidth: true
            spacing: 8
            IconTile {
                symbol: "moon.fill"
                tone: popover.sleepLine.tone || "indigo"
                size: 16
                symbolScale: 1
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: popover.sleepLine.text || ""
                color: root.ink.secondary
                font.pixelSize: root.captionSize
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Rectangle {
            objectName: "divider"
            Layout.fillWidth: true
            Layout.topMargin: 2
            implicitHeight: 1
            color: root.ink.track
        }

        RowLayout {
            objectName: "actions"
            Layout.fillWidth: true
            spacing: 6
            AbstractButton {
                id: openButton
                objectName: "open"
                Layout.fillWidth: true
                topPadding: 6
                bottomPadding: 6
                text: popover.actions.open
                onClicked: popover.openDashboard()
                background: Rectangle {
                    radius: 8
                    color: root.theme.accent
                    opacity: openButton.down ? 0.8 : 1
                }
                contentItem: Text {
                    text: openButton.text
                    color: root.theme.onTone
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            IconButton {
                objectName: "refresh"
                symbol: "arrow.clockwise"
                help: popover.actions.refresh
                onClicked: popover.refresh()
            }
            IconButton {
                objectName: "report"
                symbol: "exclamationmark.bubble"
                help: popover.actions.report
                onClicked: popover.reportProblem()
            }
            IconButton {
                objectName: "settings"
                symbol: "gearshape"
                help: popover.actions.settings
                onClicked: popover.openSettings()
            }
            IconButton {
                objectName: "quit"
                symbol: "power"
                help: popover.actions.quit
                onClicked: popover.quit()
            }
        }
    }
}
