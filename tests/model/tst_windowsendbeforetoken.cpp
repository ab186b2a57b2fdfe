// The window's send of a bundle the pre-flight refuses by itself: refused as such before any
// request, the token's included (signed out, the window offers no send at all: its rows' own
// check says what is wrong). The fake Google server records every request it gets: none
// reaches it.
#include "aabbuilder.h"
#include "appmodel.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestWindowSendBeforeToken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unsignedBundleRefusedWithoutARequest() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Vantrove"))
            .removeRecursively();
        QTemporaryDir files;
        const QString package = QStringLiteral("com.example.app");
        BuildItem row;
        row.id = QUuid::createUuid();
        row.packageName = package;
        row.versionCode = 57;
        row.versionName = QStringLiteral("1.0");
        row.track = QStringLiteral("internal");
        row.date = BuildItem::nowToTheSecond();
        row.filePath = AabBuilder::writeBundleWith(
            files.filePath(QStringLiteral("unsigned.aab")),
            AabBuilder::manifestFor(package, 57, QStringLiteral("1.0")));
        QVERIFY(!row.filePath.isEmpty());
        QVERIFY(!Storage::save({row}));

        FakeServer server;
        QVERIFY(server.listen());
        FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
        oauth.addRefreshToken(QStringLiteral("1//refresh"));
        FakePlay play(server);
        play.addApp(package);
        oauth.becomeGoogleForThisProcess();
        play.becomePlayForThisProcess();
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);

        AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(model.account()->isAccountKnown() && !model.isLoadingHistory(),
                                 20000);
        QVERIFY(model.account()->isSignedIn());
        server.clearRequests();
        model.sending()->send(row.id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY_WITH_TIMEOUT(!model.sending()->isSending(), 20000);

        const BuildItem after = model.items().first();
        QCOMPARE(after.status, BuildItem::Status::failed);
        QCOMPARE(after.refusal, Refusal(Refusal::preflight));
        QVERIFY2(after.detail && after.detail->contains(QStringLiteral("non signé")),
                 qPrintable(after.detail.value_or(QString())));
        const QList<FakeRequest> requests = server.requests();
        QVERIFY2(requests.isEmpty(),
                 qPrintable(requests.isEmpty() ? QString() : requests.first().path));
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    }
};

QTEST_MAIN(TestWindowSendBeforeToken)
#include "tst_windowsendbeforetoken.moc"
