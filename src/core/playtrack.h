#pragma once

#include <QList>
#include <QString>
#include <optional>

// A Google Play release track, by its name in the API: what rows store and what is sent to Play.
// Play holds the four standard tracks of every app, the closed-testing tracks the developer
// made (named as the developer named them) and, for an app that ships on other devices, the
// tracks of each form factor, named with its prefix ("wear:production", "automotive:beta",
// "tv:internal").
class PlayTrack {
public:
    // The four standard tracks of the phone form factor, in the order the track choice offers
    // them when nothing was read from Play.
    enum Value { internalTest, alpha, beta, production };

    PlayTrack(Value value = internalTest);

    // The four standard tracks, in the order above.
    [[nodiscard]] static QList<PlayTrack> all();
    // Any name Play may give a track: not empty, no white space at either end, no control
    // character, at most maxNameLength characters; a form factor's prefix is followed by a
    // name. Exact and case-sensitive ("Internal" is a track the developer named so).
    [[nodiscard]] static std::optional<PlayTrack> fromApiName(const QString &raw);
    // The French label of a track name ("Test interne", "Wear OS · Production"), the name
    // itself for a track the developer named, or the text itself when it names no track.
    [[nodiscard]] static QString label(const QString &raw);

    static constexpr int maxNameLength = 128;

    [[nodiscard]] QString apiName() const { return m_apiName; }
    [[nodiscard]] QString label() const;
    // The form factor's prefix ("wear", "automotive", "tv"), empty for the phone's tracks.
    [[nodiscard]] QString formFactor() const;
    // The track's name within its form factor: "production" for "wear:production".
    [[nodiscard]] QString nameInFormFactor() const;
    // One of the four standard tracks, of the phone or of another form factor.
    [[nodiscard]] bool isStandard() const;

    bool operator==(const PlayTrack &) const = default;

private:
    explicit PlayTrack(QString apiName)
        : m_apiName(std::move(apiName)) {}

    QString m_apiName;
};
