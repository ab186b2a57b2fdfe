import QtQuick
import QtQuick.Controls

// A push button that screen readers can press: Qt 6.4 leaves the accessible press action of
// Qt Quick Controls unwired. An attached action is triggered as a click would. Its words keep
// some air from the frame however long they are (the style's 4 px make a long label touch it).
Button {
    id: control

    horizontalPadding: 12

    Accessible.onPressAction: {
        if (!control.enabled)
            return
        if (control.action)
            control.action.trigger(control)
        else
            control.clicked()
    }
}
