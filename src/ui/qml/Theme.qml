pragma Singleton
import QtQuick

// Colours and text sizes shared by the window's views, derived from the system palette and the
// application font so that they follow the desktop's settings.
QtObject {
    readonly property SystemPalette palette: SystemPalette {
        colorGroup: SystemPalette.Active
    }

    readonly property color accent: palette.highlight
    readonly property color blue: "#0a6ee6"
    readonly property color orange: "#f08c00"
    readonly property color green: "#1e9e3c"
    readonly property color red: "#e0352b"
    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.6)

    readonly property real basePointSize: Qt.application.font.pointSize > 0
                                          ? Qt.application.font.pointSize : 10
    readonly property real title2: basePointSize * 1.45
    readonly property real callout: basePointSize * 1.0
    readonly property real caption: basePointSize * 0.9
    readonly property real caption2: basePointSize * 0.85

    function withAlpha(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    function icon(name) {
        return "qrc:/Vantrove/icons/" + name + ".svg"
    }
}
