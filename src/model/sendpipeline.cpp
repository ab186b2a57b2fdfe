#include "sendpipeline.h"

#include "playtrack.h"

#include <QDateTime>
#include <QUrl>
#include <memory>

namespace SendPipeline {

QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer, ReleaseOptions release) {
    std::function<void(const QString &)> post;
    auto fraction = [&observer](std::optional<double> value) {
        if (observer.uploadFraction)
            observer.uploadFraction(value);
    };

    PlayPublisher publisher(token);
    // While a step waits to try again after a dropped connection or a busy Play, the row says
    // so, then goes back to the step's own text. The publisher dies with this frame, and the
    // callback with it.
    auto step = std::make_shared<QString>();
    publisher.onRetryWait = [report = observer.progress, step](bool waiting) {
        if (report)
            report(waiting ? PlayPublisher::retryingText : *step);
    };
    post = [&observer, step](const QString &text) {
        *step = text;
        if (observer.progress)
            observer.progress(text);
    };
    const QUrl aab = QUrl::fromLocalFile(row.filePath);
    const QString package = row.packageName;
    Sent sent;

    post(QStringLiteral("Création d'une révision…"));
    const QString editId = co_await publisher.insertEdit(package);

    try {
        sent.appName = co_await publisher.fetchAppName(package, editId);
    } catch (const std::exception &) {
        sent.appName.reset();
    }

    post(QStringLiteral("Upload de l'AAB…"));
    // The publisher may call this after the pipeline's frame is gone (a late progress report):
    // it holds its own copy of the callback.
    auto onProgress = [report = observer.uploadFraction](qint64 done, qint64 total) {
        if (report && total > 0)
            report(double(done) / double(total));
    };
    fraction(0.0);
    sent.versionCode = co_await publisher.uploadBundle(aab, package, editId, onProgress);
    fraction(std::nullopt);

    post(QStringLiteral("Assignation au canal ") + PlayTrack::label(row.track) +
         QStringLiteral("…"));
    co_await publisher.assignTrack(package, editId, sent.versionCode, row.track, release);

    post(QStringLiteral("Validation…"));
    co_await publisher.commit(package, editId);
    co_return sent;
}

BuildItem sentRow(BuildItem row, const Sent &sent) {
    row.status = BuildItem::Status::sent;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    row.date = now.addMSecs(-now.time().msec());
    row.versionCode = sent.versionCode;
    if (sent.appName)
        row.appName = sent.appName;
    row.detail.reset();
    return row;
}

BuildItem failedRow(BuildItem row, const QString &failure) {
    row.status = BuildItem::Status::failed;
    row.detail = failure;
    return row;
}

} // namespace SendPipeline
