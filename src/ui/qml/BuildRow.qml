import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of the build list, followed by its divider.
Item {
    id: row

    required property var model
    property var appModel

    readonly property string rowId: model.id
    readonly property string status: model.status
    readonly property bool canSend: status === "ready" || status === "failed"
    readonly property string sendHint: appModel.isSignedIn ? "" : "Connecte-toi à Google d'abord"

    implicitHeight: content.implicitHeight + 20 + divider.height

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 10
        spacing: 12

        Rectangle {
            objectName: "iconTile"
            implicitWidth: 44
            implicitHeight: 44
            radius: 10
            color: Theme.withAlpha(Theme.secondary, 0.12)

            SymbolIcon {
                anchors.centerIn: parent
                symbol: "shippingbox"
                size: 24
                color: Theme.secondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 3

            Label {
                objectName: "nameText"
                Layout.fillWidth: true
                text: row.model.displayName
                textFormat: Text.PlainText
                font.pointSize: Theme.callout
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Label {
                objectName: "versionText"
                Layout.fillWidth: true
                text: row.model.versionLabel
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pointSize: Theme.caption
                color: Theme.secondary
                elide: Text.ElideRight
            }
            RowLayout {
                objectName: "statusLine"
                Layout.fillWidth: true
                spacing: row.status === "uploading" ? 6 : 4

                readonly property color tint: {
                    switch (row.status) {
                    case "ready": return Theme.blue
                    case "sent": return Theme.green
                    case "failed": return Theme.red
                    default: return Theme.secondary
                    }
                }

                SymbolIcon {
                    objectName: "statusIcon"
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    visible: row.status !== "uploading"
                    symbol: {
                        switch (row.status) {
                        case "ready": return "circle.fill"
                        case "sent": return "checkmark.circle.fill"
                        case "failed": return "xmark.octagon.fill"
                        default: return ""
                        }
                    }
                    size: 12
                    color: parent.tint
                }
                BusyIndicator {
                    objectName: "statusBusy"
                    visible: row.status === "uploading"
                    running: visible
                    implicitWidth: 14
                    implicitHeight: 14
                    padding: 0
                }
                Label {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    font.pointSize: Theme.caption2
                    color: parent.tint
                    wrapMode: Text.Wrap
                    maximumLineCount: row.status === "failed" ? 2 : 1
                    elide: Text.ElideRight
                    text: {
                        const m = row.model
                        switch (row.status) {
                        case "ready":
                            return "Prêt"
                        case "uploading":
                            return m.progressText ? m.progressText : "Envoi…"
                        case "sent":
                            return "Envoyé le " + m.dateText + " · " + m.trackLabel
                        case "failed":
                            return m.detail ? m.detail : "Échec"
                        }
                        return ""
                    }
                }
            }
            ProgressBar {
                objectName: "uploadBar"
                Layout.fillWidth: true
                Layout.maximumWidth: 240
                visible: row.status === "uploading" && row.model.uploadFraction >= 0
                from: 0
                to: 1
                value: Math.max(0, row.model.uploadFraction)
                implicitHeight: 4
            }
        }

        RowLayout {
            spacing: 8

            // The wrapper shows the hint even while the button is disabled.
            Item {
                objectName: "sendButtonArea"
                visible: row.canSend
                implicitWidth: sendButton.implicitWidth
                implicitHeight: sendButton.implicitHeight

                HoverHandler {
                    id: sendHover
                }
                Button {
                    id: sendButton
                    objectName: "sendButton"
                    anchors.fill: parent
                    text: row.status === "failed" ? "Réessayer" : "Envoyer"
                    enabled: row.appModel.isSignedIn
                    onClicked: row.appModel.send(row.rowId)
                    Accessible.description: row.sendHint
                    // The action reaches the handler even while the button is disabled.
                    Accessible.onPressAction: if (enabled) clicked()
                }
                ToolTip {
                    objectName: "sendToolTip"
                    text: row.sendHint
                    visible: sendHover.hovered && text.length > 0
                    delay: 300
                }
            }

            ToolButton {
                id: menuButton
                objectName: "rowMenuButton"
                display: AbstractButton.IconOnly
                icon.source: Theme.icon("ellipsis.circle")
                icon.width: 18
                icon.height: 18
                text: "Options"
                onClicked: rowMenu.open()
                Accessible.name: text
                Accessible.role: Accessible.ButtonMenu
                Accessible.onPressAction: clicked()

                Menu {
                    id: rowMenu
                    objectName: "rowMenu"
                    y: menuButton.height

                    // Looked at each time the menu opens: the file may have moved since.
                    property bool fileExists: false
                    onAboutToShow: fileExists = row.appModel.fileExists(row.model.filePath)

                    MenuItem {
                        objectName: "revealItem"
                        text: "Afficher dans le Finder"
                        enabled: rowMenu.fileExists
                        onTriggered: row.appModel.revealInFileManager(row.model.filePath)
                        Accessible.onPressAction: if (enabled) clicked()
                    }
                    MenuItem {
                        objectName: "removeItem"
                        text: "Retirer de la liste"
                        palette.windowText: Theme.red
                        palette.text: Theme.red
                        onTriggered: row.appModel.remove(row.rowId)
                        Accessible.onPressAction: clicked()
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        objectName: "divider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.withAlpha(Theme.palette.windowText, 0.12)
    }
}
