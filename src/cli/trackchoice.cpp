#include "trackchoice.h"

#include "playpublisher.h"
#include "playtrack.h"
#include <QCoreApplication>

namespace TrackChoice {

namespace {

QCoro::Task<QString> keptToken(RowOperation::TokenSource source,
                               std::shared_ptr<std::optional<QString>> kept) {
    if (*kept)
        co_return **kept;
    auto asking = source();
    const QString token = co_await asking;
    *kept = token;
    co_return token;
}

} // namespace

RowOperation::TokenSource askedOnce(RowOperation::TokenSource source) {
    auto kept = std::make_shared<std::optional<QString>>();
    return [source = std::move(source), kept] { return keptToken(source, kept); };
}

QString unknownTrackText(const QString &track, const QStringList &known) {
    return QCoreApplication::translate(
               "TrackChoice", "Canal inconnu de Google Play pour cette application : « %1 ». Ses "
                              "canaux : %2.")
        .arg(track, known.join(QStringLiteral(", ")));
}

QCoro::Task<std::optional<QString>> unknownTrackProblem(RowOperation::TokenSource token,
                                                        QString packageName, QString track,
                                                        std::shared_ptr<Http::CancelToken> cancel) {
    for (const PlayTrack &standard : PlayTrack::all()) {
        if (standard.apiName() == track)
            co_return std::nullopt;
    }
    QStringList known;
    try {
        auto asking = token();
        const QString access = co_await asking;
        PlayPublisher play(access);
        play.cancel = cancel;
        auto reading = play.listTracks(packageName);
        const QList<AppTrack> tracks = co_await reading;
        for (const AppTrack &held : tracks)
            known.append(held.track);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (known.contains(track))
        co_return std::nullopt;
    co_return unknownTrackText(track, known);
}

} // namespace TrackChoice
