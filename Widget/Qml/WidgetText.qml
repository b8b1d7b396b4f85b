import QtQuick

// A line of the widget's text, as tall as its size needs and no taller: the
// desktop's fonts keep more room between lines than the widget has.
Text {
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.ceil(font.pixelSize * 1.15)
    verticalAlignment: Text.AlignVCenter
}
