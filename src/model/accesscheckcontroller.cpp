#include "accesscheckcontroller.h"

#include "accesscheck.h"
#include "error.h"
#include "buildlistmodel.h"
#include "http.h"

#include <QPointer>
#include <QVariantMap>

namespace {

QString verdictName(AccessCheck::Verdict verdict) {
    switch (verdict) {
    case AccessCheck::Verdict::passed:
        return QStringLiteral("passed");
    case AccessCheck::Verdict::failed:
        return QStringLiteral("failed");
    case AccessCheck::Verdict::skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

QVariantMap mapOf(const AccessCheck::Line &line) {
    return {{QStringLiteral("step"), AccessCheck::stepName(line.step)},
            {QStringLiteral("mark"), AccessCheck::markOf(line.verdict)},
            {QStringLiteral("verdict"), verdictName(line.verdict)},
            {QStringLiteral("text"), line.message},
            {QStringLiteral("detail"),
             line.message.contains(line.detail) ? QString() : line.detail}};
}

} // namespace

AccessCheckController::AccessCheckController(const BuildListModel &items, QObject *parent)
    : QObject(parent), m_items(items) {}

AccessCheckController::~AccessCheckController() {
    if (m_cancel)
        m_cancel->cancel();
}

void AccessCheckController::start(const QVariant &filter) {
    if (m_cancel)
        m_cancel->cancel();
    const QString package = filter.typeId() == QMetaType::QString ? filter.toString() : QString();
    m_packages = package.isEmpty() ? AccessCheck::packagesOf(m_items.items())
                                   : QStringList{package};
    m_lines.clear();
    m_outcome.clear();
    m_running = true;
    m_cancel = std::make_shared<Http::CancelToken>();
    ++m_generation;
    Q_EMIT changed();
    run(m_generation, m_packages, m_cancel);
}

void AccessCheckController::cancel() {
    if (!m_running)
        return;
    m_cancel->cancel();
    ++m_generation;
    m_running = false;
    m_outcome = QStringLiteral("cancelled");
    Q_EMIT changed();
}

QCoro::Task<> AccessCheckController::run(quint64 generation, QStringList packages,
                                         std::shared_ptr<Http::CancelToken> cancel) {
    QPointer<AccessCheckController> self(this);
    AccessCheck::Options options;
    options.packages = packages;
    options.cancel = cancel;
    options.noAppsAdvice = tr("ajoute un bundle de l'app à la fenêtre, puis vérifie "
                                          "de nouveau");
    // Lines reach the controller only while this check is the current one; the check itself
    // goes on to its end (or its cancel) whatever becomes of the controller.
    const auto onLine = [self, generation](const AccessCheck::Line &line) {
        if (!self || self->m_generation != generation)
            return;
        self->m_lines.append(mapOf(line));
        Q_EMIT self->changed();
    };
    QList<AccessCheck::Line> lines;
    try {
        auto checking = AccessCheck::run(options, onLine);
        lines = co_await checking;
    } catch (const std::exception &e) {
        // Every step reports its own failures; this is what is left, said as it is.
        AccessCheck::Line line;
        line.step = AccessCheck::Step::api;
        line.verdict = AccessCheck::Verdict::failed;
        line.message = describe(e);
        lines.append(line);
        onLine(line);
    }
    if (!self || self->m_generation != generation)
        co_return;
    const bool allPassed = std::all_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.verdict == AccessCheck::Verdict::passed;
    });
    self->m_running = false;
    self->m_outcome = allPassed ? QStringLiteral("passed") : QStringLiteral("failed");
    Q_EMIT self->changed();
}
