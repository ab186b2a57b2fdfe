#include "appmodel.h"

#include "releaserules.h"
#include "storage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QQmlEngine>
#include <QtConcurrent>

AppModel::AppModel(QObject *parent)
    : AppModel(Updater::currentInstallTarget(), parent) {}

AppModel::AppModel(Updater::InstallTarget installTarget, QObject *parent)
    : QObject(parent)
    , m_filtered(&m_items)
    , m_packages(&m_items)
    , m_update(std::move(installTarget))
    , m_send(m_items)
    , m_intake(m_items)
    , m_tracks(m_items) {
    // The list models are members; QML must never take them over.
    QQmlEngine::setObjectOwnership(&m_items, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_filtered, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_packages, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_tracks, QQmlEngine::CppOwnership);

    connect(&m_account, &AccountController::isSignedInChanged, this, &AppModel::isSignedInChanged);
    connect(&m_account, &AccountController::isAuthenticatingChanged, this,
            &AppModel::isAuthenticatingChanged);
    connect(&m_account, &AccountController::isAccountKnownChanged, this,
            &AppModel::isAccountKnownChanged);
    connect(&m_account, &AccountController::signInHintChanged, this,
            &AppModel::signInHintChanged);
    connect(&m_account, &AccountController::accountTextChanged, this,
            &AppModel::accountTextChanged);
    connect(&m_account, &AccountController::failed, this,
            [this](const QString &text) { setDropError(text); });
    connect(&m_account, &AccountController::oauthClientChanged, this,
            &AppModel::oauthClientChanged);
    connect(&m_account, &AccountController::oauthClientRequested, this,
            &AppModel::oauthClientRequested);
    connect(&m_account, &AccountController::oauthClientSaved, this, &AppModel::oauthClientSaved);

    connect(&m_update, &UpdateController::pendingUpdateChanged, this,
            &AppModel::pendingUpdateChanged);
    connect(&m_update, &UpdateController::isUpdatingChanged, this, &AppModel::isUpdatingChanged);
    connect(&m_update, &UpdateController::updateProgressChanged, this,
            &AppModel::updateProgressChanged);
    connect(&m_update, &UpdateController::message, this,
            [this](const QString &text) { setDropError(text); });

    connect(&m_send, &SendController::isSendingChanged, this, &AppModel::isSendingChanged);
    connect(&m_send, &SendController::progressChanged, this, &AppModel::progressByIDChanged);
    connect(&m_send, &SendController::listChanged, this, &AppModel::listChanged);
    connect(&m_send, &SendController::signInRevoked, &m_account, &AccountController::signOut);
    connect(&m_tracks, &TracksController::listChanged, this, &AppModel::listChanged);
    connect(&m_tracks, &TracksController::signInRevoked, &m_account, &AccountController::signOut);

    connect(&m_intake, &IntakeController::message, this, &AppModel::setDropError);
    connect(&m_intake, &IntakeController::listChanged, this, &AppModel::listChanged);

    // A refused save leaves the file on disk as it was; say why rather than pretend it is kept.
    connect(&m_history, &HistoryWriter::refused, this,
            [this](const QString &text) { setDropError(text); });
}

void AppModel::start() {
    // Read off the interface thread: a long history takes a while to read and check.
    m_loadingHistory = true;
    Q_EMIT isLoadingHistoryChanged();
    connect(&m_historyLoad, &QFutureWatcher<Storage::LoadResult>::finished, this,
            [this] { historyRead(m_historyLoad.result()); });
    m_historyLoad.setFuture(QtConcurrent::run(&Storage::load));
    m_account.start();
    m_update.start();
}

void AppModel::historyRead(Storage::LoadResult history) {
    // Rows taken in meanwhile are newer: the history goes below them.
    m_items.appendItems(history.items);
    m_loadingHistory = false;
    const QList<BuildItem> rows = std::exchange(m_rowsWhileLoading, {});
    for (const BuildItem &row : rows)
        takeInFinishedRowNow(row);
    Q_EMIT isLoadingHistoryChanged();
    Q_EMIT itemsChanged();
    // A history that could not be read was set aside, or could not be: the user must know.
    if (!history.warning.isEmpty())
        setDropError(history.warning);
    // Rows repaired (a send cut off) are saved as the list shows them; so are changes made
    // while reading, which could not be saved before without losing the history.
    const bool changedMeanwhile = std::exchange(m_changedWhileLoading, false);
    if (history.repaired > 0 || changedMeanwhile)
        m_history.save(m_items.items());
}

QList<BuildItem> AppModel::filteredItems() const {
    if (!m_filterPackage)
        return items();
    QList<BuildItem> rows;
    for (const BuildItem &item : m_items.items()) {
        if (item.packageName == *m_filterPackage)
            rows.append(item);
    }
    return rows;
}

void AppModel::setIsSignedIn(bool signedIn) {
    m_account.setIsSignedIn(signedIn);
}

void AppModel::setPendingUpdate(const std::optional<Updater::Manifest> &update) {
    m_update.setPendingUpdate(update);
}

void AppModel::setFilterPackage(const std::optional<QString> &package) {
    if (package == m_filterPackage)
        return;
    m_filterPackage = package;
    m_filtered.setFilterPackage(package);
    Q_EMIT filterPackageChanged();
}

void AppModel::setSelectedTrack(PlayTrack track) {
    if (track == m_selectedTrack)
        return;
    m_selectedTrack = track;
    Q_EMIT selectedTrackChanged();
}

void AppModel::setDropError(const std::optional<QString> &message) {
    if (message == m_dropError)
        return;
    m_dropError = message;
    Q_EMIT dropErrorChanged();
}

void AppModel::listChanged() {
    Q_EMIT itemsChanged();
    // Saving before the history is read would write over it.
    if (m_loadingHistory)
        m_changedWhileLoading = true;
    else
        m_history.save(m_items.items());
}

void AppModel::handleDroppedFile(const QUrl &url) {
    m_intake.takeIn(url);
}

void AppModel::takeInFinishedRow(const BuildItem &row) {
    if (row.status != BuildItem::Status::sent && row.status != BuildItem::Status::failed)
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

void AppModel::handlePickedFiles(const QList<QUrl> &urls) {
    m_intake.takeIn(urls);
}

void AppModel::openFilePicker() {
    Q_EMIT filePickerRequested();
}

void AppModel::send(const BuildItem &item) {
    if (!isSignedIn())
        return;
    m_send.send(item.id, m_selectedTrack);
}

void AppModel::send(const QString &id) {
    BuildItem item;
    item.id = QUuid::fromString(id);
    if (!item.id.isNull())
        send(item);
}

void AppModel::runRowAction(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull() && isSignedIn())
        m_send.runAction(uuid);
}

void AppModel::verifyOnPlay(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull() && isSignedIn())
        m_send.verify(uuid);
}

bool AppModel::setReleaseChoices(const QString &id, const QString &notes, double rolloutPercent) {
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && m_send.setReleaseChoices(uuid, notes, rolloutPercent);
}

int AppModel::maxReleaseNotesLength() {
    return ReleaseRules::maxNotesLength;
}

int AppModel::releaseNotesLength(const QString &notes) {
    return int(ReleaseRules::notesLength(notes));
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

QVariantMap AppModel::progressByIDVariant() const {
    QVariantMap map;
    for (auto it = progressByID().cbegin(); it != progressByID().cend(); ++it)
        map.insert(it.key().toString(QUuid::WithoutBraces).toUpper(), it.value());
    return map;
}

QVariant AppModel::dropErrorVariant() const {
    return m_dropError ? QVariant(*m_dropError) : QVariant();
}

QVariant AppModel::pendingUpdateVariant() const {
    const std::optional<Updater::Manifest> update = m_update.pendingUpdate();
    if (!update)
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("version"), update->version);
    map.insert(QStringLiteral("url"), update->url);
    if (update->sha256)
        map.insert(QStringLiteral("sha256"), *update->sha256);
    if (update->notes)
        map.insert(QStringLiteral("notes"), *update->notes);
    return map;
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

void AppModel::setSelectedTrackRaw(const QString &raw) {
    if (const auto track = PlayTrack::fromRawValue(raw))
        setSelectedTrack(*track);
}
