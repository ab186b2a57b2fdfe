#include "modalcover.h"

namespace {

// The popup an item of the overlay shows, when it shows one: Qt Quick Controls gives a popup's
// item the popup as its parent object (the overlay also holds the dimming behind a popup).
QObject *popupOf(QQuickItem *overlayChild) {
    QObject *owner = overlayChild->parent();
    return owner && owner->inherits("QQuickPopup") ? owner : nullptr;
}

} // namespace

ModalCover::ModalCover(QObject *parent)
    : QObject(parent) {}

void ModalCover::setItem(QQuickItem *item) {
    if (m_item == item)
        return;
    m_item = item;
    emit itemChanged();
    update();
}

void ModalCover::setOverlay(QQuickItem *overlay) {
    if (m_overlay == overlay)
        return;
    QObject::disconnect(m_childrenWatch);
    m_overlay = overlay;
    if (m_overlay)
        m_childrenWatch =
            connect(m_overlay, &QQuickItem::childrenChanged, this, &ModalCover::watchPopups);
    emit overlayChanged();
    watchPopups();
}

void ModalCover::watchPopups() {
    for (const QMetaObject::Connection &watch : std::as_const(m_popupWatches))
        QObject::disconnect(watch);
    m_popupWatches.clear();
    if (m_overlay) {
        for (QQuickItem *child : m_overlay->childItems()) {
            if (!popupOf(child))
                continue;
            m_popupWatches.append(
                connect(child, &QQuickItem::visibleChanged, this, &ModalCover::update));
        }
    }
    update();
}

void ModalCover::update() {
    bool covered = false;
    if (m_item && m_overlay) {
        for (QQuickItem *child : m_overlay->childItems()) {
            QObject *popup = popupOf(child);
            if (popup && child->isVisible() && popup->property("modal").toBool() &&
                !child->isAncestorOf(m_item)) {
                covered = true;
                break;
            }
        }
    }
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coveredChanged();
}
