#include "playrules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

// data/rules/playrules.json, as the build embeds it (playrulesdata.cpp).
extern const char vantrovePlayRulesJson[];

namespace {

[[noreturn]] void fail(const QString &what) {
    throw std::runtime_error(what.toStdString());
}

QDate dateOf(const QJsonValue &value, const QString &where) {
    const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        fail(QCoreApplication::translate("PlayRules", "%1 : date « %2 » illisible")
                 .arg(where, value.toString()));
    return date;
}

QStringList textsOf(const QJsonValue &value) {
    QStringList texts;
    for (const QJsonValue &item : value.toArray())
        texts.append(item.toString());
    return texts;
}

std::optional<qint64> levelOf(const QJsonObject &object) {
    if (!object.contains(QStringLiteral("minTargetSdk")))
        return std::nullopt;
    return object.value(QStringLiteral("minTargetSdk")).toInteger();
}

} // namespace

const PlayRules::Rule &PlayRules::rule(const QString &id) const {
    for (const Rule &candidate : rules) {
        if (candidate.id == id)
            return candidate;
    }
    static const Rule none;
    return none;
}

PlayRules PlayRules::parse(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        fail(QCoreApplication::translate("PlayRules", "table illisible : %1")
                 .arg(error.errorString()));
    const QJsonObject root = document.object();
    PlayRules table;

    const QJsonObject target = root.value(QStringLiteral("targetSdk")).toObject();
    table.targetSdkSource = target.value(QStringLiteral("source")).toString();
    for (const QJsonValue &row : target.value(QStringLiteral("requirements")).toArray()) {
        const QJsonObject object = row.toObject();
        table.targetSdk.append({dateOf(object.value(QStringLiteral("from")), QStringLiteral("targetSdk")),
                                object.value(QStringLiteral("level")).toInteger()});
    }
    for (const QJsonValue &row : target.value(QStringLiteral("exceptions")).toArray()) {
        const QJsonObject object = row.toObject();
        TargetException exception;
        exception.formFactor = object.value(QStringLiteral("formFactor")).toString();
        exception.features = textsOf(object.value(QStringLiteral("features")));
        exception.trackPrefixes = textsOf(object.value(QStringLiteral("tracks")));
        exception.levelsBelow = object.value(QStringLiteral("levelsBelow")).toInteger();
        exception.exempt = object.value(QStringLiteral("exempt")).toBool();
        table.targetExceptions.append(exception);
    }
    for (const QJsonValue &row : root.value(QStringLiteral("rules")).toArray()) {
        const QJsonObject object = row.toObject();
        Rule rule;
        rule.id = object.value(QStringLiteral("id")).toString();
        rule.level = object.value(QStringLiteral("level")).toString();
        if (object.contains(QStringLiteral("from")))
            rule.from = dateOf(object.value(QStringLiteral("from")), rule.id);
        rule.minTargetSdk = levelOf(object);
        rule.source = object.value(QStringLiteral("source")).toString();
        rule.parameters = object;
        table.rules.append(rule);
    }
    for (const QJsonValue &row : root.value(QStringLiteral("declarations")).toArray()) {
        const QJsonObject object = row.toObject();
        Declaration declaration;
        declaration.permissions = textsOf(object.value(QStringLiteral("permissions")));
        if (object.contains(QStringLiteral("permission")))
            declaration.permissions.append(object.value(QStringLiteral("permission")).toString());
        declaration.permissionPrefix = object.value(QStringLiteral("permissionPrefix")).toString();
        declaration.servicePermission = object.value(QStringLiteral("servicePermission")).toString();
        declaration.minTargetSdk = levelOf(object);
        declaration.console = object.value(QStringLiteral("console")).toString();
        declaration.source = object.value(QStringLiteral("source")).toString();
        table.declarations.append(declaration);
    }
    return table;
}

QByteArray PlayRules::source() {
    return QByteArray(vantrovePlayRulesJson);
}

const PlayRules &PlayRules::table() {
    static const PlayRules rules = parse(source());
    return rules;
}
