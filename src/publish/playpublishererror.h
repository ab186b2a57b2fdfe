#pragma once

#include "error.h"
#include "googleerror.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Why a step of a send failed. The description is the French text shown to the user; for a
// refusal that came from Google, googleMessage() keeps Google's own words (for a tooltip).
class PlayPublisherError : public Error {
public:
    enum class Kind {
        api,                  // any other refusal: "Google Play a refusé la requête (HTTP n)…"
        unexpectedResponse,   // an answer the program cannot read
        draftApp,             // the app is still a draft on Play: only a draft release is taken
        reviewNotAutomatic,   // commit again with changesNotSentForReview=true
        reviewIsAutomatic,    // commit again without changesNotSentForReview
        versionCodeUsed,      // the bundle's version code is already on Play
        packageNotFound,      // the account has no app of that package
        connectionLost,       // passing failures did not heal within the retry bound
        uploadSessionExpired, // Play forgot the resumable session: the upload starts over
        commitUnconfirmed,    // the commit went out but its answer never came back
        invalidRelease,       // release notes or rollout refused before anything was sent
        permissionDenied,     // the account may not act on the app: invited in the Play Console?
        apiDisabled,          // the Cloud project has not enabled the Android Publisher API
        editConflict,         // the edit was deleted, committed or overtaken by another program
        rateLimited,          // Google asked to wait (a quota, Retry-After) longer than the bound
        unavailable,          // Play's servers failed (5xx) for longer than the retry bound
        signInRefused,        // Play did not take the access token (401)
        languageWithoutListing, // release notes in a language the app has no listing in
        redirected,           // a 3xx answer: a proxy or captive portal between us and Play
    };

    // api: a French description written by the program (no words of Google's).
    static PlayPublisherError api(const QString &description);
    // Any refusal the table does not know: "Google Play a refusé la requête (HTTP n)…", with
    // Google's sentence (when its body had one) kept beside.
    static PlayPublisherError refused(int httpStatus, const QString &googleMessage);
    // "Réponse inattendue de l'API Play (<detail>)"
    static PlayPublisherError unexpectedResponse(const QString &detail);
    // The refusal an error answer of Google's stands for, known by its HTTP status and its
    // machine names (never by its English sentence, which is kept as googleMessage); anything
    // not recognised is refused(status, message).
    static PlayPublisherError fromGoogle(const GoogleError &error, const QString &packageName = {},
                                         std::optional<qint64> versionCode = std::nullopt);
    // The same for an answer's status and body as they came.
    static PlayPublisherError fromAnswer(int httpStatus, const QByteArray &body,
                                         const QString &packageName = {},
                                         std::optional<qint64> versionCode = std::nullopt);
    // Google asked to wait this long before the next request, longer than the step may wait.
    static PlayPublisherError rateLimited(std::chrono::milliseconds asked,
                                          const QString &googleMessage = {});
    // Passing failures went on for this long (measured); cause is the last transport failure's
    // (Http::TransportError::cause()), empty when the last failure was an answer of Play's.
    static PlayPublisherError connectionLost(const QString &lastFailure, qint64 seconds,
                                             const QString &cause = {});
    // Play's address answered with a redirect (3xx) to this host: refused, never followed.
    static PlayPublisherError redirected(const QString &host);
    static PlayPublisherError uploadSessionExpired();
    static PlayPublisherError commitUnconfirmed(const QString &lastFailure);
    static PlayPublisherError invalidRelease(const QString &description);
    // Notes in languages the app has no store listing in, found before anything was uploaded:
    // names them and the languages Play has.
    static PlayPublisherError languageWithoutListing(const QStringList &languages,
                                                     const QStringList &listed);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Google's own message (or the network layer's text), empty when there is none.
    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }
    // versionCodeUsed: the version code refused, when known.
    [[nodiscard]] std::optional<qint64> versionCode() const { return m_versionCode; }

private:
    PlayPublisherError(Kind kind, QString description, QString googleMessage = {},
                       std::optional<qint64> versionCode = std::nullopt);
    Kind m_kind;
    QString m_googleMessage;
    std::optional<qint64> m_versionCode;
};
