import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrove

// The application's name, the add button, the package filter and the account control. When the
// width runs short, the filter and the account control give way (their texts elide); the icon,
// the name and the add button keep their size.
RowLayout {
    id: header

    required property AppModel appModel
    // The width the window gives the header, set from outside: the header's own width follows
    // its children, and reading it here would feed the layout back into itself.
    required property real availableWidth

    spacing: gap
    readonly property real gap: 10

    // Qt 6.4's layout drops changes of its items' sizes that arrive while it is itself being laid
    // out (the first rows and the sign-in state come in just after the window shows): one more
    // pass, once things have settled, puts every item back in its place.
    // A pass moves the spacing, and with it the room for the account, which asks for one more
    // pass: a few are needed before every item has its place, but they are counted, so that a
    // window at rest is not laid out (and drawn) again and again for ever.
    property int passesLeft: 0
    function layOutAgain() {
        if (passesLeft <= 0)
            return
        --passesLeft
        spacing = gap + 1
        spacing = Qt.binding(() => gap)
    }
    // Something outside the passes changed: a few passes again.
    function askLayOut() {
        passesLeft = 3
        Qt.callLater(layOutAgain)
    }
    onAvailableWidthChanged: askLayOut()
    onRoomForAccountChanged: Qt.callLater(layOutAgain)

    // The width the account control may take before its text is cut: what the fixed parts and
    // the filter at its narrowest leave. The filter gives way first.
    // Rounded down with a point to spare: the layout rounds each child's width up.
    readonly property real roomForAccount: Math.floor(availableWidth - appIcon.implicitWidth - appTitle.implicitWidth
                                           - addButton.implicitWidth
                                           - (filterPicker.visible ? filterPicker.Layout.minimumWidth
                                                                     + spacing : 0)
                                           - 4 * spacing) - 1

    SymbolIcon {
        id: appIcon
        objectName: "appIcon"
        symbol: "shippingbox.fill"
        size: 24
        color: Theme.accent
    }
    Label {
        id: appTitle
        objectName: "appTitle"
        text: "Vantrove"
        font.pointSize: Theme.title2
        font.weight: Font.DemiBold
    }
    PushButton {
        id: addButton
        objectName: "addButton"
        display: AbstractButton.IconOnly
        icon.source: Theme.icon("plus")
        implicitWidth: implicitHeight + 12
        text: qsTr("Ajouter des fichiers .aab")
        onClicked: header.appModel.intake.openFilePicker()
        ToolTip.text: text
        ToolTip.visible: hovered
        ToolTip.delay: 500
        Accessible.name: text
    }
    ChoiceBox {
        id: filterPicker
        objectName: "filterPicker"

        // The model's own list: read by entry, never copied into the scene.
        readonly property PackageListModel packageList: header.appModel.packageList
        readonly property var filter: header.appModel.filterPackage
        readonly property bool hasFilter: filter !== null && filter !== undefined

        visible: packageList.packageCount > 0
        onVisibleChanged: header.askLayOut()
        onImplicitWidthChanged: header.askLayOut()
        accessibleName: qsTr("App")
        // Narrow, the box names the choice in a word: "Toutes", or the package's last part.
        shortText: hasFilter ? String(filter).split(".").pop() : qsTr("Toutes")
        // Shrinks down to its minimum before the account control is cut.
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, 90)
        Layout.preferredWidth: implicitWidth
        Layout.maximumWidth: implicitWidth
        model: packageList
        textRole: "text"
        valueRole: "value"
        // Measured by the model, once per name: thousands of apps stay cheap.
        widestText: packageList.revision >= 0
                    ? Math.ceil(packageList.widestText(font, maximumContentWidth)) : 0
        // A filter naming a package that is no longer listed stays set: nothing is selected then.
        currentIndex: packageList.revision >= 0 && hasFilter
                      ? packageList.indexOf(String(filter)) : 0
        onActivated: index => {
            header.appModel.filterPackage = packageList.valueAt(index)
        }
    }
    Item {
        objectName: "headerSpace"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 0
        implicitHeight: 1
    }
    AuthControl {
        id: authControl
        objectName: "authControl"
        appModel: header.appModel
        onImplicitWidthChanged: header.askLayOut()
        Layout.fillWidth: true
        Layout.minimumWidth: Math.max(minimumWidth, Math.min(implicitWidth, header.roomForAccount))
        Layout.preferredWidth: implicitWidth
        Layout.maximumWidth: implicitWidth
    }
}
