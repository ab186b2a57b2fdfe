#include "playtrack.h"

QList<PlayTrack> PlayTrack::all() {
    return {internalTest, alpha, beta, production};
}

QString PlayTrack::apiName() const {
    switch (m_value) {
    case internalTest:
        return QStringLiteral("internal");
    case alpha:
        return QStringLiteral("alpha");
    case beta:
        return QStringLiteral("beta");
    case production:
        return QStringLiteral("production");
    }
    return {};
}

std::optional<PlayTrack> PlayTrack::fromApiName(const QString &raw) {
    for (const PlayTrack track : all()) {
        if (track.apiName() == raw)
            return track;
    }
    return std::nullopt;
}

QString PlayTrack::label(const QString &raw) {
    const auto track = fromApiName(raw);
    if (!track)
        return raw;
    switch (track->value()) {
    case internalTest:
        return QStringLiteral("Test interne");
    case alpha:
        return QStringLiteral("Test fermé (alpha)");
    case beta:
        return QStringLiteral("Test ouvert (bêta)");
    case production:
        return QStringLiteral("Production");
    }
    return raw;
}
