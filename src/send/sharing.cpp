#include "sharing.h"

#include "edittransaction.h"
#include "preflight.h"

#include <QCoreApplication>
#include <QDateTime>

namespace Sharing {

QCoro::Task<BundleDetails> check(BuildItem row, SendPipeline::Observer observer) {
    if (observer.progress)
        observer.progress(QCoreApplication::translate("Sharing", "Vérification du bundle…"));
    auto reading = Preflight::readDetails(QUrl::fromLocalFile(row.filePath));
    const BundleDetails details = co_await reading;
    const Preflight::Findings findings =
        Preflight::ofBundle(details, std::nullopt, QDateTime::currentDateTimeUtc().date(), {},
                            Preflight::Mode::internalSharing);
    if (!findings.problems.isEmpty())
        throw Preflight::Refused(findings.problems);
    co_return details;
}

QCoro::Task<Shared> upload(QString token, BuildItem row, BundleDetails details,
                           SendPipeline::Observer observer,
                           std::shared_ptr<Http::CancelToken> cancel) {
    PlayPublisher publisher(token);
    publisher.cancel = cancel;
    EditTransaction::throwIfCancelled(publisher);
    if (observer.progress)
        observer.progress(QCoreApplication::translate("Sharing", "Upload de l'AAB…"));
    const auto fraction = observer.uploadFraction;
    Http::UploadProgress progress = [fraction](qint64 sent, qint64 total) {
        if (fraction && total > 0)
            fraction(double(sent) / double(total));
    };
    auto uploading = publisher.shareBundle(QUrl::fromLocalFile(row.filePath), row.packageName,
                                           std::move(progress));
    Shared shared;
    shared.artifact = co_await uploading;
    shared.details = std::move(details);
    if (fraction)
        fraction(std::nullopt);
    co_return shared;
}

BuildItem sharedRow(const BuildItem &source, const Shared &shared) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = source.packageName;
    row.appName = source.appName;
    row.versionCode = shared.details.info.versionCode ? shared.details.info.versionCode
                                                      : source.versionCode;
    row.versionName = shared.details.info.versionName ? shared.details.info.versionName
                                                      : source.versionName;
    row.filePath = source.filePath;
    row.track = sharedTrack;
    row.status = BuildItem::Status::sent;
    row.date = BuildItem::nowToTheSecond();
    row.share = BuildItem::sharedKind;
    row.shareDownloadUrl = shared.artifact.downloadUrl;
    if (!shared.artifact.certificateFingerprint.isEmpty())
        row.shareCertificateFingerprint = shared.artifact.certificateFingerprint;
    if (!shared.artifact.sha256.isEmpty())
        row.shareSha256 = shared.artifact.sha256;
    return row;
}

} // namespace Sharing
