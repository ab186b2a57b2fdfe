#include "windowharness.h"

#include "mainwindow.h"
#include "storage.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>

WindowHarness::WindowHarness(const QList<BuildItem> &history, QSize size,
                             Updater::InstallTarget installTarget) {
    keepUpdateCheckLocal();
    Storage::save(history);
    m_model = std::make_unique<AppModel>(std::move(installTarget));
    m_window.reset(createMainWindow(m_engine, *m_model));
    // As the shell does: the window first, then the start-up, whose answers come in later.
    m_model->start();
    if (!QTest::qWaitFor([this] { return m_model->account()->isAccountKnown(); }, 30000))
        qFatal("the sign-in state was never read");
    if (!QTest::qWaitFor([this] { return !m_model->isLoadingHistory(); }, 30000))
        qFatal("the history was never read");
    if (!m_window)
        qFatal("the window scene did not load");
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qFatal("the window was never exposed");
    settle();
}

WindowHarness::~WindowHarness() {
    // The window's bindings read the model: it goes first.
    m_window.reset();
    m_model.reset();
}

QObject *WindowHarness::find(const QString &objectName) const {
    if (m_window->objectName() == objectName)
        return m_window.get();
    return m_window->findChild<QObject *>(objectName);
}

QQuickItem *WindowHarness::item(const QString &objectName) const {
    return qobject_cast<QQuickItem *>(find(objectName));
}

QQuickItem *WindowHarness::row(int index) const {
    QObject *list = find(QStringLiteral("buildList"));
    if (!list)
        return nullptr;
    QQuickItem *result = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, result),
                              Q_ARG(int, index));
    return result;
}

QObject *WindowHarness::inRow(QQuickItem *row, const QString &objectName) {
    return row ? row->findChild<QObject *>(objectName) : nullptr;
}

bool WindowHarness::isShown(const QString &objectName) const {
    const QQuickItem *target = item(objectName);
    return target && target->isVisible();
}

void WindowHarness::replaceRow(const BuildItem &item) {
    BuildListModel *rows = m_model->itemsModel();
    const int index = rows->indexOf(item.id);
    if (index < 0)
        qFatal("no such row");
    rows->replace(index, item);
    settle();
}

void WindowHarness::settle() const {
    // A layout pass can change sizes that other bindings and layouts read, which are only laid
    // out again in the next frame: a few frames let such chains come to rest.
    for (int frame = 0; frame < 4; ++frame) {
        QCoreApplication::processEvents();
        if (m_window->isExposed()) {
            m_window->requestUpdate();
            QTest::qWaitFor([] { return false; }, 30);
        }
    }
    QCoreApplication::processEvents();
}

BuildItem historyItem(const QString &packageName, BuildItem::Status status, const QString &track) {
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = packageName;
    item.versionCode = 42;
    item.versionName = QStringLiteral("1.4.2");
    item.filePath = QStringLiteral("/nonexistent/%1.aab").arg(packageName);
    item.track = track;
    item.status = status;
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
    return item;
}

UiLanguage useLanguageOfTest() {
    const QByteArray wanted = qgetenv("VANTROVE_TEST_LANG");
    if (!wanted.isEmpty()) {
        qunsetenv("LANGUAGE");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", wanted);
    }
    return UiTranslation::install(*QCoreApplication::instance());
}

void keepUpdateCheckLocal() {
    qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
}

QVariant prop(QObject *object, const char *name) {
    return object ? object->property(name) : QVariant();
}

void clickItem(QQuickWindow *window, QQuickItem *item) {
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isShownInScene(const QQuickItem *item) {
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return true;
}

void collectShownNamed(QQuickItem *item, QList<QQuickItem *> &out) {
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (!isShownInScene(child))
            continue;
        if (!child->objectName().isEmpty() && child->width() > 0 && child->height() > 0)
            out.append(child);
        collectShownNamed(child, out);
    }
}

QObject *findInScene(QQuickItem *item, const QString &name) {
    if (item->objectName() == name)
        return item;
    if (QObject *child = item->findChild<QObject *>(name))
        return child;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QObject *found = findInScene(child, name))
            return found;
    }
    return nullptr;
}

QObject *findInWindow(const WindowHarness &harness, const QString &name) {
    if (QObject *found = harness.find(name))
        return found;
    return findInScene(harness.window()->contentItem(), name);
}

QQuickItem *itemInWindow(const WindowHarness &harness, const QString &name) {
    return qobject_cast<QQuickItem *>(findInWindow(harness, name));
}
