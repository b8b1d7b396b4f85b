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
    readonly property int padding: 16
    readonly property int cornerRadius: 22

    // The background and the glow from the top-left corner, in the widget's
    // rounded shape.
    Canvas {
        id: background
        objectName: "background"
        anchors.fill: parent
        property color glow: widget.glow
        onGlowChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.beginPath();
            context.roundedRect(0, 0, width, height, root.cornerRadius, root.cornerRadius);
            context.closePath();
            context.clip();
            const fill = context.createLinearGradient(0, 0, 0, height);
            fill.addColorStop(0, root.palette.backgroundTop);
            fill.addColorStop(1, root.palette.backgroundBottom);
            context.fillStyle = fill;
            context.fillRect(0, 0, width, height);
            if (glow.a > 0) {
                const light = context.createRadialGradient(0, 0, 0, 0, 0, 190);
                light.addColorStop(0, glow);
                light.addColorStop(1, "transparent");
                context.fillStyle = light;
                context.fillRect(0, 0, width, height);
            }
        }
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
            size: 12
            symbol: "laptopcomputer"
            color: root.palette.secondary
        }
        Text {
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
            Text {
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
        Text {
            text: widget.mode.text
            color: widget.mode.color
            font.pixelSize: modeLine.size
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
        Text {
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
        Text {
            text: widget.health.title || ""
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
            objectName: "healthFigure"
            text: widget.health.figure || ""
            color: widget.health.figureColor || "white"
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
            text: "\u00B7"
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
            text: widget.health.cycles || ""
            color: root.palette.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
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
                size: 24
                symbol: "battery.100percent"
                color: root.palette.mint
            }
            Text {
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
            anchors.fill: parent
            spacing: 0
            Header {
                Layout.fillWidth: true
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 4
            }
            ChargeFigure {
                Layout.fillWidth: true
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
            anchors.fill: parent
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
                        Layout.fillWidth: true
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
                    Layout.alignment: Qt.AlignBottom
                    columns: 2
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater {
                        model: widget.metrics
                        MetricTile {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 81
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
