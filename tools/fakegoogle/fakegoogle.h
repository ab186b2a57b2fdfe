#pragma once

#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "releasesigner.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>

// How the local Google stands in for the real one: the OAuth client it accepts, the account,
// the apps of that account, and the faults to play.
struct FakeGoogleOptions {
    QString clientId =
        QStringLiteral("123456789012-vantrovedemo00000000000000000000.apps.googleusercontent.com");
    QString clientSecret = QStringLiteral("GOCSPX-vantrove-demo-local-secret01");
    QString email = QStringLiteral("demo@example.com");
    // Packages the account may publish, with their store title, in this order. Any other
    // package is answered "Package not found: <package>."
    QList<QPair<QString, QString>> apps;
    // Version codes each app already has on Play.
    QList<QPair<QString, qint64>> usedVersionCodes;
    // The store listing languages of an app, its default language first (otherwise fr-FR and
    // en-US): the release dialog shows a field for each, and Play refuses notes in any other.
    QHash<QString, QStringList> listingLanguages;
    // Apps live on Play: production serves 41 ("4.1") to everyone but the 10 % who get 42
    // ("4.2", a staged rollout), and internal testers have 43 ("4.3").
    QStringList liveApps;
    // Skips the consent page: the authorization address redirects at once, as if "Autoriser"
    // had been pressed.
    bool autoApprove = false;
    // The version the update feed offers; absent: the running version (nothing newer).
    std::optional<QString> feedVersion;
    // A zip served as that version's archive; empty: the archive address answers 404.
    QString feedArchive;
    // The Ed25519 key (PEM) the feed signs archives with; empty: a key made at start.
    QString signingKeyFile;
    // Faults of the Play steps.
    QList<QPair<FakePlay::Step, int>> failures; // step -> HTTP status of an HTML error page
    int uploadDelayMs = 0;
    bool stallUpload = false;
    // Every app of the account is still a draft on Play: only draft releases are taken.
    bool draftApps = false;
    // Commits must ask that changes are not sent for review (changesNotSentForReview=true).
    bool reviewByHand = false;
    // The first commit is refused for want of changesNotSentForReview=true, and from the moment
    // a commit asks for it the apps' changes go to review automatically, so that the commit with
    // it is refused too: both review refusals, one after the other.
    bool reviewByHandOnce = false;
    // Tracks read back never show a release: a commit that Play accepted but the track does not
    // confirm.
    bool loseReleases = false;
    // Offsets of the bundle where the upload's connection drops, the link staying down for a
    // few requests each time.
    QList<qint64> uploadCuts;
    int uploadBusy = 0;        // chunks answered 503 before the upload goes through
    int uploadRateLimited = 0; // chunks answered 429 before the upload goes through
    bool uploadDown = false;   // the upload's connection never comes back

    // The sample apps of the demo.
    [[nodiscard]] static QList<QPair<QString, QString>> sampleApps();
};

// Google's OAuth, OpenID Connect and Android Publisher services, and the update feed, on one
// local server at 127.0.0.1: everything the application talks to, for the demo and the
// end-to-end tests. Access tokens issued by the OAuth side are the ones the Play side accepts.
//
//   GET  /o/oauth2/auth     French consent page ("Autoriser" / "Refuser"), or at once the
//                           redirect to the loopback address when auto-approving
//   GET  /o/oauth2/consent  the page's answer: 302 to the loopback address with a code or
//                           error=access_denied
//   POST /token, GET /v1/userinfo, /androidpublisher/v3/..., /upload/androidpublisher/v3/...
//   GET  /latest.json (signed with the feed's release key), GET /Vantrove-<version>.zip
class FakeGoogle : public QObject {
    Q_OBJECT

public:
    explicit FakeGoogle(FakeGoogleOptions options, QObject *parent = nullptr);

    // Speaks TLS with this certificate and key (PEM files), from the next listen() on.
    void useTls(const QString &certificatePath, const QString &keyPath);
    // Listens on 127.0.0.1 at the port (0: any free one).
    bool listen(quint16 port = 0);
    // http://127.0.0.1:<port> (https:// with TLS), no trailing slash.
    [[nodiscard]] QString address() const;

    [[nodiscard]] QUrl authUrl() const;
    [[nodiscard]] QUrl tokenUrl() const;
    [[nodiscard]] QUrl userinfoUrl() const;
    [[nodiscard]] QString playApiBase() const;
    [[nodiscard]] QString playUploadBase() const;
    [[nodiscard]] QUrl feedUrl() const;
    // The public key matching the feed's signatures (VANTROVE_UPDATE_PUBLIC_KEY); empty when
    // the signing key could not be read.
    [[nodiscard]] QString releasePublicKey() const;

    // The settings that point the application at this server, as environment variables.
    [[nodiscard]] QList<QPair<QString, QString>> applicationSettings() const;

    // Changes the offer of the update feed while running.
    void setFeed(const QString &version, const QString &archivePath = {});

    [[nodiscard]] FakeServer &server() { return m_server; }
    [[nodiscard]] FakeOAuth &oauth() { return m_oauth; }
    [[nodiscard]] FakePlay &play() { return m_play; }

    // Reads a step name as the command line gives it: insertEdit, listings, upload,
    // assignTrack, commit, details, readTrack, uploadChunk, deleteEdit or listTracks.
    [[nodiscard]] static std::optional<FakePlay::Step> stepNamed(const QString &name);

private:
    [[nodiscard]] FakeResponse authorize(const FakeRequest &request);
    [[nodiscard]] FakeResponse consent(const FakeRequest &request);
    [[nodiscard]] FakeResponse decide(const QByteArray &authorizationQuery, bool approve);
    [[nodiscard]] FakeResponse consentPage(const QByteArray &authorizationQuery) const;
    [[nodiscard]] FakeResponse feed() const;
    void trustAccessToken(const FakeRequest &request);
    // Seen before the request is answered: switches the review mode for reviewByHandOnce.
    void settleReview(const FakeRequest &request);

    FakeGoogleOptions m_options;
    FakeServer m_server;
    FakeOAuth m_oauth;
    FakePlay m_play;
    QString m_feedVersion;
    QString m_feedArchive;
    std::optional<QString> m_feedSha256;
    std::optional<QString> m_feedSignature;
    std::unique_ptr<ReleaseSigner> m_signer;
};
