#pragma once

#include "builditem.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The steps of one send to Play with an access token already obtained: edit, store title,
// upload, track, commit. The window's send controller and `vantrove-cli send` both go through
// here, so that both show the same progress texts and leave the same row behind.
namespace SendPipeline {

struct Observer {
    // The row's progress text for the step that starts ("Création d'une révision…", …).
    std::function<void(const QString &)> progress;
    // The upload's share sent, 0 to 1; nullopt once the upload is over.
    std::function<void(std::optional<double>)> uploadFraction;
};

struct Sent {
    qint64 versionCode = 0;
    // The store title, when Play gave one; a send does not fail for want of it.
    std::optional<QString> appName;
};

// Sends the row's file for its package to the row's track (a raw track name), with the release
// notes and rollout of `release`. Throws the publisher's and the HTTP client's errors; the
// observer's callbacks may be empty.
[[nodiscard]] QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer,
                                        ReleaseOptions release = {});

// The row as a send leaves it: sent, dated now to the second, with the version code and title
// Play gave; or failed with the text of the failure.
[[nodiscard]] BuildItem sentRow(BuildItem row, const Sent &sent);
[[nodiscard]] BuildItem failedRow(BuildItem row, const QString &failure);

} // namespace SendPipeline
