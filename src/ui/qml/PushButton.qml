import QtQuick
import QtQuick.Controls

// A push button that screen readers can press: Qt 6.4 leaves the accessible press action of
// Qt Quick Controls unwired. An attached action is triggered as a click would.
Button {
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
