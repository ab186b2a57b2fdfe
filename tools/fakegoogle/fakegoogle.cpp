#include "fakegoogle.h"

#include "aabinspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QUuid>

namespace {

const QString authPath = QStringLiteral("/o/oauth2/auth");
const QString consentPath = QStringLiteral("/o/oauth2/consent");
const QString feedPath = QStringLiteral("/latest.json");

FakeResponse page(int status, const QString &title, const QString &body) {
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>%1</title>"
            "<style>body{font-family:sans-serif;background:#f1f3f4;margin:0}"
            "main{max-width:30em;margin:4em auto;background:#fff;border-radius:8px;"
            "padding:2em;box-shadow:0 1px 3px #0003}h1{font-size:1.3em;font-weight:500}"
            "ul{padding-left:1.2em}.buttons{display:flex;gap:1em;justify-content:flex-end;"
            "margin-top:2em}button{font-size:1em;padding:.6em 1.4em;border-radius:4px;"
            "border:1px solid #dadce0;background:#fff;cursor:pointer}"
            "button.primary{background:#1a73e8;border-color:#1a73e8;color:#fff}"
            ".note{color:#5f6368;font-size:.85em;margin-top:2em}</style></head>"
            "<body><main>%2</main></body></html>")
            .arg(title.toHtmlEscaped(), body);
    return FakeResponse::text(status, "text/html; charset=utf-8", html.toUtf8());
}

FakeResponse refusedPage() {
    return page(400, QStringLiteral("Erreur d'autorisation"),
                QStringLiteral("<h1>Erreur 400 : requête d'autorisation refusée</h1>"
                               "<p>Le client OAuth, l'adresse de retour ou les paramètres PKCE "
                               "de cette demande ne sont pas acceptés.</p>"));
}

QString runningVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(VANTROVE_VERSION) : version;
}

// The version code of an uploaded bundle, read from the bundle itself with the application's
// own inspection, so that the demo reports what the file really holds.
std::optional<qint64> versionCodeOf(const FakeRequest &request) {
    if (request.body.size() != request.bodySize)
        return std::nullopt;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vantrove-fakegoogle-XXXXXX.aab"));
    if (!file.open() || file.write(request.body) != request.body.size() || !file.flush())
        return std::nullopt;
    try {
        return AABInspector::inspect(QUrl::fromLocalFile(file.fileName())).versionCode;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QList<QPair<QString, QString>> FakeGoogleOptions::sampleApps() {
    return {{QStringLiteral("com.example.demo"), QStringLiteral("Démo Vantrove")},
            {QStringLiteral("com.example.other"), QStringLiteral("Autre exemple")}};
}

FakeGoogle::FakeGoogle(FakeGoogleOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_oauth(m_server, m_options.clientId, m_options.clientSecret)
    , m_play(m_server)
    , m_signer(m_options.signingKeyFile.isEmpty()
                   ? std::make_unique<ReleaseSigner>()
                   : std::make_unique<ReleaseSigner>(m_options.signingKeyFile)) {
    // Bundles are inspected whole; a demo bundle is far below this.
    m_server.setBodyLimit(qint64(512) * 1024 * 1024);
    m_oauth.setEmail(m_options.email);

    // Nothing but a token the OAuth side issued opens the Play side.
    m_play.setExpectedToken(QUuid::createUuid().toString(QUuid::WithoutBraces));
    connect(&m_server, &FakeServer::requestReceived, this, &FakeGoogle::trustAccessToken);
    if (m_options.reviewByHandOnce)
        connect(&m_server, &FakeServer::requestReceived, this, &FakeGoogle::settleReview);

    for (const auto &[package, title] : std::as_const(m_options.apps)) {
        const QStringList languages = m_options.listingLanguages.value(
            package, QStringList{QStringLiteral("fr-FR"), QStringLiteral("en-US")});
        QList<FakePlay::Listing> listings;
        for (const QString &language : languages)
            listings.append({language, title});
        m_play.addApp(package, listings);
        // A closed-testing track of the developer's and a Wear OS one, for the track choice.
        m_play.addTrack(package, QStringLiteral("qa"));
        m_play.addTrack(package, QStringLiteral("wear:production"));
    }
    for (const auto &[package, versionCode] : std::as_const(m_options.usedVersionCodes))
        m_play.markVersionCodeUsed(package, versionCode);
    m_play.setVersionCodeFunction(versionCodeOf);
    for (const QString &package : std::as_const(m_options.liveApps)) {
        const auto release = [](qint64 code, const QString &name, const QString &status) {
            return QJsonObject{
                {QStringLiteral("name"), name},
                {QStringLiteral("versionCodes"), QJsonArray{QString::number(code)}},
                {QStringLiteral("status"), status},
                {QStringLiteral("releaseNotes"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("language"), QStringLiteral("fr-FR")},
                     {QStringLiteral("text"), QStringLiteral("Corrections et améliorations.")}}}}};
        };
        QJsonObject staged = release(42, QStringLiteral("4.2"), QStringLiteral("inProgress"));
        staged.insert(QStringLiteral("userFraction"), 0.1);
        m_play.setPublishedTrack(
            package, QStringLiteral("production"),
            QJsonArray{release(41, QStringLiteral("4.1"), QStringLiteral("completed")), staged});
        m_play.setPublishedTrack(
            package, QStringLiteral("internal"),
            QJsonArray{release(43, QStringLiteral("4.3"), QStringLiteral("completed"))});
    }
    for (const auto &[step, status] : std::as_const(m_options.failures))
        m_play.setOverride(step, FakePlay::htmlPage(status));
    if (m_options.uploadDelayMs > 0)
        m_play.setDelay(FakePlay::Step::upload, m_options.uploadDelayMs);
    if (m_options.stallUpload) {
        FakeResponse stall;
        stall.stall = true;
        m_play.setOverride(FakePlay::Step::upload, stall);
    }
    for (const auto &[package, title] : std::as_const(m_options.apps)) {
        m_play.setDraftApp(package, m_options.draftApps);
        if (m_options.reviewByHand || m_options.reviewByHandOnce)
            m_play.setReviewMode(package, FakePlay::ReviewMode::manualOnly);
    }
    // Long enough for the client's own resend and a status query or two to fail as well.
    constexpr int dropsWhileDown = 4;
    for (const qint64 offset : std::as_const(m_options.uploadCuts))
        m_play.cutUploadAt(offset, dropsWhileDown);
    m_play.failUploadChunks(m_options.uploadBusy, 503);
    m_play.failUploadChunks(m_options.uploadRateLimited, 429);
    m_play.setUploadNeverHeals(m_options.uploadDown);
    if (m_options.loseReleases)
        m_play.setOverride(FakePlay::Step::readTrack,
                           FakeResponse::json(200, QJsonObject{{"releases", QJsonArray()}}));

    // Replaces the fake's immediate redirect with a page the user answers.
    m_server.route("GET", authPath, [this](const FakeRequest &r) { return authorize(r); });
    m_server.route("GET", consentPath, [this](const FakeRequest &r) { return consent(r); });
    m_server.route("GET", feedPath, [this](const FakeRequest &) { return feed(); });
    setFeed(m_options.feedVersion.value_or(runningVersion()), m_options.feedArchive);
}

void FakeGoogle::useTls(const QString &certificatePath, const QString &keyPath) {
    m_server.useTls(certificatePath, keyPath);
}

bool FakeGoogle::listen(quint16 port) {
    return m_server.listen(port);
}

QString FakeGoogle::address() const {
    return m_server.url(QString()).toString();
}

QUrl FakeGoogle::authUrl() const {
    return m_oauth.authUrl();
}
QUrl FakeGoogle::tokenUrl() const {
    return m_oauth.tokenUrl();
}
QUrl FakeGoogle::userinfoUrl() const {
    return m_oauth.userinfoUrl();
}
QString FakeGoogle::playApiBase() const {
    return address() + QStringLiteral("/androidpublisher/v3");
}
QString FakeGoogle::playUploadBase() const {
    return address() + QStringLiteral("/upload/androidpublisher/v3");
}
QUrl FakeGoogle::feedUrl() const {
    return m_server.url(feedPath);
}

QString FakeGoogle::releasePublicKey() const {
    return m_signer->publicKeyBase64();
}

QList<QPair<QString, QString>> FakeGoogle::applicationSettings() const {
    return {{QStringLiteral("VANTROVE_GOOGLE_CLIENT_ID"), m_options.clientId},
            {QStringLiteral("VANTROVE_GOOGLE_CLIENT_SECRET"), m_options.clientSecret},
            {QStringLiteral("VANTROVE_GOOGLE_AUTH_URL"), authUrl().toString()},
            {QStringLiteral("VANTROVE_GOOGLE_TOKEN_URL"), tokenUrl().toString()},
            {QStringLiteral("VANTROVE_GOOGLE_USERINFO_URL"), userinfoUrl().toString()},
            {QStringLiteral("VANTROVE_PLAY_API_BASE"), playApiBase()},
            {QStringLiteral("VANTROVE_PLAY_UPLOAD_BASE"), playUploadBase()},
            {QStringLiteral("VANTROVE_UPDATE_FEED_URL"), feedUrl().toString()},
            {QStringLiteral("VANTROVE_UPDATE_PUBLIC_KEY"), releasePublicKey()}};
}

void FakeGoogle::setFeed(const QString &version, const QString &archivePath) {
    m_feedVersion = version;
    m_feedArchive = archivePath.isEmpty() ? QString() : QFileInfo(archivePath).absoluteFilePath();
    m_feedSha256.reset();
    m_feedSignature.reset();
    if (!m_feedArchive.isEmpty()) {
        // Signed as tools/package.sh signs a release: the statement of version and digest.
        const QByteArray digest = ReleaseSigner::sha256OfFile(m_feedArchive);
        if (!digest.isEmpty()) {
            m_feedSha256 = QString::fromLatin1(digest);
            const QString signature = m_signer->sign(version, digest);
            if (!signature.isEmpty())
                m_feedSignature = signature;
        }
    }
    const QString archive = m_feedArchive;
    m_server.route(
        "GET", QStringLiteral("/Vantrove-%1.zip").arg(version), [archive](const FakeRequest &) {
            if (archive.isEmpty() || !QFileInfo::exists(archive))
                return FakeResponse::text(404, "text/plain; charset=utf-8", "Not Found");
            FakeResponse response;
            response.headers.append({QByteArray("Content-Type"), QByteArray("application/zip")});
            response.bodyFile = archive;
            return response;
        });
}

std::optional<FakePlay::Step> FakeGoogle::stepNamed(const QString &name) {
    static const QList<QPair<QString, FakePlay::Step>> steps{
        {QStringLiteral("insertEdit"), FakePlay::Step::insertEdit},
        {QStringLiteral("listings"), FakePlay::Step::listings},
        {QStringLiteral("upload"), FakePlay::Step::upload},
        {QStringLiteral("assignTrack"), FakePlay::Step::assignTrack},
        {QStringLiteral("commit"), FakePlay::Step::commit},
        {QStringLiteral("details"), FakePlay::Step::details},
        {QStringLiteral("readTrack"), FakePlay::Step::readTrack},
        {QStringLiteral("uploadChunk"), FakePlay::Step::uploadChunk},
        {QStringLiteral("deleteEdit"), FakePlay::Step::deleteEdit},
        {QStringLiteral("listBundles"), FakePlay::Step::listBundles},
        {QStringLiteral("listTracks"), FakePlay::Step::listTracks},
        {QStringLiteral("shareBundle"), FakePlay::Step::shareBundle},
        {QStringLiteral("validate"), FakePlay::Step::validate}};
    for (const auto &[stepName, step] : steps) {
        if (stepName == name)
            return step;
    }
    return std::nullopt;
}

void FakeGoogle::settleReview(const FakeRequest &request) {
    if (request.method != "POST" || !request.target.contains(":commit") ||
        !request.target.contains("changesNotSentForReview=true"))
        return;
    for (const auto &[package, title] : std::as_const(m_options.apps))
        m_play.setReviewMode(package, FakePlay::ReviewMode::automatic);
}

void FakeGoogle::trustAccessToken(const FakeRequest &request) {
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return;
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (m_oauth.issuedAccessTokens().contains(token))
        m_play.setExpectedToken(token);
}

FakeResponse FakeGoogle::authorize(const FakeRequest &request) {
    const qsizetype question = request.target.indexOf('?');
    const QByteArray query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    if (m_options.autoApprove)
        return decide(query, true);
    // The page is shown only for a request the redirect would accept; a refusal issues no code.
    QUrl url = authUrl();
    url.setQuery(QString::fromUtf8(query), QUrl::StrictMode);
    m_oauth.setDecision(FakeOAuth::Decision::deny);
    if (m_oauth.redirectFor(url).isEmpty())
        return refusedPage();
    return consentPage(query);
}

FakeResponse FakeGoogle::consent(const FakeRequest &request) {
    const qsizetype question = request.target.indexOf('?');
    const QHash<QString, QString> form =
        FakeOAuth::decodeForm(question < 0 ? QByteArray() : request.target.mid(question + 1));
    const QString decision = form.value(QStringLiteral("decision"));
    if (decision != QLatin1String("allow") && decision != QLatin1String("deny"))
        return refusedPage();
    return decide(form.value(QStringLiteral("request")).toUtf8(),
                  decision == QLatin1String("allow"));
}

FakeResponse FakeGoogle::decide(const QByteArray &authorizationQuery, bool approve) {
    QUrl url = authUrl();
    url.setQuery(QString::fromUtf8(authorizationQuery), QUrl::StrictMode);
    m_oauth.setDecision(approve ? FakeOAuth::Decision::grant : FakeOAuth::Decision::deny);
    const QUrl location = m_oauth.redirectFor(url);
    if (location.isEmpty())
        return refusedPage();
    FakeResponse response;
    response.status = 302;
    response.headers.append({"Location", location.toEncoded()});
    response.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return response;
}

FakeResponse FakeGoogle::consentPage(const QByteArray &authorizationQuery) const {
    const QUrlQuery query(QString::fromUtf8(authorizationQuery));
    QString scopes;
    const QStringList requested =
        query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded).split(QLatin1Char(' '));
    for (const QString &scope : requested) {
        if (!scope.isEmpty())
            scopes += QStringLiteral("<li>%1</li>").arg(scope.toHtmlEscaped());
    }
    const QString body =
        QStringLiteral(
            "<h1>Vantrove souhaite accéder à votre compte Google</h1>"
            "<p>Compte : <strong id=\"account\">%1</strong></p>"
            "<p>Autorisations demandées :</p><ul>%2</ul>"
            "<form method=\"get\" action=\"%3\">"
            "<input type=\"hidden\" name=\"request\" value=\"%4\">"
            "<div class=\"buttons\">"
            "<button type=\"submit\" name=\"decision\" value=\"deny\">Refuser</button>"
            "<button type=\"submit\" name=\"decision\" value=\"allow\" class=\"primary\">"
            "Autoriser</button></div></form>"
            "<p class=\"note\">Google de démonstration, servi sur cette machine : aucune donnée "
            "ne la quitte.</p>")
            .arg(m_options.email.toHtmlEscaped(), scopes, consentPath,
                 QString::fromUtf8(authorizationQuery).toHtmlEscaped());
    return page(200, QStringLiteral("Connexion avec Google"), body);
}

FakeResponse FakeGoogle::feed() const {
    QJsonObject offer{
        {QStringLiteral("version"), m_feedVersion},
        {QStringLiteral("url"),
         m_server.url(QStringLiteral("/Vantrove-%1.zip").arg(m_feedVersion)).toString()},
        {QStringLiteral("notes"),
         QStringLiteral("Version %1, servie par le Google de démonstration.").arg(m_feedVersion)}};
    if (m_feedSha256)
        offer.insert(QStringLiteral("sha256"), *m_feedSha256);
    if (m_feedSignature)
        offer.insert(QStringLiteral("signature"), *m_feedSignature);
    return FakeResponse::json(200, offer);
}
