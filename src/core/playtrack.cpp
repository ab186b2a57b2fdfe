#include "playtrack.h"

#include <QCoreApplication>

#include <array>

namespace {

struct Named {
    const char *apiName;
    const char *label;
};

// The standard tracks, in the order of PlayTrack::Value, with their labels as the user reads them.
constexpr std::array<Named, 4> standardTracks{{
    {"internal", QT_TRANSLATE_NOOP("PlayTrack", "Test interne")},
    {"alpha", QT_TRANSLATE_NOOP("PlayTrack", "Test fermé (alpha)")},
    {"beta", QT_TRANSLATE_NOOP("PlayTrack", "Test ouvert (bêta)")},
    {"production", QT_TRANSLATE_NOOP("PlayTrack", "Production")},
}};

// The form factors Play names its tracks with, and how the Play Console calls them.
constexpr std::array<Named, 4> formFactors{{
    {"wear", "Wear OS"},
    {"automotive", "Android Automotive OS"},
    {"tv", "Android TV"},
    {"android_xr", "Android XR"},
}};

std::optional<QString> standardLabel(const QString &name) {
    for (const Named &track : standardTracks) {
        if (name == QLatin1String(track.apiName))
            return QCoreApplication::translate("PlayTrack", track.label);
    }
    return std::nullopt;
}

std::optional<QString> formFactorLabel(const QString &prefix) {
    for (const Named &factor : formFactors) {
        if (prefix == QLatin1String(factor.apiName))
            return QString::fromUtf8(factor.label);
    }
    return std::nullopt;
}

bool isPrefixCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

} // namespace

PlayTrack::PlayTrack(Value value)
    : m_apiName(QLatin1String(standardTracks.at(size_t(value)).apiName)) {}

QList<PlayTrack> PlayTrack::all() {
    return {internalTest, alpha, beta, production};
}

std::optional<PlayTrack> PlayTrack::fromApiName(const QString &raw) {
    if (raw.isEmpty() || raw.size() > maxNameLength || raw.trimmed() != raw)
        return std::nullopt;
    for (const QChar c : raw) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    PlayTrack track{QString(raw)};
    // "wear:" alone names no track; a developer's name may hold a colon elsewhere.
    if (raw.endsWith(QLatin1Char(':')) && !track.formFactor().isEmpty())
        return std::nullopt;
    return track;
}

QString PlayTrack::label(const QString &raw) {
    const auto track = fromApiName(raw);
    return track ? track->label() : raw;
}

QString PlayTrack::formFactor() const {
    const qsizetype colon = m_apiName.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString prefix = m_apiName.left(colon);
    for (const QChar c : prefix) {
        if (!isPrefixCharacter(c))
            return {};
    }
    return prefix;
}

QString PlayTrack::nameInFormFactor() const {
    const QString prefix = formFactor();
    return prefix.isEmpty() ? m_apiName : m_apiName.mid(prefix.size() + 1);
}

bool PlayTrack::isStandard() const {
    return standardLabel(nameInFormFactor()).has_value();
}

QString PlayTrack::label() const {
    const QString prefix = formFactor();
    const std::optional<QString> own = standardLabel(nameInFormFactor());
    if (!own)
        return m_apiName;
    if (prefix.isEmpty())
        return *own;
    // A form factor the program does not know yet keeps its prefix as Play writes it.
    const QString device = formFactorLabel(prefix).value_or(prefix);
    return device + QStringLiteral(" · ") + *own;
}
