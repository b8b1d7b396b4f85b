import QtQuick
import QtQuick.Layouts
import Quillmere

// The desktop widget, small or medium: its background, then either the
// invitation to connect or the charge, its state, the battery cell, the age
// of the reading and the last night or the battery's health (with four figure
// tiles in the medium size). Every text, colour and choice comes from the
// view model `widget`; this file only lays it out. Only the content follows
// the language's direction; the background does not.
Item {
    id: root
    objectName: "batteryWidget"
    readonly property var palette: widget.palette
    readonly property int padding: 14
    readonly property int cornerRadius: 22

    // The background and the glow from the top-left corner, in the widget's
    // rounded shape.
    WidgetBackground {
        objectName: "background"
        anchors.fill: parent
        radius: root.cornerRadius
        glow: widget.glow
    }

    component Symbol: SymbolIcon {
        property real size: 11
        width: size
        height: size
    }

    component Header: RowLayout {
        property bool named
        spacing: 6
        Symbol {
            size: 11
            symbol: "laptopcomputer"
            color: root.palette.secondary
        }
        WidgetText {
            objectName: "device"
            visible: widget.header.device !== ""
            text: widget.header.device
            color: root.palette.secondary
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
        Row {
            objectName: "age"
            spacing: 4
            // The dot and the age are read out as one.
            Accessible.role: Accessible.StaticText
            Accessible.name: widget.header.age
            Layout.alignment: Qt.AlignVCenter
            Item {
                width: 6
                height: 6
                anchors.verticalCenter: parent.verticalCenter
                // The dot's soft shadow of its own colour.
                Rectangle {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    radius: 6
                    color: widget.header.dot
                    opacity: 0.25
                }
                Rectangle {
                    objectName: "dot"
                    anchors.fill: parent
                    radius: 3
                    color: widget.header.dot
                }
            }
            WidgetText {
                objectName: "ageText"
                text: widget.header.age
                color: widget.header.ageColor
                font.pixelSize: 10
                font.weight: Font.DemiBold
            }
        }
    }

    component ModeLine: FitLine {
        id: modeLine
        property real size: 12
        objectName: "modeLine"
        Layout.fillWidth: true
        Layout.topMargin: 1
        WidgetText {
            text: widget.mode.text
            color: widget.mode.color
            font.pixelSize: Math.round(modeLine.size)
            font.weight: Font.DemiBold
        }
    }

    component Cell: BatteryCell {
        objectName: "cell"
        Layout.fillWidth: true
        Layout.topMargin: 10
        LayoutMirroring.enabled: false
        charge: widget.charge
        tint: widget.cellTint
        ink: "white"
        glyphInk: "white"
    }

    component NightLine: FitLine {
        objectName: "nightLine"
        minimumScale: 0.7
        spacing: 4
        Layout.fillWidth: true
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbol: widget.night.symbol || ""
            color: widget.night.color || "transparent"
        }
        WidgetText {
            text: widget.night.text || ""
            color: widget.night.color || "transparent"
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }

    component HealthLine: FitLine {
        objectName: "healthLine"
        spacing: 4
        Layout.fillWidth: true
        WidgetText {
            text: widget.health.title || ""
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        WidgetText {
            objectName: "healthFigure"
            text: widget.health.figure || ""
            color: widget.health.figureColor || "white"
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        WidgetText {
            text: "\u00B7"
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        WidgetText {
            text: widget.health.cycles || ""
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        WidgetText {
            text: widget.health.unit || ""
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        anchors.margins: root.padding
        LayoutMirroring.enabled: widget.rightToLeft
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            objectName: "empty"
            visible: !widget.hasSnapshot
            anchors.fill: parent
            spacing: 8
            Symbol {
                size: 22
                symbol: "battery.100percent"
                color: root.palette.mint
            }
            WidgetText {
                objectName: "connect"
                Layout.fillWidth: true
                text: widget.connectText
                color: root.palette.secondary
                font.pixelSize: 12
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            objectName: "small"
            visible: widget.hasSnapshot && widget.small
            // The desktop's fonts can be taller than the widget has room for:
            // then the whole content shrinks a little rather than spill.
            readonly property real fit: Math.min(1, content.height / Math.max(1, implicitHeight))
            width: content.width / fit
            height: content.height / fit
            scale: fit
            transformOrigin: Item.TopLeft
            spacing: 0
            Header {
                Layout.fillWidth: true
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 4
            }
            ChargeFigure {
                Layout.alignment: Qt.AlignLeft
                Layout.maximumWidth: parent.width
                charge: widget.charge
                size: 42
                percentColor: root.palette.secondary
            }
            ModeLine {
                size: 12
            }
            Cell {
                Layout.preferredHeight: 17
            }
            NightLine {
                visible: widget.night.text !== undefined
                Layout.topMargin: 9
            }
            HealthLine {
                visible: widget.night.text === undefined
                Layout.topMargin: 9
            }
        }

        ColumnLayout {
            objectName: "medium"
            visible: widget.hasSnapshot && !widget.small
            // The desktop's fonts can be taller than the widget has room for:
            // then the whole content shrinks a little rather than spill.
            readonly property real fit: Math.min(1, content.height / Math.max(1, implicitHeight))
            width: content.width / fit
            height: content.height / fit
            scale: fit
            transformOrigin: Item.TopLeft
            spacing: 0
            Header {
                Layout.fillWidth: true
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 6
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    spacing: 0
                    ChargeFigure {
                        Layout.alignment: Qt.AlignLeft
                        Layout.maximumWidth: parent.width
                        charge: widget.charge
                        size: 46
                        percentColor: root.palette.secondary
                    }
                    ModeLine {
                        size: 12.5
                    }
                    Cell {
                        Layout.preferredHeight: 18
                    }
                }
                GridLayout {
                    objectName: "metrics"
                    Layout.preferredWidth: 168
                    Layout.minimumWidth: 168
                    Layout.maximumWidth: 168
                    Layout.alignment: Qt.AlignBottom
                    columns: 2
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater {
                        model: widget.metrics
                        MetricTile {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 81
                            Layout.maximumWidth: 81
                            metric: modelData
                            palette: root.palette
                        }
                    }
                }
            }
            NightLine {
                visible: widget.night.text !== undefined
                Layout.topMargin: 8
            }
        }
    }
}
