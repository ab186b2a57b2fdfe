#include "builditem.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariant>

#include <cmath>

QString BuildItem::versionLabel() const {
    if (versionName && versionCode)
        return QStringLiteral("%1 (%2)").arg(*versionName).arg(*versionCode);
    if (versionName)
        return *versionName;
    if (versionCode)
        return QStringLiteral("build %1").arg(*versionCode);
    return QStringLiteral("\u2014");
}

QString BuildItem::rawValue(Status status) {
    switch (status) {
    case Status::ready:
        return QStringLiteral("ready");
    case Status::uploading:
        return QStringLiteral("uploading");
    case Status::sent:
        return QStringLiteral("sent");
    case Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<BuildItem::Status> BuildItem::statusFromRawValue(const QString &raw) {
    for (const Status status : {Status::ready, Status::uploading, Status::sent, Status::failed}) {
        if (rawValue(status) == raw)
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

QJsonObject BuildItem::toJson() const {
    QJsonObject object;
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
    object.insert(QStringLiteral("status"), rawValue(status));
    object.insert(QStringLiteral("date"), formatDate(date));
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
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

// The JSON reader keeps a number written without fraction or exponent that fits in 64 bits as an
// exact integer; anything else it holds as a double, already rounded. A double is taken only when
// it is integral and below 2^53, where it still names the integer that was written: beyond that,
// -9223372036854775809 would round to INT64_MIN and read as a legal value.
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
    const double number = value.toDouble();
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (!(std::abs(number) < exactLimit) || std::trunc(number) != number)
        return Presence::wrongType;
    out = static_cast<qint64>(number);
    return Presence::present;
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
    const auto status = statusFromRawValue(text);
    if (!status)
        return std::nullopt;
    item.status = *status;

    if (readString(object, "date", text) != Presence::present)
        return std::nullopt;
    const auto date = parseDate(text);
    if (!date)
        return std::nullopt;
    item.date = *date;

    switch (readString(object, "appName", text)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        item.appName = text;
        break;
    case Presence::absent:
        break;
    }
    switch (readString(object, "versionName", text)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        item.versionName = text;
        break;
    case Presence::absent:
        break;
    }
    switch (readString(object, "detail", text)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        item.detail = text;
        break;
    case Presence::absent:
        break;
    }
    qint64 code = 0;
    switch (readInteger(object, "versionCode", code)) {
    case Presence::wrongType:
        return std::nullopt;
    case Presence::present:
        item.versionCode = code;
        break;
    case Presence::absent:
        break;
    }
    return item;
}
