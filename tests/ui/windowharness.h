#pragma once

#include "appmodel.h"
#include "builditem.h"
#include "uilanguage.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>
#include <memory>

// The real window scene over a real AppModel whose history was prepared on disk beforehand, so
// that rows can start in any saved status.
class WindowHarness {
public:
    // Writes the history, then creates the model and the window (shown, exposed).
    // `installTarget`: how the program counts as installed (by default, as this test program).
    explicit WindowHarness(const QList<BuildItem> &history = {}, QSize size = {620, 680},
                           Updater::InstallTarget installTarget = Updater::currentInstallTarget());
    ~WindowHarness();

    [[nodiscard]] AppModel &model() { return *m_model; }
    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }
    [[nodiscard]] QQmlEngine &engine() { return m_engine; }

    // The first object of the scene with this objectName, searched from the window's content.
    [[nodiscard]] QObject *find(const QString &objectName) const;
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    // The row item at a position of the list as shown, built on demand.
    [[nodiscard]] QQuickItem *row(int index) const;
    // A named object inside a row.
    [[nodiscard]] static QObject *inRow(QQuickItem *row, const QString &objectName);

    // Shows an item's status on screen, i.e. visible through all its ancestors.
    [[nodiscard]] bool isShown(const QString &objectName) const;

    // Replaces a row of the model in place (for states that are never saved, like uploading).
    void replaceRow(const BuildItem &item);

    // Lets the scene settle: pending bindings, polish and a frame.
    void settle() const;

private:
    QQmlEngine m_engine;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QQuickWindow> m_window;
};

// A row as saved in the history.
[[nodiscard]] BuildItem historyItem(const QString &packageName, BuildItem::Status status,
                                    const QString &track = QStringLiteral("internal"));

// Runs the test program in the language VANTROVE_TEST_LANG names (a locale such as
// en_US.UTF-8), as the window would with that LANG: call once, before any harness. Without the
// variable the texts stay as written (French). Returns the language chosen.
UiLanguage useLanguageOfTest();

// Points the start-up update check at a closed local port, so that it fails quietly at once.
void keepUpdateCheckLocal();

// An object's property, or an invalid value when there is no object.
[[nodiscard]] QVariant prop(QObject *object, const char *name);

// A real mouse click at the centre of the item.
void clickItem(QQuickWindow *window, QQuickItem *item);

// The item's rectangle in the scene's coordinates.
[[nodiscard]] QRectF sceneRect(const QQuickItem *item);
// Drawn: the item and each of its parents visible and not transparent.
[[nodiscard]] bool isShownInScene(const QQuickItem *item);
// Every named item with a size drawn below `item`, depth first.
void collectShownNamed(QQuickItem *item, QList<QQuickItem *> &out);
// An object of the scene by name below `item`, popups included: their items live in the
// window's overlay, outside the object tree of the window.
[[nodiscard]] QObject *findInScene(QQuickItem *item, const QString &name);
// An object of the window by name, in its object tree or in its overlay.
[[nodiscard]] QObject *findInWindow(const WindowHarness &harness, const QString &name);
[[nodiscard]] QQuickItem *itemInWindow(const WindowHarness &harness, const QString &name);

// Plays the browser of the sign-in: keeps the addresses it was asked to open.
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};
