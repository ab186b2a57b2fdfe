#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

class BuildListModel;

// Taking bundles in: a dropped, picked or command-line file is inspected off the interface
// thread and becomes a ready row at the front of the list. Files given together come in the
// order given, the first on top, above every older row; a later batch comes above them.
class IntakeController : public QObject {
    Q_OBJECT

public:
    explicit IntakeController(BuildListModel &items, QObject *parent = nullptr);

    // Takes in one file. Addresses that are not local files (web links) are ignored; a file
    // without the .aab extension is refused with a message.
    void takeIn(const QUrl &url);
    // Dropped or picked files, in the order given.
    Q_INVOKABLE void takeIn(const QList<QUrl> &urls);
    // Asks the window for its file-open dialog; it answers with takeIn().
    Q_INVOKABLE void openFilePicker() { Q_EMIT filePickerRequested(); }

Q_SIGNALS:
    void filePickerRequested();
    // The message line's new text; nullopt clears it.
    void message(const std::optional<QString> &text);
    // A row was added; the list is to be saved.
    void listChanged();

private:
    // Files taken in together; its rows go on top of the list, below the rows of batches taken
    // in after it.
    struct Batch {
        // Rows that later batches put on top before this batch had any: its first row goes
        // below them.
        int rowsOfLaterBatches = 0;
        bool started = false;
    };

    QCoro::Task<> run(QList<QUrl> urls, std::shared_ptr<Batch> batch);

    BuildListModel &m_items;
    // The batches under way, the oldest first.
    QList<std::shared_ptr<Batch>> m_batches;
};
