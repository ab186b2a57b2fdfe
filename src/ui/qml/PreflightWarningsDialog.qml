import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The warnings of the check before a send, asked once: the send goes on only when accepted.
Dialog {
    id: dialog
    objectName: "preflightWarningsDialog"

    required property PreflightController preflight
    readonly property var warnings: preflight.pendingWarnings

    title: "Avant l'envoi de " + preflight.pendingWarningsTitle
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 40 : 480)
    visible: warnings.length > 0
    closePolicy: Popup.CloseOnEscape
    // Closing the dialog any other way is no consent.
    onRejected: preflight.answerWarnings(false)

    footer: DialogButtonBox {
        PushButton {
            objectName: "sendAnywayButton"
            text: "Envoyer quand même"
            onClicked: dialog.preflight.answerWarnings(true)
        }
        PushButton {
            objectName: "cancelSendButton"
            text: "Annuler l'envoi"
            onClicked: dialog.reject()
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Repeater {
            model: dialog.warnings
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                text: "⚠ " + modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
