#include "refusal.h"

#include <QCoreApplication>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<Refusal::Kind, const char *>, 12> names{{
    {Refusal::draftApp, "draftApp"},
    {Refusal::reviewNotAutomatic, "reviewNotAutomatic"},
    {Refusal::reviewIsAutomatic, "reviewIsAutomatic"},
    {Refusal::versionCodeUsed, "versionCodeUsed"},
    {Refusal::packageNotFound, "packageNotFound"},
    {Refusal::commitUnconfirmed, "commitUnconfirmed"},
    {Refusal::notConfirmed, "notConfirmed"},
    {Refusal::notOnTrack, "notOnTrack"},
    {Refusal::interrupted, "interrupted"},
    {Refusal::preflight, "preflight"},
    {Refusal::permissionDenied, "permissionDenied"},
    {Refusal::apiDisabled, "apiDisabled"},
}};

} // namespace

QString Refusal::historyName() const {
    for (const auto &[kind, name] : names) {
        if (kind == m_kind)
            return QString::fromLatin1(name);
    }
    return m_unknownRaw;
}

Refusal Refusal::fromHistoryName(const QString &raw) {
    for (const auto &[kind, name] : names) {
        if (raw == QLatin1String(name))
            return kind;
    }
    Refusal other(unknown);
    other.m_unknownRaw = raw;
    return other;
}

namespace {
const char *const interruptedSource = QT_TRANSLATE_NOOP("Refusal", "Envoi interrompu");
} // namespace

QString Refusal::interruptedText() {
    return QCoreApplication::translate("Refusal", interruptedSource);
}

bool Refusal::isInterruptedText(const QString &text) {
    return text == QString::fromUtf8(interruptedSource) || text == interruptedText();
}
