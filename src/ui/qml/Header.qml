import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The application's name, the add button, the package filter and the account control.
RowLayout {
    id: header

    property var appModel

    spacing: 10

    SymbolIcon {
        symbol: "shippingbox.fill"
        size: 24
        color: Theme.accent
    }
    Label {
        text: "Vantrove"
        font.pointSize: Theme.title2
        font.weight: Font.DemiBold
    }
    Button {
        id: addButton
        objectName: "addButton"
        display: AbstractButton.IconOnly
        icon.source: Theme.icon("plus")
        implicitWidth: implicitHeight + 12
        text: "Ajouter des fichiers .aab"
        onClicked: header.appModel.openFilePicker()
        ToolTip.text: text
        ToolTip.visible: hovered
        ToolTip.delay: 500
        Accessible.name: text
        Accessible.onPressAction: clicked()
    }
    ComboBox {
        id: filterPicker
        objectName: "filterPicker"

        readonly property var packages: header.appModel.packages
        readonly property var filter: header.appModel.filterPackage
        readonly property bool hasFilter: filter !== null && filter !== undefined

        visible: packages.length > 0
        implicitContentWidthPolicy: ComboBox.WidestText
        model: ["Toutes les apps"].concat(packages)
        // A filter naming a package that is no longer listed stays set: nothing is selected then.
        currentIndex: {
            if (!hasFilter)
                return 0
            const index = packages.indexOf(String(filter))
            return index < 0 ? -1 : index + 1
        }
        onActivated: index => {
            header.appModel.filterPackage = index <= 0 ? null : packages[index - 1]
        }
        Accessible.name: "App"
        // Screen readers open the list with the press action, then press an entry.
        Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

        // The style's own entry, plus the press action that Qt 6.4 leaves unwired.
        delegate: MenuItem {
            width: ListView.view.width
            text: modelData
            font.weight: filterPicker.currentIndex === index ? Font.DemiBold : Font.Normal
            highlighted: filterPicker.highlightedIndex === index
            hoverEnabled: filterPicker.hoverEnabled
            Accessible.onPressAction: clicked()
        }
    }
    Item {
        Layout.fillWidth: true
    }
    AuthControl {
        objectName: "authControl"
        appModel: header.appModel
        Layout.maximumWidth: Math.max(120, header.width / 2)
    }
}
