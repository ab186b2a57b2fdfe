import QtQuick
import QtQuick.Controls
import Vantrove

// A push button that screen readers can press: Qt 6.4 leaves the accessible press action of
// Qt Quick Controls unwired. An attached action is triggered as a click would. Its words keep
// some air from the frame however long they are (the style's 4 px make a long label touch it).
// The style's frame and hover stay; reached with the keyboard it draws a focus ring the eye
// finds (the style's own is a one-pixel change of the frame's colour).
Button {
    id: control

    horizontalPadding: 12

    Rectangle {
        objectName: control.objectName.length > 0 ? control.objectName + "FocusRing" : ""
        parent: control.background
        anchors.fill: parent
        anchors.margins: -2
        visible: control.visualFocus
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: control.palette.highlight
    }

    Accessible.onPressAction: {
        if (!control.enabled)
            return
        if (control.action)
            control.action.trigger(control)
        else
            control.clicked()
    }
}
