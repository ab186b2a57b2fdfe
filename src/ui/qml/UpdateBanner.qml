import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// Offers the newer version of the program that the update feed announced.
Rectangle {
    id: banner

    required property AppModel appModel
    property var manifest
    readonly property string version: manifest ? String(manifest.version) : ""
    readonly property string notes: manifest && manifest.notes ? String(manifest.notes) : ""

    radius: 10
    color: Theme.withAlpha(Theme.blue, 0.1)
    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 24

    // "Installer" was pressed; the window decides whether to ask first.
    signal installRequested()

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        SymbolIcon {
            symbol: "arrow.down.circle.fill"
            size: 20
            color: Theme.blue
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true

            Label {
                objectName: "updateTitle"
                Layout.fillWidth: true
                // A packaged install is updated by the package manager, never by the program.
                text: banner.appModel.update.updatesByPackageManager
                      ? qsTr("Vantrove %1 est disponible : mets-le à jour avec ton gestionnaire de paquets (apt).")
                        .arg(banner.version)
                      : qsTr("Mise à jour disponible — v%1").arg(banner.version)
                wrapMode: banner.appModel.update.updatesByPackageManager ? Text.Wrap : Text.NoWrap
                maximumLineCount: banner.appModel.update.updatesByPackageManager ? 3 : 1
                textFormat: Text.PlainText
                font.pointSize: Theme.callout
                font.weight: Font.Medium
                elide: Text.ElideRight
                Accessible.name: text
            }
            Label {
                objectName: "updateNotes"
                Layout.fillWidth: true
                visible: banner.notes.length > 0
                text: banner.notes
                textFormat: Text.PlainText
                font.pointSize: Theme.caption
                color: Theme.secondary
                maximumLineCount: 1
                elide: Text.ElideRight
                Accessible.name: text
                HoverHandler {
                    id: notesHover
                }
                ToolTip.text: text
                ToolTip.visible: notesHover.hovered && truncated
                ToolTip.delay: 500
            }
            ProgressBar {
                id: updateBar
                objectName: "updateProgress"
                Layout.fillWidth: true
                visible: banner.appModel.update.isUpdating
                from: 0
                to: 1
                readonly property bool lengthUnknown: banner.appModel.update.updateProgress < 0
                // Unknown until the server says how long the archive is; the moving stripes
                // stand still behind a dialog that waits for an answer.
                indeterminate: lengthUnknown && !progressCover.covered
                value: Math.max(0, banner.appModel.update.updateProgress)
                Accessible.name: lengthUnknown
                                 ? qsTr("Téléchargement de la mise à jour")
                                 : qsTr("Téléchargement de la mise à jour : %1 %")
                                   .arg(Math.round(value * 100))

                ModalCover {
                    id: progressCover
                    item: updateBar
                    overlay: updateBar.Overlay.overlay
                }
            }
        }
        Item {
            Layout.minimumWidth: 8
        }
        Spinner {
            objectName: "updateBusy"
            visible: banner.appModel.update.isUpdating
            implicitWidth: 22
            implicitHeight: 22
            accessibleName: qsTr("Installation de la mise à jour")
        }
        PushButton {
            objectName: "cancelUpdateButton"
            visible: banner.appModel.update.isUpdating
            text: qsTr("Annuler")
            onClicked: banner.appModel.update.cancelUpdate()
        }
        PushButton {
            objectName: "installButton"
            // Not after this version's installation was refused: it would be refused again.
            visible: !banner.appModel.update.isUpdating && banner.appModel.update.canInstall
            text: qsTr("Installer")
            highlighted: true
            // The prominent look: filled with the accent colour.
            palette.button: Theme.accent
            palette.buttonText: Theme.palette.highlightedText
            onClicked: banner.installRequested()
        }
        FlatButton {
            objectName: "dismissUpdateButton"
            visible: !banner.appModel.update.isUpdating
            display: AbstractButton.IconOnly
            icon.source: Theme.icon("xmark")
            icon.width: 14
            icon.height: 14
            text: qsTr("Fermer")
            onClicked: banner.appModel.update.dismissUpdate()
            Accessible.name: qsTr("Fermer")
        }
    }
}
