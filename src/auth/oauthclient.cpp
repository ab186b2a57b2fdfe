#include "oauthclient.h"

#include "durablefile.h"

#include "keychainstore.h"
#include "regularfile.h"
#include "settings.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoreApplication>
#include <exception>
#include <memory>

namespace OAuthClient {

namespace {

QString expected() {
    return QCoreApplication::translate(
        "OAuthClient",
        "Importe le fichier que la console Google Cloud télécharge pour un client OAuth de type "
        "« Application de bureau » (client_secret_….json).");
}

// The identifier file holds one short identifier; anything larger is not ours.
constexpr qint64 maxIdFileSize = 4096;

OAuthClientError failure(OAuthClientError::Kind kind, const QString &text) {
    return {kind, text};
}

// What a worker thread read: the bytes, or the French reason why not.
struct FileRead {
    std::optional<QByteArray> bytes;
    bool missing = false;
    QString problem;
};

FileRead readBounded(const QString &path, qint64 limit) {
    RegularFile file(QFile::encodeName(path));
    FileRead read;
    if (!file.isOpen()) {
        read.missing = file.isMissing();
        read.problem = file.failure();
        return read;
    }
    read.bytes = file.readAll(limit);
    if (!read.bytes)
        read.problem = file.failure();
    return read;
}

// GCC 12 destroys the temporaries of a full-expression holding co_await twice: a job started
// inside the co_await expression has its lambda (and the path and slot it holds) freed twice,
// which corrupts the heap while the worker still writes to the slot. So the job is started in
// a statement of its own and its future awaited by name, and results travel through a shared
// slot rather than as the awaited value.
QCoro::Task<> readOffThread(QString path, qint64 limit, std::shared_ptr<FileRead> slot) {
    QFuture<void> reading =
        QtConcurrent::run([path, limit, slot] { *slot = readBounded(path, limit); });
    co_await reading;
}

// Replaces the identifier file (temporary file beside it, then rename) or, with no content,
// removes it. Runs on a worker thread; false when the file system said no.
bool replaceIdFile(const QString &path, const std::optional<QByteArray> &content) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!content) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        if (!QFile::remove(path))
            return false;
        DurableFile::syncFolder(folder);
        return true;
    }
    if (!QDir().mkpath(folder))
        return false;
    return !DurableFile::replace(path, *content);
}

QCoro::Task<> replaceOffThread(QString path, std::optional<QByteArray> content,
                               std::shared_ptr<bool> done) {
    QFuture<void> writing =
        QtConcurrent::run([path, content, done] { *done = replaceIdFile(path, content); });
    co_await writing;
}

QByteArray idFileContent(const QString &id) {
    return QJsonDocument(QJsonObject{{QStringLiteral("client_id"), id}}).toJson();
}

// The identifier kept in the configuration folder; empty when there is none or it does not
// read.
QCoro::Task<> storedId(std::shared_ptr<QString> id) {
    auto read = std::make_shared<FileRead>();
    const QString path = Settings::oauthClientFile();
    co_await readOffThread(path, maxIdFileSize, read);
    if (!read->bytes)
        co_return;
    *id = QJsonDocument::fromJson(*read->bytes)
              .object()
              .value(QStringLiteral("client_id"))
              .toString()
              .trimmed();
}

// Puts back what the credential store held before a failed change; a store failing again
// here changes nothing for the caller, who reports the first failure.
QCoro::Task<> restoreSecret(std::optional<QByteArray> previous) {
    try {
        if (previous)
            co_await KeychainStore::set(*previous, secretAccount);
        else
            co_await KeychainStore::remove(secretAccount);
    } catch (const std::exception &) {
    }
}

bool isPlainToken(const QString &text) {
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return !text.isEmpty();
}

OAuthClientError notSaved(const QString &path) {
    return failure(OAuthClientError::Kind::notSaved,
                   QCoreApplication::translate(
                       "OAuthClient", "Le client OAuth n'a pas pu être enregistré dans « %1 ». "
                                      "Vérifie que ce dossier est accessible en écriture, puis "
                                      "réessaie.")
                       .arg(QFileInfo(path).absolutePath()));
}

} // namespace

OAuthClientError::OAuthClientError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

Client parseClientFile(const QByteArray &json, const QString &fileName) {
    using Kind = OAuthClientError::Kind;
    const QString name = QCoreApplication::translate("OAuthClient", "« %1 »").arg(fileName);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        throw failure(
            Kind::notJson,
            name +
                QCoreApplication::translate("OAuthClient", " n'est pas un fichier JSON lisible. ") +
                expected());
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("type")).toString() == QLatin1String("service_account"))
        throw failure(Kind::serviceAccount,
                      name +
                          QCoreApplication::translate(
                              "OAuthClient", " est une clé de compte de service, pas un client "
                                             "OAuth : elle sert à « vantrove-cli send "
                                             "--service-account ». ") +
                          expected());
    if (root.value(QStringLiteral("web")).isObject())
        throw failure(Kind::webClient,
                      name +
                          QCoreApplication::translate(
                              "OAuthClient", " est un client OAuth de type « Application Web » ; "
                                             "Vantrove a besoin d'un client de type « Application "
                                             "de bureau ». ") +
                          expected());
    const QJsonValue installedValue = root.value(QStringLiteral("installed"));
    if (!installedValue.isObject())
        throw failure(Kind::notOAuthClient,
                      name +
                          QCoreApplication::translate(
                              "OAuthClient", " n'est pas un fichier de client OAuth Google (objet "
                                             "« installed » attendu). ") +
                          expected());
    const QJsonObject installed = installedValue.toObject();
    Client client;
    for (const auto &[field, slot] :
         {std::pair{"client_id", &client.id}, std::pair{"client_secret", &client.secret}}) {
        *slot = installed.value(QLatin1String(field)).toString().trimmed();
        if (!isPlainToken(*slot))
            throw failure(Kind::incomplete,
                          name +
                              QCoreApplication::translate(
                                  "OAuthClient", " est incomplet (champ « %1 » manquant ou "
                                                 "invalide). ")
                                  .arg(QLatin1String(field)) +
                              expected());
    }
    return client;
}

Client fromText(const QString &id, const QString &secret) {
    const Client client{id.trimmed(), secret.trimmed()};
    if (!isPlainToken(client.id))
        throw failure(OAuthClientError::Kind::invalidText,
                      QCoreApplication::translate(
                          "OAuthClient", "Identifiant du client manquant ou invalide : colle "
                                         "l'« ID client » affiché par la console Google Cloud "
                                         "(…apps.googleusercontent.com), sans espace."));
    if (!isPlainToken(client.secret))
        throw failure(OAuthClientError::Kind::invalidText,
                      QCoreApplication::translate(
                          "OAuthClient", "Code secret du client manquant ou invalide : colle le "
                                         "« Code secret du client » affiché par la console Google "
                                         "Cloud, sans espace."));
    return client;
}

QCoro::Task<Client> readClientFile(QString path) {
    auto read = std::make_shared<FileRead>();
    co_await readOffThread(path, maxClientFileSize, read);
    const QString fileName = QFileInfo(path).fileName();
    if (!read->bytes)
        throw failure(OAuthClientError::Kind::unreadableFile,
                      QCoreApplication::translate("OAuthClient",
                                                  "Le fichier « %1 » n'a pas pu être lu (%2). ")
                              .arg(fileName, read->problem) +
                          expected());
    co_return parseClientFile(*read->bytes, fileName);
}

QCoro::Task<> store(Client client) {
    const QString path = Settings::oauthClientFile();
    const std::optional<QByteArray> previous = co_await KeychainStore::get(secretAccount);

    std::exception_ptr keychainFailure;
    try {
        co_await KeychainStore::setString(client.secret, secretAccount);
    } catch (const std::exception &) {
        keychainFailure = std::current_exception();
    }
    if (keychainFailure) {
        // Replacing is delete then add: the delete may have gone through.
        co_await restoreSecret(previous);
        std::rethrow_exception(keychainFailure);
    }

    auto written = std::make_shared<bool>(false);
    const std::optional<QByteArray> content = idFileContent(client.id);
    co_await replaceOffThread(path, content, written);
    if (*written)
        co_return;
    co_await restoreSecret(previous);
    throw notSaved(path);
}

QCoro::Task<> forget() {
    const QString path = Settings::oauthClientFile();
    // The identifier first: without it the secret is no longer used, whatever the store does.
    auto removed = std::make_shared<bool>(false);
    const std::optional<QByteArray> nothing;
    co_await replaceOffThread(path, nothing, removed);
    if (!*removed)
        throw notSaved(path);
    co_await KeychainStore::remove(secretAccount);
}

QCoro::Task<Current> current() {
    if (Settings::googleClientIdFromEnvironment())
        co_return Current{Source::environment, Settings::googleClientId()};
    auto id = std::make_shared<QString>();
    co_await storedId(id);
    if (!id->isEmpty())
        co_return Current{Source::imported, *id};
    const QString builtIn = Settings::googleClientId();
    if (!builtIn.isEmpty())
        co_return Current{Source::builtIn, builtIn};
    co_return Current{};
}

QCoro::Task<std::optional<Client>> configured() {
    if (Settings::googleClientIdFromEnvironment())
        co_return Client{Settings::googleClientId(), Settings::googleClientSecret()};
    auto id = std::make_shared<QString>();
    co_await storedId(id);
    if (!id->isEmpty()) {
        const std::optional<QByteArray> secret = co_await KeychainStore::get(secretAccount);
        if (!secret || secret->isEmpty())
            throw failure(OAuthClientError::Kind::incomplete,
                          QCoreApplication::translate(
                              "OAuthClient",
                              "Le code secret du client OAuth importé est introuvable "
                              "dans le trousseau : importe à nouveau le client "
                              "(Vantrove ▸ Client OAuth…)."));
        co_return Client{*id, QString::fromUtf8(*secret)};
    }
    const QString builtIn = Settings::googleClientId();
    if (builtIn.isEmpty())
        co_return std::nullopt;
    co_return Client{builtIn, Settings::googleClientSecret()};
}

} // namespace OAuthClient
