#include "liveapp.h"

#include "fakeplay.h"

#include <QStringList>
#include <QVariant>
#include <cmath>

namespace liveapp {

QJsonObject release(qint64 code, const QString &status, std::optional<double> fraction) {
    QJsonObject object{{QStringLiteral("name"), QString::number(double(code) / 10.0)},
                       {QStringLiteral("versionCodes"), QJsonArray{QString::number(code)}},
                       {QStringLiteral("status"), status}};
    if (fraction)
        object.insert(QStringLiteral("userFraction"), *fraction);
    return object;
}

QJsonArray rollingOut() {
    return QJsonArray{release(41, QStringLiteral("completed")),
                      release(42, QStringLiteral("inProgress"), 0.1)};
}

void seed(FakePlay &play, const QString &packageName) {
    play.addApp(packageName, {{QStringLiteral("fr-FR"), QStringLiteral("En ligne")}});
    play.setPublishedTrack(packageName, QStringLiteral("production"), rollingOut());
}

QString shapeOf(const QJsonArray &releases) {
    QStringList parts;
    for (const QJsonValue &value : releases) {
        const QJsonObject object = value.toObject();
        QString part =
            object.value(QStringLiteral("versionCodes")).toArray().at(0).toVariant().toString() +
            QLatin1Char(':') + object.value(QStringLiteral("status")).toString();
        if (object.contains(QStringLiteral("userFraction")))
            part += QLatin1Char(':') +
                    QString::number(
                        std::round(object.value(QStringLiteral("userFraction")).toDouble() * 100));
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace liveapp
