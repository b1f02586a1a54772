import QtQuick
import QtQuick.Controls.Basic

// The welcome window's frame; its content is still to come.
ApplicationWindow {
    id: win

    flags: Qt.Dialog
    width: 560
    minimumWidth: 560
    maximumWidth: 560
    height: 400
    title: qsTr("Welcome to quilvaron")
    visible: false
}
