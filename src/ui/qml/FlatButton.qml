import QtQuick
import QtQuick.Controls

// A borderless button that screen readers can press (see PushButton.qml).
ToolButton {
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
