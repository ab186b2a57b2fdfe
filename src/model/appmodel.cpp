#include "appmodel.h"

#include "storage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QQmlEngine>
#include <QTimer>
#include <QtConcurrent>

#include <malloc.h>

AppModel::AppModel(QObject *parent)
    : AppModel(Updater::currentInstallTarget(), parent) {}

AppModel::AppModel(Updater::InstallTarget installTarget, QObject *parent)
    : QObject(parent)
    , m_filtered(&m_items)
    , m_packages(&m_items)
    , m_update(std::move(installTarget))
    , m_preflight(m_items)
    , m_send(m_items, m_account)
    , m_intake(m_items)
    , m_tracks(m_items)
    , m_share(m_items)
    , m_accessCheck(m_items) {
    QQmlEngine::setObjectOwnership(&m_preflight, QQmlEngine::CppOwnership);
    m_send.setPreflight(&m_preflight);
    m_send.setTracks(&m_tracks);
    connect(&m_intake, &IntakeController::rowAdded, &m_preflight, &PreflightController::check);
    // The list models are members; QML must never take them over.
    QQmlEngine::setObjectOwnership(&m_items, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_filtered, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_packages, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_tracks, QQmlEngine::CppOwnership);

    connect(&m_account, &AccountController::failed, this,
            [this](const QString &text) { setMessage(text); });
    connect(&m_update, &UpdateController::message, this,
            [this](const QString &text) { setMessage(text); });
    connect(&m_send, &SendController::listChanged, this, &AppModel::listChanged);
    connect(&m_send, &SendController::signInRevoked, &m_account, &AccountController::signOut);
    connect(&m_tracks, &TracksController::listChanged, this, &AppModel::listChanged);
    connect(&m_tracks, &TracksController::signInRevoked, &m_account, &AccountController::signOut);
    QQmlEngine::setObjectOwnership(&m_share, QQmlEngine::CppOwnership);
    connect(&m_share, &ShareController::listChanged, this, &AppModel::listChanged);
    connect(&m_share, &ShareController::signInRevoked, &m_account, &AccountController::signOut);
    connect(&m_intake, &IntakeController::message, this, &AppModel::setMessage);
    connect(&m_intake, &IntakeController::listChanged, this, &AppModel::listChanged);
    // A burst of files is saved once, when its last row is in.
    connect(&m_intake, &IntakeController::busyChanged, &m_history, &HistoryWriter::hold);
    // The controllers too: the window reaches them as sub-objects.
    QQmlEngine::setObjectOwnership(&m_account, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_send, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_update, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_intake, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_accessCheck, QQmlEngine::CppOwnership);

    m_historyPieces.setInterval(1);
    m_historyPieces.setTimerType(Qt::PreciseTimer);
    m_historyPieces.setSingleShot(true);
    connect(&m_historyPieces, &QTimer::timeout, this, &AppModel::appendHistoryPiece);

    m_othersPieces.setInterval(1);
    m_othersPieces.setTimerType(Qt::PreciseTimer);
    m_othersPieces.setSingleShot(true);
    connect(&m_othersPieces, &QTimer::timeout, this, &AppModel::takeInOthersPiece);

    // A refused save leaves the file on disk as it was; say why rather than pretend it is kept.
    connect(&m_history, &HistoryWriter::refused, this,
            [this](const QString &text) { setMessage(text); });
    connect(&m_history, &HistoryWriter::othersWrote, this, &AppModel::takeInOthers);
    // The list is shared, not copied: the writer's thread makes the rows of it.
    connect(&m_history, &HistoryWriter::historyLost, this,
            [this] { m_history.restore(m_items.items()); });
    // The first write may be the one that makes the folder.
    connect(&m_history, &HistoryWriter::idle, this, &AppModel::watchHistoryFolder);
    m_refreshSoon.setInterval(250);
    m_refreshSoon.setSingleShot(true);
    connect(&m_refreshSoon, &QTimer::timeout, &m_history, &HistoryWriter::refresh);
    connect(&m_folderWatch, &QFileSystemWatcher::directoryChanged, &m_refreshSoon,
            qOverload<>(&QTimer::start));
}

void AppModel::watchHistoryFolder() {
    if (m_folderWatch.directories().isEmpty() && !m_loadingHistory)
        m_folderWatch.addPath(Storage::folderPath());
}

void AppModel::start(History history) {
    // Read off the interface thread: a long history takes a while to read and check.
    m_loadingHistory = true;
    Q_EMIT isLoadingHistoryChanged();
    connect(&m_historyLoad, &QFutureWatcher<LoadedHistory>::finished, this, [this] {
        LoadedHistory loaded = m_historyLoad.future().takeResult();
        m_history.startFrom(std::move(loaded.known));
        historyRead(std::move(loaded.result));
    });
    if (history == History::Read)
        readHistory();
    m_account.start();
    m_update.start();
}

void AppModel::readHistory() {
    if (!m_loadingHistory || std::exchange(m_historyAsked, true))
        return;
    m_historyLoad.setFuture(QtConcurrent::run([] {
        LoadedHistory loaded{Storage::load(), {}};
        // Made here: the list's own rows are moved into the window, and are not copied.
        loaded.known = HistoryChanges::digestsOf(loaded.result.items);
        return loaded;
    }));
}

void AppModel::historyRead(Storage::LoadResult history) {
    m_historyRead = std::move(history);
    m_historyAppended = 0;
    m_items.reserve(m_items.rowCount() + m_historyRead.items.size());
    appendHistoryPiece();
}

void AppModel::appendHistoryPiece() {
    // A long history goes into the list piece by piece, one per turn of the event loop, so that
    // the window draws and answers in between; the first piece is small, so that rows show at
    // once. Rows taken in meanwhile are newer: the history goes below them.
    const qsizetype firstPiece = 500;
    const qsizetype piece = 5000;
    const qsizetype from = m_historyAppended;
    const qsizetype size = from == 0 ? firstPiece : piece;
    m_historyAppended = from + size;
    QList<BuildItem> rows;
    rows.reserve(size);
    const auto begin = m_historyRead.items.begin() + from;
    std::move(begin, begin + std::min(size, m_historyRead.items.size() - from),
              std::back_inserter(rows));
    m_items.appendItems(std::move(rows));
    if (from + size < m_historyRead.items.size()) {
        Q_EMIT itemsChanged();
        m_historyPieces.start();
        return;
    }
    const Storage::LoadResult history = std::exchange(m_historyRead, {});
    // What reading the file took (its text, each row's JSON, the rows read before they were
    // moved here) is given back to the system: the window keeps only its list.
    malloc_trim(0);
    m_loadingHistory = false;
    const QList<BuildItem> finished = std::exchange(m_rowsWhileLoading, {});
    for (const BuildItem &row : finished)
        takeInFinishedRowNow(row);
    Q_EMIT isLoadingHistoryChanged();
    Q_EMIT itemsChanged();
    // A history that could not be read was set aside, or could not be: the user must know.
    if (!history.warning.isEmpty())
        setMessage(history.warning);
    // Rows repaired (a send cut off) are saved as the list shows them, unless their send
    // ended meanwhile; so are changes made while reading, which could not be saved before
    // without losing the history.
    HistoryChanges repairs;
    for (const QUuid &id : history.interrupted)
        repairs.interrupt(id);
    if (!repairs.isEmpty())
        m_history.save(repairs);
    saveChanges();
    if (!m_othersPending.isEmpty())
        takeInOthersPiece();
    watchHistoryFolder();
}

void AppModel::saveChanges() {
    const HistoryChanges changes = m_items.takeChanges();
    if (changes.isEmpty())
        return;
    const quint64 number = m_history.save(changes);
    for (const QUuid &id : changes.ids())
        m_changedAt.insert(id, number);
}

void AppModel::takeInOthers(const HistoryChanges &changes, quint64 written) {
    for (const QUuid &id : changes.removed())
        m_othersPending.append({std::nullopt, id, {}, written});
    for (const HistoryChanges::Entry &entry : changes.entries())
        m_othersPending.append({entry.row, entry.row.id, entry.after, written});
    // Rows still being read may be among those they changed: taken in once they are all in.
    if (!m_othersPieces.isActive() && !m_loadingHistory)
        takeInOthersPiece();
}

void AppModel::takeInOthersPiece() {
    // A few rows per turn of the event loop: each is looked up in the whole list.
    constexpr qsizetype piece = 32;
    QSet<QUuid> taken;
    qsizetype done = 0;
    for (; done < m_othersPending.size() && done < piece; ++done) {
        const OthersRow &other = m_othersPending.at(done);
        // This window's own change of the row is newer than what was read, and is on its way;
        // a row it is sending or checking is its own until the send ends.
        if (m_changedAt.value(other.id) > other.written || m_send.isBusy(other.id))
            continue;
        const int index = m_items.indexOf(other.id);
        if (!other.row) {
            if (index >= 0)
                m_items.removeAt(index);
        } else if (index >= 0) {
            if (!(m_items.items().at(index) == *other.row))
                m_items.replace(index, *other.row);
        } else {
            const int above = other.after.isNull() ? -1 : m_items.indexOf(other.after);
            m_items.insertAt(above + 1, *other.row);
        }
        taken.insert(other.id);
    }
    m_othersPending.remove(0, done);
    m_items.forgetChanges(taken);
    if (!taken.isEmpty())
        Q_EMIT itemsChanged();
    if (!m_othersPending.isEmpty())
        m_othersPieces.start();
}

void AppModel::setFilterPackage(const std::optional<QString> &package) {
    if (package == m_filterPackage)
        return;
    m_filterPackage = package;
    m_filtered.setFilterPackage(package);
    Q_EMIT filterPackageChanged();
}

void AppModel::setMessage(const std::optional<QString> &message) {
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void AppModel::listChanged() {
    Q_EMIT itemsChanged();
    // Changes made before the history is read wait in the list model: the writer lays them on
    // a file it has not seen otherwise.
    if (!m_loadingHistory)
        saveChanges();
}

void AppModel::takeInFinishedRow(const BuildItem &row) {
    // A finished send or move, or a dry run's row of its own.
    if (row.status != BuildItem::Status::sent && row.status != BuildItem::Status::failed &&
        row.status != BuildItem::Status::validated)
        return;
    // The row it replaces may be among those still being read.
    if (m_loadingHistory) {
        m_rowsWhileLoading.append(row);
        return;
    }
    takeInFinishedRowNow(row);
}

void AppModel::takeInFinishedRowNow(const BuildItem &row) {
    const int index = m_items.indexOf(row.id);
    if (index >= 0 && !m_send.isBusy(row.id)) {
        m_items.replace(index, row);
    } else {
        BuildItem added = row;
        if (index >= 0)
            added.id = QUuid::createUuid();
        m_items.insertAtFront(added);
    }
    listChanged();
}

void AppModel::remove(const BuildItem &item) {
    for (int row = m_items.indexOf(item.id); row >= 0; row = m_items.indexOf(item.id))
        m_items.removeAt(row);
    listChanged();
}

void AppModel::remove(const QString &id) {
    BuildItem item;
    item.id = QUuid::fromString(id);
    if (!item.id.isNull())
        remove(item);
}

bool AppModel::fileExists(const QString &path) {
    return QFileInfo::exists(path);
}

void AppModel::revealInFileManager(const QString &path) {
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        // No file manager answers on the bus: open the containing folder.
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}

QVariant AppModel::messageVariant() const {
    return m_message ? QVariant(*m_message) : QVariant();
}

QVariant AppModel::filterPackageVariant() const {
    return m_filterPackage ? QVariant(*m_filterPackage) : QVariant();
}

void AppModel::setFilterPackageVariant(const QVariant &value) {
    if (value.isNull() || !value.isValid())
        setFilterPackage(std::nullopt);
    else
        setFilterPackage(value.toString());
}

