#include "controlaccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Qt Quick keeps an item's `Accessible` properties in an attached object that is the item's child.
QObject *attachedOf(const QQuickItem *item) {
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

// The attached states a control may set, as Qt Quick names them.
struct AttachedState {
    const char *name;
    void (*set)(QAccessible::State &);
};
constexpr AttachedState attachedStates[] = {
    {"checkable", [](QAccessible::State &s) { s.checkable = true; }},
    {"checked", [](QAccessible::State &s) { s.checked = true; }},
    {"editable", [](QAccessible::State &s) { s.editable = true; }},
    {"focusable", [](QAccessible::State &s) { s.focusable = true; }},
    {"focused", [](QAccessible::State &s) { s.focused = true; }},
    {"multiLine", [](QAccessible::State &s) { s.multiLine = true; }},
    {"readOnly", [](QAccessible::State &s) { s.readOnly = true; }},
    {"selected", [](QAccessible::State &s) { s.selected = true; }},
    {"selectable", [](QAccessible::State &s) { s.selectable = true; }},
    {"pressed", [](QAccessible::State &s) { s.pressed = true; }},
    {"checkStateMixed", [](QAccessible::State &s) { s.checkStateMixed = true; }},
    {"defaultButton", [](QAccessible::State &s) { s.defaultButton = true; }},
    {"passwordEdit", [](QAccessible::State &s) { s.passwordEdit = true; }},
    {"selectableText", [](QAccessible::State &s) { s.selectableText = true; }},
    {"searchEdit", [](QAccessible::State &s) { s.searchEdit = true; }},
};

// A control that has no accessible children: what it says is in its own attached properties.
class ControlInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    ControlInterface(QQuickItem *item, QAccessible::Role role)
        : QAccessibleObject(item), m_role(role) {}

    QWindow *window() const override { return item()->window(); }

    QAccessibleInterface *parent() const override {
        // The nearest accessible ancestor; the window itself above the scene's root.
        QQuickWindow *window = item()->window();
        const QQuickItem *root = window ? window->contentItem() : nullptr;
        for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
            if (up == root)
                return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(up))
                return face;
        }
        return nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QRect rect() const override {
        const QQuickItem *control = item();
        QQuickWindow *window = control->window();
        if (!window || !control->isVisible() || qFuzzyIsNull(control->opacity()))
            return {};
        const QPointF topLeft = control->mapToScene(QPointF(0, 0));
        return {window->mapToGlobal(topLeft.toPoint()),
                QSize(int(control->width()), int(control->height()))};
    }

    QAccessible::Role role() const override {
        const int role = attachedProperty("role").toInt();
        return role != QAccessible::NoRole ? QAccessible::Role(role) : m_role;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            // A button made before a screen reader came has not yet been given its text as
            // its name: the text is what the name would be.
            const QString name = attachedProperty("name").toString();
            return name.isEmpty() && m_role == QAccessible::Button
                       ? item()->property("text").toString()
                       : name;
        }
        case QAccessible::Description:
            return attachedProperty("description").toString();
        default:
            return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        for (const AttachedState &flag : attachedStates) {
            if (attachedProperty(flag.name).toBool())
                flag.set(state);
        }
        const QQuickItem *control = item();
        const QQuickWindow *window = control->window();
        const QRect bounds = rect();
        if (!window || !window->isVisible() || bounds.isNull())
            state.invisible = true;
        else if (!QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(bounds))
            state.offscreen = true;
        if (control->activeFocusOnTab())
            state.focusable = true;
        if (control->hasActiveFocus())
            state.focused = true;
        if (!control->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (role() == QAccessible::Button)
            names.append(pressAction());
        if (state().focusable)
            names.append(setFocusAction());
        return names;
    }
    void doAction(const QString &name) override {
        if (name == setFocusAction())
            item()->forceActiveFocus();
        else if (name == pressAction() && role() == QAccessible::Button && attached())
            // What the control's `Accessible.onPressAction` does, as Qt would have it done.
            QMetaObject::invokeMethod(attached(), "pressAction");
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }
    // Made when the scene or a screen reader first asks for it, possibly after this interface.
    QObject *attached() const {
        if (!m_attached)
            m_attached = attachedOf(item());
        return m_attached;
    }
    QVariant attachedProperty(const char *name) const {
        QObject *properties = attached();
        return properties ? properties->property(name) : QVariant();
    }

private:
    QAccessible::Role m_role;
    mutable QPointer<QObject> m_attached;
};

// A single-line text field. Its value is what the field shows: dots when it is masked.
class TextFieldInterface : public ControlInterface, public QAccessibleTextInterface {
public:
    using ControlInterface::ControlInterface;

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return shown();
        // Qt 6.4 empties the `Accessible.name` of a field that masks its text: such a field
        // gives its name in a property of its own as well.
        if (kind == QAccessible::Name) {
            const QString own = item()->property("accessibleName").toString();
            if (!own.isEmpty())
                return own;
        }
        return ControlInterface::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override {
        if (kind == QAccessible::Value && !item()->property("readOnly").toBool())
            item()->setProperty("text", text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = ControlInterface::state();
        state.editable = !item()->property("readOnly").toBool();
        state.passwordEdit = masked();
        if (item()->isEnabled())
            state.focusable = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return ControlInterface::interface_cast(type);
    }

    void selection(int index, int *start, int *end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = item()->property("selectionStart").toInt();
            *end = item()->property("selectionEnd").toInt();
        }
    }
    int selectionCount() const override {
        return item()->property("selectionStart") != item()->property("selectionEnd") ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
    void setSelection(int, int start, int end) override {
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        item()->setProperty("cursorPosition", position);
    }
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override {
        QRectF box;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box),
                                  Q_ARG(int, offset));
        QQuickWindow *window = item()->window();
        if (!window || box.isNull())
            return {};
        const QRectF inScene = item()->mapRectToScene(box);
        return {window->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize()};
    }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString shown() const { return item()->property("displayText").toString(); }
    bool masked() const { return item()->property("echoMode").toInt() != 0; } // TextInput.Normal
};

QAccessibleInterface *controlFactory(const QString &className, QObject *object) {
    auto *item = qobject_cast<QQuickItem *>(object);
    // Asked once per class of the object, from the most derived: answered at the first. The
    // first question may come while the object is being made, before its attached properties
    // are set: the kind of control is told by its class.
    if (!item || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (item->inherits("QQuickButton"))
        return new ControlInterface(item, QAccessible::Button);
    if (item->inherits("QQuickTextInput"))
        return new TextFieldInterface(item, QAccessible::EditableText);
    return nullptr;
}

} // namespace

namespace ControlAccessibility {

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(&controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ControlAccessibility
