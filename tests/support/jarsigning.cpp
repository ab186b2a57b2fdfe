#include "jarsigning.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtGlobal>

namespace {

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A JVM starts in a second or two; the bound only keeps a broken tool from hanging a test.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return false;
    }
    const QByteArray text = process.readAll();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), text.constData());
        return false;
    }
    return true;
}

} // namespace

namespace JarSigning {

bool makeKey(const QString &keystore, const QString &subject, const QString &algorithm) {
    const QStringList size = algorithm == QLatin1String("EC")
                                 ? QStringList{QStringLiteral("-groupname"), QStringLiteral("secp256r1")}
                                 : QStringList{QStringLiteral("-keysize"), QStringLiteral("2048")};
    QStringList arguments{QStringLiteral("-genkeypair"), QStringLiteral("-keystore"), keystore,
                          QStringLiteral("-storepass"), QStringLiteral("password"),
                          QStringLiteral("-keypass"), QStringLiteral("password"),
                          QStringLiteral("-alias"), QStringLiteral("key0"),
                          QStringLiteral("-keyalg"), algorithm,
                          QStringLiteral("-validity"), QStringLiteral("10000"),
                          QStringLiteral("-dname"), subject};
    arguments += size;
    return runTool(QStringLiteral("keytool"), arguments);
}

bool sign(const QString &bundle, const QString &keystore, const QStringList &options) {
    const QStringList arguments = QStringList{QStringLiteral("-keystore"), keystore,
                                              QStringLiteral("-storepass"),
                                              QStringLiteral("password"),
                                              QStringLiteral("-keypass"),
                                              QStringLiteral("password")} +
                                  options + QStringList{bundle, QStringLiteral("key0")};
    return runTool(QStringLiteral("jarsigner"), arguments);
}

bool jarsignerVerifies(const QString &bundle) {
    QByteArray output;
    const QStringList arguments{QStringLiteral("-verify"), bundle};
    return runTool(QStringLiteral("jarsigner"), arguments, &output) &&
           output.contains("jar verified.");
}

QStringList keytoolFingerprints(const QString &bundle) {
    QByteArray output;
    const QStringList arguments{QStringLiteral("-printcert"), QStringLiteral("-jarfile"), bundle};
    if (!runTool(QStringLiteral("keytool"), arguments, &output))
        return {};
    const QString text = QString::fromUtf8(output);
    const auto sha256 = QRegularExpression(QStringLiteral("SHA256: ([0-9A-F:]+)")).match(text);
    const auto sha1 = QRegularExpression(QStringLiteral("SHA1: ([0-9A-F:]+)")).match(text);
    if (!sha256.hasMatch() || !sha1.hasMatch())
        return {};
    return {sha256.captured(1), sha1.captured(1)};
}

QStringList keytoolSha256s(const QString &bundle) {
    QByteArray output;
    const QStringList arguments{QStringLiteral("-printcert"), QStringLiteral("-jarfile"), bundle};
    if (!runTool(QStringLiteral("keytool"), arguments, &output))
        return {};
    QStringList found;
    auto matches = QRegularExpression(QStringLiteral("SHA256: ([0-9A-F:]+)"))
                       .globalMatch(QString::fromUtf8(output));
    while (matches.hasNext())
        found.append(matches.next().captured(1));
    return found;
}

} // namespace JarSigning
