import QtQuick
import QtQuick.Controls

// A borderless button that screen readers can press (see PushButton.qml). With opensMenu set it
// is exposed as a menu button: Qt 6.4 controls ignore a role given in QML, so the button hides
// itself from screen readers and an item of its size speaks for it with that role.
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
