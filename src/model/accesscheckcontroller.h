#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

class BuildListModel;
namespace Http {
class CancelToken;
}

// "Vérifier l'accès…" of the account menu: the set-up check of `vantrove-cli doctor`
// (AccessCheck) run from the window, on the app the filter shows or on the apps of the history.
// Each step's line comes in as it is known; the check can be cancelled, and a new one replaces
// what the last one found.
class AccessCheckController : public QObject {
    Q_OBJECT
    // True from start() until the last step's line, or a cancel.
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    // One map per step known so far: step (its name, as the command's JSON lines give it),
    // mark ("✓", "✗" or "–"), verdict ("passed", "failed", "skipped"), text, detail (Google's
    // own words, or empty).
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    // The apps the running or last check looks at.
    Q_PROPERTY(QStringList packages READ packages NOTIFY changed)
    // Set when the last check ended: "passed" (every step passed), "failed", "cancelled", or
    // empty while it runs or before the first.
    Q_PROPERTY(QString outcome READ outcome NOTIFY changed)

public:
    explicit AccessCheckController(const BuildListModel &items, QObject *parent = nullptr);
    ~AccessCheckController() override;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QVariantList lines() const { return m_lines; }
    [[nodiscard]] QStringList packages() const { return m_packages; }
    [[nodiscard]] QString outcome() const { return m_outcome; }

    // Starts a check; returns at once. `filter` is the window's package filter: a package name
    // checks that app alone, anything else (undefined, empty) the apps of the history. A check
    // already running is cancelled first.
    Q_INVOKABLE void start(const QVariant &filter);
    // Ends the running check: its request in flight stops, an edit it opened is deleted, and
    // nothing it would still find comes in.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(quint64 generation, QStringList packages,
                      std::shared_ptr<Http::CancelToken> cancel);

    const BuildListModel &m_items;
    bool m_running = false;
    QVariantList m_lines;
    QStringList m_packages;
    QString m_outcome;
    std::shared_ptr<Http::CancelToken> m_cancel;
    // Bumped at each start and cancel: a check's lines come in only while it is the current one.
    quint64 m_generation = 0;
};
