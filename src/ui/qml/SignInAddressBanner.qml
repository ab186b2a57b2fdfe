import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// Shown while a sign-in waits for a browser that could not be started, or that gave no sign of
// life within a few seconds: the consent page's address, selectable and copyable, for the user
// to open by hand. The sign-in goes on listening for Google's redirect meanwhile; "Annuler" in
// the header ends it.
Rectangle {
    id: banner

    property string address

    radius: 10
    color: Theme.withAlpha(Theme.orange, 0.1)
    implicitHeight: column.implicitHeight + 24
    implicitWidth: column.implicitWidth + 24

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Label {
            objectName: "signInAddressText"
            Layout.fillWidth: true
            text: qsTr("Si la page de Google ne s'est pas ouverte dans ton navigateur, ouvre cette adresse\u00a0:")
            wrapMode: Text.Wrap
            font.pointSize: Theme.callout
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                id: field
                objectName: "signInAddressField"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: banner.address
                Accessible.name: qsTr("Adresse de connexion")
            }
            PushButton {
                objectName: "copySignInAddressButton"
                text: qsTr("Copier")
                onClicked: {
                    field.selectAll()
                    field.copy()
                    field.deselect()
                }
            }
        }
    }
}
