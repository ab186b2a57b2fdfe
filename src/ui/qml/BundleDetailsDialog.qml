import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// "Détails du bundle…": everything read from one bundle, its signing certificate (fingerprints
// selectable and copyable) and what the check before a send says of it.
Dialog {
    id: dialog
    objectName: "bundleDetailsDialog"

    required property PreflightController preflight
    readonly property var details: preflight.details
    readonly property bool reading: preflight.isReadingDetails
    readonly property string error: details.error !== undefined ? details.error : ""

    title: qsTr("Détails du bundle")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 40 : 560)
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    readonly property bool wanted: reading || Object.keys(details).length > 0
    closePolicy: Popup.CloseOnEscape
    // However it is closed, the controller forgets the bundle shown.
    onClosed: preflight.closeDetails()

    function follow() {
        if (dialog.wanted && !dialog.visible)
            dialog.open()
        else if (!dialog.wanted && dialog.visible)
            dialog.close()
    }
    Component.onCompleted: preflight.detailsChanged.connect(dialog.follow)
    Component.onDestruction: preflight.detailsChanged.disconnect(dialog.follow)

    footer: DialogButtonBox {
        PushButton {
            objectName: "closeDetailsButton"
            text: qsTr("Fermer")
            onClicked: dialog.reject()
        }
    }

    // A value from outside (a name, a fingerprint): plain text, selectable, copyable.
    component Value: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        color: Theme.palette.windowText
        selectionColor: Theme.palette.highlight
        selectedTextColor: Theme.palette.highlightedText
        font.pointSize: Theme.caption
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A certificate fingerprint (AA:BB:…): its lines break after a colon, never inside a pair.
    // In a fixed-pitch font each pair and its colon take three advances; the text is given a
    // width of whole pairs (and a pixel to spare), so that breaking anywhere breaks there. The
    // text stays as it is, for the selection and the copy.
    component Fingerprint: Item {
        id: print
        property alias text: printText.text
        property alias edit: printText
        property alias editName: printText.objectName
        Layout.fillWidth: true
        implicitHeight: printText.implicitHeight

        // Ten pairs laid out as the value is: the advance the text really takes (the font's
        // metrics, hinted, differ from it by a few percent, enough to shift a break).
        Text {
            id: pitch
            visible: false
            font: printText.font
            text: "AA:AA:AA:AA:AA:AA:AA:AA:AA:AA:"
        }
        Value {
            id: printText
            readonly property real pairWidth: pitch.contentWidth / 10
            width: pairWidth > 0 ? Math.max(1, Math.floor((print.width - 1) / pairWidth))
                                   * pairWidth + 1
                                 : print.width
            font.family: "monospace"
        }
    }
    component Name: Label {
        Layout.alignment: Qt.AlignTop
        color: Theme.secondary
        font.pointSize: Theme.caption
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
                    spacing: 10

                    Spinner {
                        objectName: "detailsBusy"
                        visible: dialog.reading
                        implicitWidth: 20
                        implicitHeight: 20
                        accessibleName: qsTr("Lecture du bundle…")
                    }
                    Label {
                        objectName: "detailsError"
                        Layout.fillWidth: true
                        visible: dialog.error.length > 0
                        text: dialog.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.red
                    }
                    Repeater {
                        objectName: "problemList"
                        model: dialog.details.problems !== undefined ? dialog.details.problems : []
                        delegate: Label {
                            required property string modelData
                            Layout.fillWidth: true
                            text: "⛔ " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.red
                        }
                    }
                    Repeater {
                        objectName: "warningList"
                        model: dialog.details.warnings !== undefined ? dialog.details.warnings : []
                        delegate: Label {
                            required property string modelData
                            Layout.fillWidth: true
                            text: "⚠ " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.orange
                        }
                    }
                    Repeater {
                        objectName: "informationList"
                        model: dialog.details.information !== undefined ? dialog.details.information : []
                        delegate: Label {
                            required property string modelData
                            Layout.fillWidth: true
                            text: "ℹ " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.secondary
                        }
                    }
                    Label {
                        objectName: "allGood"
                        Layout.fillWidth: true
                        visible: !dialog.reading && dialog.error.length === 0
                                 && dialog.details.problems !== undefined
                                 && dialog.details.problems.length === 0
                                 && dialog.details.warnings.length === 0
                        text: qsTr("Rien de ce que Google Play refuse d'ordinaire n'a été trouvé.")
                        wrapMode: Text.Wrap
                        color: Theme.green
                    }

                    GridLayout {
                        objectName: "detailsGrid"
                        Layout.fillWidth: true
                        visible: dialog.details.applicationId !== undefined
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 4

                        Name { text: qsTr("Fichier") }
                        Value { text: dialog.details.file !== undefined ? dialog.details.file : "" }
                        Name { text: qsTr("Paquet") }
                        Value { text: dialog.details.applicationId !== undefined ? dialog.details.applicationId : "" }
                        Name { text: qsTr("Version") }
                        Value { text: dialog.details.version !== undefined ? dialog.details.version : "" }
                        Name { text: "minSdk / targetSdk" }
                        Value {
                            text: dialog.details.minSdk !== undefined
                                  ? dialog.details.minSdk + " / " + dialog.details.targetSdk : ""
                        }
                        Name { text: qsTr("Débogable") }
                        Value { text: dialog.details.debuggable !== undefined ? dialog.details.debuggable : "" }
                        Name { text: qsTr("Modules") }
                        Value { text: dialog.details.modules !== undefined ? dialog.details.modules : "" }
                        Name { text: "ABI" }
                        Value { text: dialog.details.abis !== undefined ? dialog.details.abis : "" }
                        Name { text: qsTr("Bibliothèques natives") }
                        Value {
                            objectName: "nativeLibrariesValue"
                            text: dialog.details.nativeLibraries !== undefined ? dialog.details.nativeLibraries : ""
                        }
                        Name { text: qsTr("Composants") }
                        Value {
                            objectName: "componentsValue"
                            text: dialog.details.components !== undefined ? dialog.details.components : ""
                        }
                        Name { text: qsTr("Taille") }
                        Value { text: dialog.details.size !== undefined ? dialog.details.size : "" }
                        Name { text: qsTr("Taille par module") }
                        Value {
                            objectName: "moduleSizesValue"
                            text: dialog.details.moduleSizes !== undefined ? dialog.details.moduleSizes : ""
                        }
                        Name { text: qsTr("Mappage / symboles") }
                        Value {
                            objectName: "metadataValue"
                            text: dialog.details.metadata !== undefined ? dialog.details.metadata : ""
                        }
                        Name { text: qsTr("Autorisations") }
                        Value { text: dialog.details.permissions !== undefined ? dialog.details.permissions : "" }
                        Name { text: qsTr("Signature") }
                        Value {
                            objectName: "signatureValue"
                            text: dialog.details.signature !== undefined ? dialog.details.signature : ""
                        }
                        Name { text: qsTr("Titulaire") }
                        Value {
                            objectName: "subjectValue"
                            text: dialog.details.subject !== undefined ? dialog.details.subject : ""
                        }
                        Name { text: qsTr("Expire le") }
                        Value { text: dialog.details.notAfter !== undefined ? dialog.details.notAfter : "" }
                        Name { text: "SHA-256" }
                        Fingerprint {
                            id: sha256Print
                            editName: "certSha256Value"
                            text: dialog.details.certSha256 !== undefined ? dialog.details.certSha256 : ""
                        }
                        Name { text: "SHA-1" }
                        Fingerprint {
                            editName: "certSha1Value"
                            text: dialog.details.certSha1 !== undefined ? dialog.details.certSha1 : ""
                        }
                    }
                    FlatButton {
                        objectName: "copySha256Button"
                        visible: sha256Print.text.length > 0
                        text: qsTr("Copier l'empreinte SHA-256")
                        onClicked: {
                            sha256Print.edit.selectAll()
                            sha256Print.edit.copy()
                            sha256Print.edit.deselect()
                        }
                    }
                }
            }
        }
    }
}
