#include "pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringView>

namespace {

QString base64Url(const QByteArray &bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool keptInFormValue(char32_t codePoint) {
    if (codePoint == U'-' || codePoint == U'.' || codePoint == U'_' || codePoint == U'~')
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace PKCE {

QString randomURLSafe(int n) {
    if (n <= 0)
        return {};
    // fillRange works on 32-bit words; draw enough of them and keep the first n bytes.
    QList<quint32> words((n + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.constData()), n);
    return base64Url(bytes);
}

QString challenge(const QString &verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString encodeFormValue(const QString &value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(value.size() * 3);
    for (char32_t codePoint : QStringView(value).toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (keptInFormValue(codePoint)) {
            out += character;
            continue;
        }
        for (const char byte : character.toUtf8()) {
            const auto b = static_cast<unsigned char>(byte);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QByteArray encodeForm(const QList<QPair<QString, QString>> &form) {
    QStringList pairs;
    pairs.reserve(form.size());
    for (const auto &[key, value] : form)
        pairs << key + QLatin1Char('=') + encodeFormValue(value);
    return pairs.join(QLatin1Char('&')).toUtf8();
}

} // namespace PKCE
