import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// One row of the build list, followed by its divider.
Item {
    id: row

    required property var model
    required property AppModel appModel

    readonly property string rowId: model.id
    readonly property int status: RowStatus.fromRaw(model.status)
    readonly property bool canSend: (status === RowStatus.Ready || status === RowStatus.Failed)
                                    && model.canSendAgain
    // Ready, but the check of its bundle found what Google Play would refuse: not sent as it is.
    readonly property bool blocked: status === RowStatus.Ready && model.isBlocked === true
    readonly property string statusText: {
        const m = row.model
        if (row.blocked)
            return qsTr("Bloqué")
        switch (row.status) {
        case RowStatus.Ready:
            // A send cancelled before its commit says so ("Envoi annulé").
            return m.detail ? m.detail : qsTr("Prêt")
        case RowStatus.Uploading:
            return m.progressText ? m.progressText : qsTr("Envoi…")
        case RowStatus.Sent:
            // A bundle shared with internal app sharing: a link, no track.
            if (m.isShare)
                return qsTr("Lien de partage interne créé le %1").arg(m.dateText)
            // A move of a release already on Play says what it did, and when.
            if (m.isMove)
                return qsTr("%1 · le %2").arg(m.detail ? m.detail : m.trackText).arg(m.dateText)
            return qsTr("Envoyé le %1 · %2").arg(m.dateText).arg(m.trackText)
                    + (m.heldForReview ? qsTr(" · à envoyer en examen depuis la Console") : "")
        case RowStatus.Failed:
            return m.detail ? m.detail : qsTr("Échec")
        case RowStatus.Validated:
            // A dry run: what Play would have said, on the track it was checked for.
            return qsTr("%1 · %2 · le %3").arg(!m.isAcceptedDryRun && m.detail ? m.detail
                                                    : qsTr("Google Play accepterait cet envoi (rien n'a été publié)"))
                                             .arg(m.trackText).arg(m.dateText)
        }
        return ""
    }
    readonly property string sendHint: !appModel.account.isSignedIn ? qsTr("Connecte-toi à Google d'abord")
        : blocked ? qsTr("Google Play refusera ce bundle : vois « Détails du bundle… »") : ""
    // A failed row's answer to Play's refusal replaces "Réessayer".
    readonly property bool hasAction: status === RowStatus.Failed
                                      && model.action !== BuildListModel.NoAction
    readonly property string googleMessage: model.googleMessage ? model.googleMessage : ""
    readonly property string preflightSummary: model.preflightSummary ? model.preflightSummary : ""
    // The release choices kept on the row, as the menu shows them.
    readonly property string notesSummary: {
        if (!model.releaseNotes)
            return ""
        const notes = model.releaseNotes.replace(/\s+/g, " ").trim()
        return qsTr("Notes : %1").arg(notes.length > 30 ? notes.substring(0, 30).trim() + "…" : notes)
    }
    readonly property string rolloutSummary: model.rolloutPercent < 100
        ? qsTr("Déploiement : %1 %").arg(String(model.rolloutPercent).replace(".", qsTr(",", "decimal separator")))
        : ""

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
                Accessible.name: text
                HoverHandler {
                    id: nameHover
                }
                ToolTip.text: text
                ToolTip.visible: nameHover.hovered && truncated
                ToolTip.delay: 500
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
                id: statusLine
                objectName: "statusLine"
                Layout.fillWidth: true
                spacing: row.status === RowStatus.Uploading ? 6 : 4

                readonly property color tint: {
                    if (row.blocked)
                        return Theme.orange
                    switch (row.status) {
                    case RowStatus.Ready: return Theme.blue
                    case RowStatus.Sent: return Theme.green
                    case RowStatus.Failed: return Theme.red
                    case RowStatus.Validated: return row.model.isAcceptedDryRun ? Theme.green : Theme.red
                    default: return Theme.secondary
                    }
                }

                SymbolIcon {
                    objectName: "statusIcon"
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    visible: row.status !== RowStatus.Uploading
                    symbol: {
                        if (row.blocked)
                            return "exclamationmark.triangle.fill"
                        switch (row.status) {
                        case RowStatus.Ready: return "circle.fill"
                        case RowStatus.Sent: return "checkmark.circle.fill"
                        case RowStatus.Failed: return "xmark.octagon.fill"
                        case RowStatus.Validated:
                            return row.model.isAcceptedDryRun ? "checkmark.circle.fill" : "xmark.octagon.fill"
                        default: return ""
                        }
                    }
                    size: 12
                    color: statusLine.tint
                }
                Spinner {
                    objectName: "statusBusy"
                    visible: row.status === RowStatus.Uploading
                    implicitWidth: 14
                    implicitHeight: 14
                    accessibleName: row.statusText
                }
                Label {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    font.pointSize: Theme.caption2
                    color: statusLine.tint
                    wrapMode: Text.Wrap
                    maximumLineCount: row.status === RowStatus.Failed ? 2 : 1
                    elide: Text.ElideRight
                    text: row.statusText
                    Accessible.name: text
                    Accessible.description: row.googleMessage
                    HoverHandler {
                        id: statusHover
                    }
                    // The whole text (two lines may cut it), and Google's own words after it.
                    ToolTip.text: row.googleMessage.length > 0
                                  ? text + "\n\n" + qsTr("Google Play : %1").arg(row.googleMessage) : text
                    ToolTip.visible: statusHover.hovered
                                     && (truncated || row.googleMessage.length > 0)
                    ToolTip.delay: 500
                }
            }
            // What Play would refuse, found when the bundle came in: said before "Envoyer".
            RowLayout {
                objectName: "preflightLine"
                Layout.fillWidth: true
                visible: row.preflightSummary.length > 0
                spacing: 4

                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    symbol: "exclamationmark.triangle.fill"
                    size: 12
                    color: Theme.orange
                }
                Label {
                    objectName: "preflightText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    font.pointSize: Theme.caption2
                    color: Theme.orange
                    // Two lines: the levels of "targetSdk … trop bas" must stay readable.
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    text: qsTr("%1 : Google Play le refusera").arg(row.preflightSummary)
                    Accessible.name: text
                }
            }
            // A shared bundle's link, selectable.
            TextEdit {
                objectName: "shareLinkText"
                Layout.fillWidth: true
                visible: row.model.isShare && !!row.model.shareLink
                text: row.model.shareLink ? row.model.shareLink : ""
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pointSize: Theme.caption2
                color: Theme.palette.windowText
                selectionColor: Theme.palette.highlight
                selectedTextColor: Theme.palette.highlightedText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The way out of "Bloqué": what is wrong, and what to do.
            PushButton {
                objectName: "blockedDetailsButton"
                visible: row.blocked
                text: qsTr("Détails du bundle…")
                font.pointSize: Theme.caption
                onClicked: row.appModel.preflight.showDetails(row.rowId)
            }
            ProgressBar {
                objectName: "uploadBar"
                Layout.fillWidth: true
                Layout.maximumWidth: 240
                visible: row.status === RowStatus.Uploading && row.model.uploadFraction >= 0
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
                PushButton {
                    id: sendButton
                    objectName: "sendButton"
                    anchors.fill: parent
                    text: row.hasAction ? row.model.actionText
                                        : row.status === RowStatus.Failed ? qsTr("Réessayer") : qsTr("Envoyer")
                    enabled: row.appModel.account.isSignedIn && !row.blocked
                    onClicked: row.hasAction ? row.appModel.send.runAction(row.rowId)
                                             : row.appModel.send.send(row.rowId)
                    Accessible.description: row.sendHint
                }
                ToolTip {
                    objectName: "sendToolTip"
                    text: row.sendHint
                    visible: sendHover.hovered && text.length > 0
                    delay: 300
                }
            }

            // A send, a move or a check on Play stops: before the commit nothing is committed.
            PushButton {
                objectName: "cancelButton"
                visible: row.status === RowStatus.Uploading
                text: qsTr("Annuler")
                // The row's send or check (SendController), or its move (TracksController):
                // each ignores a row that is not its own.
                onClicked: {
                    row.appModel.send.cancel(row.rowId)
                    row.appModel.tracks.cancel(row.rowId)
                }
            }

            FlatButton {
                id: menuButton
                objectName: "rowMenuButton"
                display: AbstractButton.IconOnly
                icon.source: Theme.icon("ellipsis.circle")
                icon.width: 18
                icon.height: 18
                text: qsTr("Options")
                onClicked: {
                    rowMenuLoader.active = true
                    const menu = rowMenuLoader.item as Menu
                    menu.open()
                }
                Accessible.name: text
                opensMenu: true

                // Made at its first opening and kept: a menu of nine entries in every row
                // would cost most of the time a row takes to appear.
                Loader {
                    id: rowMenuLoader
                    active: false
                    sourceComponent: Menu {
                        id: rowMenu
                        objectName: "rowMenu"
                        y: menuButton.height

                        // Looked at each time the menu opens: the file may have moved since.
                        property bool fileExists: false
                        onAboutToShow: fileExists = row.appModel.fileExists(row.model.filePath)

                        MenuEntry {
                            id: notesEntry
                            objectName: "notesSummaryItem"
                            visible: row.notesSummary.length > 0
                            height: visible ? implicitHeight : 0
                            enabled: false
                            text: row.notesSummary
                            // The user's own notes, never read as markup.
                            contentItem: Label {
                                text: notesEntry.text
                                textFormat: Text.PlainText
                                color: Theme.secondary
                                elide: Text.ElideRight
                            }
                        }
                        MenuEntry {
                            objectName: "rolloutSummaryItem"
                            visible: row.rolloutSummary.length > 0
                            height: visible ? implicitHeight : 0
                            enabled: false
                            text: row.rolloutSummary
                        }
                        MenuEntry {
                            objectName: "releaseItem"
                            text: qsTr("Notes et déploiement…")
                            visible: row.canSend
                            height: visible ? implicitHeight : 0
                            onTriggered: releaseDialog.active = true
                        }
                        MenuEntry {
                            objectName: "verifyItem"
                            text: qsTr("Vérifier sur Google Play")
                            visible: row.model.canVerify
                            height: visible ? implicitHeight : 0
                            enabled: row.appModel.account.isSignedIn
                            onTriggered: row.appModel.send.verify(row.rowId)
                        }
                        MenuEntry {
                            objectName: "validateItem"
                            text: qsTr("Vérifier sans publier")
                            visible: row.canSend || row.status === RowStatus.Sent
                                     && !row.model.isMove
                            height: visible ? implicitHeight : 0
                            enabled: row.appModel.account.isSignedIn && rowMenu.fileExists
                            onTriggered: row.appModel.send.validate(row.rowId)
                        }
                        MenuEntry {
                            objectName: "bundleDetailsItem"
                            text: qsTr("Détails du bundle…")
                            enabled: rowMenu.fileExists
                            onTriggered: row.appModel.preflight.showDetails(row.rowId)
                        }
                        MenuEntry {
                            objectName: "shareItem"
                            text: qsTr("Lien de partage interne…")
                            visible: !row.model.isMove
                            height: visible ? implicitHeight : 0
                            enabled: rowMenu.fileExists && row.appModel.account.isSignedIn
                                     && !row.appModel.share.isSharing
                            onTriggered: row.appModel.share.share(row.rowId)
                        }
                        MenuEntry {
                            objectName: "copyShareLinkItem"
                            text: qsTr("Copier le lien de partage")
                            visible: row.model.isShare && !!row.model.shareLink
                            height: visible ? implicitHeight : 0
                            onTriggered: row.appModel.share.copyText(row.model.shareLink)
                        }
                        MenuEntry {
                            objectName: "assignItem"
                            text: qsTr("Assigner au canal")
                            visible: row.model.canAssign
                            height: visible ? implicitHeight : 0
                            enabled: row.appModel.account.isSignedIn
                            onTriggered: row.appModel.tracks.askAssign(row.rowId)
                        }
                        MenuEntry {
                            objectName: "tracksItem"
                            text: qsTr("Google Play…")
                            enabled: row.appModel.account.isSignedIn
                            onTriggered: row.appModel.tracks.open(row.model.packageName)
                        }
                        MenuEntry {
                            objectName: "revealItem"
                            text: qsTr("Afficher dans le dossier")
                            enabled: rowMenu.fileExists
                            onTriggered: row.appModel.revealInFileManager(row.model.filePath)
                        }
                        MenuEntry {
                            objectName: "removeItem"
                            text: qsTr("Retirer de la liste")
                            palette.windowText: Theme.red
                            palette.text: Theme.red
                            onTriggered: row.appModel.remove(row.rowId)
                        }
                    }
                }
            }
        }
    }


    // Made when asked for, gone once closed: rows stay light.
    Loader {
        id: releaseDialog
        active: false
        sourceComponent: ReleaseDialog {
            appModel: row.appModel
            rowId: row.rowId
            initialNotes: row.model.releaseNotes ? row.model.releaseNotes : ""
            initialRollout: row.model.rolloutPercent
            production: RowStatus.isProductionTrack(row.appModel.send.selectedTrack)
                        || RowStatus.isProductionTrack(row.model.track)
            onClosed: Qt.callLater(() => releaseDialog.active = false)
            Component.onCompleted: open()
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
