#include "failure.h"

#include "transfer.h"

#include <QCoreApplication>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace Http::Detail {

namespace {

using Kind = TransportError::Kind;

QString sizeText(qint64 bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QCoreApplication::translate("HttpFailure", "%1 Mio").arg(bytes >> 20);
    return QCoreApplication::translate("HttpFailure", "%1 Kio").arg((bytes + 1023) / 1024);
}

// The proxy curl will go through for this address, read from the environment as curl reads
// it; empty when it goes direct. Only used to tell the user which of the two failed.
QByteArray proxyFor(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    QByteArray proxy;
    if (scheme == QLatin1String("http"))
        proxy = qgetenv("http_proxy"); // curl reads only the lower-case form for http
    else if (scheme == QLatin1String("https"))
        proxy = qEnvironmentVariableIsSet("https_proxy") ? qgetenv("https_proxy")
                                                         : qgetenv("HTTPS_PROXY");
    else
        return {};
    if (proxy.isEmpty())
        proxy =
            qEnvironmentVariableIsSet("all_proxy") ? qgetenv("all_proxy") : qgetenv("ALL_PROXY");
    if (proxy.isEmpty())
        return {};
    const QByteArray noProxy =
        qEnvironmentVariableIsSet("no_proxy") ? qgetenv("no_proxy") : qgetenv("NO_PROXY");
    const QByteArray host = url.host().toLower().toUtf8();
    for (QByteArray entry : noProxy.split(',')) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith('.'))
            entry.remove(0, 1);
        if (entry == "*")
            return {};
        if (!entry.isEmpty() && (host == entry || host.endsWith('.' + entry)))
            return {};
    }
    return proxy;
}

// A proxy's address as the user wrote it, cut into its credentials and the rest: "user:pw" and
// "proxy:3128" for http://user:pw@proxy:3128/. The host starts after the last "@", as the user
// means it even when an "@" of the password was not encoded.
struct ProxyParts {
    QByteArray credentials; // empty: none given
    QByteArray hostPort;
};

ProxyParts partsOf(const QByteArray &proxy) {
    QByteArray rest = proxy;
    if (const qsizetype scheme = rest.indexOf("://"); scheme >= 0)
        rest = rest.mid(scheme + 3);
    const qsizetype at = rest.lastIndexOf('@');
    ProxyParts parts;
    if (at >= 0) {
        parts.credentials = rest.left(at);
        rest = rest.mid(at + 1);
    }
    const qsizetype slash = rest.indexOf('/');
    parts.hostPort = slash >= 0 ? rest.left(slash) : rest;
    return parts;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first character of the proxy's credentials that must be percent-encoded in its address
// and is not: curl then reads another host, or other credentials, than the user meant.
std::optional<char> unencodedInCredentials(const QByteArray &credentials) {
    for (qsizetype i = 0; i < credentials.size(); ++i) {
        const char c = credentials.at(i);
        if (c == '%') {
            if (i + 2 >= credentials.size() || !isHex(credentials.at(i + 1)) ||
                !isHex(credentials.at(i + 2)))
                return c;
            i += 2;
            continue;
        }
        if (c == '@' || c == '/' || c == '?' || c == '#' || c == ' ' || c == '[' || c == ']')
            return c;
    }
    return std::nullopt;
}

// The French text for a proxy address whose credentials cannot be read as meant, if it is one.
std::optional<QString> badProxyCredentials(const QByteArray &proxy) {
    const std::optional<char> bad = unencodedInCredentials(partsOf(proxy).credentials);
    if (!bad)
        return std::nullopt;
    const QString character = QString(QChar::fromLatin1(*bad));
    const QString encoded = QString::fromLatin1(QByteArray(1, *bad).toPercentEncoding());
    return QCoreApplication::translate(
               "HttpFailure",
               "L'identifiant du proxy contient un « %1 » non encodé : écris-le %2 dans "
               "l'adresse du proxy (https_proxy, http_proxy ou ALL_PROXY) : un mot de passe p@ss "
               "s'écrit http://nom:p%40ss@proxy:port.")
        .arg(character, encoded);
}

QString unknownAuthority() {
    return QCoreApplication::translate("HttpFailure", "autorité de certification inconnue");
}

// The proxy's answer 407: credentials missing, or given and refused.
std::exception_ptr proxyAuthFailure(const QByteArray &proxy, const QString &detail) {
    const ProxyParts parts = partsOf(proxy);
    if (std::optional<QString> bad = badProxyCredentials(proxy))
        return std::make_exception_ptr(TransportError(*bad, Kind::proxyAuth, detail));
    if (!parts.credentials.isEmpty())
        return std::make_exception_ptr(TransportError(
            QCoreApplication::translate(
                "HttpFailure", "Le proxy %1 refuse le nom ou le mot de passe donné (407) : "
                               "corrige-les dans son adresse (https_proxy=http://nom:mot-de-passe@"
                               "proxy:port, les caractères réservés écrits en %XX).")
                .arg(QString::fromUtf8(parts.hostPort)),
            Kind::proxyAuth, detail));
    return std::make_exception_ptr(TransportError(
        QCoreApplication::translate("HttpFailure",
                                    "Le proxy demande un identifiant (407) : mets-le dans son "
                                    "adresse, https_proxy=http://nom:mot-de-passe@proxy:port."),
        Kind::proxyAuth, detail));
}

// Through a proxy to an https address, the connection phase never ended and the proxy never
// answered the CONNECT: the silence is the proxy's, not the server's behind it.
bool proxyNeverAnswered(const Transfer &t, const QByteArray &proxy);

// Why a certificate was refused, in the user's words, from OpenSSL's verification result as curl
// keeps it. curl checks the host name itself, before it reads OpenSSL's verdict: a refusal whose
// result is still curl's placeholder (X509_V_ERR_UNSPECIFIED, "not yet known") or a success is
// the name's.
QString certificateReason(long verifyResult, const QString &host) {
    switch (verifyResult) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
        return QCoreApplication::translate("HttpFailure", "il est établi pour un autre nom que %1")
            .arg(host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QCoreApplication::translate("HttpFailure", "certificat expiré");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QCoreApplication::translate("HttpFailure", "certificat pas encore valide");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QCoreApplication::translate("HttpFailure", "certificat auto-signé");
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return unknownAuthority();
    case X509_V_ERR_CERT_REVOKED:
        return QCoreApplication::translate("HttpFailure", "certificat révoqué");
    default:
        return QCoreApplication::translate("HttpFailure", "certificat invalide : %1")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(verifyResult)));
    }
}

long infoLong(const Transfer &t, CURLINFO info) {
    long value = 0;
    curl_easy_getinfo(t.easy.get(), info, &value);
    return value;
}

bool proxyNeverAnswered(const Transfer &t, const QByteArray &proxy) {
    if (proxy.isEmpty() || t.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive))
        return false;
    curl_off_t ready = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_PRETRANSFER_TIME_T, &ready);
    return infoLong(t, CURLINFO_HTTP_CONNECTCODE) == 0 && ready == 0;
}

std::exception_ptr stuckProxy(const QByteArray &proxy, const QString &detail) {
    const QString name = QString::fromUtf8(partsOf(proxy).hostPort);
    return std::make_exception_ptr(TimedOut(
        QCoreApplication::translate("HttpFailure",
                                    "Le proxy %1 accepte la connexion mais ne répond pas : vérifie "
                                    "https_proxy, http_proxy et ALL_PROXY, ou essaie sans proxy.")
            .arg(name),
        detail, QCoreApplication::translate("HttpFailure", "le proxy %1 ne répond pas").arg(name)));
}

// The engine's or a callback's own reason to stop, when there is one.
std::exception_ptr abortFailure(const Transfer &t, const QString &host, const QString &detail) {
    const auto fail = [&](Kind kind, const QString &text) {
        return std::make_exception_ptr(TransportError(text, kind, detail));
    };
    switch (t.abort) {
    case Abort::none:
        return {};
    case Abort::cancelled:
        return std::make_exception_ptr(Cancelled());
    case Abort::dropped:
        return fail(Kind::network,
                    QCoreApplication::translate("HttpFailure", "Requête abandonnée"));
    case Abort::idle:
        if (const QByteArray proxy = proxyFor(t.url); proxyNeverAnswered(t, proxy))
            return stuckProxy(proxy, detail);
        if (t.isDownload)
            return std::make_exception_ptr(TimedOut());
        return std::make_exception_ptr(TimedOut(
            QCoreApplication::translate("HttpFailure",
                                        "Délai d'attente dépassé : %1 n'a rien envoyé ni reçu "
                                        "pendant %2 s.")
                .arg(host)
                .arg(t.bounds.idleSeconds),
            QString(),
            QCoreApplication::translate("HttpFailure", "%1 ne répond plus (délai dépassé)")
                .arg(host)));
    case Abort::lowSpeed:
        return std::make_exception_ptr(TimedOut(
            QCoreApplication::translate("HttpFailure",
                                        "Délai d'attente dépassé : %1 répond trop lentement (moins "
                                        "de %2/s pendant %3 s).")
                .arg(host, sizeText(t.bounds.lowSpeed))
                .arg(t.bounds.lowSpeedWindow),
            QString(),
            QCoreApplication::translate("HttpFailure", "%1 répond trop lentement").arg(host)));
    case Abort::overall:
        if (const QByteArray proxy = proxyFor(t.url); proxyNeverAnswered(t, proxy))
            return stuckProxy(proxy, detail);
        return std::make_exception_ptr(TimedOut(
            QCoreApplication::translate(
                "HttpFailure", "Délai d'attente dépassé : l'échange avec %1 a duré plus de "
                               "%2 s.")
                .arg(host)
                .arg(t.bounds.totalSeconds),
            QString(),
            QCoreApplication::translate("HttpFailure", "l'échange avec %1 dure trop").arg(host)));
    case Abort::headersTooLarge:
        return fail(Kind::tooLarge,
                    QCoreApplication::translate("HttpFailure",
                                                "Réponse de %1 trop volumineuse (en-têtes de "
                                                "plus de %2).")
                        .arg(host, sizeText(t.bounds.maxHeaderBytes)));
    case Abort::bodyTooLarge:
        if (t.isDownload)
            return std::make_exception_ptr(TooLarge(t.bounds.maxBodyBytes));
        return fail(Kind::tooLarge,
                    QCoreApplication::translate("HttpFailure",
                                                "Réponse de %1 trop volumineuse (plus de %2).")
                        .arg(host, sizeText(t.bounds.maxBodyBytes)));
    case Abort::fileRead:
        return std::make_exception_ptr(FileReadError(t.abortText));
    case Abort::disk:
        return std::make_exception_ptr(Error(t.abortText));
    }
    return {};
}

std::exception_ptr curlFailure(const Transfer &t, CURLcode code, const QString &host,
                               const QString &detail) {
    const auto fail = [&](Kind kind, const QString &text, const QString &cause = {}) {
        return std::make_exception_ptr(TransportError(text, kind, detail, cause));
    };

    const QByteArray proxy = proxyFor(t.url);
    const long connectCode = infoLong(t, CURLINFO_HTTP_CONNECTCODE);
    if (connectCode == 407)
        return proxyAuthFailure(proxy, detail);
    // Credentials curl could not read as meant send it to another host, or other credentials:
    // that is said before whatever failed because of it.
    if (!proxy.isEmpty() && connectCode != 200) {
        if (std::optional<QString> bad = badProxyCredentials(proxy))
            return fail(Kind::proxyAuth, *bad);
    }
    if (connectCode >= 300)
        return fail(Kind::proxy, QCoreApplication::translate(
                                     "HttpFailure", "Le proxy refuse la connexion vers %1 (réponse "
                                                    "%2) : vérifie https_proxy, http_proxy, "
                                                    "ALL_PROXY et no_proxy.")
                                     .arg(host)
                                     .arg(connectCode));

    const QString lost = QCoreApplication::translate(
                             "HttpFailure", "Connexion avec %1 interrompue : vérifie la connexion "
                                            "Internet.")
                             .arg(host);
    const QString lostCause =
        QCoreApplication::translate("HttpFailure", "la connexion avec %1 s'interrompt").arg(host);
    const QString malformed =
        QCoreApplication::translate("HttpFailure",
                                    "Réponse illisible de %1 (HTTP invalide) : un proxy "
                                    "ou un pare-feu altère peut-être les échanges.")
            .arg(host);
    const QString scheme = t.url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(
            Kind::dns,
            QCoreApplication::translate("HttpFailure",
                                        "Adresse %1 introuvable : vérifie la connexion Internet.")
                .arg(host),
            QCoreApplication::translate("HttpFailure", "l'adresse %1 ne se résout pas (DNS)")
                .arg(host));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return fail(Kind::proxy, QCoreApplication::translate(
                                     "HttpFailure", "Proxy introuvable : vérifie https_proxy, "
                                                    "http_proxy et ALL_PROXY."));
    case CURLE_COULDNT_CONNECT:
        if (!proxy.isEmpty())
            return fail(
                Kind::proxy,
                QCoreApplication::translate("HttpFailure",
                                            "Le proxy %1 ne répond pas : vérifie https_proxy, "
                                            "http_proxy et ALL_PROXY.")
                    .arg(QString::fromUtf8(partsOf(proxy).hostPort)),
                QCoreApplication::translate("HttpFailure", "le proxy %1 refuse la connexion")
                    .arg(QString::fromUtf8(partsOf(proxy).hostPort)));
        return fail(Kind::refused,
                    QCoreApplication::translate(
                        "HttpFailure", "Connexion refusée par %1 : aucun service à cette adresse.")
                        .arg(host),
                    QCoreApplication::translate("HttpFailure", "%1 refuse la connexion").arg(host));
    case CURLE_OPERATION_TIMEDOUT:
        if (proxyNeverAnswered(t, proxy))
            return stuckProxy(proxy, detail);
        return std::make_exception_ptr(
            TimedOut(QCoreApplication::translate("HttpFailure",
                                                 "Délai d'attente dépassé : %1 ne répond pas.")
                         .arg(host),
                     detail,
                     QCoreApplication::translate("HttpFailure", "%1 ne répond pas (délai dépassé)")
                         .arg(host)));
    case CURLE_PEER_FAILED_VERIFICATION: {
        const QString reason = certificateReason(infoLong(t, CURLINFO_SSL_VERIFYRESULT), host);
        if (reason == unknownAuthority())
            return fail(Kind::certificate,
                        QCoreApplication::translate(
                            "HttpFailure", "Certificat de %1 refusé (%2) : rien n'a été envoyé. Si "
                                           "ton réseau passe par un proxy qui inspecte TLS, ajoute "
                                           "son autorité au système (son fichier .crt dans "
                                           "/usr/local/share/ca-certificates, puis sudo "
                                           "update-ca-certificates) ou nomme son fichier PEM dans "
                                           "VANTROVE_CA_FILE.")
                            .arg(host, reason));
        return fail(Kind::certificate,
                    QCoreApplication::translate(
                        "HttpFailure", "Certificat de %1 refusé (%2) : rien n'a été envoyé.")
                        .arg(host, reason));
    }
    case CURLE_SSL_CACERT_BADFILE:
        if (!t.caFile.isEmpty())
            return fail(Kind::certificate,
                        QCoreApplication::translate(
                            "HttpFailure", "Fichier d'autorités illisible : %1 (VANTROVE_CA_FILE).")
                            .arg(QString::fromLocal8Bit(t.caFile)));
        [[fallthrough]];
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return fail(Kind::certificate,
                    QCoreApplication::translate(
                        "HttpFailure", "Connexion sécurisée impossible avec %1 (négociation TLS "
                                       "refusée) : rien n'a été envoyé.")
                        .arg(host),
                    QCoreApplication::translate("HttpFailure", "la négociation TLS avec %1 échoue")
                        .arg(host));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return fail(Kind::malformed, malformed);
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Only http and https are allowed for a web address: refused on an answer, it is one
        // without a status line (HTTP/0.9).
        if (web)
            return fail(Kind::malformed, malformed);
        return fail(Kind::network,
                    QCoreApplication::translate("HttpFailure", "Protocole non pris en charge : %1")
                        .arg(t.url.scheme()));
    case CURLE_RECV_ERROR:
        // Nothing failed in the system's reading: curl refused the chunked coding it read.
        if (t.chunked && infoLong(t, CURLINFO_OS_ERRNO) == 0)
            return fail(Kind::malformed, malformed);
        return fail(Kind::network, lost, lostCause);
    case CURLE_FILESIZE_EXCEEDED:
        if (t.isDownload)
            return std::make_exception_ptr(TooLarge(t.bounds.maxBodyBytes));
        return fail(Kind::tooLarge,
                    QCoreApplication::translate("HttpFailure",
                                                "Réponse de %1 trop volumineuse (plus de %2).")
                        .arg(host, sizeText(t.bounds.maxBodyBytes)));
    case CURLE_FILE_COULDNT_READ_FILE:
        return fail(Kind::network,
                    QCoreApplication::translate("HttpFailure", "Lecture de %1 impossible")
                        .arg(t.url.toLocalFile()));
    case CURLE_URL_MALFORMAT:
        return fail(Kind::network,
                    QCoreApplication::translate("HttpFailure", "Adresse invalide : %1")
                        .arg(t.url.toString()));
    default:
        return fail(Kind::network, lost, lostCause);
    }
}

} // namespace

void settle(Transfer &t, CURLcode code) {
    const long status = infoLong(t, CURLINFO_RESPONSE_CODE);
    const QString host = t.url.host().isEmpty() ? t.url.toString() : t.url.host();
    const QString detail =
        QString::fromUtf8(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
    if (code == CURLE_OK && t.abort == Abort::none && status == 407) {
        t.error = proxyAuthFailure(proxyFor(t.url), QString());
    } else if (t.abort != Abort::none) {
        t.error = abortFailure(t, host, detail);
    } else if (code != CURLE_OK) {
        t.error = curlFailure(t, code, host, detail);
    } else if (status > 0) {
        t.response.status = int(status);
    }
    // A failed download's file goes before the failure is told.
    if (t.sink) {
        if (std::exception_ptr closing = t.sink->close(bool(t.error)))
            t.error = closing;
    }
    if (!t.error && t.isDownload)
        t.progress.store(t.sink->size());
    t.source.reset();
}

} // namespace Http::Detail
