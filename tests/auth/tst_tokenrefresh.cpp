// Refreshing the access token when Google's token service is busy or unreachable for a moment,
// and when the stored sign-in has expired or was revoked.

#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "storedsecrets.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>

namespace {

struct Outcome {
    std::optional<QString> token;
    std::optional<GoogleAuthError::Kind> kind;
    QString error;
    QString googleMessage;
    bool transport = false;
};

QCoro::Task<void> capture(Outcome &outcome) {
    try {
        outcome.token = co_await GoogleAuth::instance().accessToken();
    } catch (const GoogleAuthError &e) {
        outcome.kind = e.kind();
        outcome.error = e.description();
        outcome.googleMessage = e.googleMessage();
    } catch (const Http::TransportError &e) {
        outcome.transport = true;
        outcome.error = e.description();
    }
}

Outcome refresh() {
    Outcome outcome;
    QCoro::waitFor(capture(outcome));
    return outcome;
}

FakeResponse tokenAnswer() {
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("ya29.fresh")},
                         {QStringLiteral("expires_in"), 3599},
                         {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
}

} // namespace

class TestTokenRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_answers.clear();
        m_server->route("POST", QStringLiteral("/token"), [this](const FakeRequest &) {
            return m_answers.isEmpty() ? tokenAnswer() : m_answers.takeFirst();
        });
        qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client.apps.googleusercontent.com");
        qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "secret");
        qputenv("VANTROVE_GOOGLE_TOKEN_URL", m_server->url(QStringLiteral("/token")).toEncoded());
        StoredSecrets::setString(QStringLiteral("1//stored"), GoogleAuth::instance().refreshAccount);
        GoogleAuth::instance().refreshRetry =
            RetryPolicy{std::chrono::milliseconds(5), std::chrono::milliseconds(20),
                        std::chrono::milliseconds(2000)};
    }

    void cleanup() {
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        m_server.reset();
    }

    void busyServiceIsAskedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("times");
        QTest::newRow("503 twice") << 503 << 2;
        QTest::newRow("500 once") << 500 << 1;
        QTest::newRow("429 three times") << 429 << 3;
    }

    void busyServiceIsAskedAgain() {
        QFETCH(int, status);
        QFETCH(int, times);
        for (int i = 0; i < times; ++i)
            m_answers.append(FakeResponse::text(status, "text/html", "<html>busy</html>"));
        const Outcome outcome = refresh();
        QCOMPARE(outcome.token, std::optional(QStringLiteral("ya29.fresh")));
        QCOMPARE(m_server->requests().size(), times + 1);
    }

    void revokedSignInAsksToSignInAgain() {
        m_answers.append(FakeResponse::json(
            400, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                             {QStringLiteral("error_description"),
                              QStringLiteral("Token has been expired or revoked.")}}));
        const Outcome outcome = refresh();
        QCOMPARE(outcome.kind, std::optional(GoogleAuthError::Kind::grantRevoked));
        QCOMPARE(outcome.error,
                 QStringLiteral("Connexion à Google expirée ou révoquée : reconnecte-toi à "
                                "Google."));
        QCOMPARE(outcome.googleMessage, QStringLiteral("Token has been expired or revoked."));
        // A refusal is final: asked once.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void serviceThatStaysBusyEndsWithinTheBound() {
        GoogleAuth::instance().refreshRetry.giveUpAfter = std::chrono::milliseconds(150);
        for (int i = 0; i < 1000; ++i)
            m_answers.append(FakeResponse::text(503, "text/plain", "busy"));
        const Outcome outcome = refresh();
        QCOMPARE(outcome.kind, std::optional(GoogleAuthError::Kind::badTokenResponse));
        QCOMPARE(outcome.error, QStringLiteral("Réponse du serveur de tokens invalide (HTTP 503)"));
        QVERIFY(m_server->requests().size() >= 2);
        QVERIFY(m_server->requests().size() < 100);
    }

    void unreachableServiceEndsWithinTheBound() {
        GoogleAuth::instance().refreshRetry.giveUpAfter = std::chrono::milliseconds(150);
        m_server->close();
        const Outcome outcome = refresh();
        QVERIFY(outcome.transport);
        QVERIFY(!outcome.error.isEmpty());
    }

private:
    std::unique_ptr<FakeServer> m_server;
    QList<FakeResponse> m_answers;
};

QTEST_MAIN(TestTokenRefresh)
#include "tst_tokenrefresh.moc"
