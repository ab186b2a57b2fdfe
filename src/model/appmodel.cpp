#include "appmodel.h"

#include "googleauth.h"
#include "keychainstore.h"
#include "storage.h"
#include "utf8.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QQmlEngine>

namespace {

// The UTF-8 text of a credential-store item; absent when there is none or it is not UTF-8.
std::optional<QString> storedText(const QString &account) {
    const auto bytes = KeychainStore::get(account);
    if (!bytes)
        return std::nullopt;
    return strictUtf8(*bytes);
}

} // namespace

AppModel::AppModel(QObject *parent)
    : AppModel(Updater::currentInstallTarget(), parent) {}

AppModel::AppModel(Updater::InstallTarget installTarget, QObject *parent)
    : QObject(parent)
    , m_filtered(&m_items)
    , m_installTarget(std::move(installTarget)) {
    // The list models are members; QML must never take them over.
    QQmlEngine::setObjectOwnership(&m_items, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_filtered, QQmlEngine::CppOwnership);

    // Signed in when a refresh token is stored; it is not checked with Google here.
    m_isSignedIn = storedText(GoogleAuth::shared().refreshAccount).has_value();
    refreshAccountText();

    // The history, with rows cut off by a previous exit marked as failed; nothing is saved.
    m_items.setItems(Storage::loadAtStartup());

    checkForUpdates(true);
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

QStringList AppModel::packages() const {
    QStringList names;
    for (const BuildItem &item : m_items.items())
        names.append(item.packageName);
    // Package names are compared by code point, which for ASCII is plain byte order.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void AppModel::setIsSignedIn(bool signedIn) {
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged();
    refreshAccountText();
}

void AppModel::setPendingUpdate(const std::optional<Updater::Manifest> &update) {
    m_pendingUpdate = update;
    Q_EMIT pendingUpdateChanged();
}

void AppModel::setFilterPackage(const std::optional<QString> &package) {
    m_filterPackage = package;
    m_filtered.setFilterPackage(package);
    Q_EMIT filterPackageChanged();
}

void AppModel::setSelectedTrack(PlayTrack track) {
    m_selectedTrack = track;
    Q_EMIT selectedTrackChanged();
}

void AppModel::setDropError(const std::optional<QString> &message) {
    m_dropError = message;
    Q_EMIT dropErrorChanged();
}

void AppModel::setIsAuthenticating(bool value) {
    m_isAuthenticating = value;
    Q_EMIT isAuthenticatingChanged();
}

void AppModel::setIsUpdating(bool value) {
    m_isUpdating = value;
    Q_EMIT isUpdatingChanged();
}

void AppModel::setProgress(const QUuid &id, const std::optional<QString> &text) {
    m_items.setProgress(id, text);
    Q_EMIT progressByIDChanged();
}

void AppModel::refreshAccountText() {
    // Read once per change of the signed-in state, never while drawing: each read is a round
    // trip to the credential store.
    QString text;
    if (m_isSignedIn)
        text = storedText(GoogleAuth::shared().emailAccount).value_or(QStringLiteral("Connecté"));
    if (text == m_accountText)
        return;
    m_accountText = text;
    Q_EMIT accountTextChanged();
}

void AppModel::save() {
    Storage::save(m_items.items());
}

void AppModel::remove(const BuildItem &item) {
    for (int row = m_items.indexOf(item.id); row >= 0; row = m_items.indexOf(item.id))
        m_items.removeAt(row);
    Q_EMIT itemsChanged();
    save();
}

void AppModel::remove(const QString &id) {
    BuildItem item;
    item.id = QUuid::fromString(id);
    if (!item.id.isNull())
        remove(item);
}

void AppModel::signOut() {
    KeychainStore::remove(GoogleAuth::shared().refreshAccount);
    KeychainStore::remove(GoogleAuth::shared().emailAccount);
    setIsSignedIn(false);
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
    if (!m_pendingUpdate)
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("version"), m_pendingUpdate->version);
    map.insert(QStringLiteral("url"), m_pendingUpdate->url);
    if (m_pendingUpdate->sha256)
        map.insert(QStringLiteral("sha256"), *m_pendingUpdate->sha256);
    if (m_pendingUpdate->notes)
        map.insert(QStringLiteral("notes"), *m_pendingUpdate->notes);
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
