#include "googleerror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace {

// Google's sentences are short; a longer one is cut at a character boundary.
constexpr int messageGraphemes = 300;

QString firstGraphemes(const QString &text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end) + QChar(0x2026);
}

// A message that is itself markup or a JSON text is not a sentence: dropped.
QString sentenceOf(const QString &raw) {
    const QString text = raw.simplified();
    if (text.isEmpty() || text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('{')) ||
        text.startsWith(QLatin1Char('[')))
        return {};
    return firstGraphemes(text, messageGraphemes);
}

} // namespace

GoogleError GoogleError::read(int httpStatus, const QByteArray &body) {
    GoogleError read;
    read.httpStatus = httpStatus;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return read;
    const QJsonObject error = document.object().value(QLatin1String("error")).toObject();
    read.message = sentenceOf(error.value(QLatin1String("message")).toString());
    read.status = error.value(QLatin1String("status")).toString();
    for (const QJsonValue &entry : error.value(QLatin1String("errors")).toArray()) {
        const QString reason = entry.toObject().value(QLatin1String("reason")).toString();
        if (!reason.isEmpty())
            read.reasons.append(reason);
    }
    for (const QJsonValue &entry : error.value(QLatin1String("details")).toArray()) {
        const QJsonObject detail = entry.toObject();
        if (!detail.value(QLatin1String("@type"))
                 .toString()
                 .endsWith(QLatin1String("google.rpc.ErrorInfo")))
            continue;
        const QString reason = detail.value(QLatin1String("reason")).toString();
        if (!reason.isEmpty())
            read.reasons.append(reason);
        const QJsonObject metadata = detail.value(QLatin1String("metadata")).toObject();
        const QString consumer = metadata.value(QLatin1String("consumer")).toString();
        if (consumer.startsWith(QLatin1String("projects/")))
            read.project = consumer.mid(int(qstrlen("projects/")));
        if (read.activationUrl.isEmpty())
            read.activationUrl = metadata.value(QLatin1String("activationUrl")).toString();
    }
    return read;
}

bool GoogleError::hasReason(const char *reason) const {
    for (const QString &one : reasons) {
        if (one == QLatin1String(reason))
            return true;
    }
    return false;
}
