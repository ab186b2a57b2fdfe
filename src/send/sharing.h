#pragma once

#include "builditem.h"
#include "playpublisher.h"
#include "sendpipeline.h"

#include <QCoro/QCoroTask>
#include <QString>

// Internal app sharing of a row's bundle: the pre-flight as Play applies it there
// (Preflight::Mode::internalSharing), then the upload to Play outside any edit
// (PlayPublisher::shareBundle), which answers the link that installs the bundle on a tester's
// phone. No edit is opened, nothing is published, and the row shared is left as it was: the
// share is a row of its own.
namespace Sharing {

// What a share gave.
struct Shared {
    InternalSharingArtifact artifact;
    BundleDetails details;
};

// The pre-flight as Play applies it to internal sharing, on the row's file ("Vérification du
// bundle…"): a blocking problem throws Preflight::Refused, before any request.
[[nodiscard]] QCoro::Task<BundleDetails> check(BuildItem row, SendPipeline::Observer observer);

// The upload of the checked file for the row's package ("Upload de l'AAB…"), its share in
// observer.uploadFraction. Cancelled through `cancel` (Http::Cancelled).
[[nodiscard]] QCoro::Task<Shared> upload(QString token, BuildItem row, BundleDetails details,
                                         SendPipeline::Observer observer,
                                         std::shared_ptr<Http::CancelToken> cancel);

// The history's row of a share: a new row (its own id) of the bundle, kind shared, status sent,
// dated now, with the link, the certificate and the SHA-256 Play gave.
[[nodiscard]] BuildItem sharedRow(const BuildItem &source, const Shared &shared);

// The track name a shared row carries: it went to no track.
inline const QString sharedTrack = QStringLiteral("internalappsharing");

} // namespace Sharing
