#pragma once

#include "error.h"

#include <QString>
#include <optional>

// Why a step of a send failed. The description is the French text shown to the user; for a
// refusal that came from Google, googleMessage() keeps Google's own words (for a tooltip).
class PlayPublisherError : public Error {
public:
    enum class Kind {
        api,                  // any other refusal: the description is Google's message itself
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
    };

    // api: the message itself, unchanged.
    static PlayPublisherError api(const QString &message);
    // "Réponse inattendue de l'API Play (<detail>)"
    static PlayPublisherError unexpectedResponse(const QString &detail);
    // Reads one of Google's error objects (its message, its first reason and its HTTP status)
    // into the refusal it stands for; anything not recognised is api(message).
    static PlayPublisherError fromGoogle(int httpStatus, const QString &message,
                                         const QString &reason, const QString &packageName = {},
                                         std::optional<qint64> versionCode = std::nullopt);
    static PlayPublisherError connectionLost(const QString &lastFailure, qint64 seconds);
    static PlayPublisherError uploadSessionExpired();
    static PlayPublisherError commitUnconfirmed(const QString &lastFailure);
    static PlayPublisherError invalidRelease(const QString &description);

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
