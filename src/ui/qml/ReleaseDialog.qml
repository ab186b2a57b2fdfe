import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The release notes and the staged rollout of a row's next send, kept on the row. The rollout is
// offered for the production track only: the other tracks always reach all their testers.
Dialog {
    id: dialog
    objectName: "releaseDialog"

    required property AppModel appModel
    required property string rowId
    required property string initialNotes
    required property real initialRollout
    required property bool production

    readonly property int maxLength: appModel.send.maxReleaseNotesLength
    // Counted as Play counts them (a character outside the basic plane is one), trimmed: the
    // release rules' count, the one every send applies.
    readonly property int length: appModel.send.releaseNotesLength(notesArea.text)
    readonly property bool tooLong: length > maxLength

    title: "Notes et déploiement"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 40 : 440)
    focus: true

    onOpened: notesArea.forceActiveFocus()
    Component.onCompleted: {
        notesArea.text = dialog.initialNotes
        rolloutBox.value = Math.max(1, Math.min(100, Math.round(dialog.initialRollout)))
    }

    footer: DialogButtonBox {
        // The buttons line up with the content above them, inside the dialog's margins.
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        bottomPadding: dialog.bottomPadding

        PushButton {
            objectName: "saveReleaseButton"
            text: "Enregistrer"
            enabled: !dialog.tooLong
            onClicked: dialog.accept()
        }
        PushButton {
            objectName: "cancelReleaseButton"
            text: "Annuler"
            onClicked: dialog.reject()
        }
    }

    onAccepted: {
        if (dialog.tooLong)
            return
        const rollout = dialog.production ? rolloutBox.value : dialog.initialRollout
        dialog.appModel.send.setReleaseChoices(dialog.rowId, notesArea.text, rollout)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6

        Label {
            text: "Notes de version (facultatif)"
            font.weight: Font.Medium
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 110

            TextArea {
                id: notesArea
                objectName: "notesArea"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: "Nouveautés de cette version"
                background: Rectangle {
                    color: Theme.palette.base
                    radius: 3
                    border.width: notesArea.activeFocus ? 2 : 1
                    border.color: dialog.tooLong ? Theme.red
                                                 : notesArea.activeFocus
                                                   ? Theme.accent
                                                   : Theme.withAlpha(Theme.palette.windowText, 0.3)
                }
                Accessible.name: "Notes de version"
                Accessible.description: countLabel.text
            }
        }
        Label {
            id: countLabel
            objectName: "notesCount"
            Layout.alignment: Qt.AlignRight
            text: dialog.length + " / " + dialog.maxLength
            font.pointSize: Theme.caption
            color: dialog.tooLong ? Theme.red : Theme.secondary
        }
        Label {
            objectName: "notesTooLong"
            Layout.fillWidth: true
            visible: dialog.tooLong
            text: "Google Play accepte " + dialog.maxLength
                  + " caractères au plus : raccourcis les notes."
            color: Theme.red
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "rolloutRow"
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: dialog.production
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: "Déploiement en production"
                wrapMode: Text.Wrap
            }
            SpinBox {
                id: rolloutBox
                objectName: "rolloutBox"
                from: 1
                to: 100
                editable: true
                textFromValue: (value, locale) => value + " %"
                valueFromText: (text, locale) => {
                    const digits = text.replace(/[^0-9]/g, "")
                    return digits.length > 0 ? Math.max(1, Math.min(100, parseInt(digits)))
                                             : rolloutBox.value
                }
                Accessible.name: "Pourcentage de déploiement"
            }
        }
        Label {
            Layout.fillWidth: true
            visible: dialog.production
            text: "En dessous de 100 %, seule cette part des utilisateurs reçoit la version."
            color: Theme.secondary
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }
    }
}
