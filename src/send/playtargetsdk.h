#pragma once

#include <QDate>
#include <QList>
#include <optional>

// The lowest target API level (targetSdkVersion) Google Play takes for an update of an existing
// app, by the date it applies from. The table is in playtargetsdk.cpp, with its source.
namespace PlayTargetSdk {

struct Requirement {
    QDate from;   // the first day Play refuses updates below the level
    qint64 level; // the lowest targetSdkVersion taken from that day on
};

// Every requirement Play announced, oldest first.
[[nodiscard]] const QList<Requirement> &table();
// The one in force on that day (UTC), if any.
[[nodiscard]] std::optional<Requirement> requiredOn(QDate day);

} // namespace PlayTargetSdk
