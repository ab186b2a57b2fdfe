#include "playpublishererror.h"

#include <QRegularExpression>

PlayPublisherError::PlayPublisherError(Kind kind, QString description, QString googleMessage,
                                       std::optional<qint64> versionCode)
    : Error(std::move(description))
    , m_kind(kind)
    , m_googleMessage(std::move(googleMessage))
    , m_versionCode(versionCode) {}

PlayPublisherError PlayPublisherError::api(const QString &message) {
    return {Kind::api, message, message};
}

PlayPublisherError PlayPublisherError::unexpectedResponse(const QString &detail) {
    return {Kind::unexpectedResponse,
            QStringLiteral("Réponse inattendue de l'API Play (%1)").arg(detail)};
}

PlayPublisherError PlayPublisherError::fromGoogle(int httpStatus, const QString &message,
                                                  const QString &reason, const QString &packageName,
                                                  std::optional<qint64> versionCode) {
    // Play words these refusals the same way in every language of its API; the reason field,
    // when present, is the steadier of the two.
    if (message.contains(QLatin1String("may be created on draft app"))) {
        return {Kind::draftApp,
                QStringLiteral("L'application est encore à l'état de brouillon sur Google Play : "
                               "seule une version brouillon peut y être créée. Envoie-la en "
                               "brouillon, puis publie-la depuis la Play Console."),
                message};
    }
    if (message.contains(QLatin1String("cannot be sent for review automatically"))) {
        return {Kind::reviewNotAutomatic,
                QStringLiteral("Google Play ne peut pas envoyer ces changements en examen "
                               "automatiquement. Valide-les sans envoi en examen, puis "
                               "envoie-les en examen depuis la Play Console."),
                message};
    }
    if (message.contains(QLatin1String("are sent for review automatically"))) {
        return {Kind::reviewIsAutomatic,
                QStringLiteral("Google Play envoie les changements de cette application en examen "
                               "automatiquement : valide-les sans demander l'envoi manuel."),
                message};
    }
    static const QRegularExpression usedCode(
        QStringLiteral("[Vv]ersion code (\\d+) has already been used"));
    const QRegularExpressionMatch used = usedCode.match(message);
    if (used.hasMatch() || reason == QLatin1String("apkUpgradeVersionConflict") ||
        message.contains(QLatin1String("version code that has already been used"))) {
        std::optional<qint64> code = versionCode;
        if (used.hasMatch()) {
            bool ok = false;
            const qint64 named = used.captured(1).toLongLong(&ok);
            if (ok)
                code = named;
        }
        const QString description =
            code ? QStringLiteral("Le code de version %1 est déjà utilisé sur Google Play : "
                                  "augmente versionCode dans le build, puis renvoie.")
                       .arg(*code)
                 : QStringLiteral("Ce code de version est déjà utilisé sur Google Play : "
                                  "augmente versionCode dans le build, puis renvoie.");
        return {Kind::versionCodeUsed, description, message, code};
    }
    if ((httpStatus == 404 && message.startsWith(QLatin1String("Package not found"))) ||
        reason == QLatin1String("applicationNotFound")) {
        const QString which = packageName.isEmpty()
                                  ? QStringLiteral("Cette application")
                                  : QStringLiteral("L'application %1").arg(packageName);
        return {Kind::packageNotFound,
                which + QStringLiteral(" n'existe pas sur Google Play pour ce compte : crée-la "
                                       "d'abord dans la Play Console avec ce compte, ou "
                                       "connecte-toi avec le compte qui la gère."),
                message};
    }
    return api(message);
}

PlayPublisherError PlayPublisherError::connectionLost(const QString &lastFailure, qint64 seconds) {
    return {Kind::connectionLost,
            QStringLiteral("Connexion à Google Play perdue : l'envoi a été réessayé pendant %1 s "
                           "sans succès. Vérifie la connexion Internet, puis renvoie.")
                .arg(seconds),
            lastFailure};
}

PlayPublisherError PlayPublisherError::uploadSessionExpired() {
    return {Kind::uploadSessionExpired,
            QStringLiteral("Google Play a clos la session d'upload avant la fin : renvoie l'AAB.")};
}

PlayPublisherError PlayPublisherError::commitUnconfirmed(const QString &lastFailure) {
    return {Kind::commitUnconfirmed,
            QStringLiteral("Envoi interrompu : la validation est partie mais la réponse de Google "
                           "Play n'est pas arrivée. Vérifie sur Google Play avant de renvoyer."),
            lastFailure};
}

PlayPublisherError PlayPublisherError::invalidRelease(const QString &description) {
    return {Kind::invalidRelease, description};
}
