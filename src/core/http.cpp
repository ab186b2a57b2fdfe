#include "http.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Requests are prepared and awaited on the interface thread; curl runs them on one network
// thread of its own, which owns the multi handle (and with it the connection cache) and every
// easy handle while it is running. The two threads meet only in the engine's queues (under its
// mutex) and in a few atomic counters; outcomes come back to the interface thread as queued
// calls, the last of which finishes the request's promise.
namespace Http {

TransportError::TransportError(QString description, Kind kind, QString detail)
    : Error(std::move(description))
    , m_kind(kind)
    , m_detail(std::move(detail)) {}

bool TransportError::isFinal() const {
    return m_kind == Kind::certificate || m_kind == Kind::malformed || m_kind == Kind::tooLarge ||
           m_kind == Kind::proxyAuth || m_kind == Kind::file;
}

QString TransportError::fullText() const {
    if (m_detail.isEmpty())
        return description();
    return QStringLiteral("%1 (%2)").arg(description(), m_detail);
}

void Request::setRawHeader(const QByteArray &name, const QByteArray &value) {
    headers.removeIf([&name](const QPair<QByteArray, QByteArray> &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({name, value});
}

Request makeRequest(const QUrl &url, int idleTimeoutSeconds) {
    Request request;
    request.url = url;
    request.idleTimeoutSeconds = idleTimeoutSeconds;
    return request;
}

std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name) {
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

TimedOut::TimedOut()
    : TransportError(QStringLiteral("Délai d'attente dépassé"), Kind::timedOut) {}

TimedOut::TimedOut(QString description, QString detail)
    : TransportError(std::move(description), Kind::timedOut, std::move(detail)) {}

Cancelled::Cancelled()
    : Error(QStringLiteral("Téléchargement annulé")) {}

TooLarge::TooLarge(qint64 limit)
    : Error(QStringLiteral("Fichier trop volumineux (plus de %1 Mio)").arg(limit >> 20)) {}

void CancelToken::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr long connectTimeoutSeconds = 30;
// The upload's read buffer: the most of a file body curl holds at once (its maximum is 2 MiB).
constexpr long uploadBufferBytes = 1024 * 1024;
// The download's read buffer (curl's maximum).
constexpr long downloadBufferBytes = 512 * 1024;
// How often the network thread looks at the clocks of its transfers when nothing happens.
constexpr int tickMs = 100;

enum class Abort {
    none,
    cancelled, // the caller's CancelToken
    dropped,   // the caller went away
    idle,
    lowSpeed,
    overall,
    headersTooLarge,
    bodyTooLarge,
    fileRead,
    disk,
};

QString sizeText(qint64 bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 Mio").arg(bytes >> 20);
    return QStringLiteral("%1 Kio").arg((bytes + 1023) / 1024);
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Whether curl will go through a proxy for this address, read from the environment as curl
// reads it; only used to tell the user which of the two refused.
bool proxyConfigured(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    QByteArray proxy;
    if (scheme == QLatin1String("http"))
        proxy = qgetenv("http_proxy"); // curl reads only the lower-case form for http
    else if (scheme == QLatin1String("https"))
        proxy = qEnvironmentVariableIsSet("https_proxy") ? qgetenv("https_proxy")
                                                         : qgetenv("HTTPS_PROXY");
    else
        return false;
    if (proxy.isEmpty())
        proxy = qEnvironmentVariableIsSet("all_proxy") ? qgetenv("all_proxy")
                                                       : qgetenv("ALL_PROXY");
    if (proxy.isEmpty())
        return false;
    const QByteArray noProxy =
        qEnvironmentVariableIsSet("no_proxy") ? qgetenv("no_proxy") : qgetenv("NO_PROXY");
    const QByteArray host = url.host().toLower().toUtf8();
    for (QByteArray entry : noProxy.split(',')) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith('.'))
            entry.remove(0, 1);
        if (entry == "*")
            return false;
        if (!entry.isEmpty() && (host == entry || host.endsWith('.' + entry)))
            return false;
    }
    return true;
}

// Why a certificate was refused, in the user's words. curl checks the host name itself, after
// OpenSSL's verification: its own words tell that case.
QString certificateReason(long verifyResult, const QString &host, const QString &detail) {
    if (detail.contains(QLatin1String("host name"), Qt::CaseInsensitive))
        verifyResult = X509_V_ERR_HOSTNAME_MISMATCH;
    switch (verifyResult) {
    case X509_V_OK:
    case X509_V_ERR_HOSTNAME_MISMATCH:
        return QStringLiteral("il est établi pour un autre nom que %1").arg(host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("certificat expiré");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("certificat pas encore valide");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QStringLiteral("certificat auto-signé");
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("autorité de certification inconnue");
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("certificat révoqué");
    default:
        return QStringLiteral("certificat invalide : %1")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(verifyResult)));
    }
}

struct Transfer {
    ~Transfer() {
        if (headerList)
            curl_slist_free_all(headerList);
        if (easy)
            curl_easy_cleanup(easy);
        if (sha)
            EVP_MD_CTX_free(sha);
        if (sourceFd >= 0)
            ::close(sourceFd);
        if (targetFd >= 0)
            ::close(targetFd);
    }

    // Set up on the interface thread, then owned by the network thread until it finishes.
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    QUrl url;
    QByteArray urlText;
    QByteArray caFile; // VANTROVE_CA_FILE, read when the request was made
    QByteArray body;   // an in-memory body
    std::optional<FileRange> source;
    int sourceFd = -1;
    qint64 sourceRead = 0; // offset within the range of the next byte to hand to curl
    int idleSeconds = 60;
    int totalSeconds = 0;
    qint64 lowSpeed = 0;
    int lowSpeedWindow = 60;
    qint64 maxHeaderBytes = 0;
    qint64 maxBodyBytes = 0;
    bool isDownload = false;
    QString targetPath;
    int targetFd = -1;
    EVP_MD_CTX *sha = nullptr;

    // Network thread only.
    Response response;
    qint64 headerBytes = 0;
    qint64 written = 0; // body bytes written to the target file
    Clock::time_point started;
    Clock::time_point lastMove;
    curl_off_t lastMoved = 0;
    bool answering = false; // the first byte of the answer arrived
    Clock::time_point windowStart;
    curl_off_t windowFrom = 0;
    Abort abort = Abort::none;
    QString abortText;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The outcome, written on the network thread before it is handed over.
    std::exception_ptr error;
    QByteArray digest;

    // Progress, reported on the interface thread at most one call behind.
    std::function<void(qint64, qint64)> onProgress; // interface thread only
    bool wantsProgress = false;                     // set before the start, then only read
    std::atomic<qint64> progress{0};
    std::atomic<qint64> progressTotal{-1};
    std::atomic_bool progressPosted{false};
    bool delivered = false; // interface thread: the outcome was handed to the caller

    QPromise<void> promise;
};

using TransferPtr = std::shared_ptr<Transfer>;

template <typename F> void onInterfaceThread(F &&work) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::forward<F>(work), Qt::QueuedConnection);
}

void reportProgress(const TransferPtr &transfer) {
    if (!transfer->wantsProgress || transfer->progressPosted.exchange(true))
        return;
    onInterfaceThread([transfer] {
        transfer->progressPosted.store(false);
        if (!transfer->delivered && transfer->onProgress)
            transfer->onProgress(transfer->progress.load(), transfer->progressTotal.load());
    });
}

// --- curl's callbacks, on the network thread ---------------------------------------------

size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    t->answering = true;
    t->headerBytes += qint64(length);
    if (t->maxHeaderBytes > 0 && t->headerBytes > t->maxHeaderBytes) {
        t->abort = Abort::headersTooLarge;
        return 0;
    }
    QByteArray line(data, qsizetype(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer begins: an interim one (1xx) or the CONNECT's own is forgotten.
        t->response.headers.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        t->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return length;
}

bool writeAll(int fd, const char *data, qint64 length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const qint64 length = qint64(size * count);
    t->answering = true;
    if (!t->isDownload) {
        if (t->maxBodyBytes > 0 && t->response.body.size() + length > t->maxBodyBytes) {
            t->abort = Abort::bodyTooLarge;
            return 0;
        }
        t->response.body.append(data, length);
        return size_t(length);
    }
    if (t->maxBodyBytes > 0 && t->written + length > t->maxBodyBytes) {
        t->abort = Abort::bodyTooLarge;
        return 0;
    }
    if (!writeAll(t->targetFd, data, length)) {
        t->abort = Abort::disk;
        t->abortText = QStringLiteral("Écriture de %1 impossible (%2)")
                           .arg(t->targetPath, systemError(errno));
        return 0;
    }
    EVP_DigestUpdate(t->sha, data, size_t(length));
    t->written += length;
    if (t->written == length) {
        curl_off_t total = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        t->progressTotal.store(total);
    }
    t->progress.store(t->written);
    return size_t(length);
}

size_t onRead(char *buffer, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const FileRange &range = *t->source;
    const qint64 wanted = qMin(qint64(size * count), range.length - t->sourceRead);
    if (wanted <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::pread(t->sourceFd, buffer, size_t(wanted), range.offset + t->sourceRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            t->abort = Abort::fileRead;
            t->abortText = QStringLiteral("Lecture de %1 impossible (%2)")
                               .arg(range.path, n < 0 ? systemError(errno)
                                                      : QStringLiteral("le fichier a changé "
                                                                       "pendant l'envoi"));
            return CURL_READFUNC_ABORT;
        }
        t->sourceRead += n;
        return size_t(n);
    }
}

int onTransferInfo(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto *t = static_cast<Transfer *>(user);
    t->progress.store(uploaded);
    return 0;
}

// The system's authorities and those of VANTROVE_CA_FILE, read once per file for the life of
// the process: parsing the system's bundle costs tens of milliseconds of CPU, and each new
// connection would pay it again. Network thread only.
X509_STORE *storeWith(const QByteArray &systemFile, const QByteArray &extraFile) {
    struct Stores {
        ~Stores() {
            for (auto &[key, store] : byFile)
                X509_STORE_free(store);
        }
        std::vector<std::pair<QByteArray, X509_STORE *>> byFile;
    };
    static Stores stores;
    const QByteArray key = systemFile + '\0' + extraFile;
    for (const auto &[file, store] : stores.byFile) {
        if (file == key)
            return store;
    }
    X509_STORE *store = X509_STORE_new();
    if (!store)
        return nullptr;
    // The system's bundle may be missing: the extra file alone is then trusted.
    if (!systemFile.isEmpty())
        X509_STORE_load_file(store, systemFile.constData());
    if (X509_STORE_load_file(store, extraFile.constData()) != 1) {
        X509_STORE_free(store);
        return nullptr;
    }
    // As curl sets its own: an authority of the file may be an intermediate one.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    stores.byFile.emplace_back(key, store);
    return store;
}

// Trusts the authorities of VANTROVE_CA_FILE in addition to the system's.
CURLcode onSslContext(CURL *easy, void *context, void *user) {
    auto *t = static_cast<Transfer *>(user);
    char *systemFile = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemFile);
    X509_STORE *store = storeWith(QByteArray(systemFile), t->caFile);
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(context), store);
    return CURLE_OK;
}

// --- The outcome of a finished transfer -----------------------------------------------------

std::exception_ptr failureOf(Transfer &t, CURLcode code) {
    const QString host = t.url.host().isEmpty() ? t.url.toString() : t.url.host();
    const QString detail = QString::fromUtf8(t.errorBuffer[0] ? t.errorBuffer
                                                              : curl_easy_strerror(code));
    using Kind = TransportError::Kind;
    const auto fail = [&](Kind kind, const QString &text) {
        return std::make_exception_ptr(TransportError(text, kind, detail));
    };

    switch (t.abort) {
    case Abort::none:
        break;
    case Abort::cancelled:
        return std::make_exception_ptr(Cancelled());
    case Abort::dropped:
        return fail(Kind::network, QStringLiteral("Requête abandonnée"));
    case Abort::idle:
        if (t.isDownload)
            return std::make_exception_ptr(TimedOut());
        return std::make_exception_ptr(
            TimedOut(QStringLiteral("Délai d'attente dépassé : %1 n'a rien envoyé ni reçu "
                                    "pendant %2 s.")
                         .arg(host)
                         .arg(t.idleSeconds),
                     QString()));
    case Abort::lowSpeed:
        return std::make_exception_ptr(
            TimedOut(QStringLiteral("Délai d'attente dépassé : %1 répond trop lentement (moins "
                                    "de %2/s pendant %3 s).")
                         .arg(host, sizeText(t.lowSpeed))
                         .arg(t.lowSpeedWindow),
                     QString()));
    case Abort::overall:
        return std::make_exception_ptr(
            TimedOut(QStringLiteral("Délai d'attente dépassé : l'échange avec %1 a duré plus de "
                                    "%2 s.")
                         .arg(host)
                         .arg(t.totalSeconds),
                     QString()));
    case Abort::headersTooLarge:
        return fail(Kind::tooLarge, QStringLiteral("Réponse de %1 trop volumineuse (en-têtes de "
                                                   "plus de %2).")
                                        .arg(host, sizeText(t.maxHeaderBytes)));
    case Abort::bodyTooLarge:
        if (t.isDownload)
            return std::make_exception_ptr(TooLarge(t.maxBodyBytes));
        return fail(Kind::tooLarge, QStringLiteral("Réponse de %1 trop volumineuse (plus de %2).")
                                        .arg(host, sizeText(t.maxBodyBytes)));
    case Abort::fileRead:
        return std::make_exception_ptr(FileReadError(t.abortText));
    case Abort::disk:
        return std::make_exception_ptr(Error(t.abortText));
    }

    long connectCode = 0;
    curl_easy_getinfo(t.easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode == 407)
        return fail(Kind::proxyAuth,
                    QStringLiteral("Le proxy demande un identifiant (407) : mets-le dans son "
                                   "adresse, https_proxy=http://nom:mot-de-passe@proxy:port."));
    if (connectCode >= 300)
        return fail(Kind::proxy, QStringLiteral("Le proxy refuse la connexion vers %1 (réponse "
                                                "%2) : vérifie https_proxy, http_proxy, "
                                                "ALL_PROXY et no_proxy.")
                                     .arg(host)
                                     .arg(connectCode));

    const QString lost = QStringLiteral("Connexion avec %1 interrompue : vérifie la connexion "
                                        "Internet.")
                             .arg(host);
    const QString malformed = QStringLiteral("Réponse illisible de %1 (HTTP invalide) : un proxy "
                                             "ou un pare-feu altère peut-être les échanges.")
                                  .arg(host);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(Kind::dns, QStringLiteral("Adresse %1 introuvable : vérifie la connexion "
                                              "Internet.")
                                   .arg(host));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return fail(Kind::proxy, QStringLiteral("Proxy introuvable : vérifie https_proxy, "
                                                "http_proxy et ALL_PROXY."));
    case CURLE_COULDNT_CONNECT:
        if (proxyConfigured(t.url))
            return fail(Kind::proxy, QStringLiteral("Le proxy ne répond pas : vérifie "
                                                    "https_proxy, http_proxy et ALL_PROXY."));
        return fail(Kind::refused, QStringLiteral("Connexion refusée par %1 : aucun service à "
                                                  "cette adresse.")
                                       .arg(host));
    case CURLE_OPERATION_TIMEDOUT:
        return std::make_exception_ptr(TimedOut(
            QStringLiteral("Délai d'attente dépassé : %1 ne répond pas.").arg(host), detail));
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verifyResult = X509_V_OK;
        curl_easy_getinfo(t.easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        return fail(Kind::certificate, QStringLiteral("Certificat de %1 refusé (%2) : rien n'a "
                                                      "été envoyé.")
                                           .arg(host, certificateReason(verifyResult, host, detail)));
    }
    case CURLE_SSL_CACERT_BADFILE:
        if (!t.caFile.isEmpty())
            return fail(Kind::certificate,
                        QStringLiteral("Fichier d'autorités illisible : %1 (VANTROVE_CA_FILE).")
                            .arg(QString::fromLocal8Bit(t.caFile)));
        [[fallthrough]];
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return fail(Kind::certificate, QStringLiteral("Connexion sécurisée impossible avec %1 "
                                                      "(négociation TLS refusée) : rien n'a été "
                                                      "envoyé.")
                                           .arg(host));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return fail(Kind::malformed, malformed);
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (detail.contains(QLatin1String("HTTP/0.9")))
            return fail(Kind::malformed, malformed);
        return fail(Kind::network,
                    QStringLiteral("Protocole non pris en charge : %1").arg(t.url.scheme()));
    case CURLE_RECV_ERROR:
        if (detail.contains(QLatin1String("chunk"), Qt::CaseInsensitive))
            return fail(Kind::malformed, malformed);
        return fail(Kind::network, lost);
    case CURLE_FILESIZE_EXCEEDED:
        if (t.isDownload)
            return std::make_exception_ptr(TooLarge(t.maxBodyBytes));
        return fail(Kind::tooLarge, QStringLiteral("Réponse de %1 trop volumineuse (plus de %2).")
                                        .arg(host, sizeText(t.maxBodyBytes)));
    case CURLE_FILE_COULDNT_READ_FILE:
        return fail(Kind::network, QStringLiteral("Lecture de %1 impossible")
                                       .arg(t.url.toLocalFile()));
    case CURLE_URL_MALFORMAT:
        return fail(Kind::network, QStringLiteral("Adresse invalide : %1").arg(t.url.toString()));
    default:
        return fail(Kind::network, lost);
    }
}

// What a transfer that ended gives its caller; runs on the network thread, after curl let go of
// the transfer. A failed download's file goes before the failure is told.
void settle(Transfer &t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && t.abort == Abort::none && status == 407) {
        t.abort = Abort::none;
        t.error = std::make_exception_ptr(TransportError(
            QStringLiteral("Le proxy demande un identifiant (407) : mets-le dans son adresse, "
                           "http_proxy=http://nom:mot-de-passe@proxy:port."),
            TransportError::Kind::proxyAuth));
    } else if (code != CURLE_OK || t.abort != Abort::none) {
        t.error = failureOf(t, code);
    } else if (status > 0) {
        t.response.status = int(status);
    }

    if (t.isDownload) {
        if (!t.error && t.targetFd >= 0 && ::close(t.targetFd) != 0)
            t.error = std::make_exception_ptr(
                Error(QStringLiteral("Écriture de %1 impossible (%2)")
                          .arg(t.targetPath, systemError(errno))));
        else if (t.targetFd >= 0)
            ::close(t.targetFd);
        t.targetFd = -1;
        if (t.error) {
            ::unlink(QFile::encodeName(t.targetPath).constData());
        } else {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(t.sha, digest, &length);
            t.digest = QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
            t.progress.store(t.written);
        }
    }
    if (t.sourceFd >= 0) {
        ::close(t.sourceFd);
        t.sourceFd = -1;
    }
}

// --- The network thread --------------------------------------------------------------------

class Engine {
public:
    Engine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        m_thread = std::thread([this] { run(); });
    }

    ~Engine() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        m_thread.join();
        curl_multi_cleanup(m_multi);
    }

    void submit(TransferPtr transfer) {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(m_multi);
    }

    void abort(const TransferPtr &transfer, Abort why) {
        {
            std::lock_guard lock(m_mutex);
            m_aborts.emplace_back(transfer, why);
        }
        curl_multi_wakeup(m_multi);
    }

private:
    void run() {
        for (;;) {
            std::vector<TransferPtr> incoming;
            std::vector<std::pair<TransferPtr, Abort>> aborts;
            bool stopping = false;
            {
                std::lock_guard lock(m_mutex);
                incoming.swap(m_incoming);
                aborts.swap(m_aborts);
                stopping = m_stopping;
            }
            for (TransferPtr &transfer : incoming)
                start(std::move(transfer));
            for (auto &[transfer, why] : aborts)
                stop(transfer, why);
            if (stopping) {
                while (!m_running.empty())
                    stop(m_running.back(), Abort::dropped);
                return;
            }

            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                Transfer *raw = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
                const CURLcode code = message->data.result;
                if (TransferPtr transfer = take(raw))
                    end(transfer, code);
            }
            watchClocks();

            int timeout = tickMs;
            long curlTimeout = -1;
            curl_multi_timeout(m_multi, &curlTimeout);
            if (curlTimeout >= 0 && curlTimeout < timeout)
                timeout = int(curlTimeout);
            if (timeout > 0)
                curl_multi_poll(m_multi, nullptr, 0, timeout, nullptr);
        }
    }

    void start(TransferPtr transfer) {
        Transfer &t = *transfer;
        if (t.isDownload) {
            t.targetFd = ::open(QFile::encodeName(t.targetPath).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (t.targetFd < 0) {
                t.error = std::make_exception_ptr(
                    Error(QStringLiteral("Écriture de %1 impossible (%2)")
                              .arg(t.targetPath, systemError(errno))));
                deliver(transfer);
                return;
            }
        }
        if (t.source) {
            t.sourceFd = ::open(QFile::encodeName(t.source->path).constData(),
                                O_RDONLY | O_CLOEXEC);
            if (t.sourceFd < 0) {
                t.error = std::make_exception_ptr(
                    FileReadError(QStringLiteral("Lecture de %1 impossible (%2)")
                                      .arg(t.source->path, systemError(errno))));
                deliver(transfer);
                return;
            }
        }
        t.started = t.lastMove = t.windowStart = Clock::now();
        curl_multi_add_handle(m_multi, t.easy);
        m_running.push_back(std::move(transfer));
    }

    TransferPtr take(Transfer *raw) {
        for (auto it = m_running.begin(); it != m_running.end(); ++it) {
            if (it->get() == raw) {
                TransferPtr transfer = std::move(*it);
                m_running.erase(it);
                return transfer;
            }
        }
        return nullptr;
    }

    void stop(const TransferPtr &transfer, Abort why) {
        if (!take(transfer.get()))
            return; // already ended
        transfer->abort = why;
        end(transfer, CURLE_ABORTED_BY_CALLBACK);
    }

    void end(const TransferPtr &transfer, CURLcode code) {
        curl_multi_remove_handle(m_multi, transfer->easy);
        settle(*transfer, code);
        deliver(transfer);
    }

    static void deliver(const TransferPtr &transfer) {
        onInterfaceThread([transfer] {
            if (transfer->delivered)
                return;
            // A failed upload still says what it really wrote; a failed download's file is gone.
            if (transfer->onProgress && (!transfer->error || !transfer->isDownload))
                transfer->onProgress(transfer->progress.load(), transfer->progressTotal.load());
            transfer->delivered = true;
            transfer->promise.finish();
        });
    }

    // The bounds curl does not keep as this program means them: nothing moving for the idle
    // time, an answer dripping in below the low speed, the whole exchange over its time.
    void watchClocks() {
        const Clock::time_point now = Clock::now();
        std::vector<std::pair<TransferPtr, Abort>> late;
        for (const TransferPtr &transfer : m_running) {
            Transfer &t = *transfer;
            curl_off_t up = 0;
            curl_off_t down = 0;
            curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &up);
            curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
            const curl_off_t moved = up + down + t.headerBytes;
            if (moved != t.lastMoved) {
                t.lastMoved = moved;
                t.lastMove = now;
            }
            if (t.wantsProgress && (!t.isDownload || t.progress.load() > 0))
                reportProgress(transfer);
            const auto since = [now](Clock::time_point from) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count();
            };
            if (since(t.lastMove) >= qint64(t.idleSeconds) * 1000) {
                late.emplace_back(transfer, Abort::idle);
                continue;
            }
            if (t.totalSeconds > 0 && since(t.started) >= qint64(t.totalSeconds) * 1000) {
                late.emplace_back(transfer, Abort::overall);
                continue;
            }
            const curl_off_t received = down + t.headerBytes;
            if (!t.answering) {
                t.windowStart = now;
                t.windowFrom = received;
            } else if (t.lowSpeed > 0 && since(t.windowStart) >= t.lowSpeedWindow * 1000) {
                if (received - t.windowFrom < t.lowSpeed * t.lowSpeedWindow) {
                    late.emplace_back(transfer, Abort::lowSpeed);
                    continue;
                }
                t.windowStart = now;
                t.windowFrom = received;
            }
        }
        for (auto &[transfer, why] : late)
            stop(transfer, why);
    }

    CURLM *m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<TransferPtr> m_incoming;
    std::vector<std::pair<TransferPtr, Abort>> m_aborts;
    bool m_stopping = false;
    std::vector<TransferPtr> m_running; // network thread only
};

Engine &engine() {
    static Engine shared;
    return shared;
}

bool isToken(const QByteArray &name) {
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    }
    return true;
}

bool isFieldValue(const QByteArray &value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// A transfer ready for the network thread: every option is set here, on the caller's thread.
TransferPtr prepare(const Request &request) {
    auto transfer = std::make_shared<Transfer>();
    Transfer &t = *transfer;
    t.url = request.url;
    t.urlText = request.url.toEncoded(QUrl::RemoveFragment);
    t.idleSeconds = qMax(1, request.idleTimeoutSeconds);
    t.totalSeconds = qMax(0, request.totalTimeoutSeconds);
    t.lowSpeed = qMax<qint64>(0, request.lowSpeedBytesPerSecond);
    t.lowSpeedWindow = qMax(1, request.lowSpeedWindowSeconds);
    // VANTROVE_LOW_SPEED_TIME replaces the window of every request (a link known to stall for
    // longer, or a test that cannot wait a minute).
    bool windowSet = false;
    const int window = qEnvironmentVariableIntValue("VANTROVE_LOW_SPEED_TIME", &windowSet);
    if (windowSet && window > 0)
        t.lowSpeedWindow = window;
    t.maxHeaderBytes = request.maxHeaderBytes;
    t.maxBodyBytes = request.maxBodyBytes;
    t.caFile = qgetenv("VANTROVE_CA_FILE");

    (void)engine(); // curl_global_init before the first handle
    t.easy = curl_easy_init();
    CURL *easy = t.easy;
    const bool local = request.url.isLocalFile();
    curl_easy_setopt(easy, CURLOPT_URL, t.urlText.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, local ? "file" : "http,https");
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vantrove");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    if (!request.repeatable)
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    if (t.maxBodyBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBodyBytes));
    // The system's authorities from its bundle alone (the same as its folder on Debian): curl
    // then reads it once and keeps it for every later connection, instead of once each.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
    if (!t.caFile.isEmpty()) {
        // The callback puts a store of both in place of curl's, which curl need not read, nor
        // keep for other requests (they may be given another file).
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        // Also for an https:// proxy's own certificate.
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
    }

    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value))
            continue; // never sent: a caller's mistake must not split the request
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.constData());
    }
    // curl would add a form type to a POST and wait for "100 Continue" before a large body.
    if (!hasContentType)
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
    return transfer;
}

void setMethod(Transfer &t, const QByteArray &method, const QByteArray &defaultWithBody) {
    if (method != defaultWithBody)
        curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, method.constData());
}

QCoro::Task<void> run(TransferPtr transfer, std::shared_ptr<CancelToken> cancel = {}) {
    if (cancel && cancel->isCancelled())
        throw Cancelled();
    QObject context;
    if (cancel) {
        QObject::connect(cancel.get(), &CancelToken::cancelled, &context,
                         [transfer] { engine().abort(transfer, Abort::cancelled); });
    }
    QFuture<void> done = transfer->promise.future();
    transfer->promise.start();
    // The caller may go away while the transfer runs (a send cancelled, a window closed): the
    // transfer then ends with it.
    struct DropOnExit {
        TransferPtr transfer;
        ~DropOnExit() {
            if (transfer->delivered)
                return;
            // Its callbacks may point into the caller that is going away.
            transfer->onProgress = {};
            engine().abort(transfer, Abort::dropped);
        }
    } guard{transfer};
    engine().submit(transfer);
    co_await done;
    if (transfer->error)
        std::rethrow_exception(transfer->error);
}

} // namespace

QCoro::Task<Response> data(Request request, QByteArray method, QByteArray body) {
    TransferPtr transfer = prepare(request);
    Transfer &t = *transfer;
    t.body = std::move(body);
    if (!request.url.isLocalFile())
        curl_easy_setopt(t.easy, CURLOPT_ACCEPT_ENCODING, "");
    if (method == "HEAD") {
        curl_easy_setopt(t.easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && t.body.isEmpty()) {
        curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.body.constData());
        setMethod(t, method, "POST");
    }
    QCoro::Task<void> running = run(transfer, request.cancel);
    co_await std::move(running);
    co_return std::move(transfer->response);
}

QCoro::Task<Response> upload(Request request, QByteArray method, FileRange body,
                             SentProgress onSent) {
    TransferPtr transfer = prepare(request);
    Transfer &t = *transfer;
    t.source = body;
    curl_easy_setopt(t.easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(t.easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.length));
    curl_easy_setopt(t.easy, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
    curl_easy_setopt(t.easy, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(t.easy, CURLOPT_READDATA, &t);
    // No seek function: curl cannot rewind the body, so it never sends it again on its own
    // after a kept connection died under it; the caller asks the server what it holds instead.
    setMethod(t, method, "PUT");
    if (onSent) {
        t.onProgress = [onSent = std::move(onSent)](qint64 sent, qint64) { onSent(sent); };
        t.wantsProgress = true;
        curl_easy_setopt(t.easy, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
        curl_easy_setopt(t.easy, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_NOPROGRESS, 0L);
    }
    QCoro::Task<void> running = run(transfer, request.cancel);
    co_await std::move(running);
    co_return std::move(transfer->response);
}

QCoro::Task<FileDownload> downloadToFile(QUrl url, DownloadOptions options) {
    if (options.cancel && options.cancel->isCancelled())
        throw Cancelled();
    Request request = makeRequest(url, options.idleTimeoutSeconds);
    request.totalTimeoutSeconds = 0;
    request.maxBodyBytes = options.maxBytes;
    TransferPtr transfer = prepare(request);
    Transfer &t = *transfer;
    t.isDownload = true;
    // Larger reads: fewer writes to the disk and calls of the hash for a large file.
    curl_easy_setopt(t.easy, CURLOPT_BUFFERSIZE, downloadBufferBytes);
    t.targetPath = options.filePath;
    t.sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(t.sha, EVP_sha256(), nullptr);
    if (options.onProgress) {
        t.onProgress = options.onProgress;
        t.wantsProgress = true;
    }

    QObject context;
    if (options.cancel) {
        QObject::connect(options.cancel.get(), &CancelToken::cancelled, &context,
                         [transfer] { engine().abort(transfer, Abort::cancelled); });
    }
    QCoro::Task<void> running = run(transfer);
    co_await std::move(running);

    FileDownload result;
    result.filePath = options.filePath;
    long status = 0;
    if (transfer->response.status)
        status = *transfer->response.status;
    if (status > 0)
        result.status = int(status);
    result.size = transfer->written;
    result.sha256 = transfer->digest;
    co_return result;
}

} // namespace Http
