#pragma once

#include "http.h"
#include "rowoperation.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The track a command names, against the tracks Play holds for the app.
namespace TrackChoice {

// Nothing for one of the four standard tracks, which every app has; for any other name, the
// app's tracks are read once (in an edit of its own, deleted again) and, when the name is not
// among them, the usage error naming those it has. A failed read says nothing here: the
// command goes on and Play's own answer to the track says what is wrong.
[[nodiscard]] QCoro::Task<std::optional<QString>>
unknownTrackProblem(RowOperation::TokenSource token, QString packageName, QString track,
                    std::shared_ptr<Http::CancelToken> cancel);

// The same account's token for the whole command, asked for once: the track's check and the
// operation after it share it (a token lasts an hour).
[[nodiscard]] RowOperation::TokenSource askedOnce(RowOperation::TokenSource source);

// The usage error for a track the app does not have, naming the tracks it has.
[[nodiscard]] QString unknownTrackText(const QString &track, const QStringList &known);

} // namespace TrackChoice
