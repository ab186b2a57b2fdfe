#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>

// The consent page's address in the window when no browser can show it: selectable, copied
// whole by "Copier", and opened by hand it signs in.
class TestSignInAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressIsCopiedAndSignsIn() {
        keepUpdateCheckLocal();
        FakeServer server;
        QVERIFY(server.listen());
        FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
        oauth.becomeGoogleForThisProcess();
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);

        // No URL handler and the offscreen platform: no browser can be started.
        WindowHarness harness;
        QTRY_VERIFY(harness.isShown(QStringLiteral("signInButton")));
        QVERIFY(!harness.isShown(QStringLiteral("signInAddressBanner")));
        clickItem(harness.window(), harness.item(QStringLiteral("signInButton")));
        QTRY_VERIFY_WITH_TIMEOUT(harness.isShown(QStringLiteral("signInAddressBanner")), 10000);
        QVERIFY(harness.isShown(QStringLiteral("cancelSignInButton")));

        QObject *field = harness.find(QStringLiteral("signInAddressField"));
        const QString address = prop(field, "text").toString();
        QCOMPARE(address, harness.model().account()->signInAddress());
        QCOMPARE(QUrl(address).adjusted(QUrl::RemoveQuery), oauth.authUrl());
        QVERIFY(prop(field, "readOnly").toBool());
        QVERIFY(prop(field, "selectByMouse").toBool());

        QGuiApplication::clipboard()->clear();
        clickItem(harness.window(), harness.item(QStringLiteral("copySignInAddressButton")));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), address);
        // Copying leaves nothing selected behind.
        QCOMPARE(prop(field, "selectedText").toString(), QString());

        FakeOAuth::consent(QUrl(QGuiApplication::clipboard()->text(), QUrl::StrictMode));
        QTRY_VERIFY_WITH_TIMEOUT(harness.isShown(QStringLiteral("accountMenuButton")), 20000);
        QVERIFY(!harness.isShown(QStringLiteral("signInAddressBanner")));
        QVERIFY(StoredSecrets::get(GoogleAuth::instance().refreshAccount));
    }
};

QTEST_MAIN(TestSignInAddress)
#include "tst_signinaddress.moc"
