#include "preflight.h"

#include "playrulechecks.h"
#include "playtargetsdk.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QtConcurrent>
#include <cmath>
#include <memory>
#include <variant>

namespace Preflight {

namespace {

// Growth past which the size is worth a word.
constexpr double sizeGrowthWarned = 0.20;

QString megabytes(qint64 bytes) {
    return QCoreApplication::translate("Preflight", "%1 Mo")
        .arg(UiTranslation::locale().toString(double(bytes) / 1e6, 'f', 1));
}

Problem problem(Kind kind, QString text) {
    Problem found;
    found.kind = kind;
    found.text = std::move(text);
    return found;
}

} // namespace

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::notSigned:
        return QStringLiteral("unsigned");
    case Kind::signatureInvalid:
        return QStringLiteral("signatureInvalid");
    case Kind::debuggable:
        return QStringLiteral("debuggable");
    case Kind::debugCertificate:
        return QStringLiteral("debugCertificate");
    case Kind::versionCodeUsed:
        return QStringLiteral("versionCodeUsed");
    case Kind::targetSdkTooLow:
        return QStringLiteral("targetSdkTooLow");
    case Kind::pageSize16k:
        return QStringLiteral("pageSize16k");
    case Kind::missing64Bit:
        return QStringLiteral("missing64Bit");
    case Kind::exportedMissing:
        return QStringLiteral("exportedMissing");
    case Kind::moduleTooLarge:
        return QStringLiteral("moduleTooLarge");
    }
    return {};
}

Findings ofBundle(const BundleDetails &details, const std::optional<BuildItem> &lastSent,
                  QDate today, const QString &track, Mode mode) {
    Findings findings;
    const bool release = mode == Mode::release;
    const BundleSigning &signing = details.signing;
    if (!signing.isSigned) {
        findings.problems.append(problem(
            Kind::notSigned,
            release ? QCoreApplication::translate("Preflight",
                                                  "Bundle non signé : signe-le avec ta clé "
                                                  "d'importation avant de l'envoyer.")
                    : QCoreApplication::translate(
                          "Preflight", "Bundle non signé : Google Play ne partage qu'un bundle "
                                       "signé ; signe-le avec n'importe quelle clé, celle de "
                                       "débogage comprise.")));
    } else if (!signing.verified) {
        findings.problems.append(problem(
            Kind::signatureInvalid,
            QCoreApplication::translate("Preflight", "Signature du bundle invalide (%1) : signe-le "
                                                     "de nouveau avec ta clé d'importation.")
                .arg(signing.problem)));
    } else if (!signing.unsignedEntries.isEmpty()) {
        findings.warnings.append(
            QCoreApplication::translate(
                "Preflight", "Fichiers que la signature ne couvre pas (ajoutés après elle) : %1. "
                             "Google Play peut refuser le bundle ; signe-le de nouveau.")
                .arg(PlayRuleChecks::listed(signing.unsignedEntries)));
    }
    if (release && signing.debugCertificate) {
        findings.problems.append(problem(
            Kind::debugCertificate,
            QCoreApplication::translate(
                "Preflight", "Bundle signé avec le certificat de débogage (CN=Android Debug) : "
                             "Google Play le refuse ; signe-le avec ta clé d'importation.")));
    }
    if (release && details.manifest.debuggable) {
        findings.problems.append(problem(
            Kind::debuggable, QCoreApplication::translate(
                                  "Preflight", "Bundle débogable (android:debuggable) : Google "
                                               "Play le refuse ; envoie un build de release.")));
    }
    const QString formFactor =
        PlayTargetSdk::formFactorOf(details.manifest.requiredFeatures, track);
    if (const auto required = PlayTargetSdk::requiredOn(today, formFactor)) {
        const std::optional<qint64> target = details.manifest.targetSdk;
        if (!target || *target < required->level) {
            const QString date =
                UiTranslation::locale().toString(required->from, QStringLiteral("d MMMM yyyy"));
            Problem low = problem(
                Kind::targetSdkTooLow,
                target
                    ? QCoreApplication::translate(
                          "Preflight", "targetSdkVersion %1 trop bas : depuis le %2, Google Play "
                                       "exige au moins %3 pour une mise à jour ; augmente "
                                       "targetSdkVersion dans le build.")
                          .arg(*target)
                          .arg(date)
                          .arg(required->level)
                    : QCoreApplication::translate(
                          "Preflight", "Aucun targetSdkVersion dans le manifeste : depuis le %1, "
                                       "Google Play exige au moins %2 ; déclare-le dans le "
                                       "build.")
                          .arg(date)
                          .arg(required->level));
            low.targetSdk = target;
            low.requiredTargetSdk = required->level;
            findings.problems.append(low);
        }
    }
    PlayRuleChecks::apply(details, today, findings);

    if (!lastSent || !release)
        return findings;
    // "1.0 (1)" already holds parentheses: it is named after a comma, not inside others.
    const QString version = lastSent->versionLabel();
    if (lastSent->certSha256 && !signing.certSha256.isEmpty() &&
        lastSent->certSha256->compare(signing.certSha256, Qt::CaseInsensitive) != 0) {
        findings.warnings.append(
            QCoreApplication::translate(
                "Preflight", "Certificat de signature différent de celui du dernier envoi, %1 : "
                             "Play refusera ce bundle si la clé d'importation n'a pas changé.")
                .arg(version));
    }
    if (lastSent->permissions) {
        QStringList added;
        for (const QString &permission : details.manifest.permissions) {
            if (!lastSent->permissions->contains(permission))
                added.append(permission);
        }
        if (!added.isEmpty())
            findings.warnings.append(
                QCoreApplication::translate(
                    "Preflight", "Nouvelles autorisations depuis le dernier envoi, %1 : %2.")
                    .arg(version, added.join(QStringLiteral(", "))));
    }
    if (lastSent->minSdk && details.manifest.minSdk && *details.manifest.minSdk > *lastSent->minSdk) {
        findings.warnings.append(
            QCoreApplication::translate(
                "Preflight", "minSdkVersion relevé de %1 à %2 depuis le dernier envoi : les "
                             "appareils sous l'API %1 ne recevront plus les mises à jour.")
                .arg(*lastSent->minSdk)
                .arg(*details.manifest.minSdk));
    }
    if (lastSent->bundleSize && *lastSent->bundleSize > 0 &&
        double(details.size) > double(*lastSent->bundleSize) * (1 + sizeGrowthWarned)) {
        const double growth = double(details.size) / double(*lastSent->bundleSize) - 1;
        findings.warnings.append(
            QCoreApplication::translate("Preflight",
                                        "Bundle plus gros de %1 % que le dernier envoyé (%2 → %3).")
                .arg(std::lround(growth * 100))
                .arg(megabytes(*lastSent->bundleSize), megabytes(details.size)));
    }
    return findings;
}

bool isUsed(const QList<PlayBundle> &onPlay, qint64 versionCode) {
    for (const PlayBundle &bundle : onPlay) {
        if (bundle.versionCode == versionCode)
            return true;
    }
    return false;
}

void addPlayFindings(Findings &findings, qint64 versionCode, const QList<PlayBundle> &onPlay,
                     const std::optional<QList<TrackRelease>> &track, const QString &trackLabel,
                     const QString &sha256) {
    if (isUsed(onPlay, versionCode)) {
        const QString ours = sha256.toLower();
        bool same = false;
        for (const PlayBundle &bundle : onPlay)
            same = same || (bundle.versionCode == versionCode && !ours.isEmpty() &&
                            bundle.sha256 == ours);
        Problem found = problem(
            Kind::versionCodeUsed,
            same ? QCoreApplication::translate(
                       "Preflight", "Google Play a déjà ce bundle (même SHA-256, code de version "
                                    "%1) : il n'y a rien à envoyer de nouveau.")
                       .arg(versionCode)
                 : QCoreApplication::translate(
                       "Preflight", "Le code de version %1 est déjà utilisé sur Google Play : "
                                    "augmente versionCode dans le build, puis renvoie.")
                       .arg(versionCode));
        found.versionCode = versionCode;
        found.sameBundle = same;
        findings.problems.append(found);
        return;
    }
    if (!track)
        return;
    std::optional<qint64> highest;
    for (const TrackRelease &release : *track) {
        for (const qint64 code : release.versionCodes)
            highest = std::max(highest.value_or(code), code);
    }
    if (highest && versionCode <= *highest) {
        findings.warnings.append(
            QCoreApplication::translate(
                "Preflight", "Le code de version %1 n'est pas au-dessus du plus haut du canal %2 "
                             "(%3) : les utilisateurs de ce canal ne recevront pas cette version.")
                .arg(versionCode)
                .arg(trackLabel)
                .arg(*highest));
    }
}

std::optional<BuildItem> lastSentOf(const QList<BuildItem> &history, const BuildItem &row) {
    std::optional<BuildItem> last;
    for (const BuildItem &item : history) {
        // A shared bundle went to no track: the next send compares with the last release.
        if (item.id == row.id || item.packageName != row.packageName ||
            item.status != BuildItem::Status::sent || item.isShared())
            continue;
        if (!last || item.date > last->date)
            last = item;
    }
    return last;
}

BuildItem withDetails(BuildItem row, const BundleDetails &details) {
    row.certSha256 = details.signing.certSha256.isEmpty()
                         ? std::nullopt
                         : std::optional<QString>(details.signing.certSha256);
    row.minSdk = details.manifest.minSdk;
    row.targetSdk = details.manifest.targetSdk;
    row.permissions = details.manifest.permissions;
    row.bundleSize = details.size;
    return row;
}

QCoro::Task<BundleDetails> readDetails(QUrl url) {
    auto outcome =
        std::make_shared<std::variant<std::monostate, BundleDetails, std::exception_ptr>>();
    QFuture<void> done = QtConcurrent::run([url, outcome] {
        try {
            *outcome = BundleDetailsReader::read(url);
        } catch (...) {
            *outcome = std::current_exception();
        }
    });
    co_await done;
    if (const auto *failure = std::get_if<std::exception_ptr>(outcome.get()))
        std::rethrow_exception(*failure);
    co_return std::get<BundleDetails>(*outcome);
}

QString summaryOf(const QList<Problem> &problems) {
    QStringList parts;
    for (const Problem &found : problems) {
        switch (found.kind) {
        case Kind::notSigned:
            parts.append(QCoreApplication::translate("Preflight", "Non signé"));
            break;
        case Kind::signatureInvalid:
            parts.append(QCoreApplication::translate("Preflight", "Signature invalide"));
            break;
        case Kind::debuggable:
            parts.append(QCoreApplication::translate("Preflight", "Débogable"));
            break;
        case Kind::debugCertificate:
            parts.append(QCoreApplication::translate("Preflight", "Certificat de débogage"));
            break;
        case Kind::versionCodeUsed:
            parts.append(QCoreApplication::translate("Preflight", "Code de version déjà utilisé"));
            break;
        case Kind::targetSdkTooLow:
            // The two levels, so that the row says what to change without opening the details.
            parts.append(found.targetSdk
                             ? QCoreApplication::translate(
                                   "Preflight", "targetSdk %1 trop bas (Google Play exige %2)")
                                   .arg(*found.targetSdk)
                                   .arg(found.requiredTargetSdk)
                             : QCoreApplication::translate(
                                   "Preflight", "targetSdk absent (Google Play exige %1)")
                                   .arg(found.requiredTargetSdk));
            break;
        case Kind::pageSize16k:
            parts.append(
                QCoreApplication::translate("Preflight", "Pages de 16 Kio non prises en charge"));
            break;
        case Kind::missing64Bit:
            parts.append(QCoreApplication::translate("Preflight", "Code 64 bits manquant"));
            break;
        case Kind::exportedMissing:
            parts.append(QCoreApplication::translate("Preflight", "android:exported manquant"));
            break;
        case Kind::moduleTooLarge:
            parts.append(QCoreApplication::translate("Preflight", "Module trop gros"));
            break;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

namespace {

QString describeAll(const QList<Problem> &problems) {
    QStringList texts;
    for (const Problem &found : problems)
        texts.append(found.text);
    return texts.join(u' ');
}

} // namespace

Declined::Declined()
    : Error(QCoreApplication::translate("Preflight",
                                        "Envoi annulé avant l'upload : rien n'a été envoyé.")) {}

Refused::Refused(QList<Problem> problems)
    : Error(describeAll(problems))
    , m_problems(std::move(problems)) {}

} // namespace Preflight
