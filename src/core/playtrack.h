#pragma once

#include <QList>
#include <QString>
#include <optional>

// The four Google Play release tracks. The API name is the track's name in the API and is what
// rows store and what is sent to Play.
class PlayTrack {
public:
    enum Value { internalTest, alpha, beta, production };

    constexpr PlayTrack(Value value = internalTest)
        : m_value(value) {}

    [[nodiscard]] static QList<PlayTrack> all();
    [[nodiscard]] static std::optional<PlayTrack> fromApiName(const QString &raw);
    // The French label of an API name, or the text itself when it names no track.
    [[nodiscard]] static QString label(const QString &raw);

    [[nodiscard]] constexpr Value value() const { return m_value; }
    [[nodiscard]] QString apiName() const;
    [[nodiscard]] QString label() const { return label(apiName()); }

    constexpr bool operator==(const PlayTrack &) const = default;

private:
    Value m_value;
};
