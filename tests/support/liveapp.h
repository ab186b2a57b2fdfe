#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class FakePlay;

// An app already live on the fake Play, as the tests of track moves (the library, the command
// and the window) start from, and the releases they put on its tracks.
namespace liveapp {

// A release as Play lists it: named after its code ("4.2" for 42), the code as Play writes
// it (a text), the status, and the share of users when there is one (0.1 for 10 %).
[[nodiscard]] QJsonObject release(qint64 code, const QString &status,
                                  std::optional<double> fraction = {});

// Production while a rollout goes on: 41 for everyone but the 10 % who get 42.
[[nodiscard]] QJsonArray rollingOut();

// The app `packageName`, listed in French as "En ligne", with production as rollingOut().
void seed(FakePlay &play, const QString &packageName);

// A track's releases in a line the test can compare: "41:completed 42:inProgress:10" (the
// code, as Play writes it or as a number; the status; the percentage when there is one).
[[nodiscard]] QString shapeOf(const QJsonArray &releases);

} // namespace liveapp
