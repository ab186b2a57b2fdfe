// The real window scene with LANG=en_US.UTF-8: its texts, the controllers' texts it shows and its
// dates and numbers are English. The program chooses its language once, at start, as the window
// does (UiTranslation::install before the scene exists).
#include "sendpipeline.h"
#include "uitranslation.h"
#include "windowharness.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString textOf(QObject *object) {
    return prop(object, "text").toString();
}

BuildItem withRollout(BuildItem item, double percent) {
    item.rolloutPercent = percent;
    return item;
}

} // namespace

Q_DECLARE_METATYPE(BuildItem)

class TestEnglishScene : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void rowTexts_data();
    void rowTexts();
    void windowTexts();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestEnglishScene::initTestCase() {
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "en_US.UTF-8");
    QCOMPARE(UiTranslation::install(*QCoreApplication::instance()), UiLanguage::english);
}

void TestEnglishScene::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
}

void TestEnglishScene::cleanup() {
    m_data.reset();
}

// One saved row, and what a named part of it, or one of its properties, says.
void TestEnglishScene::rowTexts_data() {
    QTest::addColumn<BuildItem>("item");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");
    const BuildItem ready = historyItem(QStringLiteral("com.example.ready"), BuildItem::Status::ready);
    QTest::newRow("ready: status") << ready << "statusText" << "Ready";
    QTest::newRow("ready: button") << ready << "sendButton" << "Send";
    // The date as English writes it; the track's label stays out of this table.
    QTest::newRow("sent: date")
        << historyItem(QStringLiteral("com.example.sent"), BuildItem::Status::sent)
        << "statusText" << "^Sent on 3 May 2024 09:41 · ";
    BuildItem failed = historyItem(QStringLiteral("com.example.failed"), BuildItem::Status::failed);
    QTest::newRow("failed: retry") << failed << "sendButton" << "Retry";
    failed.refusal = Refusal(Refusal::draftApp);
    QTest::newRow("failed: Play's answer") << failed << "sendButton" << "Send as draft";
    // A staged rollout: the English decimal point and no space before the percent sign, in the
    // row's menu and in the sent row's track text.
    const BuildItem staged = withRollout(
        historyItem(QStringLiteral("com.example.staged"), BuildItem::Status::ready,
                    QStringLiteral("production")),
        12.5);
    QTest::newRow("staged: menu") << staged << "rolloutSummary" << "Rollout: 12.5%";
    BuildItem stagedSent = staged;
    stagedSent.status = BuildItem::Status::sent;
    QTest::newRow("staged and sent") << stagedSent << "statusText" << " · 12.5%$";
    // A dry run Play accepted: the history keeps the send's words, the row says them in English.
    BuildItem accepted = historyItem(QStringLiteral("com.example.dry"), BuildItem::Status::validated);
    accepted.detail = SendPipeline::validatedText();
    QTest::newRow("dry run accepted")
        << accepted << "statusText"
        << "^Google Play would accept this send \\(nothing was published\\) · .* · on 3 May 2024 09:41$";
}

void TestEnglishScene::rowTexts() {
    QFETCH(BuildItem, item);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    WindowHarness harness({item});
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    QObject *named = WindowHarness::inRow(row, part);
    const QString shown = named ? textOf(named) : prop(row, qPrintable(part)).toString();
    if (expected.startsWith(u'^') || expected.endsWith(u'$'))
        QVERIFY2(QRegularExpression(expected).match(shown).hasMatch(), qPrintable(shown));
    else
        QCOMPARE(shown, expected);
}

// The header, the empty list and the filter of apps, and a controller's message in the banner.
void TestEnglishScene::windowTexts() {
    WindowHarness harness;
    QCOMPARE(textOf(harness.find(QStringLiteral("addButton"))), QStringLiteral("Add .aab files"));
    QCOMPARE(textOf(harness.find(QStringLiteral("chooseFilesButton"))),
             QStringLiteral("Choose files…"));
    QVERIFY(harness.isShown(QStringLiteral("emptyState")));

    harness.model().intake()->takeIn({QUrl::fromLocalFile(m_data->filePath(QStringLiteral("notes.txt")))});
    QTRY_VERIFY(harness.model().message().has_value());
    QCOMPARE(*harness.model().message(), QStringLiteral("This file is not an .aab"));
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("messageBanner")));
}

QTEST_MAIN(TestEnglishScene)
#include "tst_englishscene.moc"
