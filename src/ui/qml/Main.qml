import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

ApplicationWindow {
    id: window
    objectName: "mainWindow"

    // The one model of the process, shared by every window.
    required property AppModel appModel
    // Set once the user agreed to cut a running send off, so that closing does not ask again.
    property bool quitConfirmed: false
    // What "Quitter" in the confirmation does: quit, or install the update (which quits).
    property bool installAfterConfirm: false

    // Quitting (menu, Ctrl+Q, closing the window, installing an update) asks first while a
    // send runs: cutting it off leaves the release half made on Play.
    function requestQuit(install) {
        if (window.appModel.send.isSending && !window.quitConfirmed) {
            window.installAfterConfirm = install
            quitDialog.open()
            return
        }
        window.carryOut(install)
    }
    function carryOut(install) {
        if (install)
            window.appModel.update.installUpdate()
        else
            Qt.quit()
    }

    title: "Vantrove"
    width: 620
    height: 680
    // The limits hold for the content area, below the menu bar.
    minimumWidth: 460
    minimumHeight: 520 + (menuBar ? menuBar.height : 0)

    onClosing: close => {
        if (window.appModel.send.isSending && !window.quitConfirmed) {
            close.accepted = false
            window.requestQuit(false)
        }
    }

    menuBar: MenuBar {
        objectName: "menuBar"

        // The style's own entry, shown as a menu that opens with the press action.
        delegate: MenuBarItem {
            id: barItem
            Accessible.role: Accessible.MenuItem
            Accessible.onPressAction: barItem.clicked()
        }

        Menu {
            objectName: "appMenu"
            title: "Vantrove"

            MenuEntry {
                objectName: "aboutItem"
                text: qsTr("À propos de Vantrove")
                onTriggered: aboutDialog.open()
            }
            MenuEntry {
                objectName: "checkUpdatesItem"
                text: qsTr("Rechercher les mises à jour…")
                onTriggered: window.appModel.update.checkForUpdates(false)
            }
            MenuEntry {
                objectName: "tracksMenuItem"
                // The app the filter shows: its tracks on Play.
                readonly property var filter: window.appModel.filterPackage
                text: filter !== null && filter !== undefined ? qsTr("Google Play · %1…").arg(filter)
                                                              : qsTr("Google Play…")
                enabled: filter !== null && filter !== undefined && window.appModel.account.isSignedIn
                onTriggered: window.appModel.tracks.open(String(filter))
            }
            MenuEntry {
                objectName: "oauthClientItem"
                text: qsTr("Client OAuth…")
                onTriggered: oauthClientDialog.openFor(false)
            }
            MenuSeparator {}
            MenuEntry {
                objectName: "quitItem"
                action: Action {
                    text: qsTr("Quitter")
                    shortcut: "Ctrl+Q"
                    onTriggered: window.requestQuit(false)
                }
            }
        }
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        appModel: window.appModel
        onInstallRequested: window.requestQuit(true)
    }

    Dialog {
        id: aboutDialog
        objectName: "aboutDialog"
        title: qsTr("À propos de Vantrove")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok

        // The style's own button box, with buttons that screen readers can press.
        footer: DialogButtonBox {
            visible: count > 0
            delegate: PushButton {}
        }

        ColumnLayout {
            spacing: 6

            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: "shippingbox.fill"
                size: 40
                color: Theme.accent
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Vantrove"
                font.pointSize: Theme.title2
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "aboutVersion"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Version %1").arg(Qt.application.version)
                color: Theme.secondary
            }
        }
    }

    Dialog {
        id: quitDialog
        objectName: "quitDialog"
        title: "Vantrove"
        modal: true
        anchors.centerIn: parent
        width: Math.min(implicitWidth, window.width - 40)

        footer: DialogButtonBox {
            PushButton {
                objectName: "confirmQuitButton"
                text: qsTr("Quitter")
                onClicked: quitDialog.accept()
            }
            PushButton {
                objectName: "cancelQuitButton"
                text: qsTr("Annuler")
                onClicked: quitDialog.reject()
            }
        }
        onAccepted: {
            window.quitConfirmed = true
            window.carryOut(window.installAfterConfirm)
        }

        Label {
            objectName: "quitQuestion"
            width: parent.width
            text: qsTr("Un envoi est en cours. Quitter quand même ?")
            wrapMode: Text.Wrap
        }
    }

    BundleDetailsDialog {
        preflight: window.appModel.preflight
    }
    PreflightWarningsDialog {
        preflight: window.appModel.preflight
    }
    ShareDialog {
        share: window.appModel.share
    }
    TracksPanel {
        id: tracksPanel
        appModel: window.appModel
        barHeight: window.menuBar ? window.menuBar.height : 0
    }

    OAuthClientDialog {
        id: oauthClientDialog
        appModel: window.appModel
    }

    FilePicker {
        id: filePicker
        objectName: "filePicker"
        title: qsTr("Ajouter des fichiers .aab")
        onFilesChosen: urls => window.appModel.intake.takeIn(urls)
    }

    // Every window shows the picker the model asks for; a closed window stops listening.
    function openFilePicker() {
        filePicker.open(window)
    }
    Component.onCompleted: window.appModel.intake.filePickerRequested.connect(window.openFilePicker)
    Component.onDestruction: window.appModel.intake.filePickerRequested.disconnect(window.openFilePicker)
}
