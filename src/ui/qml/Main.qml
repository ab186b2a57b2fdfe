import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

ApplicationWindow {
    id: window
    objectName: "mainWindow"

    // The one model of the process, shared by every window.
    required property var appModel

    title: "Vantrove"
    width: 620
    height: 680
    // The limits hold for the content area, below the menu bar.
    minimumWidth: 460
    minimumHeight: 520 + (menuBar ? menuBar.height : 0)

    menuBar: MenuBar {
        objectName: "menuBar"

        // The style's own entry, shown as a menu that opens with the press action.
        delegate: MenuBarItem {
            Accessible.role: Accessible.MenuItem
            Accessible.onPressAction: clicked()
        }

        Menu {
            objectName: "appMenu"
            title: "Vantrove"

            MenuItem {
                objectName: "aboutItem"
                text: "À propos de Vantrove"
                onTriggered: aboutDialog.open()
                Accessible.onPressAction: clicked()
            }
            MenuItem {
                objectName: "checkUpdatesItem"
                text: "Rechercher les mises à jour…"
                onTriggered: window.appModel.checkForUpdates(false)
                Accessible.onPressAction: clicked()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitItem"
                action: Action {
                    text: "Quitter"
                    shortcut: "Ctrl+Q"
                    onTriggered: Qt.quit()
                }
                Accessible.onPressAction: clicked()
            }
        }
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        appModel: window.appModel
    }

    Dialog {
        id: aboutDialog
        objectName: "aboutDialog"
        title: "À propos de Vantrove"
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok

        // The style's own button box, with the press action that Qt 6.4 leaves unwired.
        footer: DialogButtonBox {
            visible: count > 0
            delegate: Button {
                Accessible.onPressAction: clicked()
            }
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
                text: "Version " + Qt.application.version
                color: Theme.secondary
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: "Ajouter des fichiers .aab"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Android App Bundle (*.aab)", "Tous les fichiers (*)"]
        acceptLabel: "Ajouter"
        onAccepted: window.appModel.handlePickedFiles(selectedFiles)
    }

    Connections {
        target: window.appModel
        function onFilePickerRequested() {
            fileDialog.open()
        }
    }
}
