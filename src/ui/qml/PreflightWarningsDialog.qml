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

    title: qsTr("Avant l'envoi de %1").arg(preflight.pendingWarningsTitle)
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 40 : 480)
    closePolicy: Popup.CloseOnEscape
    // Closed any other way than by "Envoyer quand même": no consent (answered already, this
    // does nothing).
    onClosed: preflight.answerWarnings(false)

    function follow() {
        if (dialog.warnings.length > 0 && !dialog.visible)
            dialog.open()
        else if (dialog.warnings.length === 0 && dialog.visible)
            dialog.close()
    }
    Component.onCompleted: preflight.pendingWarningsChanged.connect(dialog.follow)
    Component.onDestruction: preflight.pendingWarningsChanged.disconnect(dialog.follow)

    footer: DialogButtonBox {
        PushButton {
            objectName: "sendAnywayButton"
            text: qsTr("Envoyer quand même")
            onClicked: dialog.preflight.answerWarnings(true)
        }
        PushButton {
            objectName: "cancelSendButton"
            text: qsTr("Annuler l'envoi")
            onClicked: dialog.reject()
        }
    }

    // Made at each opening: see ShownContent.
    ShownContent {
        popup: dialog
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: Component {
            ColumnLayout {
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
    }
}
