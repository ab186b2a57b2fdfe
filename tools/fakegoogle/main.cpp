// vantrove-fakegoogle: Google's sign-in and Play publishing services and the update feed, on
// 127.0.0.1, for the demo and for trying the application without a Google account.

#include "fakegoogle.h"
#include "samples.h"
#include "testauthority.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

[[noreturn]] void usageError(const QString &message) {
    QTextStream(stderr) << "vantrove-fakegoogle : " << message << Qt::endl;
    std::exit(2);
}

// "NAME=VALUE" split at the first "="; both parts must be present.
QPair<QString, QString> pairOf(const QString &text, const QString &option) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == text.size() - 1)
        usageError(QStringLiteral("--%1 attend NOM=VALEUR, reçu « %2 »").arg(option, text));
    return {text.left(equals), text.mid(equals + 1)};
}

qint64 integerOf(const QString &text, const QString &option) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        usageError(QStringLiteral("--%1 attend un nombre entier, reçu « %2 »").arg(option, text));
    return value;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrove-fakegoogle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Google de démonstration sur 127.0.0.1 : connexion OAuth, API Play et flux de mises à "
        "jour. Écrit son adresse (http://127.0.0.1:<port>, https:// avec --tls) sur la sortie "
        "standard."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port d'écoute (0 : au choix du système)."),
                                  QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption autoApprove(
        QStringLiteral("auto-approve"),
        QStringLiteral("Autorise sans afficher la page de consentement."));
    const QCommandLineOption email(QStringLiteral("email"),
                                   QStringLiteral("Adresse du compte connecté."),
                                   QStringLiteral("EMAIL"));
    const QCommandLineOption clientId(QStringLiteral("client-id"),
                                      QStringLiteral("Identifiant du client OAuth accepté."),
                                      QStringLiteral("ID"));
    const QCommandLineOption clientSecret(QStringLiteral("client-secret"),
                                          QStringLiteral("Secret du client OAuth accepté."),
                                          QStringLiteral("SECRET"));
    const QCommandLineOption apps(
        QStringLiteral("app"),
        QStringLiteral("Application du compte et son titre (répétable), en plus des exemples."),
        QStringLiteral("PAQUET=TITRE"));
    const QCommandLineOption noSamples(
        QStringLiteral("no-sample-apps"),
        QStringLiteral("Le compte n'a que les applications données par --app."));
    const QCommandLineOption used(QStringLiteral("used"),
                                  QStringLiteral("Code de version déjà publié (répétable)."),
                                  QStringLiteral("PAQUET=CODE"));
    const QCommandLineOption languages(
        QStringLiteral("languages"),
        QStringLiteral("Langues des fiches de l'application, la langue par défaut d'abord "
                       "(défaut : fr-FR,en-US) (répétable)."),
        QStringLiteral("PAQUET=LANGUE,LANGUE"));
    const QCommandLineOption live(
        QStringLiteral("live"),
        QStringLiteral("Application en ligne sur Play (répétable) : production sert 41 à tous "
                       "sauf aux 10 % qui reçoivent 42 (déploiement progressif), test interne "
                       "sert 43. Par défaut com.example.demo, sauf avec --no-sample-apps."),
        QStringLiteral("PAQUET"));
    const QCommandLineOption feedVersion(
        QStringLiteral("feed-version"),
        QStringLiteral("Version offerte par latest.json (défaut : la version courante)."),
        QStringLiteral("VERSION"));
    const QCommandLineOption feedArchive(QStringLiteral("feed-archive"),
                                         QStringLiteral("Archive .zip servie pour cette version."),
                                         QStringLiteral("FICHIER"));
    const QCommandLineOption signingKey(
        QStringLiteral("signing-key"),
        QStringLiteral("Clé privée Ed25519 (PEM) qui signe l'archive offerte (défaut : une clé "
                       "créée au démarrage)."),
        QStringLiteral("FICHIER"));
    const QCommandLineOption slowUpload(QStringLiteral("slow-upload"),
                                        QStringLiteral("Répond à l'upload après 8 secondes."));
    const QCommandLineOption uploadDelay(QStringLiteral("upload-delay"),
                                         QStringLiteral("Répond à l'upload après ce délai."),
                                         QStringLiteral("MS"));
    const QCommandLineOption stallUpload(QStringLiteral("stall-upload"),
                                         QStringLiteral("Ne répond jamais à l'upload."));
    const QCommandLineOption fail(
        QStringLiteral("fail"),
        QStringLiteral("Étape en échec (insertEdit, listings, upload, assignTrack, commit, "
                       "details, readTrack, uploadChunk, deleteEdit, listBundles, listTracks, "
                       "shareBundle) et son statut HTTP (répétable)."),
        QStringLiteral("ÉTAPE=STATUT"));
    const QCommandLineOption draftApp(
        QStringLiteral("draft-app"),
        QStringLiteral("Les applications sont encore en brouillon sur Play : seules les versions "
                       "brouillon sont acceptées."));
    const QCommandLineOption reviewManual(
        QStringLiteral("review-manual"),
        QStringLiteral("Play n'envoie pas les changements en examen automatiquement : la "
                       "validation doit le demander (changesNotSentForReview=true)."));
    const QCommandLineOption reviewManualOnce(
        QStringLiteral("review-manual-once"),
        QStringLiteral("Play refuse la première validation sans changesNotSentForReview=true, "
                       "puis envoie les changements en examen automatiquement (les deux refus "
                       "d'examen, l'un après l'autre)."));
    const QCommandLineOption loseReleases(
        QStringLiteral("lose-release"),
        QStringLiteral("Les canaux relus ne montrent jamais la version validée."));
    const QCommandLineOption cutUpload(
        QStringLiteral("cut-upload"),
        QStringLiteral("Coupe la connexion de l'upload à cet octet du bundle, le temps de "
                       "quelques requêtes (répétable)."),
        QStringLiteral("OCTET"));
    const QCommandLineOption uploadBusy(
        QStringLiteral("upload-busy"),
        QStringLiteral("Répond 503 à ce nombre de morceaux de l'upload."), QStringLiteral("N"));
    const QCommandLineOption uploadRateLimit(
        QStringLiteral("upload-rate-limit"),
        QStringLiteral("Répond 429 à ce nombre de morceaux de l'upload."), QStringLiteral("N"));
    const QCommandLineOption uploadDown(
        QStringLiteral("upload-down"),
        QStringLiteral("La connexion de l'upload ne revient jamais."));
    const QCommandLineOption writeSamples(
        QStringLiteral("write-samples"),
        QStringLiteral("Écrit les .aab d'exemple dans ce dossier, puis s'arrête."),
        QStringLiteral("DOSSIER"));
    const QCommandLineOption tls(
        QStringLiteral("tls"),
        QStringLiteral("Sert en HTTPS : crée une autorité de test et un certificat pour "
                       "127.0.0.1 et localhost, et écrit le certificat de l'autorité dans "
                       "DOSSIER/authority.pem (pour VANTROVE_CA_FILE ou curl --cacert)."),
        QStringLiteral("DOSSIER"));
    const QCommandLineOption tlsFlaw(
        QStringLiteral("tls-flaw"),
        QStringLiteral("Avec --tls, sert un certificat défectueux : expired, self-signed ou "
                       "wrong-name."),
        QStringLiteral("DÉFAUT"));
    const QCommandLineOption drip(QStringLiteral("drip"),
                       QStringLiteral("Envoie la réponse de cette étape à 1 octet par seconde "
                                      "(répétable)."),
                       QStringLiteral("ÉTAPE"));
    const QCommandLineOption serviceAccount(
        QStringLiteral("service-account"),
        QStringLiteral("Compte de service accepté et sa clé publique (PEM), pour "
                       "vantrove-cli send --service-account (répétable)."),
        QStringLiteral("EMAIL=FICHIER"));
    parser.addOptions(
        {port,         autoApprove, email,       clientId,        clientSecret, apps,
         noSamples,    used,        feedVersion, feedArchive,     signingKey,   slowUpload,
         uploadDelay,  stallUpload, fail,        draftApp,        reviewManual, reviewManualOnce,
         loseReleases, cutUpload,   uploadBusy,  uploadRateLimit, uploadDown,   writeSamples,
         tls,          tlsFlaw,     drip,        serviceAccount, live,        languages});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        usageError(
            QStringLiteral("argument inattendu « %1 »").arg(parser.positionalArguments().first()));

    QTextStream out(stdout);
    if (parser.isSet(writeSamples)) {
        const QStringList written = DemoSamples::write(parser.value(writeSamples));
        if (written.isEmpty()) {
            QTextStream(stderr) << "vantrove-fakegoogle : écriture des exemples impossible"
                                << Qt::endl;
            return 1;
        }
        for (const QString &path : written)
            out << path << '\n';
        return 0;
    }

    FakeGoogleOptions options;
    if (!parser.isSet(noSamples))
        options.apps = FakeGoogleOptions::sampleApps();
    for (const QString &text : parser.values(apps)) {
        const auto [package, title] = pairOf(text, apps.names().first());
        options.apps.removeIf([&package](const auto &app) { return app.first == package; });
        options.apps.append({package, title});
    }
    if (!parser.isSet(noSamples))
        options.liveApps.append(QStringLiteral("com.example.demo"));
    for (const QString &package : parser.values(live)) {
        if (!options.liveApps.contains(package))
            options.liveApps.append(package);
    }
    for (const QString &text : parser.values(languages)) {
        const auto [package, list] = pairOf(text, languages.names().first());
        const QStringList tags = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (tags.isEmpty())
            usageError(QStringLiteral("--languages : aucune langue dans « %1 »").arg(text));
        options.listingLanguages.insert(package, tags);
    }
    for (const QString &text : parser.values(used)) {
        const auto [package, code] = pairOf(text, used.names().first());
        options.usedVersionCodes.append({package, integerOf(code, used.names().first())});
    }
    for (const QString &text : parser.values(fail)) {
        const auto [stepName, status] = pairOf(text, fail.names().first());
        const std::optional<FakePlay::Step> step = FakeGoogle::stepNamed(stepName);
        const qint64 code = integerOf(status, fail.names().first());
        if (!step || code < 100 || code > 599)
            usageError(QStringLiteral("--fail : étape ou statut inconnu « %1 »").arg(text));
        options.failures.append({*step, int(code)});
    }
    if (parser.isSet(email))
        options.email = parser.value(email);
    if (parser.isSet(clientId))
        options.clientId = parser.value(clientId);
    if (parser.isSet(clientSecret))
        options.clientSecret = parser.value(clientSecret);
    options.autoApprove = parser.isSet(autoApprove);
    if (parser.isSet(feedVersion))
        options.feedVersion = parser.value(feedVersion);
    options.feedArchive = parser.value(feedArchive);
    options.signingKeyFile = parser.value(signingKey);
    if (parser.isSet(slowUpload))
        options.uploadDelayMs = 8000;
    if (parser.isSet(uploadDelay))
        options.uploadDelayMs =
            int(integerOf(parser.value(uploadDelay), uploadDelay.names().first()));
    options.stallUpload = parser.isSet(stallUpload);
    options.draftApps = parser.isSet(draftApp);
    options.reviewByHand = parser.isSet(reviewManual);
    options.reviewByHandOnce = parser.isSet(reviewManualOnce);
    options.loseReleases = parser.isSet(loseReleases);
    for (const QString &text : parser.values(cutUpload)) {
        const qint64 offset = integerOf(text, cutUpload.names().first());
        if (offset < 0)
            usageError(QStringLiteral("--cut-upload attend un octet positif"));
        options.uploadCuts.append(offset);
    }
    if (parser.isSet(uploadBusy))
        options.uploadBusy =
            int(qBound(qint64(0), integerOf(parser.value(uploadBusy), uploadBusy.names().first()),
                       qint64(1000)));
    if (parser.isSet(uploadRateLimit))
        options.uploadRateLimited = int(qBound(
            qint64(0), integerOf(parser.value(uploadRateLimit), uploadRateLimit.names().first()),
            qint64(1000)));
    options.uploadDown = parser.isSet(uploadDown);

    const qint64 portNumber = integerOf(parser.value(port), port.names().first());
    if (portNumber < 0 || portNumber > 65535)
        usageError(QStringLiteral("--port hors limites"));

    FakeGoogle google(options);
    if (google.releasePublicKey().isEmpty()) {
        QTextStream(stderr) << "vantrove-fakegoogle : clé de signature illisible" << Qt::endl;
        return 1;
    }
    for (const QString &text : parser.values(serviceAccount)) {
        const auto [accountEmail, keyPath] = pairOf(text, serviceAccount.names().first());
        QFile key(keyPath);
        if (!key.open(QIODevice::ReadOnly))
            usageError(QStringLiteral("--service-account : clé illisible « %1 »").arg(keyPath));
        google.oauth().addServiceAccount(accountEmail, key.readAll());
    }
    for (const QString &stepName : parser.values(drip)) {
        const std::optional<FakePlay::Step> step = FakeGoogle::stepNamed(stepName);
        if (!step)
            usageError(QStringLiteral("--drip : étape inconnue « %1 »").arg(stepName));
        // A plausible answer, far longer than the client's patience at this pace.
        FakeResponse slow = FakeResponse::json(
            200, QJsonObject{{QStringLiteral("id"), QStringLiteral("drip")},
                             {QStringLiteral("padding"), QString(4096, QLatin1Char('.'))}});
        slow.throttleBytesPerSecond = 1;
        google.play().setOverride(*step, slow);
    }
    // Lives as long as the server: its folder holds the certificate served.
    std::optional<TestAuthority> authority;
    if (parser.isSet(tls)) {
        static const QList<QPair<QString, TestAuthority::Flaw>> flaws{
            {QStringLiteral("none"), TestAuthority::Flaw::none},
            {QStringLiteral("expired"), TestAuthority::Flaw::expired},
            {QStringLiteral("self-signed"), TestAuthority::Flaw::selfSigned},
            {QStringLiteral("wrong-name"), TestAuthority::Flaw::wrongName}};
        std::optional<TestAuthority::Flaw> flaw =
            parser.isSet(tlsFlaw) ? std::nullopt : std::optional(TestAuthority::Flaw::none);
        for (const auto &[name, value] : flaws) {
            if (name == parser.value(tlsFlaw))
                flaw = value;
        }
        if (!flaw)
            usageError(QStringLiteral("--tls-flaw : défaut inconnu « %1 »")
                           .arg(parser.value(tlsFlaw)));
        authority.emplace();
        const TestAuthority::Issued issued =
            authority->isValid() ? authority->issue(*flaw) : TestAuthority::Issued();
        const QString target = QDir(parser.value(tls)).filePath(QStringLiteral("authority.pem"));
        QFile::remove(target);
        if (issued.certificatePath.isEmpty() ||
            !QDir().mkpath(parser.value(tls)) ||
            !QFile::copy(authority->certificatePath(), target)) {
            QTextStream(stderr) << "vantrove-fakegoogle : autorité de test impossible dans "
                                << parser.value(tls) << Qt::endl;
            return 1;
        }
        google.useTls(issued.certificatePath, issued.keyPath);
    } else if (parser.isSet(tlsFlaw)) {
        usageError(QStringLiteral("--tls-flaw demande --tls"));
    }
    if (!google.listen(quint16(portNumber))) {
        QTextStream(stderr) << "vantrove-fakegoogle : écoute impossible sur le port " << portNumber
                            << Qt::endl;
        return 1;
    }
    // The one line a script waits for.
    out << google.address() << Qt::endl;
    return QCoreApplication::exec();
}
