import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The tracks of one app on Google Play: what each serves, with its status and share of users,
// when it was read, and the moves of each release, each confirmed with what it will change.
Dialog {
    id: panel
    objectName: "tracksPanel"

    required property AppModel appModel
    readonly property TracksController tracks: appModel.tracks

    // The height of the window's menu bar: the overlay covers it, the panel stays below it.
    property real barHeight: 0
    readonly property real roomHeight: parent ? parent.height - barHeight : 480

    title: qsTr("Google Play · %1").arg(tracks.packageName)
    modal: true
    parent: Overlay.overlay
    width: parent ? Math.min(560, parent.width - 24) : 420
    height: Math.min(620, roomHeight - 24)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Math.round(barHeight + (roomHeight - height) / 2)
    closePolicy: Popup.CloseOnEscape
    onClosed: {
        if (tracks.isOpen)
            tracks.close()
    }

    // Opens the confirmation of a move of a release.
    function ask(kind, track, percent, versionCode) {
        moveDialog.kind = kind
        moveDialog.track = track
        moveDialog.versionCode = versionCode
        moveDialog.startPercent = percent
        moveDialog.open()
    }

    // Shown while the controller has an app open; its requests of confirmation open the
    // confirmation.
    function follow() {
        if (panel.tracks.isOpen && !panel.visible)
            panel.open()
        else if (!panel.tracks.isOpen && panel.visible)
            panel.close()
    }
    Component.onCompleted: {
        panel.tracks.changed.connect(panel.follow)
        panel.tracks.confirmationRequested.connect(panel.ask)
    }
    Component.onDestruction: {
        panel.tracks.changed.disconnect(panel.follow)
        panel.tracks.confirmationRequested.disconnect(panel.ask)
    }

    footer: DialogButtonBox {
        PushButton {
            objectName: "closeTracksButton"
            text: qsTr("Fermer")
            onClicked: panel.close()
        }
    }

    // Made at each opening: see ShownContent.
    ShownContent {
        objectName: "tracksContent"
        popup: panel
        anchors.fill: parent
        sourceComponent: Component {
            ColumnLayout {
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "tracksReadTime"
                        Layout.fillWidth: true
                        text: panel.tracks.isLoading ? qsTr("Lecture des canaux…") : panel.tracks.readTimeText
                        color: Theme.secondary
                        elide: Text.ElideRight
                    }
                    Spinner {
                        visible: panel.tracks.isLoading || panel.tracks.isMoving
                        implicitWidth: 14
                        implicitHeight: 14
                        accessibleName: qsTr("Lecture en cours")
                    }
                    PushButton {
                        objectName: "refreshTracksButton"
                        text: qsTr("Actualiser")
                        enabled: !panel.tracks.isLoading && !panel.tracks.isMoving
                        onClicked: panel.tracks.refresh()
                    }
                }

                Label {
                    objectName: "tracksMoveText"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: panel.tracks.moveText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: panel.tracks.isMoving ? Theme.secondary : Theme.green
                }
                // The running move stops; before its commit nothing is committed.
                PushButton {
                    objectName: "cancelRunningMoveButton"
                    visible: panel.tracks.isMoving
                    text: qsTr("Annuler")
                    onClicked: panel.tracks.cancelMove()
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: panel.tracks.error.length > 0
                    spacing: 8
                    Label {
                        id: errorText
                        objectName: "tracksError"
                        Layout.fillWidth: true
                        text: panel.tracks.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.red
                        Accessible.description: panel.tracks.googleMessage
                        HoverHandler {
                            id: errorHover
                        }
                        ToolTip.text: qsTr("Google Play : %1").arg(panel.tracks.googleMessage)
                        ToolTip.visible: errorHover.hovered && panel.tracks.googleMessage.length > 0
                        ToolTip.delay: 300
                    }
                    PushButton {
                        objectName: "retryMoveButton"
                        visible: panel.tracks.canRetry
                        text: qsTr("Recommencer")
                        onClicked: panel.tracks.retry()
                    }
                }

                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: availableWidth

                    ColumnLayout {
                        width: parent.width
                        spacing: 10

                        Repeater {
                            objectName: "trackRepeater"
                            model: panel.tracks.tracks

                            delegate: ColumnLayout {
                                id: trackItem
                                objectName: "track_" + trackItem.modelData.track
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 4

                                Label {
                                    objectName: "trackLabel"
                                    Layout.fillWidth: true
                                    text: trackItem.modelData.label
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                Label {
                                    visible: trackItem.modelData.releases.length === 0
                                    text: qsTr("Rien sur ce canal")
                                    color: Theme.secondary
                                    font.pointSize: Theme.caption
                                }
                                Repeater {
                                    model: trackItem.modelData.releases

                                    delegate: RowLayout {
                                        id: releaseItem
                                        objectName: "release_" + trackItem.modelData.track + "_"
                                                    + releaseItem.modelData.versionCode
                                        required property var modelData
                                        Layout.fillWidth: true
                                        spacing: 8

                                        Label {
                                            objectName: "releaseText"
                                            Layout.fillWidth: true
                                            text: (releaseItem.modelData.name.length > 0
                                                   ? releaseItem.modelData.name + " (" + releaseItem.modelData.versionCodes + ")"
                                                   : releaseItem.modelData.versionCodes)
                                                  + " · " + releaseItem.modelData.statusText
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            font.pointSize: Theme.caption
                                        }
                                        // A control that acts looks like a button, framed.
                                        PushButton {
                                            id: actionsButton
                                            objectName: "releaseActionsButton"
                                            text: qsTr("Actions")
                                            enabled: !panel.tracks.isMoving && !panel.tracks.isLoading
                                            onClicked: actionsMenu.open()
                                            Accessible.name: qsTr("Actions sur %1").arg(releaseItem.modelData.versionCodes)
                                            // Read as a menu button (see FlatButton.qml).
                                            Accessible.ignored: true
                                            Item {
                                                objectName: "releaseActionsButtonAccessible"
                                                anchors.fill: parent
                                                Accessible.role: Accessible.ButtonMenu
                                                Accessible.name: actionsButton.Accessible.name
                                                Accessible.focusable: true
                                                Accessible.onPressAction: {
                                                    if (actionsButton.enabled)
                                                        actionsButton.clicked()
                                                }
                                            }

                                            Menu {
                                                id: actionsMenu
                                                objectName: "releaseActionsMenu"
                                                y: actionsButton.height

                                                MenuEntry {
                                                    objectName: "raiseItem"
                                                    text: qsTr("Augmenter le déploiement…")
                                                    visible: releaseItem.modelData.canRaise
                                                    height: visible ? implicitHeight : 0
                                                    onTriggered: panel.ask("rollout", trackItem.modelData.track,
                                                                           Math.min(100, releaseItem.modelData.percent * 2),
                                                                           releaseItem.modelData.versionCode)
                                                }
                                                MenuEntry {
                                                    objectName: "completeItem"
                                                    text: qsTr("Terminer le déploiement")
                                                    visible: releaseItem.modelData.canComplete
                                                    height: visible ? implicitHeight : 0
                                                    onTriggered: panel.ask("complete", trackItem.modelData.track, 100,
                                                                           releaseItem.modelData.versionCode)
                                                }
                                                MenuEntry {
                                                    objectName: "haltItem"
                                                    text: qsTr("Suspendre")
                                                    visible: releaseItem.modelData.canHalt
                                                    height: visible ? implicitHeight : 0
                                                    onTriggered: panel.ask("halt", trackItem.modelData.track, 100,
                                                                           releaseItem.modelData.versionCode)
                                                }
                                                MenuEntry {
                                                    objectName: "resumeItem"
                                                    text: qsTr("Reprendre")
                                                    visible: releaseItem.modelData.canResume
                                                    height: visible ? implicitHeight : 0
                                                    onTriggered: panel.ask("resume", trackItem.modelData.track, 100,
                                                                           releaseItem.modelData.versionCode)
                                                }
                                                MenuEntry {
                                                    objectName: "promoteItem"
                                                    text: qsTr("Promouvoir vers…")
                                                    visible: releaseItem.modelData.canPromote
                                                    height: visible ? implicitHeight : 0
                                                    onTriggered: panel.ask("promote", "", 100,
                                                                           releaseItem.modelData.versionCode)
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The confirmation of one move: its choices (the share, the target track, notes, priority),
    // and what it will change on Play.
    Dialog {
        id: moveDialog
        objectName: "moveDialog"

        property string kind: ""
        property string track: ""
        property real versionCode: 0
        property real startPercent: 100

        readonly property bool promoting: kind === "promote"
        readonly property string targetTrack: promoting
            ? (panel.tracks.trackNames[targetBox.currentIndex] ?? "") : track
        readonly property bool staged: (kind === "rollout")
                                       || (promoting && RowStatus.isProductionTrack(targetTrack))
        readonly property real percent: staged ? percentBox.value : 100
        readonly property int priority: promoting ? priorityBox.currentIndex - 1 : -1
        readonly property string notes: promoting ? notesField.text : ""
        readonly property string problem: visible ? panel.tracks.problem(kind, targetTrack, percent,
                                                                          versionCode, notes, priority) : ""
        readonly property string summary: visible ? panel.tracks.summary(kind, targetTrack, percent,
                                                                          versionCode, notes, priority) : ""

        title: promoting ? qsTr("Promouvoir la version %1").arg(String(versionCode)) : qsTr("Confirmer le changement")
        modal: true
        parent: Overlay.overlay
        width: parent ? Math.min(420, parent.width - 40) : 380
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: Math.round(panel.barHeight + Math.max(0, (panel.roomHeight - height) / 2))

        onAboutToShow: {
            percentBox.value = Math.max(1, Math.min(100, Math.round(moveDialog.startPercent)))
            notesField.text = ""
            priorityBox.currentIndex = 0
            if (moveDialog.promoting) {
                // The track asked for ("Assigner au canal"), else the first the version can go
                // to: never its own track, where it already is.
                const names = panel.tracks.trackNames
                const target = moveDialog.track.length > 0
                        ? moveDialog.track : panel.tracks.promotionTarget(moveDialog.versionCode)
                const wanted = names.indexOf(target)
                targetBox.currentIndex = wanted >= 0 ? wanted : 0
            }
        }

        footer: DialogButtonBox {
            PushButton {
                objectName: "confirmMoveButton"
                text: qsTr("Confirmer")
                enabled: moveDialog.problem.length === 0 && !panel.tracks.isMoving
                onClicked: moveDialog.accept()
            }
            PushButton {
                objectName: "cancelMoveButton"
                text: qsTr("Annuler")
                onClicked: moveDialog.reject()
            }
        }
        onAccepted: panel.tracks.move(moveDialog.kind, moveDialog.targetTrack, moveDialog.percent,
                                      moveDialog.versionCode, moveDialog.notes, moveDialog.priority)

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            RowLayout {
                visible: moveDialog.promoting
                Layout.fillWidth: true
                Label {
                    text: qsTr("Vers le canal")
                }
                ComboBox {
                    id: targetBox
                    objectName: "moveTargetBox"
                    Layout.fillWidth: true
                    // The labels, in the order of trackNames.
                    model: panel.tracks.trackLabels
                    Accessible.name: qsTr("Canal de destination")
                }
            }
            RowLayout {
                visible: moveDialog.staged
                Label {
                    text: qsTr("Part des utilisateurs")
                }
                SpinBox {
                    id: percentBox
                    objectName: "movePercentBox"
                    from: 1
                    to: 100
                    editable: true
                    Accessible.name: qsTr("Part des utilisateurs en pourcentage")
                }
                Label {
                    text: "%"
                }
            }
            TextField {
                id: notesField
                objectName: "moveNotesField"
                visible: moveDialog.promoting
                Layout.fillWidth: true
                placeholderText: qsTr("Notes de version (facultatives)")
                Accessible.name: qsTr("Notes de version")
            }
            RowLayout {
                visible: moveDialog.promoting
                Label {
                    text: qsTr("Priorité de mise à jour")
                }
                ComboBox {
                    id: priorityBox
                    objectName: "movePriorityBox"
                    model: [qsTr("Inchangée"), "0", "1", "2", "3", "4", "5"]
                    Accessible.name: qsTr("Priorité de mise à jour")
                }
            }
            Label {
                objectName: "moveSummary"
                Layout.fillWidth: true
                visible: moveDialog.problem.length === 0
                text: moveDialog.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "moveProblem"
                Layout.fillWidth: true
                visible: text.length > 0
                text: moveDialog.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.red
            }
        }
    }
}
