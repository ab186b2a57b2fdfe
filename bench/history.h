#pragma once

#include "builditem.h"
#include "playtrack.h"

#include <QList>
#include <QTemporaryDir>
#include <algorithm>

// The model's benchmarks run offscreen over a throw-away data folder, with no update check and
// a credential service of their own.
inline void useBenchEnvironment(const QTemporaryDir &home) {
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
    qputenv("VANTROVE_CREDENTIAL_SERVICE", "com.quendral.vantrove.bench");
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A long history of the kind a busy developer builds up: 40 apps, all tracks, some failures and
// some sends cut off.
inline constexpr int rowCount = 10000;

inline QList<BuildItem> benchHistory(int count) {
    QList<BuildItem> rows;
    rows.reserve(count);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        BuildItem item;
        item.id = QUuid::createUuid();
        item.packageName = QStringLiteral("com.example.app%1").arg(i % 40);
        if (i % 3 == 0)
            item.appName = QStringLiteral("Application %1").arg(i % 40);
        item.versionCode = 1000 + i;
        item.versionName = QStringLiteral("1.%1.%2").arg(i / 100).arg(i % 100);
        item.filePath = QStringLiteral("/home/dev/builds/app-%1/app-release.aab").arg(i);
        item.track = PlayTrack::all().at(i % 4).apiName();
        item.status = i % 50 == 0
                          ? BuildItem::Status::uploading
                          : (i % 7 == 0 ? BuildItem::Status::failed : BuildItem::Status::sent);
        if (item.status == BuildItem::Status::failed)
            item.detail = QStringLiteral("HTTP 500 ");
        item.date = start.addSecs(qint64(i) * 3600);
        rows.append(item);
    }
    return rows;
}
