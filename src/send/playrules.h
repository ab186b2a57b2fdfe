#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Google Play's rules that the pre-flight checks, as the table data/rules/playrules.json holds
// them (compiled in): each rule, the date or target level it applies from, the address of the
// Google page it comes from. The checks themselves are in preflight.cpp, by the rule's id.
struct PlayRules {
    // A rule of "rules": its own parameters stay in `parameters` (e.g. "minAlign").
    struct Rule {
        QString id;
        QString level; // "blocking", "warning" or "information"
        std::optional<QDate> from;
        std::optional<qint64> minTargetSdk;
        QString source;
        QJsonObject parameters;
    };
    // A permission that needs a declaration in the Play Console.
    struct Declaration {
        QStringList permissions;   // any of these…
        QString permissionPrefix;  // …or any permission starting with this…
        QString servicePermission; // …or a service protected by this permission
        std::optional<qint64> minTargetSdk;
        QString console; // the Play Console page that asks for it (French)
        QString source;
    };
    struct TargetRequirement {
        QDate from;
        qint64 level = 0;
    };
    // A form factor whose apps have their own target level: known from a required uses-feature
    // or the track's prefix ("wear:").
    struct TargetException {
        QString formFactor;
        QStringList features;
        QStringList trackPrefixes;
        qint64 levelsBelow = 0;
        bool exempt = false;
    };

    QString targetSdkSource;
    QList<TargetRequirement> targetSdk; // oldest first
    QList<TargetException> targetExceptions;
    QList<Rule> rules;
    QList<Declaration> declarations;

    // The rule of that id; a rule the table lacks is a fault of the build (an empty rule is
    // returned, which never applies).
    [[nodiscard]] const Rule &rule(const QString &id) const;

    // The table compiled in, read once.
    [[nodiscard]] static const PlayRules &table();
    // A table from JSON text; throws std::runtime_error naming what is wrong.
    [[nodiscard]] static PlayRules parse(const QByteArray &json);
    // The JSON text compiled in.
    [[nodiscard]] static QByteArray source();
};
