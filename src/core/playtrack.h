#pragma once

#include <QList>
#include <QString>
#include <optional>

// The four Google Play release tracks. The raw value is the API's track name and is what
// rows store and what is sent to Play.
class PlayTrack {
public:
    enum Value { internalTest, alpha, beta, production };

    constexpr PlayTrack(Value value = internalTest)
        : m_value(value) {}

    [[nodiscard]] static QList<PlayTrack> allCases();
    [[nodiscard]] static std::optional<PlayTrack> fromRawValue(const QString &raw);
    // label(for:): the French label of a raw value, or the raw text itself when it names no track.
    [[nodiscard]] static QString label(const QString &raw);

    [[nodiscard]] constexpr Value value() const { return m_value; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString label() const { return label(rawValue()); }

    constexpr bool operator==(const PlayTrack &) const = default;

private:
    Value m_value;
};
