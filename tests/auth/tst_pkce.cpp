#include "pkce.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestPkce : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomLengthsAndAlphabet_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("state") << 16 << 22;
        QTest::newRow("verifier") << 32 << 43;
        QTest::newRow("not a multiple of four") << 5 << 7;
    }

    void randomLengthsAndAlphabet() {
        QFETCH(int, bytes);
        QFETCH(int, length);
        static const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]*$"));
        // Many draws, so that "+", "/" and "=" would show up if the alphabet or padding were
        // wrong (each draw of 32 bytes has ~43 chances to produce one of the two symbols).
        for (int i = 0; i < 200; ++i) {
            const QString text = PKCE::randomURLSafe(bytes);
            QCOMPARE(text.size(), length);
            QVERIFY2(urlSafe.match(text).hasMatch(), qPrintable(text));
            QCOMPARE(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding).size(),
                     bytes);
        }
    }

    void randomDrawsDiffer() {
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i)
            seen.insert(PKCE::randomURLSafe(16));
        QCOMPARE(seen.size(), 100);
    }

    void challengeMatchesRfc7636() {
        const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
        QCOMPARE(PKCE::challenge(verifier),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        QCOMPARE(PKCE::challenge(verifier), PKCE::challenge(verifier));
    }

    void challengeOfRandomVerifiersIsUrlSafe() {
        static const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        for (int i = 0; i < 200; ++i) {
            const QString challenge = PKCE::challenge(PKCE::randomURLSafe(32));
            QVERIFY2(urlSafe.match(challenge).hasMatch(), qPrintable(challenge));
        }
    }

    void formValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("space") << QStringLiteral("a b") << QByteArray("a%20b");
        QTest::newRow("plus") << QStringLiteral("a+b") << QByteArray("a%2Bb");
        QTest::newRow("slash and colon") << QStringLiteral("http://127.0.0.1:8080")
                                         << QByteArray("http%3A%2F%2F127.0.0.1%3A8080");
        QTest::newRow("unreserved kept") << QStringLiteral("-._~") << QByteArray("-._~");
        QTest::newRow("separators") << QStringLiteral("=&%") << QByteArray("%3D%26%25");
        QTest::newRow("accented letter raw") << QStringLiteral("é") << QByteArray("\xc3\xa9");
        QTest::newRow("combining mark raw") << QStringLiteral("e\u0301") << QByteArray("e\xcc\x81");
        QTest::newRow("non-ASCII digit raw") << QStringLiteral("\u0663") << QByteArray("\xd9\xa3");
        QTest::newRow("symbol escaped, upper-case hex")
            << QStringLiteral("€") << QByteArray("%E2%82%AC");
        QTest::newRow("letter outside the BMP raw")
            << QStringLiteral("\U0001D49C") << QByteArray("\xf0\x9d\x92\x9c");
        QTest::newRow("emoji outside the BMP escaped")
            << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
        QTest::newRow("control") << QStringLiteral("\n") << QByteArray("%0A");
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void formValue() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        const QList<QPair<QString, QString>> form{{QStringLiteral("k"), value}};
        QCOMPARE(PKCE::encodeForm(form), QByteArray("k=") + encoded);
    }

    void formJoinsPairsAndKeepsKeys() {
        const QList<QPair<QString, QString>> form{
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("client_id"), QStringLiteral("a b")},
        };
        QCOMPARE(PKCE::encodeForm(form), QByteArray("grant_type=refresh_token&client_id=a%20b"));
        QCOMPARE(PKCE::encodeForm({}), QByteArray());
    }
};

QTEST_APPLESS_MAIN(TestPkce)
#include "tst_pkce.moc"
