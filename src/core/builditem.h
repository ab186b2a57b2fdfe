#pragma once

#include "refusal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One row of the build list: a bundle that was taken in, and the outcome of its last send.
// The list of rows is also the history kept on disk.
struct BuildItem {
    // validated: a dry run's row of its own ("Vérifier sans publier"): Play checked the send
    // without its commit; never sent itself. Its detail, when present, is what Play refused.
    // validated: a dry run's answer (Play's checks without a commit), a row of its own never sent;
    // in the history a failed row with the key dryRun: "validated" (dryRunKind).
    enum class Status { ready, uploading, sent, failed, validated };
    static inline const QString dryRunKind = QStringLiteral("validated");

    QUuid id;
    QString packageName;
    std::optional<QString> appName;
    std::optional<qint64> versionCode;
    std::optional<QString> versionName;
    QString filePath;
    QString track; // the API name of a PlayTrack; any other text read from the history is kept
    Status status = Status::ready;
    QDateTime date;
    std::optional<QString> detail;
    // What the user chose for the release, kept for the row's next send. The rollout (percent,
    // above 0 and up to 100) applies on the production track only; absent means 100.
    std::optional<QString> releaseNotes;
    std::optional<double> rolloutPercent;
    // Answers to Play's refusals, remembered so that a later send of the row asks the same:
    // a draft release (for an app still in draft on Play), and how the commit asks for review.
    std::optional<bool> sendAsDraft;
    std::optional<bool> changesNotSentForReview;
    // Of a failed send: what it was (one of Play's refusals, an unconfirmed commit, a send cut
    // off), and Google's own words for the tooltip.
    std::optional<Refusal> refusal;
    std::optional<QString> googleMessage;
    // What the pre-flight compares the package's next bundle with, read from the bundle when it
    // was last checked: its signing certificate (SHA-256, as keytool prints it), SDK levels,
    // permissions and size in bytes.
    std::optional<QString> certSha256;
    std::optional<qint64> minSdk;
    std::optional<qint64> targetSdk;
    std::optional<QStringList> permissions;
    std::optional<qint64> bundleSize;
    // Of a row refused for a version code Play already has: whether Play holds this very bundle
    // (the same SHA-256), which can then be put on a track without an upload.
    std::optional<bool> sameBundle;
    // A row of its own for a move of a release already on Play (not a send of a file): its
    // kind ("rollout", "complete", "halt", "resume", "promote"), with the version code, the
    // track, the share of users, the notes of a promotion and its in-app update priority
    // (0 to 5) in the fields above and below. Absent for a send.
    std::optional<QString> move;
    std::optional<int> inAppUpdatePriority;
    // A row of its own for a bundle shared with internal app sharing (not a send, never sent
    // again): its kind's history name (sharedKind, "shared"), the link Play gave, the
    // fingerprint of the certificate Play signed it with and the bundle's SHA-256. Its status is
    // sent, so that a version that does not know the kind reads a finished row. Absent
    // otherwise.
    std::optional<QString> share;
    std::optional<QString> shareDownloadUrl;
    std::optional<QString> shareCertificateFingerprint;
    std::optional<QString> shareSha256;
    static inline const QString sharedKind = QStringLiteral("shared");
    [[nodiscard]] bool isShared() const { return share == sharedKind; }
    // The notes of the next send in the app's other listing languages (BCP 47 tag -> text),
    // beside releaseNotes (the default language's, which older versions read alone), and the
    // release's name (for the developer; absent: Play names it after the version name).
    std::optional<QMap<QString, QString>> releaseNotesByLanguage;
    std::optional<QString> releaseName;
    // Of a sent staged release: a later move halted it on Play (it reaches no new users).
    std::optional<bool> halted;
    // Keys of the history this version does not know (written by a later one), kept as read
    // and written back.
    QJsonObject otherKeys;

    // The row as the start-up repair leaves a send cut off by the end of the program: failed,
    // "Envoi interrompu".
    void markInterrupted();

    // The version shown in a row: "1.4.2 (57)", "1.4.2", "build 57" or an em dash.
    [[nodiscard]] QString versionLabel() const;

    // Now, in UTC to the whole second, as the history writes a row's date.
    [[nodiscard]] static QDateTime nowToTheSecond();
    [[nodiscard]] static QString historyName(Status status);
    [[nodiscard]] static std::optional<Status> statusFromHistoryName(const QString &raw);

    // The row's JSON form: optional fields left out when absent; dates to whole seconds, UTC, Z.
    [[nodiscard]] QJsonObject toJson() const;
    // Absent when a required key is missing, a value has the wrong JSON type, the id is not a
    // UUID, the status is unknown or the date does not read. A rollout outside (0, 100] is a
    // number of the wrong kind, like a version code beyond 64 bits. A failed row saying "Envoi
    // interrompu" without a refusal (as earlier versions wrote it) reads as interrupted.
    [[nodiscard]] static std::optional<BuildItem> fromJson(const QJsonValue &value);

    // The history's date form, e.g. 2024-05-03T09:41:07Z (fractions dropped when written).
    [[nodiscard]] static QString formatDate(const QDateTime &date);
    // Reads that form; a numeric offset (+02:00) in place of Z is accepted too. A fraction of a
    // second or a missing time does not read.
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QString &text);

    bool operator==(const BuildItem &) const = default;
};
