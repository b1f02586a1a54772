import QtQuick
import QtQuick.Shapes

// The systems a product runs on, as marks in one colour: an apple for the
// Mac first, then four window panes.
Row {
    id: root

    property color color: "#ffffff"
    property real size: 11
    property bool mac: true
    property bool windows: true

    spacing: Math.round(root.size * 0.5)

    Item {
        id: apple
        readonly property real k: root.size / 12.63

        visible: root.mac
        height: root.size
        width: 10.27 * k
        anchors.verticalCenter: parent.verticalCenter
        // The layer is the glyph's box: the shape itself has no size.
        layer.enabled: true
        layer.samples: 4

        Shape {
            x: -1133.35 * apple.k
            y: -70.90 * apple.k
            antialiasing: true
            transform: Scale { xScale: apple.k; yScale: apple.k }

            ShapePath {
                fillColor: root.color
                strokeColor: "transparent"
                // An apple of our own drawing: a round body with a bite out
                // of its right side and a leaf above, box 10.27 x 12.63.
                PathSvg {
                    path: "M 1138.485 74.4 C 1136.2 73.2 1133.35 74.9 1133.35 78.6 C 1133.35 81.6 1135.2 83.53 1137 83.53 C 1137.7 83.53 1138 83.1 1138.485 83.1 C 1138.97 83.1 1139.3 83.53 1140 83.53 C 1141.5 83.53 1142.9 82 1143.62 79.9 C 1142.3 79.3 1141.6 78.3 1141.6 77.1 C 1141.6 76 1142.2 75.2 1143 74.7 C 1142.2 73.7 1140.3 73.3 1138.485 74.4 Z M 1138.3 73.6 C 1138.2 72.2 1139.2 71.1 1140.6 70.9 C 1140.7 72.3 1139.7 73.5 1138.3 73.6 Z"
                }
            }
        }
    }

    Grid {
        id: panes
        readonly property real side: root.size * 0.78
        readonly property real gap: Math.max(1, side * 0.06)

        visible: root.windows
        columns: 2
        spacing: gap
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: root.size * 0.06

        Repeater {
            model: 4
            Rectangle {
                width: (panes.side - panes.gap) / 2
                height: width
                color: root.color
                antialiasing: true
            }
        }
    }
}
