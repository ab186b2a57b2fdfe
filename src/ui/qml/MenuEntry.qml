import QtQuick
import QtQuick.Controls

// A menu entry that screen readers can press (see PushButton.qml); with an attached action,
// pressing it triggers the action, as choosing it with the mouse does.
MenuItem {
    id: control

    Accessible.onPressAction: {
        if (!control.enabled)
            return
        if (control.action)
            control.action.trigger(control)
        else
            control.clicked()
    }
}
