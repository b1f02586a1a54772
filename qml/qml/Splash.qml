import QtQuick
import QtQuick.Shapes
// Stands in for QtQuick.Effects (mask and shadow) on Qt versions without it.
import Qt5Compat.GraphicalEffects

Window {
    id: root

    property int dwellMs: 4000
    readonly property color brandBlue: "#267ac8"
    readonly property color brandInk: "#ffffff"

    function appear() {
        root.visible = true
        root.opacity = 1
        if (root.dwellMs > 0)
            dwell.restart()
        else
            dwell.stop()
    }

    function dismiss() {
        dwell.stop()
        root.opacity = 0
        gone.restart()
    }

    width: 640
    height: 480
    flags: Qt.SplashScreen | Qt.FramelessWindowHint
    color: "transparent"
    visible: false
    opacity: 0

    Behavior on opacity {
        NumberAnimation { duration: 220; easing.type: Easing.Linear }
    }

    Rectangle {
        id: cornerMask
        anchors.fill: parent
        radius: 14
        color: "black"
        visible: false
        layer.enabled: true
    }

    Item {
        id: body
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: cornerMask
        }

        Rectangle {
            anchors.fill: parent
            color: "#0b0b0d"
        }

        Image {
            anchors.fill: parent
            source: "qrc:/icons/splash.jpg"
            fillMode: Image.PreserveAspectCrop
            asynchronous: false
            smooth: true
        }

        Item {
            id: panel
            readonly property real pad: 0.26 * height

            height: 0.155 * root.height
            width: lockup.width + 2 * pad
            anchors.right: parent.right
            anchors.rightMargin: 0.00484 * root.width
            anchors.top: parent.top
            anchors.topMargin: 0.057 * root.height

            Rectangle {
                anchors.fill: parent
                color: root.brandBlue
            }

            Row {
                id: lockup
                spacing: 0.12 * panel.height
                anchors.right: parent.right
                anchors.rightMargin: panel.pad
                anchors.top: parent.top
                anchors.topMargin: 0.14 * panel.height

                QuilvaronMark {
                    height: 0.58 * panel.height
                    width: height
                    color: root.brandInk
                    anchors.verticalCenter: parent.verticalCenter
                }

                QuilvaronLogotype {
                    id: logotype
                    height: 0.494 * panel.height
                    width: height * viewWidth / viewHeight
                    color: root.brandInk
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Text {
                text: "v" + Qt.application.version
                color: root.brandInk
                opacity: 1
                font.family: "Satoshi"
                font.weight: Font.Bold
                font.pixelSize: Math.trunc(0.155 * panel.height)
                anchors.right: lockup.right
                anchors.top: lockup.bottom
                anchors.topMargin: 0.01 * panel.height
            }
        }

        VeltragonicsWordmark {
            color: root.brandBlue
            width: 0.158 * root.width
            height: width * viewHeight / viewWidth
            anchors.left: parent.left
            anchors.leftMargin: 0.060 * root.width
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 0.085 * root.height
            layer.enabled: true
            layer.effect: DropShadow {
                color: "#000000"
                radius: 16
                samples: 33
                spread: 0.06
                horizontalOffset: 0
                verticalOffset: 0
                opacity: 0.85
                transparentBorder: true
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: cornerMask.radius - 1
            border.width: 5
            border.color: root.brandBlue
            antialiasing: true
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.dismiss()
    }

    Timer {
        id: dwell
        interval: root.dwellMs
        repeat: false
        running: false
        onTriggered: root.dismiss()
    }

    Timer {
        id: gone
        interval: 260
        repeat: false
        running: false
        onTriggered: root.close()
    }
}
