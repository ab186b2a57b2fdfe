#include "playtargetsdk.h"

#include "playrules.h"

namespace PlayTargetSdk {

const QList<Requirement> &table() {
    static const QList<Requirement> requirements = [] {
        QList<Requirement> rows;
        for (const PlayRules::TargetRequirement &row : PlayRules::table().targetSdk)
            rows.append({row.from, row.level});
        return rows;
    }();
    return requirements;
}

std::optional<Requirement> requiredOn(QDate day) {
    std::optional<Requirement> inForce;
    for (const Requirement &requirement : table()) {
        if (requirement.from <= day)
            inForce = requirement;
    }
    return inForce;
}

QString formFactorOf(const QStringList &requiredFeatures, const QString &track) {
    for (const PlayRules::TargetException &exception : PlayRules::table().targetExceptions) {
        for (const QString &prefix : exception.trackPrefixes) {
            if (track.startsWith(prefix))
                return exception.formFactor;
        }
        for (const QString &feature : exception.features) {
            if (requiredFeatures.contains(feature))
                return exception.formFactor;
        }
    }
    return {};
}

std::optional<Requirement> requiredOn(QDate day, const QString &formFactor) {
    std::optional<Requirement> inForce = requiredOn(day);
    if (!inForce || formFactor.isEmpty())
        return inForce;
    for (const PlayRules::TargetException &exception : PlayRules::table().targetExceptions) {
        if (exception.formFactor != formFactor)
            continue;
        if (exception.exempt)
            return std::nullopt;
        inForce->level -= exception.levelsBelow;
    }
    return inForce;
}

} // namespace PlayTargetSdk
