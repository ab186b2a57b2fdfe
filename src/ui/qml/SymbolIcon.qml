import QtQuick
import QtQuick.Controls.impl

// One of the program's symbol icons, tinted with a single colour.
IconImage {
    id: symbolIcon

    property string symbol
    property int size: 16

    source: symbol.length > 0 ? Theme.icon(symbol) : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    color: Theme.palette.windowText
}
