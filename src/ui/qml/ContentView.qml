import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The window's content. The root is the drop area, so that a drop anywhere in the window,
// margins and gaps included, reaches the model.
DropArea {
    id: root

    required property AppModel appModel
    // The update banner's "Installer": the window asks first when a send would be cut off.
    signal installRequested()
    // True while a drag carrying local files hovers over the window.
    readonly property bool isTargeted: containsDrag

    // The local files among a drag's addresses; web links and other schemes are left out.
    function localFiles(urls) {
        const files = []
        for (let i = 0; i < urls.length; ++i) {
            if (String(urls[i]).startsWith("file:"))
                files.push(urls[i])
        }
        return files
    }

    // Drags that carry no local file are refused at once: no frame, no drop.
    onEntered: drag => {
        if (!drag.hasUrls || localFiles(drag.urls).length === 0)
            drag.accepted = false
    }
    onDropped: drop => {
        const files = drop.hasUrls ? localFiles(drop.urls) : []
        if (files.length === 0)
            return
        // Together, so that they come in the order given, the first on top.
        root.appModel.intake.takeIn(files)
        drop.accept(Qt.CopyAction)
    }

    ColumnLayout {
        id: body
        objectName: "body"
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Header {
            objectName: "header"
            Layout.fillWidth: true
            availableWidth: body.width
            appModel: root.appModel
        }

        UpdateBanner {
            objectName: "updateBanner"
            Layout.fillWidth: true
            appModel: root.appModel
            visible: manifest !== null && manifest !== undefined
            manifest: root.appModel.update.pendingUpdate
            onInstallRequested: root.installRequested()
        }

        MessageBanner {
            objectName: "messageBanner"
            Layout.fillWidth: true
            readonly property var message: root.appModel.message
            visible: message !== null && message !== undefined
            text: visible ? message : ""
            iconName: "exclamationmark.triangle.fill"
            tint: Theme.orange
            onCloseRequested: root.appModel.dismissMessage()
        }

        SignInAddressBanner {
            objectName: "signInAddressBanner"
            Layout.fillWidth: true
            visible: address !== ""
            address: root.appModel.account.signInAddress
        }

        RowLayout {
            objectName: "trackBar"
            Layout.fillWidth: true
            spacing: 8

            Label {
                text: qsTr("Envoyer vers")
                font.pointSize: Theme.caption
                color: Theme.secondary
            }
            ChoiceBox {
                id: trackPicker
                objectName: "trackPicker"
                accessibleName: qsTr("Canal")
                textRole: "text"
                valueRole: "value"
                // Every track Play holds for the app the filter shows (or the only app listed),
                // read once while signed in; the standard ones otherwise.
                model: TrackOptions {
                    id: tracks
                    source: root.appModel.tracks
                    packageName: {
                        if (!root.appModel.account.isSignedIn)
                            return ""
                        const filter = root.appModel.filterPackage
                        if (filter !== null && filter !== undefined)
                            return String(filter)
                        const list = root.appModel.packageList
                        return list.packageCount === 1 ? String(list.valueAt(1)) : ""
                    }
                }
                // Bound by hand: indexOfValue() does not notify when the model is set.
                currentIndex: tracks.revision >= 0
                              ? tracks.indexOfValue(root.appModel.send.selectedTrack) : -1
                onActivated: index => root.appModel.send.selectedTrack = tracks.valueAt(index)
            }
            Item {
                Layout.fillWidth: true
            }
        }

        // While the history is read, before any row is known: a neutral word, nothing moving.
        Label {
            objectName: "loadingState"
            visible: root.appModel.isLoadingHistory && root.appModel.itemCount === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: qsTr("Chargement de l'historique…")
            color: Theme.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        // Chosen on the unfiltered rows: a filter that matches nothing shows an empty list.
        ColumnLayout {
            objectName: "emptyState"
            visible: root.appModel.itemCount === 0 && !root.appModel.isLoadingHistory
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            // The spacers also fill the width: a nested layout is never wider than its widest
            // child allows, and the group must be centred in the whole window.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                symbol: "arrow.down.doc"
                size: 40
                color: Theme.secondary
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: body.width
                text: qsTr("Glisse des .aab n'importe où dans la fenêtre")
                color: Theme.secondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            PushButton {
                objectName: "chooseFilesButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Choisir des fichiers…")
                icon.source: Theme.icon("plus")
                onClicked: root.appModel.intake.openFilePicker()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

        ListView {
            id: buildList
            objectName: "buildList"
            visible: root.appModel.itemCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: root.appModel.filteredItems
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Fichiers")

            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                objectName: "listScrollBar"
                // Shown only when the rows do not fit; its gutter stays reserved either way, so
                // that the rows' width, and with it their height, does not depend on it.
                policy: buildList.contentHeight > buildList.height ? ScrollBar.AlwaysOn
                                                                    : ScrollBar.AlwaysOff
            }

            delegate: BuildRow {
                width: buildList.width - scrollBar.width
                appModel: root.appModel
            }
        }
    }

    // Drawn above everything while a file drag hovers; it never takes input.
    Rectangle {
        objectName: "dropFrame"
        anchors.fill: parent
        anchors.margins: 4
        z: 1000
        visible: root.isTargeted
        enabled: false
        radius: 12
        color: "transparent"
        border.width: 3
        border.color: Theme.accent
    }
}
