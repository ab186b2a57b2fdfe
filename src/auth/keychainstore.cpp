#include "keychainstore.h"

#include "settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A keyring waiting for an unlock prompt can hold a request indefinitely: no caller waits
// longer than this, and a read that took too long counts as absent.
constexpr std::chrono::milliseconds readLimit = 10s;
constexpr std::chrono::milliseconds writeLimit = 10s;

using Result = std::optional<QByteArray>;
using Done = std::function<void(Result)>;
// Runs on the store's thread; calls done exactly once, from that thread, when the request ends.
using Operation = std::function<void(QObject *context, Done done)>;

// The credential-store jobs need an event loop. Waiting for them with a nested loop on the
// caller's thread would let the interface thread re-enter the scene and the model in the
// middle of a call, so they run on one thread of their own and callers simply block on the
// outcome.
class StoreThread {
public:
    static StoreThread &instance() {
        static StoreThread thread;
        return thread;
    }

    ~StoreThread() { stop(); }

    // The object living on the store's thread, started on first use; null once stopped.
    QObject *context() {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return nullptr;
        if (!m_thread) {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("credential store"));
            m_context = new QObject;
            m_context->moveToThread(m_thread);
            QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
            m_thread->start();
            qAddPostRoutine(&StoreThread::stopAtExit);
        }
        return m_context;
    }

    void stop() {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (!m_thread)
            return;
        m_thread->quit();
        // A thread still stuck after this is left to the end of the process rather than
        // destroyed while it runs.
        if (m_thread->wait(QDeadlineTimer(5000)))
            delete m_thread;
        m_thread = nullptr;
        m_context = nullptr;
    }

private:
    static void stopAtExit() { instance().stop(); }

    std::mutex m_mutex;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
    bool m_stopped = false;
};

Result perform(const Operation &operation, std::chrono::milliseconds limit) {
    QObject *context = StoreThread::instance().context();
    if (!context)
        return std::nullopt;

    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();

    if (QThread::currentThread() == context->thread()) {
        // Only reached if a job's own handler calls back into the store: blocking here would
        // stop the very loop that runs the jobs, so wait in a bounded loop of this thread.
        QEventLoop loop;
        QPointer<QEventLoop> waiting(&loop);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        operation(context, [promise, waiting](Result result) {
            promise->set_value(std::move(result));
            if (waiting)
                waiting->quit();
        });
        if (future.wait_for(0s) != std::future_status::ready)
            loop.exec();
        if (future.wait_for(0s) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    QMetaObject::invokeMethod(
        context,
        [operation, context, promise] {
            operation(context, [promise](Result result) { promise->set_value(std::move(result)); });
        },
        Qt::QueuedConnection);

    if (future.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

template <typename JobType>
JobType *makeJob(QObject *context, const QString &service, const QString &account) {
    auto *job = new JobType(service, context);
    job->setAutoDelete(true);
    // Secrets never go to a plain-text file when no credential store is reachable.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

void startRead(QObject *context, const QString &service, const QString &account, Done done) {
    auto *job = makeJob<QKeychain::ReadPasswordJob>(context, service, account);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done](QKeychain::Job *) {
        if (job->error() == QKeychain::NoError)
            done(job->binaryData());
        else
            done(std::nullopt);
    });
    job->start();
}

void startDelete(QObject *context, const QString &service, const QString &account, Done done) {
    auto *job = makeJob<QKeychain::DeletePasswordJob>(context, service, account);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done](QKeychain::Job *) { done(std::nullopt); });
    job->start();
}

void startWrite(QObject *context, const QString &service, const QString &account,
                const QByteArray &value, Done done) {
    auto *job = makeJob<QKeychain::WritePasswordJob>(context, service, account);
    job->setBinaryData(value);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done](QKeychain::Job *) { done(std::nullopt); });
    job->start();
}

} // namespace

namespace KeychainStore {

std::optional<QByteArray> get(const QString &account) {
    const QString service = Settings::credentialService();
    return perform(
        [service, account](QObject *context, Done done) {
            startRead(context, service, account, std::move(done));
        },
        readLimit);
}

void set(const QByteArray &value, const QString &account) {
    const QString service = Settings::credentialService();
    // No update in place: the old item goes first, then the new one is added.
    (void)perform(
        [service, account, value](QObject *context, Done done) {
            startDelete(context, service, account,
                        [context, service, account, value, done](Result) {
                            startWrite(context, service, account, value, done);
                        });
        },
        writeLimit);
}

void setString(const QString &value, const QString &account) {
    set(value.toUtf8(), account);
}

void remove(const QString &account) {
    const QString service = Settings::credentialService();
    (void)perform(
        [service, account](QObject *context, Done done) {
            startDelete(context, service, account, std::move(done));
        },
        writeLimit);
}

} // namespace KeychainStore
