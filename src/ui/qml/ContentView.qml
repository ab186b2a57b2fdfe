import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The window's content. The root is the drop area, so that a drop anywhere in the window,
// margins and gaps included, reaches the model.
DropArea {
    id: root

    property var appModel
    // True while a drag carrying files hovers over the window.
    readonly property bool isTargeted: containsDrag

    // Drags that carry no file are refused at once: no frame, no drop.
    onEntered: drag => {
        if (!drag.hasUrls)
            drag.accepted = false
    }
    onDropped: drop => {
        if (!drop.hasUrls)
            return
        const urls = drop.urls
        for (let i = 0; i < urls.length; ++i)
            root.appModel.handleDroppedFile(urls[i])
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
            appModel: root.appModel
        }

        UpdateBanner {
            objectName: "updateBanner"
            Layout.fillWidth: true
            appModel: root.appModel
            visible: manifest !== null && manifest !== undefined
            manifest: root.appModel.pendingUpdate
        }

        MessageBanner {
            objectName: "messageBanner"
            Layout.fillWidth: true
            readonly property var message: root.appModel.dropError
            visible: message !== null && message !== undefined
            text: visible ? message : ""
            iconName: "exclamationmark.triangle.fill"
            tint: Theme.orange
        }

        RowLayout {
            objectName: "trackBar"
            Layout.fillWidth: true
            spacing: 8

            Label {
                text: "Envoyer vers"
                font.pointSize: Theme.caption
                color: Theme.secondary
            }
            ComboBox {
                id: trackPicker
                objectName: "trackPicker"
                textRole: "text"
                valueRole: "value"
                implicitContentWidthPolicy: ComboBox.WidestText
                model: [
                    { value: "internal", text: "Test interne" },
                    { value: "alpha", text: "Test fermé (alpha)" },
                    { value: "beta", text: "Test ouvert (bêta)" },
                    { value: "production", text: "Production" }
                ]
                // Bound by hand: indexOfValue() does not notify when the model is set.
                currentIndex: {
                    const raw = root.appModel.selectedTrack
                    for (let i = 0; i < model.length; ++i) {
                        if (model[i].value === raw)
                            return i
                    }
                    return -1
                }
                onActivated: index => root.appModel.selectedTrack = model[index].value
                Accessible.name: "Canal"
                // Screen readers open the list with the press action, then press an entry.
                Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

                // The style's own entry, plus the press action that Qt 6.4 leaves unwired.
                delegate: MenuItem {
                    width: ListView.view.width
                    text: modelData.text
                    font.weight: trackPicker.currentIndex === index ? Font.DemiBold : Font.Normal
                    highlighted: trackPicker.highlightedIndex === index
                    hoverEnabled: trackPicker.hoverEnabled
                    Accessible.onPressAction: clicked()
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        // Chosen on the unfiltered rows: a filter that matches nothing shows an empty list.
        ColumnLayout {
            objectName: "emptyState"
            visible: root.appModel.itemCount === 0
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
                text: "Glisse des .aab n'importe où dans la fenêtre"
                color: Theme.secondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Button {
                objectName: "chooseFilesButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Choisir des fichiers…"
                icon.source: Theme.icon("plus")
                onClicked: root.appModel.openFilePicker()
                Accessible.onPressAction: clicked()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

        ListView {
            id: list
            objectName: "buildList"
            visible: root.appModel.itemCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: root.appModel.filteredItems
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: "Fichiers"

            ScrollBar.vertical: ScrollBar {
                objectName: "listScrollBar"
                policy: ScrollBar.AlwaysOn
            }

            delegate: BuildRow {
                width: ListView.view.width - (list.ScrollBar.vertical ? list.ScrollBar.vertical.width : 0)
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
