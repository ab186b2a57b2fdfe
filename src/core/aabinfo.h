#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// What inspecting one bundle yields; a new row of the build list is made from it.
struct AABInfo {
    QString applicationId;
    std::optional<qint64> versionCode;
    std::optional<QString> versionName;
    QUrl fileURL;

    bool operator==(const AABInfo &) const = default;
};
