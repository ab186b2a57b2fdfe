#include "preflightcontroller.h"

#include "buildlistmodel.h"
#include "bundledetails.h"
#include "preflight.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include "uitranslation.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>

namespace {

QStringList textsOf(const QList<Preflight::Problem> &problems) {
    QStringList texts;
    for (const Preflight::Problem &problem : problems)
        texts.append(problem.text);
    return texts;
}

} // namespace

PreflightController::PreflightController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

void PreflightController::check(const QUuid &id) {
    m_toCheck.enqueue(id);
    if (!m_checking)
        runChecks();
}

QCoro::Task<> PreflightController::runChecks() {
    QPointer<PreflightController> self(this);
    m_checking = true;
    while (!m_toCheck.isEmpty()) {
        const QUuid id = m_toCheck.dequeue();
        const int row = m_items.indexOf(id);
        if (row < 0)
            continue;
        const BuildItem item = m_items.items().at(row);
        std::optional<QString> summary;
        try {
            auto reading = Preflight::readDetails(QUrl::fromLocalFile(item.filePath));
            const BundleDetails details = co_await reading;
            if (!self)
                co_return;
            const Preflight::Findings findings = Preflight::ofBundle(
                details, std::nullopt, QDateTime::currentDateTimeUtc().date(), item.track);
            summary = Preflight::summaryOf(findings.problems);
        } catch (const std::exception &) {
            // The send reads the bundle again and says what is wrong with it.
        }
        if (!self)
            co_return;
        m_items.setPreflightSummary(id, summary);
    }
    m_checking = false;
}

void PreflightController::showDetails(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (m_items.indexOf(uuid) < 0)
        return;
    m_detailsRow = uuid;
    m_details.clear();
    Q_EMIT detailsChanged();
    runDetails(uuid);
}

void PreflightController::closeDetails() {
    m_detailsRow = QUuid();
    m_details.clear();
    Q_EMIT detailsChanged();
}

QCoro::Task<> PreflightController::runDetails(QUuid id) {
    QPointer<PreflightController> self(this);
    const int row = m_items.indexOf(id);
    if (row < 0)
        co_return;
    const BuildItem item = m_items.items().at(row);
    QVariantMap shown;
    try {
        auto reading = Preflight::readDetails(QUrl::fromLocalFile(item.filePath));
        const BundleDetails details = co_await reading;
        if (!self)
            co_return;
        shown = detailsOf(id, details);
        // What it finds now is what the row says: a bundle rebuilt in place is no longer
        // blocked by what its earlier build had.
        m_items.setPreflightSummary(id, shown.value(QStringLiteral("summary")).toString());
    } catch (const std::exception &e) {
        shown.insert(QStringLiteral("error"), describe(e));
        shown.insert(QStringLiteral("file"), item.filePath);
    }
    if (!self || m_detailsRow != id)
        co_return;
    m_details = shown;
    Q_EMIT detailsChanged();
}

QVariantMap PreflightController::detailsOf(const QUuid &id, const BundleDetails &details) const {
    std::optional<BuildItem> lastSent;
    QString track;
    const int row = m_items.indexOf(id);
    if (row >= 0) {
        lastSent = Preflight::lastSentOf(m_items.items(), m_items.items().at(row));
        track = m_items.items().at(row).track;
    }
    const Preflight::Findings findings =
        Preflight::ofBundle(details, lastSent, QDateTime::currentDateTimeUtc().date(), track);

    const AABInfo &info = details.info;
    const QString none = QStringLiteral("—");
    const auto level = [&none](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : none;
    };
    QString version = info.versionName.value_or(QString());
    if (info.versionCode)
        version += (version.isEmpty() ? QString() : QStringLiteral(" ")) +
                   QStringLiteral("(%1)").arg(*info.versionCode);

    QVariantMap map;
    map.insert(QStringLiteral("file"), info.fileURL.toLocalFile());
    map.insert(QStringLiteral("applicationId"), info.applicationId);
    map.insert(QStringLiteral("version"), version.isEmpty() ? none : version);
    map.insert(QStringLiteral("minSdk"), level(details.manifest.minSdk));
    map.insert(QStringLiteral("targetSdk"), level(details.manifest.targetSdk));
    map.insert(QStringLiteral("debuggable"),
               details.manifest.debuggable ? tr("oui") : tr("non"));
    map.insert(QStringLiteral("permissions"), details.manifest.permissions.isEmpty()
                                                  ? none
                                                  : details.manifest.permissions.join(u'\n'));
    map.insert(QStringLiteral("modules"), details.modules.join(QStringLiteral(", ")));
    map.insert(QStringLiteral("abis"),
               details.abis.isEmpty() ? none : details.abis.join(QStringLiteral(", ")));
    map.insert(QStringLiteral("size"), UiTranslation::locale().formattedDataSize(details.size, 1,
                                                                  QLocale::DataSizeSIFormat));
    const BundleSigning &signing = details.signing;
    QString signature;
    if (!signing.isSigned)
        signature = tr("non signé");
    else if (!signing.verified)
        signature = tr("signature invalide (%1)").arg(signing.problem);
    else
        signature = tr("signé, signature vérifiée");
    map.insert(QStringLiteral("signature"), signature);
    map.insert(QStringLiteral("certSha256"), signing.certSha256);
    map.insert(QStringLiteral("certSha1"), signing.certSha1);
    map.insert(QStringLiteral("subject"), signing.subject);
    map.insert(QStringLiteral("notAfter"),
               signing.notAfter.isValid()
                   ? UiTranslation::locale().toString(signing.notAfter.toLocalTime(), QStringLiteral("d MMMM yyyy"))
                   : QString());
    map.insert(QStringLiteral("debugCertificate"), signing.debugCertificate);
    map.insert(QStringLiteral("problems"), textsOf(findings.problems));
    map.insert(QStringLiteral("summary"), Preflight::summaryOf(findings.problems));
    map.insert(QStringLiteral("warnings"), findings.warnings);
    map.insert(QStringLiteral("information"), findings.information);

    QStringList libraries;
    for (const NativeLibrary &library : details.nativeLibraries)
        libraries.append(library.align
                             ? tr("%1 · alignement %2").arg(library.path).arg(*library.align)
                             : QStringLiteral("%1 · %2").arg(library.path, library.problem));
    map.insert(QStringLiteral("nativeLibraries"), libraries.isEmpty() ? none : libraries.join(u'\n'));
    QStringList components;
    for (const ManifestComponent &component : details.components) {
        const QString exported = !component.exportedSet ? tr("exported non déclaré")
                                 : !component.exported  ? tr("exported selon une ressource")
                                 : *component.exported ? tr("exporté")
                                                       : tr("non exporté");
        components.append(QStringLiteral("%1 %2 (%3%4%5)")
                              .arg(component.kind, component.name, exported,
                                   component.intentFilter ? tr(", filtre d'intentions")
                                                          : QString(),
                                   component.module == QLatin1String("base")
                                       ? QString()
                                       : tr(", module %1").arg(component.module)));
    }
    map.insert(QStringLiteral("components"), components.isEmpty() ? none : components.join(u'\n'));
    QStringList sizes;
    for (const ModuleSize &module : details.moduleSizes)
        sizes.append(tr("%1 : %2 compressés, %3 décompressés")
                         .arg(module.name,
                              UiTranslation::locale().formattedDataSize(module.compressed, 1, QLocale::DataSizeSIFormat),
                              UiTranslation::locale().formattedDataSize(module.uncompressed, 1,
                                                         QLocale::DataSizeSIFormat)));
    map.insert(QStringLiteral("moduleSizes"), sizes.join(u'\n'));
    map.insert(QStringLiteral("metadata"),
               tr("mappage R8/ProGuard %1 · symboles natifs %2")
                   .arg(details.mapping ? tr("présent") : tr("absent"),
                        details.nativeSymbols ? tr("présents") : tr("absents")));
    return map;
}

QCoro::Task<bool> PreflightController::confirm(QUuid id, QStringList warnings) {
    QPointer<PreflightController> self(this);
    // One question at a time: wait for the one shown to be answered.
    while (!m_pendingWarnings.isEmpty() && !m_withdrawn.contains(id)) {
        m_waiting.insert(id);
        co_await qCoro(this, &PreflightController::pendingWarningsChanged);
        if (!self)
            co_return false;
    }
    m_waiting.remove(id);
    if (m_withdrawn.remove(id))
        co_return false;
    const int row = m_items.indexOf(id);
    if (row < 0)
        co_return false;
    const BuildItem &item = m_items.items().at(row);
    m_pendingTitle = item.appName.value_or(item.packageName) + QStringLiteral(" ") +
                     item.versionLabel();
    m_pendingRow = id;
    m_pendingWarnings = warnings;
    Q_EMIT pendingWarningsChanged();
    const bool proceed = co_await qCoro(this, &PreflightController::warningsAnswered);
    co_return proceed;
}

void PreflightController::answerWarnings(bool proceed) {
    if (m_pendingWarnings.isEmpty())
        return;
    m_pendingWarnings.clear();
    m_pendingTitle.clear();
    m_pendingRow = QUuid();
    // The waiting send hears the answer first, then any other send may ask.
    Q_EMIT warningsAnswered(proceed);
    Q_EMIT pendingWarningsChanged();
}

void PreflightController::withdraw(const QUuid &id) {
    if (!m_pendingWarnings.isEmpty() && m_pendingRow == id) {
        answerWarnings(false);
        return;
    }
    // Waiting its turn behind another question: it stops waiting, answered no.
    if (m_waiting.contains(id)) {
        m_withdrawn.insert(id);
        Q_EMIT pendingWarningsChanged();
    }
}
