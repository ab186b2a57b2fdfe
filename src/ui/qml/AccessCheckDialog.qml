import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// "Vérifier l'accès…": what stands between this set-up and a send, step by step (the check of
// `vantrove-cli doctor`), on the app the filter shows or the apps of the history. Each step's
// line comes in as it is known; the check can be cancelled, and closing the dialog cancels it.
Dialog {
    id: dialog
    objectName: "accessCheckDialog"

    required property AppModel appModel
    readonly property AccessCheckController check: appModel.accessCheck
    readonly property bool running: check.isRunning

    // Opens the dialog and starts a check on what the window shows.
    function start() {
        open()
        check.start(appModel.filterPackage)
    }

    title: qsTr("Vérifier l'accès à Google Play")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(600, parent ? parent.width - 24 : 600)
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)
    padding: 14
    closePolicy: Popup.CloseOnEscape
    onClosed: check.cancel()

    footer: DialogButtonBox {
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        bottomPadding: dialog.bottomPadding
        PushButton {
            objectName: "cancelAccessCheckButton"
            text: qsTr("Annuler")
            visible: dialog.running
            onClicked: dialog.check.cancel()
            Accessible.name: text
        }
        PushButton {
            objectName: "repeatAccessCheckButton"
            text: qsTr("Vérifier de nouveau")
            visible: !dialog.running
            onClicked: dialog.check.start(dialog.appModel.filterPackage)
            Accessible.name: text
        }
        PushButton {
            objectName: "closeAccessCheckButton"
            text: qsTr("Fermer")
            onClicked: dialog.close()
            Accessible.name: text
        }
    }

    // Made at each opening: see ShownContent.
    ShownContent {
        popup: dialog
        anchors.fill: parent
        sourceComponent: Component {
            ScrollView {
                id: scroller
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: scroller.availableWidth
                    spacing: 8

                    Label {
                        objectName: "accessCheckIntro"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        text: {
                            const apps = dialog.check.packages
                            const on = apps.length === 0 ? qsTr("aucune app (ajoute d'abord un bundle)")
                                     : apps.length === 1 ? qsTr("l'app %1").arg(apps[0])
                                                         : qsTr("les apps %1").arg(apps.join(", "))
                            return qsTr("Le trousseau, le client OAuth, le jeton, l'accès à l'API "
                                   + "Google Play sur %1 (une modification ouverte puis "
                                   + "supprimée : rien ne change sur Google Play), puis le proxy "
                                   + "et les autorités de certification.").arg(on)
                        }
                    }

                    Repeater {
                        objectName: "accessCheckLines"
                        model: dialog.check.lines
                        delegate: RowLayout {
                            id: lineRow
                            required property var modelData
                            required property int index
                            objectName: "accessCheckLine" + index
                            Layout.fillWidth: true
                            spacing: 8

                            Label {
                                objectName: "accessCheckMark"
                                Layout.alignment: Qt.AlignTop
                                text: lineRow.modelData.mark
                                font.bold: true
                                color: lineRow.modelData.verdict === "passed" ? Theme.green
                                     : lineRow.modelData.verdict === "failed" ? Theme.red
                                                                               : Theme.secondary
                                Accessible.ignored: true
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                // Selectable: an address or a project to copy into the console.
                                TextEdit {
                                    objectName: "accessCheckText"
                                    Layout.fillWidth: true
                                    readOnly: true
                                    selectByMouse: true
                                    textFormat: TextEdit.PlainText
                                    wrapMode: TextEdit.Wrap
                                    text: lineRow.modelData.text
                                    color: Theme.palette.windowText
                                    selectionColor: Theme.palette.highlight
                                    selectedTextColor: Theme.palette.highlightedText
                                    font.pointSize: Theme.callout
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: (lineRow.modelData.verdict === "passed" ? qsTr("Réussi : ")
                                                      : lineRow.modelData.verdict === "failed" ? qsTr("Échec : ")
                                                                                                : qsTr("Non vérifié : "))
                                                     + text
                                }
                                Label {
                                    objectName: "accessCheckDetail"
                                    Layout.fillWidth: true
                                    visible: lineRow.modelData.detail.length > 0
                                    text: qsTr("Google : « %1 »").arg(lineRow.modelData.detail)
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pointSize: Theme.caption
                                    color: Theme.secondary
                                }
                            }
                        }
                    }

                    RowLayout {
                        objectName: "accessCheckBusyRow"
                        visible: dialog.running
                        spacing: 8

                        Spinner {
                            objectName: "accessCheckBusy"
                            implicitWidth: 20
                            implicitHeight: 20
                            accessibleName: qsTr("Vérification de l'accès en cours")
                        }
                        Label {
                            text: qsTr("Vérification en cours…")
                            color: Theme.secondary
                        }
                    }

                    Label {
                        objectName: "accessCheckOutcome"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.bold: true
                        color: dialog.check.outcome === "passed" ? Theme.green
                             : dialog.check.outcome === "failed" ? Theme.red : Theme.secondary
                        text: dialog.check.outcome === "passed"
                              ? qsTr("Tout est prêt pour un envoi.")
                              : dialog.check.outcome === "failed"
                                ? qsTr("Une étape n'est pas passée : fais ce qu'elle dit, puis vérifie de nouveau.")
                                : dialog.check.outcome === "cancelled" ? qsTr("Vérification annulée.") : ""
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
