#include "playrulechecks.h"

#include "playrules.h"
#include "preflight.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

namespace PlayRuleChecks {

namespace {

using Preflight::Findings;
using Preflight::Kind;
using Preflight::Problem;

QString mebibytes(qint64 bytes) {
    return QCoreApplication::translate("PlayRuleChecks", "%1 Mio")
        .arg(UiTranslation::locale().toString(double(bytes) / double(1 << 20), 'f', 1));
}

QString alignment(qint64 align) {
    if (align >= 1024 && align % 1024 == 0)
        return QCoreApplication::translate("PlayRuleChecks", "%1 Kio").arg(align / 1024);
    return QCoreApplication::translate("PlayRuleChecks", "%1 octets").arg(align);
}

QString dayOf(QDate date) {
    return UiTranslation::locale().toString(date, QStringLiteral("d MMMM yyyy"));
}

// Whether the rule is in force on `today` (its date) and, when it depends on the target level,
// whether it applies to `target`: true, false, or nothing when the target is not known.
std::optional<bool> applies(const PlayRules::Rule &rule, QDate today,
                            const std::optional<qint64> &target) {
    if (rule.id.isEmpty() || (rule.from && today < *rule.from))
        return false;
    if (!rule.minTargetSdk)
        return true;
    if (!target)
        return std::nullopt;
    return *target >= *rule.minTargetSdk;
}

Problem problemOf(Kind kind, QString text, QStringList subjects) {
    Problem found;
    found.kind = kind;
    found.text = std::move(text);
    found.subjects = std::move(subjects);
    return found;
}

void checkPageSize(const BundleDetails &details, QDate today, Findings &findings) {
    const PlayRules::Rule &rule = PlayRules::table().rule(QStringLiteral("pageSize16k"));
    const std::optional<bool> inForce = applies(rule, today, details.manifest.targetSdk);
    if (inForce == false)
        return;
    const QStringList abis = rule.parameters.value(QStringLiteral("abis")).toVariant().toStringList();
    const qint64 minimum = rule.parameters.value(QStringLiteral("minAlign")).toInteger();
    QStringList below;
    QStringList described;
    QStringList unreadable;
    for (const NativeLibrary &library : details.nativeLibraries) {
        if (!abis.contains(library.abi))
            continue;
        if (!library.align)
            // Inside the warning's own parentheses: "(lib/x.so : tronqué)", not nested ones.
            unreadable.append(QCoreApplication::translate("PlayRuleChecks", "%1 : %2")
                                  .arg(library.path, library.problem));
        else if (*library.align < minimum) {
            below.append(library.path);
            described.append(QCoreApplication::translate("PlayRuleChecks", "%1 : %2")
                                 .arg(library.path, alignment(*library.align)));
        }
    }
    const qint64 level = rule.minTargetSdk.value_or(0);
    if (!below.isEmpty() && inForce == true) {
        findings.problems.append(
            problemOf(Kind::pageSize16k,
                      QCoreApplication::translate(
                          "PlayRuleChecks",
                          "Bibliothèques natives 64 bits alignées sous 16 Kio (%1) : depuis le %2, "
                          "Google Play refuse une app qui cible l'API %3 ou plus sans prise en "
                          "charge des pages mémoire de 16 Kio ; recompile-les avec le NDK r28 ou "
                          "plus récent, ou avec l'option de lien -Wl,-z,max-page-size=16384.")
                          .arg(listed(described), dayOf(rule.from.value_or(QDate())))
                          .arg(level),
                      below));
    } else if (!below.isEmpty()) {
        findings.warnings.append(
            QCoreApplication::translate(
                "PlayRuleChecks",
                "Bibliothèques natives 64 bits alignées sous 16 Kio (%1) et aucun "
                "targetSdkVersion connu : Google Play les refuse si l'app cible l'API "
                "%2 ou plus ; recompile-les avec le NDK r28 ou plus récent.")
                .arg(listed(described))
                .arg(level));
    }
    if (!unreadable.isEmpty()) {
        findings.warnings.append(
            QCoreApplication::translate(
                "PlayRuleChecks", "En-têtes ELF illisibles (%1) : l'alignement sur 16 Kio de ces "
                                  "bibliothèques n'a pas pu être vérifié ; reconstruis-les.")
                .arg(listed(unreadable)));
    }
}

void checkSixtyFourBit(const BundleDetails &details, QDate today, Findings &findings) {
    const PlayRules::Rule &rule = PlayRules::table().rule(QStringLiteral("missing64Bit"));
    if (applies(rule, today, details.manifest.targetSdk) != true)
        return;
    QSet<QString> withCode;
    for (const NativeLibrary &library : details.nativeLibraries)
        withCode.insert(library.abi);
    QStringList missing;
    QStringList subjects;
    for (const QJsonValue &pair : rule.parameters.value(QStringLiteral("pairs")).toArray()) {
        const QString narrow = pair.toArray().at(0).toString();
        const QString wide = pair.toArray().at(1).toString();
        if (withCode.contains(narrow) && !withCode.contains(wide)) {
            missing.append(
                QCoreApplication::translate("PlayRuleChecks", "%1 sans %2").arg(narrow, wide));
            subjects += {narrow, wide};
        }
    }
    if (missing.isEmpty())
        return;
    findings.problems.append(
        problemOf(Kind::missing64Bit,
                  QCoreApplication::translate(
                      "PlayRuleChecks",
                      "Code natif 32 bits sans sa version 64 bits (%1) : Google Play refuse une "
                      "app native sans bibliothèques 64 bits ; ajoute ces ABI au build (abiFilters "
                      "ou APP_ABI).")
                      .arg(missing.join(QStringLiteral(", "))),
                  subjects));
}

void checkExported(const BundleDetails &details, QDate today, Findings &findings) {
    const PlayRules::Rule &rule = PlayRules::table().rule(QStringLiteral("exportedMissing"));
    const std::optional<bool> inForce = applies(rule, today, details.manifest.targetSdk);
    if (inForce == false)
        return;
    const QStringList kinds = rule.parameters.value(QStringLiteral("kinds")).toVariant().toStringList();
    QStringList names;
    QStringList described;
    for (const ManifestComponent &component : details.components) {
        if (!component.intentFilter || component.exportedSet || !kinds.contains(component.kind))
            continue;
        const QString name = component.name.isEmpty()
                                 ? QCoreApplication::translate("PlayRuleChecks", "(sans nom)")
                                 : component.name;
        names.append(name);
        described.append(QStringLiteral("%1 %2").arg(component.kind, name));
    }
    if (names.isEmpty())
        return;
    const qint64 level = rule.minTargetSdk.value_or(0);
    if (inForce == true)
        findings.problems.append(
            problemOf(Kind::exportedMissing,
                      QCoreApplication::translate(
                          "PlayRuleChecks",
                          "Composants avec un filtre d'intentions sans android:exported (%1) : "
                          "Google Play refuse une app qui cible l'API %2 ou plus sans cet "
                          "attribut ; ajoute android:exported (true ou false) à chacun dans le "
                          "manifeste.")
                          .arg(listed(described))
                          .arg(level),
                      names));
    else
        findings.warnings.append(
            QCoreApplication::translate(
                "PlayRuleChecks",
                "Composants avec un filtre d'intentions sans android:exported (%1) et "
                "aucun targetSdkVersion connu : Google Play les refuse si l'app cible "
                "l'API %2 ou plus.")
                .arg(listed(described))
                .arg(level));
}

void checkSizes(const BundleDetails &details, QDate today, Findings &findings) {
    const PlayRules::Rule &rule = PlayRules::table().rule(QStringLiteral("moduleTooLarge"));
    if (applies(rule, today, details.manifest.targetSdk) != true)
        return;
    const QJsonObject limits = rule.parameters.value(QStringLiteral("limits")).toObject();
    QStringList over;
    QStringList subjects;
    QStringList maybe;
    qint64 installedAtLeast = 0;
    qint64 installedAtMost = 0;
    for (const ModuleSize &module : details.moduleSizes) {
        const QString kind = module.name == QLatin1String("base") ? QStringLiteral("base")
                             : module.assetPack                  ? QStringLiteral("assetPack")
                                                                 : QStringLiteral("feature");
        const qint64 limit = limits.value(kind).toInteger();
        if (limit > 0 && module.leastCompressed > limit) {
            over.append(QCoreApplication::translate("PlayRuleChecks",
                                                    "module « %1 » : %2 compressés, limite %3")
                            .arg(module.name, mebibytes(module.leastCompressed), mebibytes(limit)));
            subjects.append(module.name);
        } else if (limit > 0 && module.compressed > limit) {
            maybe.append(QCoreApplication::translate(
                             "PlayRuleChecks", "module « %1 » : %2 compressés dont une partie par "
                                               "appareil, limite %3")
                             .arg(module.name, mebibytes(module.compressed), mebibytes(limit)));
        }
        if (module.delivery == ModuleDelivery::installTime)
            installedAtLeast += module.leastCompressed;
        if (module.delivery == ModuleDelivery::installTime ||
            module.delivery == ModuleDelivery::unknown)
            installedAtMost += module.compressed;
    }
    const qint64 total = limits.value(QStringLiteral("installTime")).toInteger();
    if (total > 0 && installedAtLeast > total) {
        over.append(QCoreApplication::translate(
                        "PlayRuleChecks", "modules installés avec l'app : %1 compressés, limite %2")
                        .arg(mebibytes(installedAtLeast), mebibytes(total)));
        subjects.append(QStringLiteral("installTime"));
    } else if (total > 0 && installedAtMost > total) {
        maybe.append(QCoreApplication::translate(
                         "PlayRuleChecks", "modules installés avec l'app : jusqu'à %1 compressés, "
                                           "limite %2")
                         .arg(mebibytes(installedAtMost), mebibytes(total)));
    }
    if (!over.isEmpty())
        findings.problems.append(
            problemOf(Kind::moduleTooLarge,
                      QCoreApplication::translate(
                          "PlayRuleChecks",
                          "Bundle trop gros pour Google Play (%1) : Google Play le refuse après "
                          "l'upload ; allège-le ou déplace du contenu dans des modules à la "
                          "demande ou des packs d'éléments.")
                          .arg(over.join(QCoreApplication::translate("PlayRuleChecks", " ; "))),
                      subjects));
    if (!maybe.isEmpty())
        findings.warnings.append(
            QCoreApplication::translate(
                "PlayRuleChecks",
                "Taille proche des limites de Google Play (%1) : Google Play calcule "
                "la taille téléchargée par appareil et peut refuser le bundle après "
                "l'upload.")
                .arg(maybe.join(QCoreApplication::translate("PlayRuleChecks", " ; "))));
}

// The places of the Play Console that the rules' table (data/rules/playrules.json) names, for
// their translation; a place the table names later is shown as the table writes it.
[[maybe_unused]] const char *const consolePlaces[] = {
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations des services de premier plan"),
    QT_TRANSLATE_NOOP("PlayRuleChecks", "Contenu de l'application › Autorisations sensibles"),
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations sensibles (API d'accessibilité)"),
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations sensibles (SMS et journal "
                      "d'appels)"),
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations sensibles (alarmes exactes)"),
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations sensibles (localisation)"),
    QT_TRANSLATE_NOOP("PlayRuleChecks",
                      "Contenu de l'application › Autorisations sensibles (photos et vidéos)"),
    QT_TRANSLATE_NOOP("PlayRuleChecks", "Contenu de l'application › Intention plein écran"),
};

QString consolePlace(const QString &place) {
    const QByteArray source = place.toUtf8();
    return QCoreApplication::translate("PlayRuleChecks", source.constData());
}

bool needsDeclaration(const PlayRules::Declaration &declaration, const QString &permission) {
    return declaration.permissions.contains(permission) ||
           (!declaration.permissionPrefix.isEmpty() &&
            permission.startsWith(declaration.permissionPrefix));
}

void checkDeclarations(const BundleDetails &details, Findings &findings) {
    const std::optional<qint64> target = details.manifest.targetSdk;
    for (const PlayRules::Declaration &declaration : PlayRules::table().declarations) {
        // A declaration asked from a target level on: an unknown target may well need it.
        if (declaration.minTargetSdk && target && *target < *declaration.minTargetSdk)
            continue;
        for (const QString &permission : details.manifest.permissions) {
            if (!needsDeclaration(declaration, permission))
                continue;
            findings.warnings.append(
                QCoreApplication::translate(
                    "PlayRuleChecks",
                    "Autorisation %1 : Google Play exige une déclaration dans la Play "
                    "Console (%2) ; sans elle, la validation de cette version et des "
                    "suivantes est refusée.")
                    .arg(permission, consolePlace(declaration.console)));
        }
        if (declaration.servicePermission.isEmpty())
            continue;
        for (const ManifestComponent &component : details.components) {
            if (component.kind != QLatin1String("service") ||
                component.permission != declaration.servicePermission)
                continue;
            findings.warnings.append(
                QCoreApplication::translate(
                    "PlayRuleChecks",
                    "Service d'accessibilité %1 (%2) : Google Play exige une "
                    "déclaration dans la Play Console (%3) ; sans elle, la validation "
                    "de cette version et des suivantes est refusée.")
                    .arg(component.name, component.permission, consolePlace(declaration.console)));
        }
    }
}

void checkForegroundServiceTypes(const BundleDetails &details, QDate today, Findings &findings) {
    const PlayRules::Rule &rule = PlayRules::table().rule(QStringLiteral("foregroundServiceType"));
    if (applies(rule, today, details.manifest.targetSdk) != true)
        return;
    const QString permission = rule.parameters.value(QStringLiteral("permission")).toString();
    if (!details.manifest.permissions.contains(permission))
        return;
    QStringList untyped;
    for (const ManifestComponent &component : details.components) {
        if (component.kind == QLatin1String("service") && !component.foregroundServiceType)
            untyped.append(component.name);
    }
    if (untyped.isEmpty())
        return;
    findings.warnings.append(
        QCoreApplication::translate(
            "PlayRuleChecks",
            "Services sans android:foregroundServiceType (%1) alors que l'app demande "
            "FOREGROUND_SERVICE : à partir de l'API %2, un service de premier plan sans "
            "type est refusé au démarrage ; déclare le type de chacun qui en est un.")
            .arg(listed(untyped))
            .arg(rule.minTargetSdk.value_or(0)));
}

void checkMapping(const BundleDetails &details, Findings &findings) {
    if (PlayRules::table().rule(QStringLiteral("mappingMissing")).id.isEmpty())
        return;
    if (details.dexCode && !details.mapping)
        findings.information.append(QCoreApplication::translate(
            "PlayRuleChecks",
            "Aucun fichier de mappage R8/ProGuard dans le bundle : si le code est "
            "obscurci, les plantages et ANR de la Play Console resteront illisibles."));
}

} // namespace

QString listed(const QStringList &names) {
    constexpr qsizetype shown = 10;
    QString text = names.first(std::min(shown, names.size())).join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QCoreApplication::translate("PlayRuleChecks", " et %1 autres")
                    .arg(names.size() - shown);
    return text;
}


void apply(const BundleDetails &details, QDate today, Findings &findings) {
    checkPageSize(details, today, findings);
    checkSixtyFourBit(details, today, findings);
    checkExported(details, today, findings);
    checkSizes(details, today, findings);
    checkDeclarations(details, findings);
    checkForegroundServiceTypes(details, today, findings);
    checkMapping(details, findings);
}

} // namespace PlayRuleChecks
