import QtQuick
import QtQuick.Controls
import Vantrove

// A light button that screen readers can press (see PushButton.qml). It reads as a button at
// rest, with a thin frame (the style's tool button shows nothing until hovered, which makes it
// read as plain text), fills when hovered and pressed, and draws the focus ring when reached
// with the keyboard. With opensMenu set it is exposed as a menu button: Qt 6.4 controls ignore a
// role given in QML, so the button hides itself from screen readers and an item of its size
// speaks for it with that role.
ToolButton {
    id: control

    property bool opensMenu: false

    function press() {
        if (!control.enabled)
            return
        if (control.action)
            control.action.trigger(control)
        else
            control.clicked()
    }

    horizontalPadding: 8

    background: Rectangle {
        objectName: control.objectName.length > 0 ? control.objectName + "Frame" : ""
        implicitWidth: 20
        implicitHeight: 24
        radius: 4
        color: control.down || control.checked ? Theme.withAlpha(control.palette.windowText, 0.16)
             : control.enabled && control.hovered ? Theme.withAlpha(control.palette.windowText, 0.09)
                                                  : Theme.withAlpha(control.palette.windowText, 0.03)
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.palette.highlight
                    : Theme.withAlpha(control.palette.windowText,
                                      control.enabled && control.hovered ? 0.45 : 0.25)
    }

    Accessible.ignored: opensMenu
    Accessible.onPressAction: control.press()

    Item {
        objectName: control.objectName.length > 0 ? control.objectName + "Accessible" : ""
        anchors.fill: parent
        visible: control.opensMenu
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: control.Accessible.name
        Accessible.description: control.Accessible.description
        Accessible.focusable: true
        Accessible.onPressAction: control.press()
    }
}
