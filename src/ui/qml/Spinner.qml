import QtQuick
import QtQuick.Controls

// The small indeterminate spinner, named for screen readers. Qt 6.4 exposes a BusyIndicator
// with an indicator role and no name a reader announces; an item of its size speaks for it
// as an indeterminate progress bar, which readers announce as work in progress.
BusyIndicator {
    id: spinner

    // What is going on, for example "Connexion en cours" or the row's progress text.
    property string accessibleName

    // Turns only while it can be seen: hidden (here or by an ancestor), or in a minimised or
    // hidden window, it stops, and an idle window draws nothing.
    running: visible && Window.visibility !== Window.Minimized
             && Window.visibility !== Window.Hidden
    padding: 0
    Accessible.ignored: true

    Item {
        objectName: spinner.objectName.length > 0 ? spinner.objectName + "Accessible" : ""
        anchors.fill: parent
        Accessible.role: Accessible.ProgressBar
        Accessible.name: spinner.accessibleName
    }
}
