import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// "Lien de partage interne…": the row's bundle shared with internal app sharing. While it
// uploads, the step and a progress bar; then the link Play answered (selectable, "Copier") and
// the fingerprint of the certificate Play signed it with; or the failure, saying what to do.
Dialog {
    id: dialog
    objectName: "shareDialog"

    required property ShareController share
    readonly property bool done: share.downloadUrl.length > 0
    readonly property bool failed: share.error.length > 0

    title: qsTr("Lien de partage interne")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 40 : 520)
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    closePolicy: dialog.share.isSharing ? Popup.NoAutoClose : Popup.CloseOnEscape
    // However it is closed, the controller knows (a share under way is cancelled).
    onClosed: if (share.isOpen) share.close()

    function follow() {
        if (share.isOpen && !dialog.visible)
            dialog.open()
        else if (!share.isOpen && dialog.visible)
            dialog.close()
    }
    Component.onCompleted: share.changed.connect(dialog.follow)
    Component.onDestruction: share.changed.disconnect(dialog.follow)

    footer: DialogButtonBox {
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        bottomPadding: dialog.bottomPadding

        PushButton {
            objectName: "copyLinkButton"
            visible: dialog.done
            text: dialog.share.copied ? qsTr("Copié") : qsTr("Copier")
            onClicked: dialog.share.copyLink()
        }
        PushButton {
            objectName: "closeShareButton"
            text: dialog.share.isSharing ? qsTr("Annuler") : qsTr("Fermer")
            onClicked: dialog.share.isSharing ? dialog.share.cancel() : dialog.share.close()
        }
    }

    // A value from Play: plain text, selectable, copyable.
    component Value: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        color: Theme.palette.windowText
        selectionColor: Theme.palette.highlight
        selectedTextColor: Theme.palette.highlightedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Made at each opening: see ShownContent.
    ShownContent {
        popup: dialog
        anchors.fill: parent
        sourceComponent: Component {
            ColumnLayout {
                spacing: 10

                Label {
                    objectName: "shareTitle"
                    Layout.fillWidth: true
                    text: dialog.share.title
                    textFormat: Text.PlainText
                    font.weight: Font.Medium
                    elide: Text.ElideMiddle
                }

                // While it uploads.
                RowLayout {
                    visible: dialog.share.isSharing
                    Layout.fillWidth: true
                    spacing: 6
                    Spinner {
                        objectName: "shareBusy"
                        implicitWidth: 14
                        implicitHeight: 14
                        accessibleName: dialog.share.stepText
                    }
                    Label {
                        objectName: "shareStep"
                        Layout.fillWidth: true
                        text: dialog.share.stepText
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        font.pointSize: Theme.caption
                        elide: Text.ElideRight
                    }
                }
                ProgressBar {
                    objectName: "shareProgress"
                    Layout.fillWidth: true
                    visible: dialog.share.isSharing && dialog.share.progress >= 0
                    from: 0
                    to: 1
                    value: Math.max(0, dialog.share.progress)
                }

                // Once Play answered.
                Label {
                    visible: dialog.done
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.caption
                    color: Theme.secondary
                    text: qsTr("Ce lien installe le bundle depuis le Play Store sur les appareils des "
                          + "testeurs autorisés dans la Play Console. Rien n'est publié.")
                }
                Value {
                    objectName: "shareLink"
                    visible: dialog.done
                    text: dialog.share.downloadUrl
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                }
                Label {
                    visible: dialog.done && dialog.share.certificateFingerprint.length > 0
                    text: qsTr("Certificat de signature de Google Play (SHA-256)")
                    color: Theme.secondary
                    font.pointSize: Theme.caption
                }
                Value {
                    objectName: "shareCertificate"
                    visible: dialog.done && dialog.share.certificateFingerprint.length > 0
                    // A break after each pair: the lines end between pairs, never inside one.
                    text: dialog.share.certificateText
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pointSize: Theme.caption
                    Accessible.name: dialog.share.certificateFingerprint
                }

                // Or what went wrong, and what to do.
                Label {
                    objectName: "shareError"
                    visible: dialog.failed
                    Layout.fillWidth: true
                    text: dialog.share.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.red
                    Accessible.name: text
                }
                Label {
                    objectName: "shareGoogleMessage"
                    visible: dialog.failed && dialog.share.googleMessage.length > 0
                    Layout.fillWidth: true
                    text: qsTr("Google Play : %1").arg(dialog.share.googleMessage)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font.pointSize: Theme.caption
                }
            }
        }
    }
}
