#include "accesscheck.h"

#include "googleauth.h"
#include "http.h"
#include "keychainstore.h"
#include "oauthclient.h"
#include "playpublisher.h"
#include "serviceaccount.h"
#include "settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <curl/curl.h>

namespace AccessCheck {

namespace {

// An edit is opened and deleted: a short bound, the check waits for nothing longer.
constexpr int apiBoundSeconds = 30;

Line passed(Step step, QString message) {
    return {step, Verdict::passed, std::move(message), {}};
}

Line failed(Step step, QString message, QString detail = {}) {
    return {step, Verdict::failed, std::move(message), std::move(detail)};
}

Line skipped(Step step, QString message) {
    return {step, Verdict::skipped, std::move(message), {}};
}

QString quoted(const QString &text) {
    return QCoreApplication::translate("AccessCheck", "« %1 »").arg(text);
}

// Google's words beside a failure, as the line shows them.
QString withGoogle(QString text, const QString &googleMessage) {
    if (!googleMessage.isEmpty())
        text +=
            QCoreApplication::translate("AccessCheck", " (Google : %1)").arg(quoted(googleMessage));
    return text;
}

QString sourceText(OAuthClient::Source source) {
    switch (source) {
    case OAuthClient::Source::environment:
        return QCoreApplication::translate("AccessCheck",
                                           "celui des variables VANTROVE_GOOGLE_CLIENT_ID et "
                                           "VANTROVE_GOOGLE_CLIENT_SECRET");
    case OAuthClient::Source::imported:
        return QCoreApplication::translate("AccessCheck", "celui importé dans la fenêtre");
    case OAuthClient::Source::builtIn:
        return QCoreApplication::translate("AccessCheck", "celui de Vantrove");
    case OAuthClient::Source::none:
        break;
    }
    return {};
}

// What the token step says of a refused or failed grant.
Line tokenFailure(const std::exception &e, bool serviceAccount) {
    if (const auto *auth = dynamic_cast<const GoogleAuthError *>(&e)) {
        switch (auth->kind()) {
        case GoogleAuthError::Kind::grantRevoked:
            return failed(Step::token,
                          QCoreApplication::translate(
                              "AccessCheck",
                              "Google refuse la connexion enregistrée (expirée ou "
                              "révoquée) : reconnecte-toi à Google dans la fenêtre de "
                              "Vantrove."),
                          auth->googleMessage());
        case GoogleAuthError::Kind::notSignedIn:
            return failed(Step::token,
                          QCoreApplication::translate(
                              "AccessCheck", "Aucune connexion à Google enregistrée : connecte-toi "
                                             "dans la fenêtre de Vantrove, ou donne une clé avec "
                                             "--service-account."));
        case GoogleAuthError::Kind::badTokenResponse:
        case GoogleAuthError::Kind::oauthError:
            if (serviceAccount) {
                return failed(Step::token,
                              QCoreApplication::translate(
                                  "AccessCheck", "Google refuse la clé du compte de service (%1) : "
                                                 "vérifie dans la console Google Cloud (IAM ▸ "
                                                 "Comptes de service) que le compte et cette clé "
                                                 "existent et sont actifs, sinon crée une nouvelle "
                                                 "clé.")
                                  .arg(describe(e)));
            }
            return failed(Step::token, QCoreApplication::translate(
                                           "AccessCheck",
                                           "Google refuse le jeton (%1) : reconnecte-toi à Google "
                                           "dans la fenêtre de Vantrove.")
                                           .arg(describe(e)));
        default:
            break;
        }
    }
    if (dynamic_cast<const Http::TransportError *>(&e)) {
        return failed(Step::token,
                      QCoreApplication::translate(
                          "AccessCheck",
                          "Le serveur de jetons de Google est injoignable (%1) : vérifie "
                          "la connexion, le proxy et les autorités (dernière étape).")
                          .arg(describe(e)));
    }
    return failed(
        Step::token,
        QCoreApplication::translate("AccessCheck", "Pas de jeton d'accès : %1").arg(describe(e)));
}

struct Opened {
    std::optional<QString> editId;
    std::optional<Line> failure;
};

// Opens an edit on the package, reading Google's refusal itself (its reasons and metadata say
// what to do, which PlayPublisher's errors do not keep).
QCoro::Task<Opened> openEdit(QString token, QString packageName, QString account,
                             std::shared_ptr<Http::CancelToken> cancel) {
    const QByteArray address = QUrl(Settings::playApiBase()).toEncoded() + "/applications/" +
                               QUrl::toPercentEncoding(packageName) + "/edits";
    Http::Request request = Http::makeRequest(QUrl::fromEncoded(address, QUrl::StrictMode), 30);
    request.totalTimeoutSeconds = apiBoundSeconds;
    request.repeatable = false;
    request.maxBodyBytes = 256 * 1024;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.cancel = cancel;
    Opened opened;
    Http::Response response;
    try {
        auto sending = Http::data(request, "POST");
        response = co_await sending;
    } catch (const Http::TransportError &e) {
        opened.failure =
            failed(Step::api,
                   QCoreApplication::translate("AccessCheck",
                                               "API Google Play injoignable pour %1 (%2) : "
                                               "vérifie la connexion, le proxy et les autorités "
                                               "(dernière étape).")
                       .arg(packageName, e.description()),
                   e.detail());
        co_return opened;
    } catch (const Http::Cancelled &) {
        co_return opened;
    }
    const int status = response.status.value_or(0);
    if (status >= 200 && status < 300) {
        const QJsonObject edit = QJsonDocument::fromJson(response.body).object();
        if (edit.value(QLatin1String("id")).isString()) {
            opened.editId = edit.value(QLatin1String("id")).toString();
            co_return opened;
        }
        opened.failure =
            failed(Step::api, QCoreApplication::translate(
                                  "AccessCheck", "Réponse inattendue de l'API Google Play pour %1 "
                                                 "(modification sans identifiant) : réessaie plus "
                                                 "tard.")
                                  .arg(packageName));
        co_return opened;
    }
    const GoogleError refusal = GoogleError::read(status, response.body);
    opened.failure = failed(Step::api, refusalText(refusal, packageName, account), refusal.message);
    co_return opened;
}

QCoro::Task<std::optional<Line>> checkPackage(QString token, QString packageName,
                                              QString account,
                                              std::shared_ptr<Http::CancelToken> cancel) {
    auto opening = openEdit(token, packageName, account, cancel);
    const Opened opened = co_await opening;
    if (cancel && cancel->isCancelled()) {
        if (opened.editId) {
            const PlayPublisher publisher(token);
            auto discarding = publisher.discardEdit(packageName, *opened.editId);
            co_await discarding;
        }
        co_return std::nullopt;
    }
    if (opened.failure)
        co_return *opened.failure;
    // The delete is not cancelled: the edit opened goes again whatever happens meanwhile.
    PlayPublisher publisher(token);
    publisher.requestBoundSeconds = apiBoundSeconds;
    std::optional<QString> notDeleted;
    QString googleMessage;
    try {
        auto deleting = publisher.deleteEdit(packageName, *opened.editId);
        co_await deleting;
    } catch (const PlayPublisherError &e) {
        notDeleted = e.description();
        googleMessage = e.googleMessage();
    } catch (const std::exception &e) {
        notDeleted = describe(e);
    }
    if (notDeleted) {
        co_return failed(
            Step::api,
            QCoreApplication::translate("AccessCheck",
                                        "API Google Play : modification ouverte sur %1 mais pas "
                                        "supprimée (%2) : rien n'a changé sur Google Play, elle "
                                        "expirera seule ; réessaie plus tard.")
                .arg(packageName, *notDeleted),
            googleMessage);
    }
    co_return passed(Step::api, QCoreApplication::translate(
                                    "AccessCheck",
                                    "API Google Play accessible pour %1 (modification ouverte puis "
                                    "supprimée)")
                                    .arg(packageName));
}

QString maskedProxy(QString value) {
    if (!value.contains(QLatin1String("://")))
        value.prepend(QLatin1String("http://"));
    QUrl url(value);
    if (!url.isValid() || url.host().isEmpty())
        return quoted(value.section(QLatin1Char('@'), -1));
    const bool hasCredentials = !url.userInfo().isEmpty();
    url.setUserInfo({});
    QString shown = url.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
    if (hasCredentials)
        shown.insert(shown.indexOf(QLatin1String("://")) + 3, QLatin1String("***@"));
    return shown;
}

// Whether no_proxy takes the host out of the proxy, as curl reads it: "*", or a name the host is
// or ends with (a leading dot allowed).
bool bypassed(const QString &host, const QString &noProxy) {
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() &&
            (host == entry || host.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

} // namespace

QString markOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::passed:
        return QStringLiteral("✓");
    case Verdict::failed:
        return QStringLiteral("✗");
    case Verdict::skipped:
        return QStringLiteral("–");
    }
    return {};
}

QString stepName(Step step) {
    switch (step) {
    case Step::credentialStore:
        return QStringLiteral("credential-store");
    case Step::oauthClient:
        return QStringLiteral("oauth-client");
    case Step::token:
        return QStringLiteral("token");
    case Step::api:
        return QStringLiteral("api");
    case Step::network:
        return QStringLiteral("network");
    }
    return {};
}

QStringList packagesOf(const QList<BuildItem> &history) {
    QList<BuildItem> rows = history;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BuildItem &a, const BuildItem &b) { return a.date > b.date; });
    QStringList packages;
    for (const BuildItem &row : rows) {
        if (row.packageName.isEmpty() || packages.contains(row.packageName))
            continue;
        packages.append(row.packageName);
        if (packages.size() == maxHistoryPackages)
            break;
    }
    return packages;
}

QString refusalText(const GoogleError &refusal, const QString &packageName,
                    const QString &account) {
    const bool disabled = refusal.reasons.contains(QLatin1String("SERVICE_DISABLED")) ||
                          refusal.reasons.contains(QLatin1String("accessNotConfigured"));
    if (refusal.httpStatus == 403 && disabled) {
        const QString link = refusal.activationUrl.isEmpty()
                                 ? QString()
                                 : QStringLiteral(", %1").arg(refusal.activationUrl);
        if (refusal.project.isEmpty())
            return QCoreApplication::translate(
                       "AccessCheck",
                       "L'API Google Play Android Developer n'est pas activée dans le projet Google "
                       "Cloud de la clé ou du client OAuth : active-la dans la console Google Cloud "
                       "(API et services ▸ Bibliothèque)%1, puis réessaie dans quelques minutes.")
                .arg(link);
        return QCoreApplication::translate(
                   "AccessCheck",
                   "L'API Google Play Android Developer n'est pas activée dans le projet Google "
                   "Cloud %1 : active-la dans la console Google Cloud (API et services ▸ "
                   "Bibliothèque)%2, puis réessaie dans quelques minutes.")
            .arg(refusal.project, link);
    }
    if (refusal.httpStatus == 403) {
        const QString who =
            account.isEmpty()
                ? QCoreApplication::translate("AccessCheck", "Ce compte")
                : QCoreApplication::translate("AccessCheck", "Le compte %1").arg(account);
        return QCoreApplication::translate(
                   "AccessCheck", "%1 n'a pas accès à l'application %2 : invite-le dans la Play "
                                  "Console, « Utilisateurs et autorisations », avec le droit de "
                                  "publier des versions.")
            .arg(who, packageName);
    }
    if (refusal.httpStatus == 404) {
        return QCoreApplication::translate(
                   "AccessCheck", "L'application %1 n'existe pas sur Google Play pour ce compte : "
                                  "crée-la d'abord dans la Play Console (ou vérifie le nom du "
                                  "paquet).")
            .arg(packageName);
    }
    if (refusal.httpStatus == 401) {
        return QCoreApplication::translate(
                   "AccessCheck", "L'API Google Play refuse le jeton pour %1 : reconnecte-toi à "
                                  "Google dans la fenêtre de Vantrove.")
            .arg(packageName);
    }
    return withGoogle(QCoreApplication::translate(
                          "AccessCheck",
                          "L'API Google Play refuse d'ouvrir une modification sur %1 "
                          "(HTTP %2) : réessaie plus tard, et si cela dure, lis la "
                          "réponse de Google")
                          .arg(packageName)
                          .arg(refusal.httpStatus),
                      refusal.message) +
           QLatin1Char('.');
}

Line networkLine(const QProcessEnvironment &environment) {
    const QUrl api(Settings::playApiBase());
    const bool https = api.scheme() == QLatin1String("https");
    // Which variables curl reads, in its order, for the API's scheme.
    const QStringList names =
        https ? QStringList{QStringLiteral("https_proxy"), QStringLiteral("HTTPS_PROXY")}
              : QStringList{QStringLiteral("http_proxy")};
    QString proxyName;
    QString proxy;
    for (const QString &name : names + QStringList{QStringLiteral("all_proxy"),
                                                   QStringLiteral("ALL_PROXY")}) {
        if (!environment.value(name).isEmpty()) {
            proxyName = name;
            proxy = environment.value(name);
            break;
        }
    }
    const QString noProxy = environment.value(QStringLiteral("no_proxy"),
                                              environment.value(QStringLiteral("NO_PROXY")));
    QString text;
    if (proxy.isEmpty())
        text = QCoreApplication::translate("AccessCheck", "Aucun proxy");
    else if (bypassed(api.host().toLower(), noProxy))
        text = QCoreApplication::translate("AccessCheck",
                                           "Pas de proxy pour %1 (no_proxy), bien que %2 soit %3")
                   .arg(api.host(), proxyName, maskedProxy(proxy));
    else
        text = QCoreApplication::translate("AccessCheck", "Proxy %1 (%2)")
                   .arg(maskedProxy(proxy), proxyName);

    const QString caFile = environment.value(QStringLiteral("VANTROVE_CA_FILE"));
    const curl_version_info_data *curl = curl_version_info(CURLVERSION_NOW);
    const QString system =
        curl && curl->cainfo ? QCoreApplication::translate("AccessCheck", "celles du système (%1)")
                                   .arg(QString::fromLocal8Bit(curl->cainfo))
                             : QCoreApplication::translate("AccessCheck", "celles du système");
    if (caFile.isEmpty())
        return passed(Step::network,
                      text + QCoreApplication::translate("AccessCheck", ", autorités : ") + system);
    const QFileInfo info(caFile);
    if (!info.isFile() || !info.isReadable()) {
        return failed(Step::network,
                      text + QCoreApplication::translate(
                                 "AccessCheck", ", mais VANTROVE_CA_FILE désigne %1, illisible : "
                                                "corrige le chemin ou retire la variable.")
                                 .arg(quoted(caFile)));
    }
    return passed(
        Step::network,
        text + QCoreApplication::translate("AccessCheck", ", autorités : ") + system +
            QCoreApplication::translate("AccessCheck", " et celles de %1 (VANTROVE_CA_FILE)")
                .arg(quoted(caFile)));
}

QCoro::Task<QList<Line>> run(Options options, std::function<void(const Line &)> onLine) {
    QList<Line> lines;
    const auto add = [&lines, &onLine](const Line &line) {
        lines.append(line);
        if (onLine)
            onLine(line);
    };
    const bool serviceAccount = options.serviceAccountKey.has_value();
    const std::shared_ptr<Http::CancelToken> cancel = options.cancel;
    const auto cancelled = [&cancel] { return cancel && cancel->isCancelled(); };
    QString account;

    // 1. The credential store.
    bool storeUsable = serviceAccount;
    if (serviceAccount) {
        add(passed(Step::credentialStore,
                   QCoreApplication::translate(
                       "AccessCheck",
                       "Trousseau du système non utilisé (connexion par le compte de "
                       "service)")));
    } else {
        try {
            auto reading = KeychainStore::get(GoogleAuth::instance().emailAccount);
            const std::optional<QByteArray> email = co_await reading;
            if (email)
                account = QString::fromUtf8(*email);
            storeUsable = true;
            add(passed(
                Step::credentialStore,
                QCoreApplication::translate("AccessCheck", "Trousseau du système joignable")));
        } catch (const std::exception &e) {
            add(failed(Step::credentialStore, describe(e)));
        }
    }

    if (cancelled())
        co_return lines;

    // 2. The OAuth client, or the service account's key.
    std::optional<ServiceAccount::Key> key;
    bool clientUsable = false;
    if (serviceAccount) {
        const QString path = *options.serviceAccountKey;
        auto reading = QtConcurrent::run([path]() -> std::variant<ServiceAccount::Key, QString> {
            try {
                return ServiceAccount::readKeyFile(path);
            } catch (const std::exception &e) {
                return describe(e);
            }
        });
        const auto read = co_await reading;
        if (const auto *found = std::get_if<ServiceAccount::Key>(&read)) {
            key = *found;
            account = key->clientEmail;
            clientUsable = true;
            add(passed(Step::oauthClient, QCoreApplication::translate(
                                              "AccessCheck", "Clé du compte de service %1 lisible")
                                              .arg(account)));
        } else {
            // The key's own texts say what is wrong with it and what to do.
            add(failed(Step::oauthClient, std::get<QString>(read)));
        }
    } else if (!storeUsable) {
        add(skipped(Step::oauthClient,
                    QCoreApplication::translate(
                        "AccessCheck", "Client OAuth non vérifié : le trousseau doit d'abord "
                                       "répondre")));
    } else {
        try {
            auto asking = OAuthClient::current();
            const OAuthClient::Current current = co_await asking;
            auto reading = OAuthClient::configured();
            const std::optional<OAuthClient::Client> client = co_await reading;
            if (current.source == OAuthClient::Source::none || !client) {
                add(failed(Step::oauthClient, GoogleAuthError::notConfigured().description()));
            } else {
                clientUsable = true;
                add(passed(Step::oauthClient,
                           QCoreApplication::translate("AccessCheck", "Client OAuth configuré : %1")
                               .arg(sourceText(current.source))));
            }
        } catch (const std::exception &e) {
            add(failed(Step::oauthClient, describe(e)));
        }
    }

    if (cancelled())
        co_return lines;

    // 3. The token.
    std::optional<QString> token;
    if (!clientUsable) {
        add(skipped(Step::token, QCoreApplication::translate(
                                     "AccessCheck", "Jeton non demandé : corrige d'abord l'étape "
                                                    "précédente")));
    } else {
        try {
            if (key) {
                auto asking = ServiceAccount::accessToken(*key);
                token = co_await asking;
            } else {
                auto asking = GoogleAuth::instance().accessToken();
                token = co_await asking;
            }
            add(passed(
                Step::token,
                account.isEmpty()
                    ? QCoreApplication::translate("AccessCheck", "Jeton d'accès obtenu")
                    : QCoreApplication::translate("AccessCheck", "Jeton d'accès obtenu pour %1")
                          .arg(account)));
        } catch (const std::exception &e) {
            const Line line = tokenFailure(e, serviceAccount);
            add(line);
        }
    }

    if (cancelled())
        co_return lines;

    // 4. The API, on each app.
    if (!token) {
        add(skipped(Step::api, QCoreApplication::translate(
                                   "AccessCheck", "API Google Play non vérifiée : il faut d'abord "
                                                  "un jeton")));
    } else if (options.packages.isEmpty()) {
        add(skipped(Step::api,
                    QCoreApplication::translate("AccessCheck",
                                                "API Google Play non vérifiée : aucune application "
                                                "dans l'historique ; ") +
                        options.noAppsAdvice));
    } else {
        for (const QString &packageName : std::as_const(options.packages)) {
            auto checking = checkPackage(*token, packageName, account, cancel);
            const std::optional<Line> line = co_await checking;
            if (!line)
                co_return lines;
            add(*line);
        }
    }

    if (cancelled())
        co_return lines;

    // 5. The proxy and the authorities.
    add(networkLine(QProcessEnvironment::systemEnvironment()));
    co_return lines;
}

} // namespace AccessCheck
