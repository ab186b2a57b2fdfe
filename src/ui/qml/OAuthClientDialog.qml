import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// "Client OAuth Google": where the sign-in's OAuth client comes from. The user imports the JSON
// file Google's console downloads for a Desktop client, or pastes its identifier and secret;
// an imported client can be forgotten (which signs out). Opened by "Vantrove ▸ Client OAuth…"
// and by "Se connecter avec Google" when no client is configured; in that case the sign-in
// goes on once the client is kept. The work is the model's: the dialog only shows its state.
Dialog {
    id: dialog
    objectName: "oauthClientDialog"

    required property AppModel appModel
    // Opened by the sign-in button: the sign-in starts once a client is kept.
    property bool signInAfter: false

    readonly property string source: appModel.account.oauthClientSource
    readonly property bool busy: appModel.account.isOAuthClientBusy
    readonly property bool canSave: !busy && idField.text.trim().length > 0
                                    && secretField.text.trim().length > 0

    function openFor(signIn) {
        signInAfter = signIn
        idField.text = ""
        secretField.text = ""
        appModel.account.clearOAuthClientError()
        open()
    }

    title: qsTr("Client OAuth Google")
    modal: true
    anchors.centerIn: parent
    width: Math.min(540, parent ? parent.width - 24 : 540)
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)
    padding: 14

    function openForSignIn() {
        openFor(true)
    }
    function closeWhenSaved() {
        if (!opened)
            return
        const signIn = signInAfter
        close()
        if (signIn)
            appModel.account.signIn()
    }
    // As for the file picker: each window's dialog listens while it exists.
    Component.onCompleted: {
        appModel.account.oauthClientRequested.connect(openForSignIn)
        appModel.account.oauthClientSaved.connect(closeWhenSaved)
    }
    Component.onDestruction: {
        appModel.account.oauthClientRequested.disconnect(openForSignIn)
        appModel.account.oauthClientSaved.disconnect(closeWhenSaved)
    }

    FilePicker {
        id: clientFilePicker
        objectName: "clientFilePicker"
        title: qsTr("Importer le client OAuth")
        filterName: qsTr("Client OAuth Google")
        filterPatterns: ["*.json", "*.JSON"]
        acceptLabel: qsTr("Importer")
        multiple: false
        onFilesChosen: urls => dialog.appModel.account.importOAuthClient(urls[0])
    }

    // No button has a role that closes: "Enregistrer" and "Oublier" act and the dialog closes
    // once the model says the client is kept, staying up with the error otherwise.
    footer: DialogButtonBox {
        // The buttons line up with the content above them, inside the dialog's margins.
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        bottomPadding: dialog.bottomPadding
        PushButton {
            objectName: "forgetOAuthClientButton"
            text: qsTr("Oublier ce client")
            visible: dialog.source === "imported"
            enabled: !dialog.busy
            palette.buttonText: Theme.red
            onClicked: dialog.appModel.account.forgetOAuthClient()
            Accessible.name: text
            Accessible.description: qsTr("Supprime l'identifiant et le code secret, et déconnecte le compte")
        }
        PushButton {
            objectName: "closeOAuthClientButton"
            text: qsTr("Fermer")
            onClicked: dialog.close()
            Accessible.name: text
        }
        PushButton {
            objectName: "saveOAuthClientButton"
            text: qsTr("Enregistrer")
            enabled: dialog.canSave
            onClicked: dialog.appModel.account.setOAuthClient(idField.text, secretField.text)
            Accessible.name: text
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 8

            Label {
                objectName: "oauthClientHelp"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: qsTr("Vantrove se connecte à Google Play avec un client OAuth de ton propre projet "
                      + "Google Cloud. Dans la console Google Cloud, rubrique « API et services ▸ "
                      + "Identifiants », crée un « ID client OAuth » de type « Application de bureau », "
                      + "puis importe le fichier JSON qu'elle télécharge ou colle ci-dessous son "
                      + "identifiant et son code secret.")
            }

            Label {
                objectName: "oauthClientState"
                Layout.fillWidth: true
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
                color: Theme.secondary
                text: {
                    const id = dialog.appModel.account.oauthClientId
                    if (dialog.source === "environment")
                        return qsTr("Les variables VANTROVE_GOOGLE_CLIENT_ID et VANTROVE_GOOGLE_CLIENT_SECRET "
                               + "sont définies : leur client (%1) l'emporte sur celui "
                               + "enregistré ici.").arg(id)
                    if (dialog.source === "imported")
                        return qsTr("Client enregistré : %1").arg(id)
                    if (dialog.source === "builtIn")
                        return qsTr("Client intégré à cette version : %1").arg(id)
                    return qsTr("Aucun client OAuth n'est configuré.")
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                PushButton {
                    objectName: "importOAuthClientButton"
                    text: qsTr("Importer le fichier JSON…")
                    enabled: !dialog.busy
                    onClicked: clientFilePicker.open(dialog.contentItem.Window.window)
                    Accessible.name: text
                }
                Spinner {
                    objectName: "oauthClientBusy"
                    visible: dialog.busy
                    implicitWidth: 20
                    implicitHeight: 20
                    accessibleName: qsTr("Enregistrement du client OAuth")
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 4
                wrapMode: Text.Wrap
                text: qsTr("Ou colle l'identifiant et le code secret du client :")
            }

            Label {
                id: idLabel
                text: qsTr("ID client")
                font.pointSize: Theme.caption
            }
            TextField {
                id: idField
                objectName: "oauthClientIdField"
                Layout.fillWidth: true
                placeholderText: "…apps.googleusercontent.com"
                enabled: !dialog.busy
                selectByMouse: true
                Accessible.name: idLabel.text
            }

            Label {
                id: secretLabel
                text: qsTr("Code secret du client")
                font.pointSize: Theme.caption
            }
            TextField {
                id: secretField
                objectName: "oauthClientSecretField"
                Layout.fillWidth: true
                // Masked like any secret, so that it is not read over a shoulder or left on a
                // screenshot, until the user asks to see it. Screen readers are told it is a
                // password, and read its dots, by the field's own accessible interface; Qt 6.4
                // empties the Accessible.name of a masked field, so the name is given again as
                // accessibleName, which that interface reads first.
                echoMode: showSecret.checked ? TextInput.Normal : TextInput.Password
                enabled: !dialog.busy
                selectByMouse: true
                Accessible.name: secretLabel.text
                property string accessibleName: secretLabel.text
                onAccepted: {
                    if (dialog.canSave)
                        dialog.appModel.account.setOAuthClient(idField.text, secretField.text)
                }
            }

            CheckBox {
                id: showSecret
                objectName: "oauthClientShowSecret"
                text: qsTr("Afficher le code secret")
                enabled: !dialog.busy
                Accessible.name: text
            }

            Label {
                objectName: "oauthClientError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: dialog.appModel.account.oauthClientError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.red
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }
}
