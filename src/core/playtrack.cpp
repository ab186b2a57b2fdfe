#include "playtrack.h"

QList<PlayTrack> PlayTrack::allCases() {
    return {internalTest, alpha, beta, production};
}

QString PlayTrack::rawValue() const {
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

std::optional<PlayTrack> PlayTrack::fromRawValue(const QString &raw) {
    for (const PlayTrack track : allCases()) {
        if (track.rawValue() == raw)
            return track;
    }
    return std::nullopt;
}

QString PlayTrack::label(const QString &raw) {
    const auto track = fromRawValue(raw);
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
