import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The release notes, in every listing language of the app, the release's name and the staged
// rollout of a row's next send, kept on the row. The languages are read from Play when the
// dialog opens (a spinner meanwhile); until then, or when they cannot be read, the default
// language's notes can still be written. The rollout is offered for the production track only:
// the other tracks always reach all their testers.
Dialog {
    id: dialog
    objectName: "releaseDialog"

    required property AppModel appModel
    required property string rowId
    required property string initialNotes
    required property real initialRollout
    required property bool production

    readonly property int maxLength: appModel.send.maxReleaseNotesLength
    readonly property int maxNameLength: appModel.send.maxReleaseNameLength
    // The name counted as Play counts it, trimmed: the release rules' count.
    readonly property int nameLength: appModel.send.releaseNameLength(nameField.text)
    readonly property bool nameTooLong: nameLength > maxNameLength
    // The default language ("" until the languages are read) and its field's first text; then
    // one entry per other language: the app's other listing languages and any the row kept.
    property string defaultLanguage: ""
    property var fields: []
    property int longFields: 0
    readonly property bool tooLong: longFields > 0 || nameTooLong
    property bool loading: false
    property string readError: ""

    title: qsTr("Notes et déploiement")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 40 : 520)
    focus: true

    // The fields as the row keeps them, before Play says which languages the app has.
    function startFields() {
        const kept = dialog.appModel.send.releaseNotesByLanguage(dialog.rowId)
        defaultField.text = dialog.initialNotes
        const list = []
        for (const language of Object.keys(kept).sort())
            list.push({ language: language, text: kept[language], listed: true })
        nameField.text = dialog.appModel.send.releaseName(dialog.rowId)
        dialog.fields = list
    }

    // The languages Play has, the default first: a field for each, the texts already written
    // kept; a language the row kept without a listing stays, marked, so that it can be emptied.
    function applyLanguages(languages) {
        const written = fieldTexts()
        dialog.defaultLanguage = languages[0]
        if (written[""].trim().length === 0 && written[languages[0]] !== undefined)
            defaultField.text = written[languages[0]]
        const list = []
        for (let i = 1; i < languages.length; ++i) {
            const text = written[languages[i]]
            list.push({ language: languages[i], text: text !== undefined ? text : "", listed: true })
        }
        for (const language of Object.keys(written)) {
            if (language !== "" && language !== languages[0] && languages.indexOf(language) < 0)
                list.push({ language: language, text: written[language], listed: false })
        }
        dialog.fields = list
    }

    // language ("" for the default) -> text, as the fields hold them now.
    function fieldTexts() {
        const texts = { "": defaultField.text }
        for (let i = 0; i < notesRepeater.count; ++i) {
            const field = notesRepeater.itemAt(i)
            if (field)
                texts[field.language] = field.text
        }
        return texts
    }

    function countLongFields() {
        let count = defaultField.tooLong ? 1 : 0
        for (let i = 0; i < notesRepeater.count; ++i) {
            if (notesRepeater.itemAt(i) && notesRepeater.itemAt(i).tooLong)
                ++count
        }
        dialog.longFields = count
    }

    // The answer to the languages' read asked when the dialog opened.
    function languagesRead(id, languages, error) {
        if (id !== dialog.rowId || !dialog.loading)
            return
        dialog.loading = false
        if (languages.length > 0) {
            dialog.readError = ""
            dialog.applyLanguages(languages)
        } else {
            dialog.readError = qsTr("Les langues des fiches de l'application n'ont pas pu être lues (%1) : "
                    + "tu peux écrire les notes de la langue par défaut.")
                    .arg(error.replace(/[.\s]+$/, ""))
        }
    }
    Component.onDestruction: dialog.appModel.send.listingLanguagesRead.disconnect(dialog.languagesRead)

    onOpened: defaultField.focusText()
    Component.onCompleted: {
        startFields()
        rolloutBox.value = Math.max(1, Math.min(100, Math.round(dialog.initialRollout)))
        dialog.loading = true
        dialog.appModel.send.listingLanguagesRead.connect(dialog.languagesRead)
        dialog.appModel.send.readListingLanguages(dialog.rowId)
    }

    // One language's notes: its label, its text, its count as Play counts it.
    component NotesField: ColumnLayout {
        id: field
        objectName: "notesField_default"
        property string language
        property string label
        property bool listed: true
        property alias text: notesArea.text
        readonly property int length: dialog.appModel.send.releaseNotesLength(notesArea.text)
        readonly property bool tooLong: length > dialog.maxLength
        function focusText() { notesArea.forceActiveFocus() }

        Layout.fillWidth: true
        spacing: 2

        Label {
            objectName: "notesLanguage"
            Layout.fillWidth: true
            text: field.label
            color: field.listed ? Theme.palette.windowText : Theme.red
            wrapMode: Text.Wrap
        }
        TextArea {
            id: notesArea
            objectName: "notesArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            placeholderText: qsTr("Nouveautés de cette version")
            background: Rectangle {
                color: Theme.palette.base
                radius: 3
                border.width: notesArea.activeFocus ? 2 : 1
                border.color: field.tooLong ? Theme.red
                                            : notesArea.activeFocus
                                              ? Theme.accent
                                              : Theme.withAlpha(Theme.palette.windowText, 0.3)
            }
            // Before the languages are known, the default field is the notes, as it always was.
            Accessible.name: field.language.length > 0 ? qsTr("Notes de version, %1").arg(field.label)
                                                       : qsTr("Notes de version")
            Accessible.description: countLabel.text
        }
        Label {
            id: countLabel
            objectName: "notesCount"
            Layout.alignment: Qt.AlignRight
            text: field.length + " / " + dialog.maxLength
            font.pointSize: Theme.caption
            color: field.tooLong ? Theme.red : Theme.secondary
        }
        Label {
            objectName: "notesTooLong"
            Layout.fillWidth: true
            visible: field.tooLong
            text: qsTr("Google Play accepte %1 caractères au plus : raccourcis les notes.")
                  .arg(dialog.maxLength)
            color: Theme.red
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        // The buttons line up with the content above them, inside the dialog's margins.
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        bottomPadding: dialog.bottomPadding

        PushButton {
            objectName: "saveReleaseButton"
            text: qsTr("Enregistrer")
            enabled: !dialog.tooLong
            onClicked: dialog.accept()
        }
        PushButton {
            objectName: "cancelReleaseButton"
            text: qsTr("Annuler")
            onClicked: dialog.reject()
        }
    }

    onAccepted: {
        if (dialog.tooLong)
            return
        const texts = fieldTexts()
        const notes = texts[""]
        delete texts[""]
        const rollout = dialog.production ? rolloutBox.value : dialog.initialRollout
        dialog.appModel.send.setRelease(dialog.rowId, notes, texts, nameField.text, rollout)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6

        Label {
            text: qsTr("Nom de la version (facultatif)")
            font.weight: Font.Medium
        }
        TextField {
            id: nameField
            objectName: "releaseNameField"
            Layout.fillWidth: true
            placeholderText: qsTr("Sinon, Google Play reprend le nom de version du bundle")
            Accessible.name: qsTr("Nom de la version")
            Accessible.description: nameCount.text
        }
        Label {
            id: nameCount
            objectName: "releaseNameCount"
            Layout.alignment: Qt.AlignRight
            text: dialog.nameLength + " / " + dialog.maxNameLength
            font.pointSize: Theme.caption
            color: dialog.nameTooLong ? Theme.red : Theme.secondary
        }
        Label {
            objectName: "releaseNameTooLong"
            Layout.fillWidth: true
            visible: dialog.nameTooLong
            text: qsTr("Google Play accepte %1 caractères au plus pour le nom : raccourcis-le.")
                  .arg(dialog.maxNameLength)
            color: Theme.red
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: qsTr("Notes de version (facultatif)")
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            Spinner {
                objectName: "languagesSpinner"
                visible: dialog.loading
                implicitWidth: 16
                implicitHeight: 16
                accessibleName: qsTr("Lecture des langues des fiches")
            }
        }
        Label {
            objectName: "languagesLoading"
            Layout.fillWidth: true
            visible: dialog.loading
            text: qsTr("Lecture des langues des fiches de l'application sur Google Play…")
            color: Theme.secondary
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "languagesError"
            Layout.fillWidth: true
            visible: dialog.readError.length > 0
            text: dialog.readError
            color: Theme.red
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }

        // Every language's field, scrolled when there are many.
        ScrollView {
            id: notesScroll
            objectName: "notesScroll"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(notesColumn.implicitHeight,
                                             dialog.parent ? Math.max(160, dialog.parent.height - 420)
                                                           : 320)
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: notesColumn
                width: notesScroll.availableWidth
                spacing: 4

                NotesField {
                    id: defaultField
                    language: dialog.defaultLanguage
                    label: language.length > 0 ? qsTr("%1 (langue par défaut)").arg(language)
                                               : qsTr("Langue par défaut de l'application")
                    onTooLongChanged: dialog.countLongFields()
                }
                Repeater {
                    id: notesRepeater
                    model: dialog.fields

                    NotesField {
                        required property var modelData
                        objectName: "notesField_" + modelData.language
                        language: modelData.language
                        text: modelData.text
                        listed: modelData.listed
                        label: listed ? language
                                      : qsTr("%1 (pas de fiche sur Google Play : vide ce champ)").arg(language)
                        onTooLongChanged: dialog.countLongFields()
                        Component.onCompleted: dialog.countLongFields()
                        Component.onDestruction: Qt.callLater(dialog.countLongFields)
                    }
                }
            }
        }

        RowLayout {
            objectName: "rolloutRow"
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: dialog.production
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: qsTr("Déploiement en production")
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
                Accessible.name: qsTr("Pourcentage de déploiement")
            }
        }
        Label {
            Layout.fillWidth: true
            visible: dialog.production
            text: qsTr("En dessous de 100 %, seule cette part des utilisateurs reçoit la version.")
            color: Theme.secondary
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
        }
    }
}
