import QtQuick
import QtQuick.Templates as T

// The content of a popup, made each time it opens and taken down once it has closed. A popup's
// models are emptied as it closes (the tracks read, a bundle's details, the warnings asked), and
// a layout hidden with its popup keeps hold of the items its Repeater then destroys: the next
// change of the popup's width (a resize of the window) laid out items that were gone. Content
// that lives only while shown never holds the rows of a closed popup.
Loader {
    // Any popup: a Dialog is a Popup of the templates, not of the style.
    required property T.Popup popup

    active: popup.visible
}
