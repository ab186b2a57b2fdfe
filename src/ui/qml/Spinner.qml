import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion.impl
import Vantrove

// The small indeterminate spinner, named for screen readers. Qt 6.4 exposes a BusyIndicator
// with an indicator role and no name a reader announces; an item of its size speaks for it
// as an indeterminate progress bar, which readers announce as work in progress.
BusyIndicator {
    id: spinner

    // What is going on, for example "Connexion en cours" or the row's progress text.
    property string accessibleName

    // Turns only while something moves for the user: hidden (here or by an ancestor), in a
    // minimised or hidden window, or behind a dialog that waits for the user's answer, it stops,
    // and an idle window draws nothing.
    running: visible && Window.visibility !== Window.Minimized
             && Window.visibility !== Window.Hidden && !cover.covered
    padding: 0
    Accessible.ignored: true

    ModalCover {
        id: cover
        item: spinner
        overlay: spinner.Overlay.overlay
    }

    // The style's arc, turned in twelve steps a second (SteppedTurn): enough to read as
    // turning, where the style's own animator asks for a frame at every refresh of the screen
    // (and keeps turning, unseen, once stopped).
    SteppedTurn {
        id: turn
        objectName: spinner.objectName.length > 0 ? spinner.objectName + "Turn" : ""
        running: spinner.running
    }
    contentItem: BusyIndicatorImpl {
        implicitWidth: 28
        implicitHeight: 28
        color: spinner.palette.text
        running: spinner.running
        visible: spinner.running
        rotation: turn.angle
    }

    Item {
        objectName: spinner.objectName.length > 0 ? spinner.objectName + "Accessible" : ""
        anchors.fill: parent
        Accessible.role: Accessible.ProgressBar
        Accessible.name: spinner.accessibleName
    }
}
