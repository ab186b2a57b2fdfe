// The window's CPU while it sends a bundle over a link shaped to 20 MB/s, against
// `vantrove-cli send` of a bundle of the same size over the same link, in the same run, under Xvfb
// with Mesa (whose OpenGL is llvmpipe: drawn by the processor, as in a virtual machine or a
// remote desktop). The window is measured twice: with the scene graph it chooses for the machine,
// and with OpenGL forced (QSG_RHI_BACKEND=opengl), which is what it drew with before it chose.
//
// vantrove-fakegoogle sits behind shapingproxy (160 Mbit/s, 20 ms round trip). Each window run
// is a child process: the program's own window (createMainWindow, startForWindow) signs in
// through the fake (the first run; the others find the refresh token in the private keyring),
// takes the bundle in and sends it as "Envoyer" does; it reports the CPU (every thread) from
// the send's start to its end, and wait4 gives the whole process's. The CLI is measured whole.
// The program runs itself again inside xvfb-run and a private D-Bus session with an unlocked
// gnome-keyring, so nothing touches the user's display or keyring.
//
// Then, in the same run, what one turning spinner costs a bare window: the style's BusyIndicator
// (an animator, a frame at every refresh) against the program's Spinner (twelve steps a second),
// each with the software scene graph and with OpenGL.
//
//   bench_window_send [--size-mib N]   (default 256)

#include "aabbuilder.h"
#include "childprocess.h"
#include "releasebundle.h"
#include "appmodel.h"
#include "mainwindow.h"
#include "measure.h"
#include "preflightcontroller.h"
#include "renderchoice.h"
#include "sendcontroller.h"
#include "testsigner.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Generated with the QML module: registers its types (see mainwindow.cpp).
void qml_register_types_Vantrove();

namespace {

constexpr qint64 mib = qint64(1) << 20;
constexpr int rateMbit = 160; // 20 MB/s
constexpr int rttMs = 20;
const QString package = QStringLiteral("com.example.windowbench");
constexpr const char *childArgument = "--window-send";
constexpr const char *spinnerArgument = "--spinner-alone";
constexpr const char *insideVariable = "VANTROVE_BENCH_WINDOW_INSIDE";

double cpuSeconds(const rusage &usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// ---- the child: the window sending one bundle ----

// Plays the user's browser for the sign-in: the fake approves at once, curl follows its
// redirect to the window's loopback listener.
class CurlBrowser : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl &url) {
        QProcess::startDetached(QStringLiteral("/usr/bin/curl"),
                                {QStringLiteral("-s"), QStringLiteral("-L"), QStringLiteral("-o"),
                                 QStringLiteral("/dev/null"), QStringLiteral("--max-time"),
                                 QStringLiteral("30"), url.toString(QUrl::FullyEncoded)});
    }
};

QByteArray apiName(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    default:
        return QByteArray::number(int(api));
    }
}

int windowSend(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString bundle = QFile::decodeName(argv[2]);
    CurlBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    // The decision the window makes when it is created, timed here on its first (real) call.
    QElapsedTimer probeClock;
    probeClock.start();
    const RenderChoice::Decision decision = RenderChoice::applyBeforeFirstWindow();
    const double probeMs = double(probeClock.nsecsElapsed()) / 1e6;

    AppModel model;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return 3;
    window->show();
    startForWindow(model, *window);
    PreflightController *preflight = model.preflight();
    // The bundle's warnings, if any, are answered as the user would: send anyway, once the
    // question is shown (queued: the send only waits for the answer after it asked).
    QObject::connect(
        preflight, &PreflightController::pendingWarningsChanged, preflight,
        [preflight] {
            if (!preflight->pendingWarnings().isEmpty())
                preflight->answerWarnings(true);
        },
        Qt::QueuedConnection);
    if (!QTest::qWaitForWindowExposed(window.get(), 20000))
        return 4;
    model.intake()->takeIn(QUrl::fromLocalFile(bundle));

    AccountController *account = model.account();
    QTest::qWaitFor([account] { return account->isSignedIn() || !account->isAuthenticating(); },
                    20000);
    if (!account->isSignedIn())
        account->signIn();
    const auto readyRow = [&model]() -> std::optional<BuildItem> {
        const QList<BuildItem> items = model.items();
        if (items.size() == 1 && items.first().status == BuildItem::Status::ready)
            return items.first();
        return std::nullopt;
    };
    if (!QTest::qWaitFor([&] { return account->isSignedIn() && readyRow(); }, 60000)) {
        std::fprintf(stderr, "the window did not sign in or take the bundle in\n");
        return 5;
    }
    // The window at rest before the send, as when the user moves to the button.
    QTest::qWait(1000);
    const QUuid id = readyRow()->id;

    bool finished = false;
    QEventLoop loop;
    const auto check = [&] {
        const QList<BuildItem> items = model.items();
        finished = !items.isEmpty() && (items.first().status == BuildItem::Status::sent ||
                                        items.first().status == BuildItem::Status::failed);
        if (finished)
            loop.quit();
    };
    QObject::connect(model.itemsModel(), &QAbstractItemModel::dataChanged, &loop, check);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    const double cpuBefore = ownCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    model.sending()->send(id);
    deadline.start(std::chrono::minutes(10));
    loop.exec();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = ownCpuSeconds() - cpuBefore;
    const bool sent = finished && model.items().first().status == BuildItem::Status::sent;

    std::printf("sendCpu=%.3f\nsendWall=%.3f\nprobeMs=%.2f\nrenderer=%s\napi=%s\n", cpu, wall,
                probeMs, decision.renderer.constData(),
                apiName(window->rendererInterface()->graphicsApi()).constData());
    if (!sent)
        std::fprintf(stderr, "the send did not succeed: %s\n",
                     qPrintable(model.items().first().detail.value_or(QStringLiteral("?"))));
    window.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    return sent ? 0 : 6;
}

// ---- the child: a bare window with one turning spinner ----

// The style's own BusyIndicator (an animator at every refresh) or the program's Spinner.
int spinnerAlone(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const bool stepped = qstrcmp(argv[2], "stepped") == 0;
    useWindowStyle();
    RenderChoice::applyBeforeFirstWindow();
    // A store the compiler must keep: the module's registration stays in the program.
    void (*volatile keepRegistration)() = &qml_register_types_Vantrove;
    Q_UNUSED(keepRegistration);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    const QByteArray spinner = stepped ? "Spinner {}" : "BusyIndicator { running: true }";
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Vantrove\n"
                      "ApplicationWindow { width: 240; height: 160; visible: true; " +
                          spinner + " }",
                      QUrl(QStringLiteral("qrc:/bench/Spinner.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window || !QTest::qWaitForWindowExposed(window, 20000))
        return 3;
    QTest::qWait(1000);
    const double before = ownCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(std::chrono::seconds(5), &app, &QCoreApplication::quit);
    app.exec();
    const double cores = (ownCpuSeconds() - before) / (double(clock.nsecsElapsed()) / 1e9);
    std::printf("cores=%.3f\napi=%s\n", cores,
                apiName(window->rendererInterface()->graphicsApi()).constData());
    return 0;
}

// ---- the parent ----

struct Usage : ChildUsage {
    QByteArray out;
};

// Runs a program to its end with this environment, its standard output to a file read back and
// its standard error beside it (shown only when the run fails), and measures it whole (wait4:
// every thread, and what it waited for).
Usage measure(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment, const QString &outputPath) {
    const QString errorPath = outputPath + QStringLiteral(".err");
    Usage usage{runChild(program, arguments, environment, outputPath, errorPath), {}};
    QFile output(outputPath);
    if (output.open(QIODevice::ReadOnly))
        usage.out = output.readAll();
    QFile errors(errorPath);
    if (!usage.ok && errors.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s", errors.readAll().constData());
    return usage;
}

QString reportField(const QByteArray &out, const QByteArray &name) {
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith(name + '='))
            return QString::fromUtf8(line.mid(name.size() + 1));
    }
    return {};
}

// The first line a helper prints (its address or port), within 20 s.
QString firstLine(QProcess &process) {
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(20000))
        line += process.readAllStandardOutput();
    return QString::fromUtf8(line).trimmed();
}

int runInside(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    qint64 size = 256 * mib;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size-mib"));
        at >= 0 && at + 1 < arguments.size())
        size = arguments.at(at + 1).toLongLong() * mib;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList bundles;
    for (qint64 versionCode : {2, 3, 4})
        bundles.append(writeReleaseBundle(
            dir.path(), QStringLiteral("release-%1.aab").arg(versionCode), package, versionCode, size));
    if (bundles.contains(QString())) {
        std::fprintf(stderr, "cannot write the bundles\n");
        return 1;
    }

    QProcessEnvironment quiet = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY", "QT_QUICK_BACKEND",
                             "QSG_RHI_BACKEND", "QT_QPA_PLATFORM", insideVariable})
        quiet.remove(QString::fromLatin1(name));

    QProcess google;
    google.setProcessEnvironment(quiet);
    google.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    google.start(QStringLiteral(VANTROVE_FAKEGOOGLE),
                 {QStringLiteral("--auto-approve"), QStringLiteral("--no-sample-apps"),
                  QStringLiteral("--app"), package + QStringLiteral("=Banc d'essai")});
    const QUrl direct(firstLine(google));
    if (direct.port() <= 0) {
        std::fprintf(stderr, "vantrove-fakegoogle did not start\n");
        return 1;
    }
    QProcess proxy;
    proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy.start(QStringLiteral(VANTROVE_SHAPINGPROXY),
                {QStringLiteral("--target"), QString::number(direct.port()),
                 QStringLiteral("--rate-mbit"), QString::number(rateMbit),
                 QStringLiteral("--rtt-ms"), QString::number(rttMs),
                 QStringLiteral("--max-seconds"), QStringLiteral("1800")});
    const int proxyPort = firstLine(proxy).toInt();
    if (proxyPort <= 0) {
        std::fprintf(stderr, "shapingproxy did not start\n");
        return 1;
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(proxyPort);

    // Every run has a history of its own; the keyring (this D-Bus session's) is shared, so that
    // the first window's sign-in serves the others.
    const auto environmentFor = [&](const QString &name) {
        const QString home = dir.filePath(name);
        for (const QString &sub : {QStringLiteral("/data"), QStringLiteral("/config"),
                                   QStringLiteral("/cache"), QStringLiteral("/runtime")})
            QDir().mkpath(home + sub);
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        QProcessEnvironment environment = quiet;
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("VANTROVE_GOOGLE_CLIENT_ID"),
                           QStringLiteral("123456789012-vantrovedemo00000000000000000000.apps."
                                          "googleusercontent.com"));
        environment.insert(QStringLiteral("VANTROVE_GOOGLE_CLIENT_SECRET"),
                           QStringLiteral("GOCSPX-vantrove-demo-local-secret01"));
        environment.insert(QStringLiteral("VANTROVE_GOOGLE_AUTH_URL"),
                           address + QStringLiteral("/o/oauth2/auth"));
        environment.insert(QStringLiteral("VANTROVE_GOOGLE_TOKEN_URL"),
                           address + QStringLiteral("/token"));
        environment.insert(QStringLiteral("VANTROVE_GOOGLE_USERINFO_URL"),
                           address + QStringLiteral("/v1/userinfo"));
        environment.insert(QStringLiteral("VANTROVE_PLAY_API_BASE"),
                           address + QStringLiteral("/androidpublisher/v3"));
        environment.insert(QStringLiteral("VANTROVE_PLAY_UPLOAD_BASE"),
                           address + QStringLiteral("/upload/androidpublisher/v3"));
        environment.insert(QStringLiteral("VANTROVE_UPDATE_FEED_URL"),
                           QStringLiteral("http://127.0.0.1:9/latest.json"));
        environment.insert(QStringLiteral("VANTROVE_CREDENTIAL_SERVICE"),
                           QStringLiteral("com.quendral.vantrove.bench"));
        return environment;
    };

    const QString self = QCoreApplication::applicationFilePath();
    const QString childFlag = QString::fromLatin1(childArgument);
    const Usage chosen = measure(self, {childFlag, bundles.at(0)}, environmentFor("chosen"),
                                 dir.filePath(QStringLiteral("chosen.out")));
    QProcessEnvironment openGl = environmentFor("opengl");
    openGl.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    const Usage forced =
        measure(self, {childFlag, bundles.at(1)}, openGl, dir.filePath(QStringLiteral("gl.out")));
    const Usage cli = measure(QStringLiteral(VANTROVE_CLI),
                              {QStringLiteral("send"), bundles.at(2), QStringLiteral("--track"),
                               QStringLiteral("internal")},
                              environmentFor("cli"), dir.filePath(QStringLiteral("cli.out")));
    proxy.kill();
    google.kill();
    proxy.waitForFinished(5000);
    google.waitForFinished(5000);
    if (!chosen.ok || !forced.ok || !cli.ok) {
        std::fprintf(stderr,
                     "a measured send failed (window %s, window with OpenGL %s, "
                     "vantrove-cli %s)\n",
                     chosen.ok ? "ok" : "failed", forced.ok ? "ok" : "failed",
                     cli.ok ? "ok" : "failed");
        return 1;
    }

    const double chosenCpu = reportField(chosen.out, "sendCpu").toDouble();
    const double forcedCpu = reportField(forced.out, "sendCpu").toDouble();
    const double ratio = chosenCpu / cli.cpuSeconds;
    std::printf("bench_window_send: a %.0f MiB bundle sent over a link of %d Mbit/s (%d ms), "
                "under Xvfb; the window against vantrove-cli send, same run\n",
                double(size) / double(mib), rateMbit, rttMs);
    std::printf("  OpenGL renderer seen: %s (choice made in %s ms)\n",
                qPrintable(reportField(chosen.out, "renderer")),
                qPrintable(reportField(chosen.out, "probeMs")));
    const auto line = [](const char *label, const Usage &run) {
        std::printf("  %-34s %-9s send: CPU %7.2f s  wall %6.2f s   whole process: CPU %7.2f s\n",
                    label, qPrintable(reportField(run.out, "api")),
                    reportField(run.out, "sendCpu").toDouble(),
                    reportField(run.out, "sendWall").toDouble(), run.cpuSeconds);
    };
    line("window, scene graph it chose", chosen);
    line("window, OpenGL forced", forced);
    std::printf("  %-44s CPU %7.2f s  wall %6.2f s\n", "vantrove-cli send (whole process)",
                cli.cpuSeconds, cli.seconds);
    std::printf("  window's CPU during the send / CLI's   %6.2f   (goal <= 3.00)  %s\n", ratio,
                ratio <= 3.0 ? "ok" : "MISSED");
    std::printf("  with OpenGL forced / CLI's             %6.2f\n", forcedCpu / cli.cpuSeconds);

    // What one turning spinner costs a bare window, by how it turns and what draws it.
    std::printf("  a bare window with one turning spinner, CPU over 5 s (cores):\n");
    const QString spinnerFlag = QString::fromLatin1(spinnerArgument);
    for (const char *kind : {"animator", "stepped"}) {
        for (const bool forceOpenGl : {false, true}) {
            QProcessEnvironment environment = environmentFor(QStringLiteral("spinner"));
            if (forceOpenGl)
                environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
            const Usage run = measure(self, {spinnerFlag, QString::fromLatin1(kind)}, environment,
                                      dir.filePath(QStringLiteral("spinner.out")));
            std::printf("    %-52s %-9s %s\n",
                        qstrcmp(kind, "stepped") == 0
                            ? "Spinner (twelve steps a second)"
                            : "the style's BusyIndicator (animator, every refresh)",
                        qPrintable(reportField(run.out, "api")),
                        run.ok ? qPrintable(reportField(run.out, "cores")) : "failed");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return windowSend(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], spinnerArgument) == 0)
        return spinnerAlone(argc, argv);
    if (qEnvironmentVariableIsSet(insideVariable))
        return runInside(argc, argv);
    // Again, inside a display and a keyring of its own: the keyring daemon and its files live in
    // a throw-away home, removed at the end, never the user's.
    static const char script[] =
        "home=$(mktemp -d \"${TMPDIR:-/tmp}/bench_window_send-keyring.XXXXXX\") || exit 1\n"
        "trap 'rm -rf \"$home\"' EXIT\n"
        "mkdir -p \"$home/runtime\" && chmod 700 \"$home/runtime\"\n"
        "HOME=\"$home\" XDG_DATA_HOME=\"$home/data\" XDG_CONFIG_HOME=\"$home/config\" "
        "XDG_CACHE_HOME=\"$home/cache\" XDG_RUNTIME_DIR=\"$home/runtime\" "
        "dbus-run-session -- bash -c 'printf \"\\n\" | gnome-keyring-daemon --unlock "
        "--components=secrets >/dev/null && \"$@\"' _ \"$@\"\n";
    std::vector<const char *> command{"xvfb-run", "-a",   "-s", "-screen 0 1280x800x24", "bash",
                                      "-c",       script, "_",  "/proc/self/exe"};
    for (int i = 1; i < argc; ++i)
        command.push_back(argv[i]);
    command.push_back(nullptr);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    command[8] = self;
    setenv(insideVariable, "1", 1);
    unsetenv("QT_QPA_PLATFORM");
    execvp(command[0], const_cast<char *const *>(command.data()));
    std::perror("xvfb-run");
    return 1;
}

#include "windowsend.moc"
