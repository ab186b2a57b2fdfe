#include "appmodel.h"
#include "preflightcontroller.h"
#include "windowharness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// When the window's spinners turn: only while something moves for the user. Behind a dialog
// that waits for the user's answer nothing does, and a turning spinner there costs a frame
// every few milliseconds for as long as the question stays open.
class TestSpinner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rowSpinnerWaitsWithTheWarningsDialog();
    void onlyModalPopupsCoverSpinners_data();
    void onlyModalPopupsCoverSpinners();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

namespace {

// The spinner's arc turns (its rotation moves on) while the spinner runs.
bool turns(QQuickItem *arc) {
    const qreal start = arc->rotation();
    return QTest::qWaitFor([&] { return arc->rotation() != start; }, 2000);
}

// A window with a spinner behind a popup that holds a spinner of its own.
const QByteArray coverScene = R"(
import QtQuick
import QtQuick.Controls
import Vantrove

ApplicationWindow {
    width: 400; height: 300
    property alias popup: popup
    Spinner { objectName: "behind" }
    Popup {
        id: popup
        objectName: "popup"
        width: 200; height: 150
        Spinner { objectName: "inside" }
    }
}
)";

} // namespace

void TestSpinner::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
}

void TestSpinner::cleanup() {
    m_data.reset();
}

void TestSpinner::rowSpinnerWaitsWithTheWarningsDialog() {
    BuildItem item = historyItem(QStringLiteral("com.example.spinner"), BuildItem::Status::ready);
    WindowHarness harness({item});
    item.status = BuildItem::Status::uploading;
    harness.replaceRow(item);
    harness.settle();
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    QObject *spinner = WindowHarness::inRow(row, QStringLiteral("statusBusy"));
    QVERIFY(spinner);
    auto *arc = spinner->property("contentItem").value<QQuickItem *>();
    QObject *turn = WindowHarness::inRow(row, QStringLiteral("statusBusyTurn"));
    QVERIFY(arc && turn);
    QVERIFY(prop(spinner, "running").toBool());
    QVERIFY(turns(arc));

    // The send asks about its warnings and waits for the answer.
    const QStringList warnings{QStringLiteral("Le bundle est signé avec une clé de débogage.")};
    auto answer = harness.model().preflight()->confirm(item.id, warnings);
    QObject *dialog = harness.find(QStringLiteral("preflightWarningsDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    QVERIFY(!prop(spinner, "running").toBool());
    QVERIFY(!prop(turn, "running").toBool());
    QVERIFY(!arc->isVisible());
    const qreal still = arc->rotation();
    harness.settle();
    QCOMPARE(arc->rotation(), still);

    // Answered: the send goes on, and so does its spinner.
    QSignalSpy answered(harness.model().preflight(), &PreflightController::warningsAnswered);
    harness.model().preflight()->answerWarnings(true);
    QTRY_VERIFY(answer.isReady());
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().first().toBool(), true);
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QTRY_VERIFY(prop(spinner, "running").toBool());
    QVERIFY(turns(arc));
}

void TestSpinner::onlyModalPopupsCoverSpinners_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("behindRuns");
    QTest::addColumn<bool>("insideRuns");

    QTest::newRow("no popup open") << false << true << true << false;
    QTest::newRow("modal popup open") << true << true << false << true;
    QTest::newRow("modeless popup open") << true << false << true << true;
}

void TestSpinner::onlyModalPopupsCoverSpinners() {
    QFETCH(bool, open);
    QFETCH(bool, modal);
    QFETCH(bool, behindRuns);
    QFETCH(bool, insideRuns);

    // A window of the program first: it registers the module's types in this process.
    WindowHarness harness;
    QQmlEngine &engine = harness.engine();
    QQmlComponent component(&engine);
    component.setData(coverScene, QUrl(QStringLiteral("qrc:/spinnertest/Scene.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *popup = window->property("popup").value<QObject *>();
    QVERIFY(popup);
    popup->setProperty("modal", modal);
    if (open) {
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    QObject *behind = window->findChild<QObject *>(QStringLiteral("behind"));
    QObject *inside = popup->findChild<QObject *>(QStringLiteral("inside"));
    QVERIFY(behind && inside);
    QTRY_COMPARE(prop(behind, "running").toBool(), behindRuns);
    QTRY_COMPARE(prop(inside, "running").toBool(), insideRuns);

    if (open) {
        // Closed again, nothing covers the window any more.
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(prop(behind, "running").toBool());
        QVERIFY(!prop(inside, "running").toBool());
    }
}

QTEST_MAIN(TestSpinner)
#include "tst_spinner.moc"
