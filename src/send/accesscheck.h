#pragma once

#include "builditem.h"
#include "googleerror.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Http {
class CancelToken;
}

// What stands between this set-up and a send to Play, found before one: the credential store,
// the OAuth client (or a service account's key), the token, the API on each app (an edit opened
// and deleted again: nothing changes on Play) and the proxy and authorities the requests go
// through. Each step ends with one French line saying what passed, or what failed and what to
// do; `vantrove-cli doctor` prints them.
namespace AccessCheck {

enum class Step { credentialStore, oauthClient, token, api, network };
// skipped: not checked, because a step it needs failed (or nothing names an app).
enum class Verdict { passed, failed, skipped };

struct Line {
    Step step = Step::credentialStore;
    Verdict verdict = Verdict::passed;
    // What was found and, when it failed, " : " and what to do.
    QString message;
    // Google's own words, when an answer of Google's is behind a failure.
    QString detail;
};

// The step's name in the command's JSON lines: credential-store, oauth-client, token, api,
// network.
[[nodiscard]] QString stepName(Step step);
// The mark a line is shown with: "✓", "✗", or "–" for a step not checked.
[[nodiscard]] QString markOf(Verdict verdict);

struct Options {
    // Checks this key instead of the window's sign-in (the credential store is then not used).
    std::optional<QString> serviceAccountKey;
    // The apps whose API access is checked; empty: the API step is skipped and says why.
    QStringList packages;
    // What the skipped API step tells to do when no app is named (the command's argument, the
    // window's bundles).
    QString noAppsAdvice = QStringLiteral("donne son paquet (vantrove-cli doctor PAQUET)");
    // Cancels the check: the request in flight ends, no later step runs, and an edit already
    // opened is still deleted.
    std::shared_ptr<Http::CancelToken> cancel;
};

// The apps of a history to check when none is named: the most recently used first, at most
// maxHistoryPackages of them.
inline constexpr int maxHistoryPackages = 3;
[[nodiscard]] QStringList packagesOf(const QList<BuildItem> &history);

// Runs every step in order; `onLine` is called with each line as it is known. Touches nothing
// on Play but an edit it opens and deletes again, and writes nothing. Once cancelled it returns
// the lines known so far (a request cut off gives no line).
[[nodiscard]] QCoro::Task<QList<Line>> run(Options options,
                                           std::function<void(const Line &)> onLine = {});

// The API step's failure line for a refused edit on the package, `account` the e-mail that
// acts (empty when unknown).
[[nodiscard]] QString refusalText(const GoogleError &refusal, const QString &packageName,
                                  const QString &account);

// The network step: the proxy the requests use (credentials masked) and the authorities they
// trust, as the HTTP client reads them from the environment.
[[nodiscard]] Line networkLine(const QProcessEnvironment &environment);

} // namespace AccessCheck
