import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A message with an icon on a lightly tinted background and a button that closes it.
Rectangle {
    id: banner

    property string text
    property string iconName
    property color tint: Theme.orange

    signal closeRequested()

    radius: 10
    color: Theme.withAlpha(tint, 0.1)
    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 24

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        SymbolIcon {
            objectName: "messageIcon"
            symbol: banner.iconName
            size: 18
            color: banner.tint
        }
        Label {
            objectName: "messageText"
            Layout.fillWidth: true
            text: banner.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: Theme.callout
        }
        FlatButton {
            objectName: "dismissMessageButton"
            Layout.alignment: Qt.AlignTop
            display: AbstractButton.IconOnly
            icon.source: Theme.icon("xmark")
            icon.width: 12
            icon.height: 12
            text: qsTr("Fermer le message")
            onClicked: banner.closeRequested()
            ToolTip.text: text
            ToolTip.visible: hovered
            ToolTip.delay: 500
            Accessible.name: text
        }
    }
}
