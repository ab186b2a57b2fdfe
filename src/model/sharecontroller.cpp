#include "sharecontroller.h"

#include "buildlistmodel.h"
#include "rowoperation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

ShareController::ShareController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

ShareController::~ShareController() {
    if (m_cancel)
        m_cancel->cancel();
}

QString ShareController::certificateText() const {
    // Pairs joined by colons, as Play gives it; plain hex is cut into pairs the same way.
    if (m_certificate.contains(QLatin1Char(':'))) {
        QString text = m_certificate;
        return text.replace(QLatin1Char(':'), QStringLiteral(":\u200B"));
    }
    QString text;
    for (qsizetype at = 0; at < m_certificate.size(); at += 2) {
        if (at > 0)
            text += QChar(0x200B);
        text += m_certificate.mid(at, 2);
    }
    return text;
}

void ShareController::share(const QString &rowId) {
    if (m_cancel)
        return;
    const int index = m_items.indexOf(QUuid::fromString(rowId));
    if (index < 0)
        return;
    const BuildItem row = m_items.items().at(index);
    m_open = true;
    m_title = row.appName.value_or(row.packageName) + QLatin1Char(' ') + row.versionLabel();
    m_step = tr("Préparation…");
    m_progress = -1;
    m_downloadUrl.clear();
    m_certificate.clear();
    m_error.clear();
    m_googleMessage.clear();
    m_copied = false;
    m_cancel = std::make_shared<Http::CancelToken>();
    Q_EMIT changed();
    Q_EMIT progressChanged();
    run(row);
}

QCoro::Task<> ShareController::run(BuildItem row) {
    QPointer self(this);
    SendPipeline::Observer observer;
    observer.progress = [self](const QString &text) {
        if (!self)
            return;
        self->m_step = text;
        Q_EMIT self->changed();
    };
    observer.uploadFraction = [self](std::optional<double> fraction) {
        if (self && fraction)
            self->setProgress(*fraction);
    };
    auto sharing = RowOperation::share(RowOperation::tokenSource(), row, observer, m_cancel);
    const RowOperation::Outcome outcome = co_await sharing;
    if (!self)
        co_return;
    m_cancel.reset();
    m_step.clear();
    if (outcome.end == RowOperation::End::done && outcome.shared) {
        m_downloadUrl = outcome.shared->downloadUrl;
        m_certificate = outcome.shared->certificateFingerprint;
        setProgress(1);
        if (outcome.keep) {
            m_items.insertAtFront(outcome.row);
            Q_EMIT listChanged();
        }
    } else {
        m_error = outcome.error;
        m_googleMessage = outcome.googleMessage;
    }
    Q_EMIT changed();
    if (outcome.signInRevoked)
        Q_EMIT signInRevoked();
}

void ShareController::setProgress(double progress) {
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void ShareController::cancel() {
    if (m_cancel)
        m_cancel->cancel();
}

void ShareController::close() {
    cancel();
    m_open = false;
    Q_EMIT changed();
}

void ShareController::copyText(const QString &text) {
    if (text.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void ShareController::copyLink() {
    if (m_downloadUrl.isEmpty())
        return;
    copyText(m_downloadUrl);
    m_copied = true;
    Q_EMIT changed();
}
