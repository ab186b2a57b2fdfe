#include "appmodel.h"
#include "clirunner.h"
#include "mainwindow.h"
#include "renderchoice.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <memory>

// The scene graph the window draws with: the software one where OpenGL is drawn by the
// processor or missing, Qt Quick's default otherwise, and the user's choice before either.
class TestRenderChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backendForRenderer_data();
    void backendForRenderer();
    void userChoice_data();
    void userChoice();
    void realWindow_data();
    void realWindow();
};

namespace {

constexpr const char *reportArgument = "--report-window-backend";

QByteArray apiName(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    default:
        return "other " + QByteArray::number(int(api));
    }
}

// In a child process: the program's own window, made as the shell makes it, drawn once; prints
// the renderer the choice saw and the graphics API the drawn window uses.
int reportWindowBackend(int argc, char **argv) {
    QApplication app(argc, argv);
    // As on a machine with a graphics card: a probe's context made and gone, then Qt Quick's own.
    if (argc > 2 && qstrcmp(argv[2], "--probe-first") == 0 &&
        RenderChoice::probeRenderer().isEmpty())
        return 5;
    AppModel model;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return 3;
    QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
    window->show();
    if (!drawn.wait(20000))
        return 4;
    const RenderChoice::Decision &decision = RenderChoice::applyBeforeFirstWindow();
    std::printf("renderer=%s\napi=%s\n", decision.renderer.constData(),
                apiName(window->rendererInterface()->graphicsApi()).constData());
    return 0;
}

// A field "name=value" of a report, or a line "Label: value" of glxinfo.
QString field(const QString &text, const QString &prefix) {
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(prefix))
            return trimmed.mid(prefix.size()).trimmed();
    }
    return {};
}

QStringList xvfb(const QString &program, const QStringList &arguments) {
    return QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                       QStringLiteral("-screen 0 800x600x24"), program} +
           arguments;
}

} // namespace

void TestRenderChoice::backendForRenderer_data() {
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");

    // What Mesa's drivers and a few real GPUs report as GL_RENDERER.
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("classic swrast") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("swrast name") << QByteArray("swrast") << true;
    QTest::newRow("zink over llvmpipe")
        << QByteArray("zink (llvmpipe (LLVM 15.0.6, 256 bits))") << true;
    QTest::newRow("zink over lavapipe") << QByteArray("zink (Vulkan lavapipe)") << true;
    QTest::newRow("upper case") << QByteArray("LLVMPIPE") << true;
    QTest::newRow("no OpenGL") << QByteArray() << true;
    QTest::newRow("blank renderer") << QByteArray("  ") << true;
    QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)")
                         << false;
    QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
    QTest::newRow("virgl, the host's GPU") << QByteArray("virgl (Intel UHD Graphics)") << false;
    QTest::newRow("VMware's host GPU") << QByteArray("SVGA3D; build: RELEASE; LLVM;") << false;
}

void TestRenderChoice::backendForRenderer() {
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(RenderChoice::backendFor(renderer) == RenderChoice::Backend::Software, software);
}

void TestRenderChoice::userChoice_data() {
    QTest::addColumn<QByteArray>("quickBackend");
    QTest::addColumn<QByteArray>("rhiBackend");
    QTest::addColumn<bool>("chose");

    QTest::newRow("neither") << QByteArray() << QByteArray() << false;
    QTest::newRow("scene graph named") << QByteArray("software") << QByteArray() << true;
    QTest::newRow("graphics API named") << QByteArray() << QByteArray("opengl") << true;
    QTest::newRow("both") << QByteArray("rhi") << QByteArray("vulkan") << true;
}

void TestRenderChoice::userChoice() {
    QFETCH(QByteArray, quickBackend);
    QFETCH(QByteArray, rhiBackend);
    QFETCH(bool, chose);
    const QByteArray savedQuick = qgetenv("QT_QUICK_BACKEND");
    const QByteArray savedRhi = qgetenv("QSG_RHI_BACKEND");
    // An empty variable names nothing, as for Qt itself.
    qputenv("QT_QUICK_BACKEND", quickBackend);
    qputenv("QSG_RHI_BACKEND", rhiBackend);
    const bool seen = RenderChoice::userChoseBackend();
    qputenv("QT_QUICK_BACKEND", savedQuick);
    qputenv("QSG_RHI_BACKEND", savedRhi);
    QCOMPARE(seen, chose);
}

void TestRenderChoice::realWindow_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("quickBackend");
    QTest::addColumn<QString>("rhiBackend");
    // "machine": software when glxinfo says the X server's OpenGL is not accelerated.
    QTest::addColumn<QString>("expectedApi");
    QTest::addColumn<bool>("probed");
    QTest::addColumn<bool>("probeFirst"); // a probe before the window, whatever the choice

    // clang-format off
    QTest::newRow("X server, machine's OpenGL")
        << "xcb" << "" << "" << "machine" << true << false;
    QTest::newRow("X server, user forces OpenGL")
        << "xcb" << "" << "opengl" << "opengl" << false << false;
    QTest::newRow("X server, OpenGL after a probe")
        << "xcb" << "" << "opengl" << "opengl" << false << true;
    QTest::newRow("X server, user names the RHI scene graph")
        << "xcb" << "rhi" << "" << "opengl" << false << false;
    QTest::newRow("no OpenGL at all (offscreen)")
        << "offscreen" << "" << "" << "software" << true << false;
    // clang-format on
}

void TestRenderChoice::realWindow() {
    QFETCH(QString, platform);
    QFETCH(QString, quickBackend);
    QFETCH(QString, rhiBackend);
    QFETCH(QString, expectedApi);
    QFETCH(bool, probed);
    QFETCH(bool, probeFirst);
    const bool onX = platform == QLatin1String("xcb");
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString glxinfo = QStandardPaths::findExecutable(QStringLiteral("glxinfo"));
    if (onX && (xvfbRun.isEmpty() || glxinfo.isEmpty()))
        QSKIP("needs xvfb-run (xvfb) and glxinfo (mesa-utils)");

    CliRunner runner;
    QVERIFY(runner.isValid());
    runner.setTimeout(60000);
    runner.setVariable(QStringLiteral("QT_QPA_PLATFORM"), platform);
    runner.setVariable(QStringLiteral("QT_QUICK_BACKEND"), quickBackend);
    runner.setVariable(QStringLiteral("QSG_RHI_BACKEND"), rhiBackend);
    runner.setVariable(QStringLiteral("VANTROVE_UPDATE_FEED_URL"),
                       QStringLiteral("http://127.0.0.1:9/latest.json"));

    // The independent word on the X server's OpenGL: Mesa's own report through GLX.
    QString machineRenderer;
    bool accelerated = false;
    if (onX) {
        const CliRunner::Result info = runner.run(xvfbRun, xvfb(glxinfo, {QStringLiteral("-B")}));
        QVERIFY2(info.exitCode == 0, qPrintable(info.errText()));
        machineRenderer = field(info.outText(), QStringLiteral("OpenGL renderer string:"));
        QVERIFY(!machineRenderer.isEmpty());
        accelerated = field(info.outText(), QStringLiteral("Accelerated:")) == QLatin1String("yes");
    }
    if (expectedApi == QLatin1String("machine"))
        expectedApi = accelerated ? QStringLiteral("opengl") : QStringLiteral("software");

    const QString self = QCoreApplication::applicationFilePath();
    QStringList report{QString::fromLatin1(reportArgument)};
    if (probeFirst)
        report.append(QStringLiteral("--probe-first"));
    const CliRunner::Result result =
        onX ? runner.run(xvfbRun, xvfb(self, report)) : runner.run(self, report);
    QVERIFY2(result.exitCode == 0,
             qPrintable(QStringLiteral("exit %1: %2").arg(result.exitCode).arg(result.errText())));
    QCOMPARE(field(result.outText(), QStringLiteral("api=")), expectedApi);
    // Probed only when the user named nothing; then it saw what Mesa reports.
    QCOMPARE(field(result.outText(), QStringLiteral("renderer=")),
             probed ? machineRenderer : QString());
}

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], reportArgument) == 0)
        return reportWindowBackend(argc, argv);
    QCoreApplication app(argc, argv);
    TestRenderChoice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_renderchoice.moc"
