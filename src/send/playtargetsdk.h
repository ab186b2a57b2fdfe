#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lowest target API level (targetSdkVersion) Google Play takes for an update of an existing
// app, by the date it applies from, and the form factors that have their own: read from Play's
// rules table (data/rules/playrules.json, "targetSdk").
namespace PlayTargetSdk {

struct Requirement {
    QDate from;   // the first day Play refuses updates below the level
    qint64 level; // the lowest targetSdkVersion taken from that day on
};

// Every requirement Play announced, oldest first (phones and tablets).
[[nodiscard]] const QList<Requirement> &table();
// The one in force on that day (UTC), if any, for phones and tablets.
[[nodiscard]] std::optional<Requirement> requiredOn(QDate day);

// The form factor an app is for, as the table's exceptions know it ("wear", "tv",
// "automotive"), from the manifest's required uses-feature names and the track sent to
// ("wear:production"); empty for phones and tablets.
[[nodiscard]] QString formFactorOf(const QStringList &requiredFeatures, const QString &track);
// The requirement in force on that day for that form factor: lowered for Wear OS and Android
// TV, none for an exempt one (Android Automotive OS).
[[nodiscard]] std::optional<Requirement> requiredOn(QDate day, const QString &formFactor);

} // namespace PlayTargetSdk
