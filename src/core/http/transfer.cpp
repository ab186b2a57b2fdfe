#include "transfer.h"

#include "../durablefile.h"

#include "authorities.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Http::Detail {

namespace {

constexpr long connectTimeoutSeconds = 30;

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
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

// --- curl's callbacks, on the network thread ---------------------------------------------

size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const size_t length = size * count;
    t->answering = true;
    t->headerBytes += qint64(length);
    if (t->bounds.maxHeaderBytes > 0 && t->headerBytes > t->bounds.maxHeaderBytes) {
        t->abort = Abort::headersTooLarge;
        return 0;
    }
    QByteArray line(data, qsizetype(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer begins: an interim one (1xx) or the CONNECT's own is forgotten.
        t->response.headers.clear();
        t->chunked = false;
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
            value.toLower().contains("chunked"))
            t->chunked = true;
        t->response.headers.append({name, value});
    }
    return length;
}

size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const qint64 length = qint64(size * count);
    t->answering = true;
    if (!t->sink->write(data, length, t->abort, t->abortText))
        return 0;
    if (t->wantsProgress && t->isDownload) {
        if (t->sink->size() == length) {
            curl_off_t total = -1;
            curl_easy_getinfo(t->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            t->progressTotal.store(total);
        }
        t->progress.store(t->sink->size());
    }
    return size_t(length);
}

size_t onRead(char *buffer, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    return t->source->read(buffer, size * count, t->abort, t->abortText);
}

int onTransferInfo(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto *t = static_cast<Transfer *>(user);
    t->progress.store(uploaded);
    return 0;
}

} // namespace

// --- Sinks and source ----------------------------------------------------------------------

bool MemorySink::write(const char *data, qint64 length, Abort &abort, QString &) {
    if (m_cap > 0 && m_body.size() + length > m_cap) {
        abort = Abort::bodyTooLarge;
        return false;
    }
    m_body.append(data, length);
    return true;
}

FileSink::FileSink(QString path, qint64 cap)
    : m_path(std::move(path))
    , m_cap(cap) {}

FileSink::~FileSink() {
    m_hasher.abandon();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::exception_ptr FileSink::open() {
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0644);
    if (m_fd < 0)
        return std::make_exception_ptr(
            Error(QCoreApplication::translate("HttpTransfer", "Écriture de %1 impossible (%2)")
                      .arg(m_path, DurableFile::describeWriteError(errno))));
    if (!m_hasher.start(m_path))
        return std::make_exception_ptr(
            Error(QCoreApplication::translate("HttpTransfer", "Lecture de %1 impossible (%2)")
                      .arg(m_path, systemError(errno))));
    return {};
}

bool FileSink::write(const char *data, qint64 length, Abort &abort, QString &why) {
    if (m_cap > 0 && m_written + length > m_cap) {
        abort = Abort::bodyTooLarge;
        return false;
    }
    if (!writeAll(m_fd, data, length)) {
        abort = Abort::disk;
        why = QCoreApplication::translate("HttpTransfer", "Écriture de %1 impossible (%2)")
                  .arg(m_path, DurableFile::describeWriteError(errno));
        return false;
    }
    m_written += length;
    m_hasher.writtenUpTo(m_written);
    return true;
}

std::exception_ptr FileSink::close(bool failed) {
    std::exception_ptr error;
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !failed)
            error = std::make_exception_ptr(
                Error(QCoreApplication::translate("HttpTransfer", "Écriture de %1 impossible (%2)")
                          .arg(m_path, DurableFile::describeWriteError(errno))));
        m_fd = -1;
    }
    if (!failed && !error) {
        m_digest = m_hasher.finish();
        if (m_digest.isEmpty())
            error = std::make_exception_ptr(Error(
                QCoreApplication::translate(
                    "HttpTransfer", "Lecture de %1 impossible (le fichier a changé pendant le "
                                    "téléchargement)")
                    .arg(m_path)));
    }
    if (failed || error) {
        m_hasher.abandon();
        ::unlink(QFile::encodeName(m_path).constData());
        return error;
    }
    return {};
}

FileSource::~FileSource() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::exception_ptr FileSource::open() {
    m_fd = ::open(QFile::encodeName(m_range.path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return std::make_exception_ptr(FileReadError(
            QCoreApplication::translate("HttpTransfer", "Lecture de %1 impossible (%2)")
                .arg(m_range.path, systemError(errno))));
    return {};
}

size_t FileSource::read(char *buffer, size_t length, Abort &abort, QString &why) {
    const qint64 wanted = qMin(qint64(length), m_range.length - m_read);
    if (wanted <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, size_t(wanted), m_range.offset + m_read);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            abort = Abort::fileRead;
            why = QCoreApplication::translate("HttpTransfer", "Lecture de %1 impossible (%2)")
                      .arg(m_range.path, n < 0 ? systemError(errno)
                                               : QCoreApplication::translate(
                                                     "HttpTransfer", "le fichier a changé pendant "
                                                                     "l'envoi"));
            return CURL_READFUNC_ABORT;
        }
        m_read += n;
        return size_t(n);
    }
}

// --- The transfer --------------------------------------------------------------------------

Transfer::Transfer()
    : easy(curl_easy_init()) {}

Transfer::~Transfer() = default;

qint64 Transfer::moved() const {
    curl_off_t up = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &up);
    return qint64(up) + received();
}

qint64 Transfer::received() const {
    curl_off_t down = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &down);
    return qint64(down) + headerBytes;
}

void Transfer::reportProgress(const std::shared_ptr<Transfer> &self) {
    if (!wantsProgress || progressPosted.exchange(true))
        return;
    onInterfaceThread([self] {
        self->progressPosted.store(false);
        if (!self->delivered && self->onProgress)
            self->onProgress(self->progress.load(), self->progressTotal.load());
    });
}

void Transfer::configure(const Request &request) {
    url = request.url;
    urlText = request.url.toEncoded(QUrl::RemoveFragment);
    bounds.idleSeconds = qMax(1, request.idleTimeoutSeconds);
    bounds.totalSeconds = qMax(0, request.totalTimeoutSeconds);
    bounds.lowSpeed = qMax<qint64>(0, request.lowSpeedBytesPerSecond);
    bounds.lowSpeedWindow = qMax(1, request.lowSpeedWindowSeconds);
    // VANTROVE_LOW_SPEED_TIME replaces the window of every request (a link known to stall for
    // longer, or a test that cannot wait a minute).
    bool windowSet = false;
    const int window = qEnvironmentVariableIntValue("VANTROVE_LOW_SPEED_TIME", &windowSet);
    if (windowSet && window > 0)
        bounds.lowSpeedWindow = window;
    bounds.maxHeaderBytes = request.maxHeaderBytes;
    bounds.maxBodyBytes = request.maxBodyBytes;
    caFile = qgetenv("VANTROVE_CA_FILE");

    CURL *handle = easy.get();
    const bool local = request.url.isLocalFile();
    curl_easy_setopt(handle, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, local ? "file" : "http,https");
    curl_easy_setopt(handle, CURLOPT_PRIVATE, this);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vantrove");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    if (!request.repeatable)
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    if (bounds.maxBodyBytes > 0)
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bounds.maxBodyBytes));
    useAuthorities(*this);

    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value))
            continue; // never sent: a caller's mistake must not split the request
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        headerList.append(line.constData());
    }
    // curl would add a form type to a POST and wait for "100 Continue" before a large body.
    if (!hasContentType)
        headerList.append("Content-Type:");
    headerList.append("Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
}

void Transfer::readBodyFrom(FileRange range) {
    source = std::make_unique<FileSource>(std::move(range));
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, this);
}

void Transfer::reportSent() {
    wantsProgress = true;
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
}

void onInterfaceThread(std::function<void()> work) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace Http::Detail
