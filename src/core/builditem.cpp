#include "builditem.h"

#include <QJsonArray>

#include <cmath>

#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

QString BuildItem::versionLabel() const {
    if (versionName && versionCode)
        return QStringLiteral("%1 (%2)").arg(*versionName).arg(*versionCode);
    if (versionName)
        return *versionName;
    if (versionCode)
        return QStringLiteral("build %1").arg(*versionCode);
    return QStringLiteral("\u2014");
}

void BuildItem::markInterrupted() {
    status = Status::failed;
    refusal = Refusal::interrupted;
    // Written too, so that the text reads the same whatever version reads the history.
    detail = Refusal::interruptedText();
}

QDateTime BuildItem::nowToTheSecond() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

QString BuildItem::historyName(Status status) {
    switch (status) {
    case Status::ready:
        return QStringLiteral("ready");
    case Status::uploading:
        return QStringLiteral("uploading");
    case Status::sent:
        return QStringLiteral("sent");
    case Status::failed:
        return QStringLiteral("failed");
    case Status::validated:
        return QStringLiteral("validated");
    }
    return {};
}

std::optional<BuildItem::Status> BuildItem::statusFromHistoryName(const QString &raw) {
    for (const Status status :
         {Status::ready, Status::uploading, Status::sent, Status::failed, Status::validated}) {
        if (historyName(status) == raw)
            return status;
    }
    return std::nullopt;
}

QString BuildItem::formatDate(const QDateTime &date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> BuildItem::parseDate(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

namespace {

const QStringList knownKeys{
    QStringLiteral("id"),           QStringLiteral("packageName"),
    QStringLiteral("appName"),      QStringLiteral("versionCode"),
    QStringLiteral("versionName"),  QStringLiteral("filePath"),
    QStringLiteral("track"),        QStringLiteral("status"),
    QStringLiteral("date"),         QStringLiteral("detail"),
    QStringLiteral("releaseNotes"), QStringLiteral("rolloutPercent"),
    QStringLiteral("sendAsDraft"),  QStringLiteral("changesNotSentForReview"),
    QStringLiteral("refusal"),      QStringLiteral("googleMessage"),
    QStringLiteral("certSha256"),   QStringLiteral("minSdk"),
    QStringLiteral("targetSdk"),    QStringLiteral("permissions"),
    QStringLiteral("bundleSize"),   QStringLiteral("sameBundle"),
    QStringLiteral("move"),         QStringLiteral("inAppUpdatePriority"),
    QStringLiteral("share"),        QStringLiteral("shareDownloadUrl"),
    QStringLiteral("shareCertificateFingerprint"), QStringLiteral("shareSha256"),
    QStringLiteral("releaseNotesByLanguage"), QStringLiteral("releaseName"),
    QStringLiteral("halted"),
};

} // namespace

QJsonObject BuildItem::toJson() const {
    QJsonObject object = otherKeys;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("packageName"), packageName);
    if (appName)
        object.insert(QStringLiteral("appName"), *appName);
    if (versionCode)
        object.insert(QStringLiteral("versionCode"), *versionCode);
    if (versionName)
        object.insert(QStringLiteral("versionName"), *versionName);
    object.insert(QStringLiteral("filePath"), filePath);
    object.insert(QStringLiteral("track"), track);
    // A dry run's row is written as a failed row (nothing was published) with its kind beside,
    // so that a version that does not know dry runs still reads the history.
    object.insert(QStringLiteral("status"),
                  historyName(status == Status::validated ? Status::failed : status));
    if (status == Status::validated)
        object.insert(QStringLiteral("dryRun"), dryRunKind);
    object.insert(QStringLiteral("date"), formatDate(date));
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    if (releaseNotes)
        object.insert(QStringLiteral("releaseNotes"), *releaseNotes);
    // Written to a hundredth of a percent: a short decimal that the history's reader takes as
    // it is, whatever arithmetic or text the value came from.
    if (rolloutPercent)
        object.insert(QStringLiteral("rolloutPercent"), std::round(*rolloutPercent * 100) / 100);
    if (sendAsDraft)
        object.insert(QStringLiteral("sendAsDraft"), *sendAsDraft);
    if (changesNotSentForReview)
        object.insert(QStringLiteral("changesNotSentForReview"), *changesNotSentForReview);
    if (refusal)
        object.insert(QStringLiteral("refusal"), refusal->historyName());
    if (googleMessage)
        object.insert(QStringLiteral("googleMessage"), *googleMessage);
    if (certSha256)
        object.insert(QStringLiteral("certSha256"), *certSha256);
    if (minSdk)
        object.insert(QStringLiteral("minSdk"), *minSdk);
    if (targetSdk)
        object.insert(QStringLiteral("targetSdk"), *targetSdk);
    if (permissions)
        object.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(*permissions));
    if (bundleSize)
        object.insert(QStringLiteral("bundleSize"), *bundleSize);
    if (sameBundle)
        object.insert(QStringLiteral("sameBundle"), *sameBundle);
    if (move)
        object.insert(QStringLiteral("move"), *move);
    if (inAppUpdatePriority)
        object.insert(QStringLiteral("inAppUpdatePriority"), *inAppUpdatePriority);
    if (share)
        object.insert(QStringLiteral("share"), *share);
    if (shareDownloadUrl)
        object.insert(QStringLiteral("shareDownloadUrl"), *shareDownloadUrl);
    if (shareCertificateFingerprint)
        object.insert(QStringLiteral("shareCertificateFingerprint"), *shareCertificateFingerprint);
    if (shareSha256)
        object.insert(QStringLiteral("shareSha256"), *shareSha256);
    if (releaseNotesByLanguage) {
        QJsonObject notes;
        for (auto text = releaseNotesByLanguage->cbegin(); text != releaseNotesByLanguage->cend();
             ++text)
            notes.insert(text.key(), text.value());
        object.insert(QStringLiteral("releaseNotesByLanguage"), notes);
    }
    if (releaseName)
        object.insert(QStringLiteral("releaseName"), *releaseName);
    if (halted)
        object.insert(QStringLiteral("halted"), *halted);
    return object;
}

namespace {

// A key that is missing or null is absent; present with another type is a failure.
enum class Presence { absent, present, wrongType };

Presence readString(const QJsonObject &object, const char *key, QString &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isString())
        return Presence::wrongType;
    out = value.toString();
    return Presence::present;
}

// Qt keeps a number that reads as an integer in the signed 64-bit range as that integer, exact
// (a variant of type qlonglong); anything else it holds as a double: a fraction, or a value
// beyond 64 bits. A double that happens to be integral is taken only when it is exactly an
// integer (a value built in code rather than read). Numbers that the reader would round into
// the range (-9223372036854775809, or -9223372036854775808.5) are caught on the raw text before
// parsing, by the history's reader.
Presence readInteger(const QJsonObject &object, const char *key, qint64 &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isDouble())
        return Presence::wrongType;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return Presence::present;
    }
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(sentinel);
    if (integer == sentinel)
        return Presence::wrongType;
    out = integer;
    return Presence::present;
}

Presence readBool(const QJsonObject &object, const char *key, bool &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isBool())
        return Presence::wrongType;
    out = value.toBool();
    return Presence::present;
}

// A list of texts; any other element makes it a value of the wrong type.
Presence readTexts(const QJsonObject &object, const char *key, QStringList &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isArray())
        return Presence::wrongType;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return Presence::wrongType;
        texts.append(element.toString());
    }
    out = texts;
    return Presence::present;
}

// Texts by language: an object whose every value is a text.
Presence readTextsByKey(const QJsonObject &object, const char *key, QMap<QString, QString> &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isObject())
        return Presence::wrongType;
    const QJsonObject texts = value.toObject();
    QMap<QString, QString> read;
    for (auto text = texts.constBegin(); text != texts.constEnd(); ++text) {
        if (!text.value().isString())
            return Presence::wrongType;
        read.insert(text.key(), text.value().toString());
    }
    out = read;
    return Presence::present;
}

// A share of users in percent: a number above 0 and up to 100. Anything else cannot be sent, so
// it is read as a value of the wrong type.
Presence readPercent(const QJsonObject &object, const char *key, double &out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    if (!value.isDouble())
        return Presence::wrongType;
    const double percent = value.toDouble();
    if (!(percent > 0 && percent <= 100))
        return Presence::wrongType;
    out = percent;
    return Presence::present;
}

// Reads an optional key: a missing key or null leaves it absent. False when the key holds a
// value of the wrong type, which fails the whole row.
template <typename T>
bool readOptional(const QJsonObject &object, const char *key, std::optional<T> &out,
                  Presence (*read)(const QJsonObject &, const char *, T &)) {
    T value{};
    switch (read(object, key, value)) {
    case Presence::wrongType:
        return false;
    case Presence::present:
        out = value;
        break;
    case Presence::absent:
        break;
    }
    return true;
}

} // namespace

std::optional<BuildItem> BuildItem::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    BuildItem item;

    QString text;
    if (readString(object, "id", text) != Presence::present)
        return std::nullopt;
    static const QRegularExpression uuidForm(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!uuidForm.match(text).hasMatch())
        return std::nullopt;
    item.id = QUuid::fromString(text);
    if (item.id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;

    if (readString(object, "packageName", item.packageName) != Presence::present)
        return std::nullopt;
    if (readString(object, "filePath", item.filePath) != Presence::present)
        return std::nullopt;
    if (readString(object, "track", item.track) != Presence::present)
        return std::nullopt;

    if (readString(object, "status", text) != Presence::present)
        return std::nullopt;
    const auto status = statusFromHistoryName(text);
    if (!status)
        return std::nullopt;
    item.status = *status;

    if (readString(object, "date", text) != Presence::present)
        return std::nullopt;
    const auto date = parseDate(text);
    if (!date)
        return std::nullopt;
    item.date = *date;

    if (!readOptional(object, "appName", item.appName, readString) ||
        !readOptional(object, "versionName", item.versionName, readString) ||
        !readOptional(object, "detail", item.detail, readString) ||
        !readOptional(object, "versionCode", item.versionCode, readInteger) ||
        !readOptional(object, "releaseNotes", item.releaseNotes, readString) ||
        !readOptional(object, "rolloutPercent", item.rolloutPercent, readPercent) ||
        !readOptional(object, "sendAsDraft", item.sendAsDraft, readBool) ||
        !readOptional(object, "changesNotSentForReview", item.changesNotSentForReview, readBool) ||
        !readOptional(object, "googleMessage", item.googleMessage, readString) ||
        !readOptional(object, "certSha256", item.certSha256, readString) ||
        !readOptional(object, "minSdk", item.minSdk, readInteger) ||
        !readOptional(object, "targetSdk", item.targetSdk, readInteger) ||
        !readOptional(object, "permissions", item.permissions, readTexts) ||
        !readOptional(object, "bundleSize", item.bundleSize, readInteger) ||
        !readOptional(object, "sameBundle", item.sameBundle, readBool) ||
        !readOptional(object, "move", item.move, readString) ||
        !readOptional(object, "share", item.share, readString) ||
        !readOptional(object, "shareDownloadUrl", item.shareDownloadUrl, readString) ||
        !readOptional(object, "shareCertificateFingerprint", item.shareCertificateFingerprint,
                      readString) ||
        !readOptional(object, "shareSha256", item.shareSha256, readString) ||
        !readOptional(object, "releaseNotesByLanguage", item.releaseNotesByLanguage,
                      readTextsByKey) ||
        !readOptional(object, "releaseName", item.releaseName, readString) ||
        !readOptional(object, "halted", item.halted, readBool))
        return std::nullopt;
    qint64 priority = 0;
    switch (readInteger(object, "inAppUpdatePriority", priority)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        if (priority < 0 || priority > 5)
            return std::nullopt;
        item.inAppUpdatePriority = int(priority);
        break;
    case Presence::absent:
        break;
    }
    for (auto key = object.constBegin(); key != object.constEnd(); ++key) {
        if (!knownKeys.contains(key.key()))
            item.otherKeys.insert(key.key(), key.value());
    }
    // A kind of dry run this version does not know stays an unknown key on a failed row.
    if (item.otherKeys.value(QLatin1String("dryRun")) == QJsonValue(dryRunKind)) {
        item.status = Status::validated;
        item.otherKeys.remove(QStringLiteral("dryRun"));
    }
    switch (readString(object, "refusal", text)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        item.refusal = Refusal::fromHistoryName(text);
        break;
    case Presence::absent:
        if (item.status == Status::failed && item.detail &&
            Refusal::isInterruptedText(*item.detail))
            item.refusal = Refusal::interrupted;
        break;
    }
    return item;
}
