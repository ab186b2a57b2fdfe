// `vantrove-cli send` as a user runs it, a whole process, sending a real-looking bundle of
// 256 MiB over TLS to vantrove-fakegoogle (signing in with a service account, the edit, the
// resumable upload, the track, the commit and the read-back), and in the same run `curl -T` of
// the same file to the same TLS server. Both are children measured by wait4: peak resident size
// (ru_maxrss, the process and what it waited for) and CPU time (user + system).
//
//   bench_send_process [--size-mib N]   (default 256)

#include "aabbuilder.h"
#include "childprocess.h"
#include "releasebundle.h"
#include "measure.h"
#include "testsigner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr qint64 mib = qint64(1) << 20;
const QString package = QStringLiteral("com.example.bench");
const QString serviceEmail = QStringLiteral("bench@vantrove-bench.iam.gserviceaccount.com");

using Usage = ChildUsage;

// Runs a program to its end with this environment, its output to /dev/null, and measures it.
Usage measure(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment) {
    return runChild(program, arguments, environment);
}

QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// A service-account key file for vantrove-cli and its public half for the fake.
bool writeServiceAccount(const QString &keyPath, const QString &publicPath) {
    EVP_PKEY *key = EVP_RSA_gen(2048);
    if (!key)
        return false;
    const std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PKCS8PrivateKey(priv.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub.get(), key);
    EVP_PKEY_free(key);
    QFile keyFile(keyPath);
    QFile publicFile(publicPath);
    const QByteArray json =
        QJsonDocument(QJsonObject{{"type", "service_account"},
                                  {"private_key", QString::fromLatin1(bioText(priv.get()))},
                                  {"client_email", serviceEmail},
                                  {"token_uri", "https://oauth2.googleapis.com/token"}})
            .toJson();
    return keyFile.open(QIODevice::WriteOnly) && keyFile.write(json) == json.size() &&
           publicFile.open(QIODevice::WriteOnly) &&
           publicFile.write(bioText(pub.get())) > 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    qint64 size = 256 * mib;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size-mib"));
        at >= 0 && at + 1 < arguments.size())
        size = arguments.at(at + 1).toLongLong() * mib;

    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.json"));
    const QString publicPath = dir.filePath(QStringLiteral("key.pub.pem"));
    if (!dir.isValid() || !writeServiceAccount(keyPath, publicPath)) {
        std::fprintf(stderr, "cannot write the service account\n");
        return 1;
    }
    const QString warmUp =
        writeReleaseBundle(dir.path(), QStringLiteral("warmup.aab"), package, 1, 4 * mib);
    const QString big =
        writeReleaseBundle(dir.path(), QStringLiteral("release.aab"), package, 2, size);
    if (warmUp.isEmpty() || big.isEmpty()) {
        std::fprintf(stderr, "cannot write the bundles\n");
        return 1;
    }
    const qint64 bundleSize = QFileInfo(big).size();

    // The fake Google, on TLS with an authority of its own that both clients are given.
    const QString tlsDir = dir.filePath(QStringLiteral("tls"));
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const QString &sub : {QStringLiteral("/data"), QStringLiteral("/config"),
                               QStringLiteral("/runtime"), QStringLiteral("/tmp")})
        QDir().mkpath(home + sub);
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                 QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    QProcessEnvironment quiet = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        quiet.remove(QString::fromLatin1(name));
    QProcess google;
    QProcessEnvironment googleEnvironment = quiet;
    googleEnvironment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    google.setProcessEnvironment(googleEnvironment);
    google.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    google.start(QStringLiteral(VANTROVE_FAKEGOOGLE),
                 {QStringLiteral("--tls"), tlsDir, QStringLiteral("--no-sample-apps"),
                  QStringLiteral("--app"), package + QStringLiteral("=Bench"),
                  QStringLiteral("--service-account"), serviceEmail + '=' + publicPath});
    QByteArray line;
    while (!line.contains('\n') && google.waitForReadyRead(20000))
        line += google.readAllStandardOutput();
    const QString address = QString::fromUtf8(line).trimmed();
    if (!address.startsWith(QLatin1String("https://"))) {
        std::fprintf(stderr, "vantrove-fakegoogle did not start\n");
        return 1;
    }
    const QString authority = tlsDir + QStringLiteral("/authority.pem");

    // The sending process gets a home of its own: the history it writes is not the user's.
    QProcessEnvironment sendEnvironment = quiet;
    sendEnvironment.insert(QStringLiteral("HOME"), home);
    sendEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    sendEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    sendEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    sendEnvironment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    sendEnvironment.insert(QStringLiteral("VANTROVE_GOOGLE_TOKEN_URL"),
                           address + QStringLiteral("/token"));
    sendEnvironment.insert(QStringLiteral("VANTROVE_PLAY_API_BASE"),
                           address + QStringLiteral("/androidpublisher/v3"));
    sendEnvironment.insert(QStringLiteral("VANTROVE_PLAY_UPLOAD_BASE"),
                           address + QStringLiteral("/upload/androidpublisher/v3"));
    sendEnvironment.insert(QStringLiteral("VANTROVE_CA_FILE"), authority);
    const QString cli = QStringLiteral(VANTROVE_CLI);
    const auto send = [&](const QString &bundle) {
        return measure(cli,
                       {QStringLiteral("send"), bundle, QStringLiteral("--track"),
                        QStringLiteral("internal"), QStringLiteral("--service-account"), keyPath},
                       sendEnvironment);
    };
    // The fake reads the whole body and answers 404 to an address it does not know: curl's
    // transfer is the same bytes over the same TLS server.
    const auto curl = [&](const QString &bundle) {
        return measure(QStringLiteral("/usr/bin/curl"),
                       {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("--cacert"), authority, QStringLiteral("-T"), bundle,
                        address + QStringLiteral("/bench/sink")},
                       quiet);
    };

    // Warm up both (page cache, the fake's first answers), then measure.
    const Usage warmOurs = send(warmUp);
    const Usage warmCurl = curl(warmUp);
    if (!warmOurs.ok || !warmCurl.ok) {
        std::fprintf(stderr, "the warm-up failed (vantrove-cli %s, curl %s)\n",
                     warmOurs.ok ? "ok" : "failed", warmCurl.ok ? "ok" : "failed");
        return 1;
    }
    const Usage ours = send(big);
    const Usage theirs = curl(big);
    // The send's pre-flight checks every member's digest against the signature, as
    // `inspect --details` does: measured alone, so that what the transfer costs stays visible.
    const Usage check = measure(cli, {QStringLiteral("inspect"), QStringLiteral("--details"), big},
                                sendEnvironment);
    google.kill();
    google.waitForFinished(10000);
    // Past 512 MiB the fake keeps only the start of a body and cannot read the bundle's version:
    // Play's refusal then ends the send once the whole upload is done, which is still measured.
    const bool refusedAsTooLarge = bundleSize > 512 * mib && ours.exitStatus == 1;
    if ((!ours.ok && !refusedAsTooLarge) || !theirs.ok) {
        std::fprintf(stderr, "the measured send failed (vantrove-cli %s, curl %s)\n",
                     ours.ok ? "ok" : "failed", theirs.ok ? "ok" : "failed");
        return 1;
    }

    const double transferCpu = ours.cpuSeconds - (check.ok ? check.cpuSeconds : 0.0);
    const double cpuRatio = transferCpu / theirs.cpuSeconds;
    std::printf("bench_send_process: vantrove-cli send of a %.0f MiB bundle over TLS (sign-in, "
                "edit, upload, commit, read-back) against curl -T of the same file, same "
                "server\n",
                double(bundleSize) / double(mib));
    if (refusedAsTooLarge)
        std::printf("  (the fake refused the bundle after the upload: no track, commit or "
                    "read-back)\n");
    std::printf("  wall time          ours %8.2f s      curl %8.2f s\n", ours.seconds,
                theirs.seconds);
    std::printf("  CPU time, whole    ours %8.2f s      curl %8.2f s      ratio %5.2f  "
                "(with the signature check)\n",
                ours.cpuSeconds, theirs.cpuSeconds, ours.cpuSeconds / theirs.cpuSeconds);
    std::printf("  signature check    inspect --details %8.2f s CPU%s\n", check.cpuSeconds,
                check.ok ? "" : " (failed: not taken off)");
    std::printf("  CPU time, the rest ours %8.2f s      curl %8.2f s      ratio %5.2f  "
                "(goal <= 1.50)  %s\n",
                transferCpu, theirs.cpuSeconds, cpuRatio, cpuRatio <= 1.5 ? "ok" : "MISSED");
    std::printf("  peak resident      ours %8.1f MiB    curl %8.1f MiB                 "
                "(goal < 64)     %s\n",
                ours.peakMiB, theirs.peakMiB, ours.peakMiB < 64 ? "ok" : "MISSED");
    // What a send costs whatever its size (start-up, the inspection, the sign-in's signature,
    // the API requests), seen on the 4 MiB warm-up, and the CPU of the bytes beyond it.
    const double oursBytes = ours.cpuSeconds - warmOurs.cpuSeconds;
    const double curlBytes = theirs.cpuSeconds - warmCurl.cpuSeconds;
    std::printf("  4 MiB warm-up      ours %8.2f s CPU  curl %8.2f s CPU  (%.2f s, %.2f s wall)\n",
                warmOurs.cpuSeconds, warmCurl.cpuSeconds, warmOurs.seconds, warmCurl.seconds);
    std::printf("  CPU beyond it      ours %8.2f s      curl %8.2f s      ratio %5.2f\n", oursBytes,
                curlBytes, curlBytes > 0 ? oursBytes / curlBytes : 0.0);
    return 0;
}
