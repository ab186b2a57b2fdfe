import QtQuick
import QtQuick.Controls

// A pop-up choice that screen readers can use: the press action opens and closes the list, and
// each entry can be pressed. The box is as wide as its widest entry but never wider than
// maximumContentWidth, and it can be made narrower by a layout: a longer text gives way to its
// short form when it has one, else it is elided; the whole text stays in the tooltip and the
// accessible description.
ComboBox {
    id: control

    // The label the platform hides: what a screen reader calls the choice.
    property string accessibleName
    // What the box shows when the chosen entry does not fit whole: a shorter name of the same
    // choice, rather than a long text cut in its middle. Empty: the long text is elided.
    property string shortText
    property real maximumContentWidth: 220
    readonly property real textPadding: 4
    // Widest entry, worked out again whenever the entries change. A long list measured elsewhere
    // (by its model) sets this instead, and the entries are then never read here one by one.
    property real widestText: {
        // Read so that a new list of entries of the same length is measured again.
        if (control.model === undefined || control.model === null)
            return 0
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, metrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            Math.min(widestText, maximumContentWidth)
                            + 2 * textPadding + leftPadding + rightPadding)

    FontMetrics {
        id: metrics
        font: control.font
    }

    contentItem: Label {
        objectName: "choiceText"
        readonly property bool fits: metrics.advanceWidth(control.displayText)
                                     <= width - leftPadding - rightPadding + 0.5
        readonly property bool isShort: !fits && control.shortText !== ""
        leftPadding: control.textPadding
        rightPadding: control.textPadding
        text: isShort ? control.shortText : control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: control.palette.buttonText
        elide: isShort ? Text.ElideRight : Text.ElideMiddle
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
    }

    ToolTip.text: displayText
    ToolTip.visible: hovered && width < implicitWidth
    ToolTip.delay: 500
    Accessible.name: accessibleName
    Accessible.description: displayText
    Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

    delegate: MenuItem {
        id: entry

        required property int index

        width: ListView.view.width
        text: control.textAt(entry.index)
        font.weight: control.currentIndex === entry.index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === entry.index
        hoverEnabled: control.hoverEnabled
        Accessible.onPressAction: entry.clicked()
    }
}
