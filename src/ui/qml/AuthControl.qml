import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Google account: its menu when signed in, a spinner while signing in, else the sign-in button.
Item {
    id: control

    property var appModel
    readonly property bool signedIn: appModel.isSignedIn
    readonly property bool authenticating: !signedIn && appModel.isAuthenticating

    implicitWidth: signedIn ? accountButton.implicitWidth
                            : authenticating ? busy.implicitWidth : signInButton.implicitWidth
    implicitHeight: Math.max(accountButton.implicitHeight, signInButton.implicitHeight)

    ToolButton {
        id: accountButton
        objectName: "accountMenuButton"
        visible: control.signedIn
        width: Math.min(implicitWidth, control.width)
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        text: control.appModel.accountText
        onClicked: accountMenu.open()
        Accessible.name: text
        Accessible.role: Accessible.ButtonMenu
        Accessible.onPressAction: clicked()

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

            MenuItem {
                objectName: "signOutItem"
                text: "Se déconnecter"
                palette.windowText: Theme.red
                palette.text: Theme.red
                onTriggered: control.appModel.signOut()
                Accessible.onPressAction: clicked()
            }
        }
    }

    BusyIndicator {
        id: busy
        objectName: "signInBusy"
        visible: control.authenticating
        running: visible
        implicitWidth: 24
        implicitHeight: 24
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
    }

    Button {
        id: signInButton
        objectName: "signInButton"
        visible: !control.signedIn && !control.authenticating
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        text: "Se connecter avec Google"
        icon.source: Theme.icon("person.crop.circle.badge.plus")
        onClicked: control.appModel.signIn()
        Accessible.onPressAction: clicked()
    }
}
