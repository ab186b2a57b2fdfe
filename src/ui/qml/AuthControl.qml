import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The Google account, in one of four forms: nothing while the stored sign-in has not been read
// yet (so a signed-in user never sees the sign-in button flash; after a while "En attente du
// trousseau…", as the store may be asking for its password), the account's menu when signed
// in (with "Vérifier l'accès…", the check before a release, and "Se déconnecter"), a spinner
// with "Annuler" while signing in, else the sign-in button. The control is as wide
// as its form wants; given less, its text elides, the whole text staying in the tooltip and the
// accessible name.
Item {
    id: control

    required property AppModel appModel
    readonly property bool known: appModel.account.isAccountKnown
    readonly property bool signedIn: known && appModel.account.isSignedIn
    readonly property bool authenticating: known && !signedIn && appModel.account.isAuthenticating
    readonly property bool signedOut: known && !signedIn && !authenticating
    // Below this the form cannot be drawn whole: an icon and a few letters; the spinner and
    // "Annuler" never shrink.
    readonly property real minimumWidth: authenticating ? busyForm.implicitWidth
                                                        : Math.min(implicitWidth, 80)

    // The credential store has kept the control waiting: its password dialog may be behind the
    // window.
    readonly property bool waitingForStore: appModel.account.isWaitingForStore && (!known || authenticating)

    implicitWidth: signedIn ? accountButton.implicitWidth
                            : authenticating ? busyForm.implicitWidth
                                             : signedOut ? signInButton.implicitWidth
                                                         : waitingForStore ? storeWait.implicitWidth : 0
    implicitHeight: Math.max(accountButton.implicitHeight, signInButton.implicitHeight)

    FlatButton {
        id: accountButton
        objectName: "accountMenuButton"
        visible: control.signedIn
        width: Math.min(implicitWidth, control.width)
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        text: control.appModel.account.accountText
        onClicked: accountMenu.open()
        ToolTip.text: text
        ToolTip.visible: hovered && width < implicitWidth
        ToolTip.delay: 500
        Accessible.name: text
        opensMenu: true

        contentItem: RowLayout {
            spacing: 5

            SymbolIcon {
                objectName: "accountIcon"
                symbol: "person.crop.circle.fill.badge.checkmark"
                size: 18
                color: Theme.green
            }
            Label {
                objectName: "accountText"
                Layout.fillWidth: true
                text: accountButton.text
                textFormat: Text.PlainText
                color: Theme.green
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }

        Menu {
            id: accountMenu
            objectName: "accountMenu"
            y: accountButton.height

            MenuEntry {
                objectName: "accessCheckItem"
                text: qsTr("Vérifier l'accès…")
                onTriggered: accessCheckDialog.start()
            }
            MenuEntry {
                objectName: "signOutItem"
                text: qsTr("Se déconnecter")
                palette.windowText: Theme.red
                palette.text: Theme.red
                onTriggered: control.appModel.account.signOut()
            }
        }
    }

    AccessCheckDialog {
        id: accessCheckDialog
        appModel: control.appModel
    }

    RowLayout {
        id: busyForm
        visible: control.authenticating
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        spacing: 6

        Spinner {
            objectName: "signInBusy"
            implicitWidth: 24
            implicitHeight: 24
            accessibleName: qsTr("Connexion en cours")
        }
        Label {
            objectName: "signInStoreWait"
            visible: control.waitingForStore
            text: qsTr("En attente du trousseau…")
            font.pointSize: Theme.caption
            color: Theme.secondary
        }
        PushButton {
            objectName: "cancelSignInButton"
            text: qsTr("Annuler")
            onClicked: control.appModel.account.cancelSignIn()
        }
    }

    Label {
        id: storeWait
        objectName: "startupStoreWait"
        visible: !control.known && control.waitingForStore
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        text: qsTr("En attente du trousseau…")
        font.pointSize: Theme.caption
        color: Theme.secondary
    }

    PushButton {
        id: signInButton
        objectName: "signInButton"
        visible: control.signedOut
        width: Math.min(implicitWidth, control.width)
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        text: qsTr("Se connecter avec Google")
        icon.source: Theme.icon("person.crop.circle.badge.plus")
        onClicked: control.appModel.account.signIn()
        ToolTip.text: text
        ToolTip.visible: hovered && width < implicitWidth
        ToolTip.delay: 500
        Accessible.name: text
    }
}
