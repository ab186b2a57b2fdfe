#include "playpublishererror.h"

#include "retry.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>
#include <initializer_list>

PlayPublisherError::PlayPublisherError(Kind kind, QString description, QString googleMessage,
                                       std::optional<qint64> versionCode)
    : Error(std::move(description))
    , m_kind(kind)
    , m_googleMessage(std::move(googleMessage))
    , m_versionCode(versionCode) {}

PlayPublisherError PlayPublisherError::api(const QString &description) {
    return {Kind::api, description};
}

PlayPublisherError PlayPublisherError::refused(int httpStatus, const QString &googleMessage) {
    return {Kind::api,
            googleMessage.isEmpty()
                ? QCoreApplication::translate(
                      "PlayPublisherError",
                      "Google Play a refusé la requête (HTTP %1) sans en donner la "
                      "raison : réessaie plus tard, puis vérifie l'application dans "
                      "la Play Console.")
                      .arg(httpStatus)
                : QCoreApplication::translate(
                      "PlayPublisherError",
                      "Google Play a refusé la requête (HTTP %1) : le détail de "
                      "Google est donné à côté. Corrige ce qu'il indique, puis "
                      "recommence.")
                      .arg(httpStatus),
            googleMessage};
}

PlayPublisherError PlayPublisherError::unexpectedResponse(const QString &detail) {
    return {
        Kind::unexpectedResponse,
        QCoreApplication::translate("PlayPublisherError", "Réponse inattendue de l'API Play (%1)")
            .arg(detail)};
}

namespace {

using Kind = PlayPublisherError::Kind;

// One row of the table below: a kind, for an answer of this HTTP status (0: any) or carrying
// one of these machine names (a reason of "errors" or of an ErrorInfo, or the gRPC status).
struct Rule {
    Kind kind;
    std::initializer_list<int> statuses;
    std::initializer_list<const char *> names;
};

// Read from the top: the first row that matches gives the kind. Google's own names for each case
// are those of its API's error reference; the HTTP status alone decides only where no name
// did (a 403 is a missing permission once it is neither a disabled API nor a quota).
const std::array<Rule, 7> rules{{
    {Kind::apiDisabled, {}, {"accessNotConfigured", "SERVICE_DISABLED"}},
    {Kind::rateLimited,
     {429},
     {"rateLimitExceeded", "userRateLimitExceeded", "quotaExceeded", "dailyLimitExceeded",
      "RATE_LIMIT_EXCEEDED", "RESOURCE_EXHAUSTED"}},
    {Kind::packageNotFound, {}, {"applicationNotFound"}},
    {Kind::editConflict,
     {409},
     {"concurrentUpdate", "editConflict", "editDeleted", "editAlreadyCommitted", "editExpired",
      "ABORTED"}},
    {Kind::signInRefused, {401}, {"authError", "UNAUTHENTICATED"}},
    {Kind::permissionDenied,
     {403},
     {"userInsufficientPermission", "forbidden", "permissionDenied", "insufficientPermissions",
      "PERMISSION_DENIED"}},
    {Kind::unavailable,
     {500, 502, 503, 504},
     {"backendError", "internalError", "UNAVAILABLE", "INTERNAL"}},
}};

std::optional<Kind> kindOf(const GoogleError &error) {
    for (const Rule &rule : rules) {
        for (const char *name : rule.names) {
            if (error.hasReason(name) || error.status == QLatin1String(name))
                return rule.kind;
        }
    }
    for (const Rule &rule : rules) {
        for (const int status : rule.statuses) {
            if (error.httpStatus == status)
                return rule.kind;
        }
    }
    return std::nullopt;
}

QString waitText(std::chrono::milliseconds asked) {
    return roughDuration(asked);
}

} // namespace

PlayPublisherError PlayPublisherError::fromAnswer(int httpStatus, const QByteArray &body,
                                                  const QString &packageName,
                                                  std::optional<qint64> versionCode) {
    return fromGoogle(GoogleError::read(httpStatus, body), packageName, versionCode);
}

PlayPublisherError PlayPublisherError::rateLimited(std::chrono::milliseconds asked,
                                                   const QString &googleMessage) {
    if (asked.count() <= 0) {
        return {Kind::rateLimited,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "Google Play limite le nombre de requêtes de ce compte (quota de "
                    "l'API atteint) : réessaie dans quelques minutes."),
                googleMessage};
    }
    return {
        Kind::rateLimited,
        QCoreApplication::translate("PlayPublisherError",
                                    "Google Play demande d'attendre environ %1 avant une nouvelle "
                                    "requête (quota de l'API atteint) : réessaie après ce délai.")
            .arg(waitText(asked)),
        googleMessage};
}

PlayPublisherError PlayPublisherError::fromGoogle(const GoogleError &error,
                                                  const QString &packageName,
                                                  std::optional<qint64> versionCode) {
    const int httpStatus = error.httpStatus;
    const QString &message = error.message;
    // Play words these refusals the same way in every language of its API; the reason field,
    // when present, is the steadier of the two.
    if (message.contains(QLatin1String("may be created on draft app"))) {
        return {Kind::draftApp,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "L'application est encore à l'état de brouillon sur Google Play : "
                    "seule une version brouillon peut y être créée. Envoie-la en "
                    "brouillon, puis publie-la depuis la Play Console."),
                message};
    }
    if (message.contains(QLatin1String("cannot be sent for review automatically"))) {
        return {
            Kind::reviewNotAutomatic,
            QCoreApplication::translate("PlayPublisherError",
                                        "Google Play ne peut pas envoyer ces changements en examen "
                                        "automatiquement. Valide-les sans envoi en examen, puis "
                                        "envoie-les en examen depuis la Play Console."),
            message};
    }
    if (message.contains(QLatin1String("are sent for review automatically"))) {
        return {Kind::reviewIsAutomatic,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "Google Play envoie les changements de cette application en examen "
                    "automatiquement : valide-les sans demander l'envoi manuel."),
                message};
    }
    // Play's own refusal of notes in a language without a listing (at the commit), known by its
    // reason whatever its status says.
    if (error.hasReason("apkRecentChangesAddedForMissingLanguage")) {
        return {
            Kind::languageWithoutListing,
            QCoreApplication::translate(
                "PlayPublisherError",
                "Google Play refuse des notes de version dans une langue qui n'a "
                "pas de fiche pour %1 : retire les notes de cette langue ou ajoute "
                "sa fiche dans la Play Console, puis renvoie.")
                .arg(packageName.isEmpty()
                         ? QCoreApplication::translate("PlayPublisherError", "cette application")
                         : QCoreApplication::translate("PlayPublisherError", "l'application %1")
                               .arg(packageName)),
            message};
    }
    static const QRegularExpression usedCode(
        QStringLiteral("[Vv]ersion code (\\d+) has already been used"));
    const QRegularExpressionMatch used = usedCode.match(message);
    if (used.hasMatch() || error.hasReason("apkUpgradeVersionConflict") ||
        message.contains(QLatin1String("version code that has already been used"))) {
        std::optional<qint64> code = versionCode;
        if (used.hasMatch()) {
            bool ok = false;
            const qint64 named = used.captured(1).toLongLong(&ok);
            if (ok)
                code = named;
        }
        const QString description =
            code
                ? QCoreApplication::translate(
                      "PlayPublisherError",
                      "Le code de version %1 est déjà utilisé sur Google Play : "
                      "augmente versionCode dans le build, puis renvoie.")
                      .arg(*code)
                : QCoreApplication::translate(
                      "PlayPublisherError", "Ce code de version est déjà utilisé sur Google Play : "
                                            "augmente versionCode dans le build, puis renvoie.");
        return {Kind::versionCodeUsed, description, message, code};
    }
    if ((httpStatus == 404 && message.startsWith(QLatin1String("Package not found"))) ||
        kindOf(error) == Kind::packageNotFound) {
        return {Kind::packageNotFound,
                packageName.isEmpty()
                    ? QCoreApplication::translate(
                          "PlayPublisherError",
                          "Cette application n'existe pas sur Google Play pour ce "
                          "compte : crée-la d'abord dans la Play Console avec ce "
                          "compte, ou connecte-toi avec le compte qui la gère.")
                    : QCoreApplication::translate(
                          "PlayPublisherError",
                          "L'application %1 n'existe pas sur Google Play pour ce "
                          "compte : crée-la d'abord dans la Play Console avec ce "
                          "compte, ou connecte-toi avec le compte qui la gère.")
                          .arg(packageName),
                message};
    }
    const QString app = packageName.isEmpty()
                            ? QCoreApplication::translate("PlayPublisherError", "cette application")
                            : QCoreApplication::translate("PlayPublisherError", "l'application %1")
                                  .arg(packageName);
    switch (kindOf(error).value_or(Kind::api)) {
    case Kind::apiDisabled: {
        const QString project =
            error.project.isEmpty()
                ? QCoreApplication::translate("PlayPublisherError", "de ce compte")
                : QStringLiteral("%1").arg(error.project);
        return {Kind::apiDisabled,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "L'API Google Play Android Developer n'est pas activée pour le "
                    "projet Google Cloud %1 : active-la dans la console Google Cloud "
                    "(API et services), attends quelques minutes, puis recommence.")
                    .arg(project),
                message};
    }
    case Kind::rateLimited:
        return rateLimited(std::chrono::milliseconds(0), message);
    case Kind::editConflict:
        return {Kind::editConflict,
                QCoreApplication::translate(
                    "PlayPublisherError", "Un autre programme a modifié %1 sur Google Play pendant "
                                          "l'opération : rien n'a été validé, recommence.")
                    .arg(app),
                message};
    case Kind::signInRefused:
        return {Kind::signInRefused,
                QCoreApplication::translate("PlayPublisherError",
                                            "Google Play n'accepte pas la connexion de ce compte : "
                                            "reconnecte-toi à Google, puis recommence."),
                message};
    case Kind::permissionDenied:
        return {Kind::permissionDenied,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "Ce compte n'a pas le droit de publier %1 : dans la Play Console, "
                    "« Utilisateurs et autorisations », invite ce compte (ou le compte "
                    "de service) avec le droit de publier des versions, puis "
                    "recommence.")
                    .arg(app),
                message};
    case Kind::unavailable:
        return {Kind::unavailable,
                QCoreApplication::translate(
                    "PlayPublisherError", "Google Play est indisponible pour le moment (HTTP %1) : "
                                          "réessaie dans quelques minutes.")
                    .arg(httpStatus),
                message};
    case Kind::packageNotFound:
        break; // known above, by its reason
    default:
        return refused(httpStatus, message);
    }
    return refused(httpStatus, message);
}

PlayPublisherError PlayPublisherError::connectionLost(const QString &lastFailure, qint64 seconds,
                                                      const QString &cause) {
    if (!cause.isEmpty()) {
        return {Kind::connectionLost,
                QCoreApplication::translate(
                    "PlayPublisherError",
                    "Connexion à Google Play perdue : %1 ; réessayé pendant %2 s sans "
                    "succès. Vérifie la connexion Internet (et le proxy s'il y en a "
                    "un), puis renvoie.")
                    .arg(cause)
                    .arg(seconds),
                lastFailure};
    }
    return {Kind::connectionLost,
            QCoreApplication::translate(
                "PlayPublisherError",
                "Connexion à Google Play perdue : l'envoi a été réessayé pendant %1 s "
                "sans succès. Vérifie la connexion Internet, puis renvoie.")
                .arg(seconds),
            lastFailure};
}

PlayPublisherError PlayPublisherError::redirected(const QString &host) {
    return {Kind::redirected,
            QCoreApplication::translate(
                "PlayPublisherError",
                "Google Play a répondu par une redirection vers %1, refusée : un proxy "
                "ou un portail captif intercepte peut-être les échanges.")
                .arg(host)};
}

PlayPublisherError PlayPublisherError::uploadSessionExpired() {
    return {Kind::uploadSessionExpired,
            QCoreApplication::translate(
                "PlayPublisherError",
                "Google Play a clos la session d'upload avant la fin : renvoie l'AAB.")};
}

PlayPublisherError PlayPublisherError::commitUnconfirmed(const QString &lastFailure) {
    return {Kind::commitUnconfirmed,
            QCoreApplication::translate(
                "PlayPublisherError",
                "Envoi interrompu : la validation est partie mais la réponse de Google "
                "Play n'est pas arrivée. Vérifie sur Google Play avant de renvoyer."),
            lastFailure};
}

PlayPublisherError PlayPublisherError::invalidRelease(const QString &description) {
    return {Kind::invalidRelease, description};
}

PlayPublisherError PlayPublisherError::languageWithoutListing(const QStringList &languages,
                                                              const QStringList &listed) {
    const QString listedText = listed.join(QStringLiteral(", "));
    const QString description =
        languages.size() == 1
            ? QCoreApplication::translate("PlayPublisherError",
                                          "Notes de version refusées avant l'envoi : la langue %1 "
                                          "n'a pas de fiche sur Google Play (langues de "
                                          "l'application : %2). Retire ces notes ou ajoute la "
                                          "fiche dans la Play Console, puis renvoie.")
                  .arg(languages.first(), listedText)
            : QCoreApplication::translate("PlayPublisherError",
                                          "Notes de version refusées avant l'envoi : les langues "
                                          "%1 n'ont pas de fiche sur Google Play (langues de "
                                          "l'application : %2). Retire ces notes ou ajoute la "
                                          "fiche dans la Play Console, puis renvoie.")
                  .arg(languages.join(QStringLiteral(", ")), listedText);
    return {Kind::languageWithoutListing, description};
}
