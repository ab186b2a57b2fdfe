#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

class BuildListModel;
struct BundleDetails;

// What the window shows of the check made before each send: the blocking problems of a bundle
// as soon as it is taken in (a one-line summary on its row, before "Envoyer"), everything read
// from one bundle for "Détails du bundle…", and the warnings a send asks to confirm before its
// upload. The bundles are read on the thread pool; nothing here waits.
class PreflightController : public QObject {
    Q_OBJECT
    // The bundle shown by "Détails du bundle…" (see detailsOf()); empty when none is.
    Q_PROPERTY(QVariantMap details READ details NOTIFY detailsChanged)
    Q_PROPERTY(bool isReadingDetails READ isReadingDetails NOTIFY detailsChanged)
    // The warnings of the send waiting for an answer, empty when none waits; and the row's name.
    Q_PROPERTY(QStringList pendingWarnings READ pendingWarnings NOTIFY pendingWarningsChanged)
    Q_PROPERTY(QString pendingWarningsTitle READ pendingWarningsTitle NOTIFY
                   pendingWarningsChanged)

public:
    explicit PreflightController(BuildListModel &items, QObject *parent = nullptr);

    [[nodiscard]] QVariantMap details() const { return m_details; }
    [[nodiscard]] bool isReadingDetails() const { return !m_detailsRow.isNull() && m_details.isEmpty(); }
    [[nodiscard]] QStringList pendingWarnings() const { return m_pendingWarnings; }
    [[nodiscard]] QString pendingWarningsTitle() const { return m_pendingTitle; }

    // Reads the row's bundle and puts the summary of its blocking problems on the row; returns
    // at once. Rows are read one after the other.
    void check(const QUuid &id);
    // "Détails du bundle…": reads the row's bundle again and shows it.
    Q_INVOKABLE void showDetails(const QString &id);
    Q_INVOKABLE void closeDetails();
    // The user's answer to the pending warnings.
    Q_INVOKABLE void answerWarnings(bool proceed);

    // Asks the window to confirm a send's warnings; true to go on. One question at a time: a
    // second send waits for the first answer.
    [[nodiscard]] QCoro::Task<bool> confirm(QUuid id, QStringList warnings);
    // The row's send was cancelled: its question, shown or waiting its turn, is answered no.
    void withdraw(const QUuid &id);

    // What the dialog shows of a bundle, its problems and warnings (for the row `id`).
    [[nodiscard]] QVariantMap detailsOf(const QUuid &id, const BundleDetails &details) const;

Q_SIGNALS:
    void detailsChanged();
    void pendingWarningsChanged();
    void warningsAnswered(bool proceed);

private:
    QCoro::Task<> runChecks();
    QCoro::Task<> runDetails(QUuid id);

    BuildListModel &m_items;
    QQueue<QUuid> m_toCheck;
    bool m_checking = false;
    QUuid m_detailsRow;
    QVariantMap m_details;
    QStringList m_pendingWarnings;
    QUuid m_pendingRow;
    // The sends whose question waits its turn, and those of them cancelled meanwhile.
    QSet<QUuid> m_waiting;
    QSet<QUuid> m_withdrawn;
    QString m_pendingTitle;
};
