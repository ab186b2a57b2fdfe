#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Whether an item sits behind an open modal popup (a dialog waiting for the user's answer) that
// does not hold it. What such a popup covers waits for that answer, so nothing behind it needs to
// move: the spinners stop there. Follows the popups as they open and close in the window's
// overlay (`Overlay.overlay`), which holds the item of every open popup.
class ModalCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool covered READ isCovered NOTIFY coveredChanged)
public:
    explicit ModalCover(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    [[nodiscard]] QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    [[nodiscard]] bool isCovered() const { return m_covered; }

Q_SIGNALS:
    void itemChanged();
    void overlayChanged();
    void coveredChanged();

private:
    void watchPopups();
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_childrenWatch;
    QList<QMetaObject::Connection> m_popupWatches;
    bool m_covered = false;
};
