// The history's texts in an English run. A send cut off by the end of the program is written
// "Send interrupted" in the row's detail; a history an older version wrote (French, and no
// refusal key) still reads as interrupted, as does the English text read back; any other text
// does not.
#include "builditem.h"
#include "refusal.h"
#include "storage.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

class TestHistoryLanguage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void interruptedRowReadsInEitherLanguage_data();
    void interruptedRowReadsInEitherLanguage();
    void sendCutOffIsWrittenInEnglish();
};

namespace {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove");
}

BuildItem row(BuildItem::Status status) {
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = QStringLiteral("com.example.app");
    item.filePath = QStringLiteral("/b/app.aab");
    item.track = QStringLiteral("internal");
    item.status = status;
    item.date = QDateTime(QDate(2026, 5, 3), QTime(9, 41, 7), Qt::UTC);
    return item;
}

} // namespace

void TestHistoryLanguage::init() {
    QDir(folder()).removeRecursively();
}

void TestHistoryLanguage::interruptedRowReadsInEitherLanguage_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("French, from an older version") << QStringLiteral("Envoi interrompu") << true;
    QTest::newRow("English, from this run") << QStringLiteral("Send interrupted") << true;
    QTest::newRow("another failure") << QStringLiteral("Envoi refusé") << false;
}

void TestHistoryLanguage::interruptedRowReadsInEitherLanguage() {
    QFETCH(QString, detail);
    QFETCH(bool, interrupted);
    BuildItem failed = row(BuildItem::Status::failed);
    failed.detail = detail;
    QJsonObject json = failed.toJson();
    json.remove(QStringLiteral("refusal")); // as an older version wrote it
    const std::optional<BuildItem> read = BuildItem::fromJson(json);
    QVERIFY(read);
    QCOMPARE(read->refusal == std::optional(Refusal(Refusal::interrupted)), interrupted);
}

void TestHistoryLanguage::sendCutOffIsWrittenInEnglish() {
    QVERIFY(!Storage::save({row(BuildItem::Status::uploading)}));
    const QList<BuildItem> loaded = Storage::load().items;
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().status, BuildItem::Status::failed);
    QCOMPARE(loaded.first().detail, std::optional(QStringLiteral("Send interrupted")));
    QCOMPARE(loaded.first().refusal, std::optional(Refusal(Refusal::interrupted)));
}

int main(int argc, char **argv) {
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    QCoreApplication app(argc, argv);
    UiTranslation::install(app);
    TestHistoryLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historylanguage.moc"
