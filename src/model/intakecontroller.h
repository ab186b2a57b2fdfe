#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>
#include <optional>

class BuildListModel;

// Taking bundles in: a dropped, picked or command-line file is inspected off the interface
// thread and becomes a ready row at the front of the list.
class IntakeController : public QObject {
    Q_OBJECT

public:
    explicit IntakeController(BuildListModel &items, QObject *parent = nullptr);

    // Takes in one file. Addresses that are not local files (web links) are ignored; a file
    // without the .aab extension is refused with a message.
    void takeIn(const QUrl &url);
    void takeIn(const QList<QUrl> &urls);

Q_SIGNALS:
    // The message line's new text; nullopt clears it.
    void message(const std::optional<QString> &text);
    // A row was added; the list is to be saved.
    void listChanged();

private:
    QCoro::Task<> run(QUrl url);

    BuildListModel &m_items;
};
