// The window's layout over a table of states and widths: every named control lies inside the
// content area (the window less its 20-point margins) and the header's controls never overlap.
// Run once as written (French) and once in English (VANTROVE_TEST_LANG, see layout.cmake): the
// English words are sometimes the longer ones.
#include "aabbuilder.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"
#include "storedsignin.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

constexpr qreal margin = 20;
constexpr qreal tolerance = 0.5;
// The least room between a button's words and each side of its frame.
constexpr qreal minimumAir = 8;

const QString longEmail = QStringLiteral("marie-christine.delahaye-fontaine.developpement@"
                                         "studio-applications-mobiles.example.fr");
const QString longPackage = QStringLiteral(
    "com.quendral.entreprise.applications.mobiles.gestion.comptabilite.analytique.premium");
const QString longError = QStringLiteral(
    "Google Play a refusé la requête (403) : The caller does not have permission to access the "
    "application com.quendral.entreprise.applications.mobiles.gestion.comptabilite; check the "
    "service account's permissions in the Play Console and try again later.");

// Plays the browser of the sign-in: it never answers, so the sign-in stays running.
class SilentBrowser : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl &) {}
};

QList<BuildItem> everyStatus() {
    BuildItem ready = historyItem(longPackage, BuildItem::Status::ready);
    BuildItem uploading =
        historyItem(QStringLiteral("com.quendral.meteo"), BuildItem::Status::ready);
    uploading.appName = QStringLiteral("Météo du jour, prévisions à quinze jours et alertes");
    BuildItem sent = historyItem(longPackage + QStringLiteral(".beta"), BuildItem::Status::sent,
                                 QStringLiteral("beta"));
    BuildItem failed = historyItem(QStringLiteral("com.quendral.notes"), BuildItem::Status::failed);
    failed.detail = longError;
    BuildItem failedShort = historyItem(QStringLiteral("a"), BuildItem::Status::failed);
    // Its button says "Envoyer en brouillon", the longest a row shows.
    failedShort.refusal = Refusal(Refusal::draftApp);
    return {ready, uploading, sent, failed, failedShort};
}

void signInAs(WindowHarness &harness, const QString &email) {
    StoredSecrets::setString(email, GoogleAuth::instance().emailAccount);
    QVERIFY(storeSignIn(*harness.model().account(), true));
    // The e-mail is read from the store after the state is set.
    QVERIFY(QTest::qWaitFor([&] { return harness.model().account()->accountText() == email; }, 10000));
    harness.settle();
}

void startUpload(WindowHarness &harness, int index) {
    BuildItem item = harness.model().items().at(index);
    item.status = BuildItem::Status::uploading;
    harness.replaceRow(item);
    harness.model().itemsModel()->setProgress(item.id, QStringLiteral("Upload de l'AAB…"));
    harness.model().itemsModel()->setUploadFraction(item.id, 0.42);
}

void showBanners(WindowHarness &harness) {
    harness.model().updates()->setPendingUpdate(Updater::Manifest{
        QStringLiteral("12.3.0-beta.4"), QStringLiteral("https://exemple.fr/Vantrove.zip"),
        std::nullopt,
        QStringLiteral("Envoi plus rapide, corrections de l'affichage des dates et de la liste "
                       "des canaux, nouvelle boîte de choix des fichiers")});
    // A manual check against the closed local feed reports through the message line.
    harness.model().updates()->checkForUpdates(false);
    QVERIFY(QTest::qWaitFor([&] { return harness.model().message().has_value(); }, 5000));
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor) {
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (it == ancestor)
            return true;
    }
    return false;
}

bool isControl(const QQuickItem *item) {
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox");
}

// Every named item drawn inside the window's content, depth first; a shown control always has
// a size, so that a control squeezed to nothing is reported too.
void collectNamed(QQuickItem *item, QList<QQuickItem *> &out) {
    for (QQuickItem *child : item->childItems()) {
        if (!isShownInScene(child))
            continue;
        if (!child->objectName().isEmpty() &&
            ((child->width() > 0 && child->height() > 0) || isControl(child)))
            out.append(child);
        collectNamed(child, out);
    }
}

QString describe(const QQuickItem *item) {
    const QRectF r = sceneRect(item);
    return QStringLiteral("%1 [%2, %3 %4×%5]")
        .arg(item->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void controlsInsideContentArea_data();
    void controlsInsideContentArea();
    void firstIntakeLaysHeaderOut_data();
    void firstIntakeLaysHeaderOut();
    void emailCutOnlyWhenTooLong_data();
    void emailCutOnlyWhenTooLong();
    void scrollBarOnlyWhenRowsOverflow_data();
    void scrollBarOnlyWhenRowsOverflow();

private:
    void checkLayout(WindowHarness &harness);
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestLayout::initTestCase() {
    const bool english = qgetenv("VANTROVE_TEST_LANG").startsWith("en");
    QCOMPARE(useLanguageOfTest(), english ? UiLanguage::english : UiLanguage::french);
    // The scene's own texts follow: a translation that did not load would test French twice.
    QCOMPARE(QCoreApplication::translate("Header", "Ajouter des fichiers .aab"),
             english ? QStringLiteral("Add .aab files") : QStringLiteral("Ajouter des fichiers .aab"));
}

void TestLayout::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
}

void TestLayout::cleanup() {
    m_data.reset();
}

void TestLayout::checkLayout(WindowHarness &harness) {
    harness.settle();
    QQuickItem *content = harness.item(QStringLiteral("contentView"));
    QVERIFY(content);
    const QRectF area = sceneRect(content).adjusted(margin - tolerance, margin - tolerance,
                                                    -margin + tolerance, -margin + tolerance);
    QQuickItem *list = harness.item(QStringLiteral("buildList"));
    QQuickItem *listContent = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;

    QList<QQuickItem *> named;
    collectNamed(content, named);
    QVERIFY(named.size() > 5);
    for (QQuickItem *item : named) {
        if (item->objectName() == QLatin1String("dropFrame"))
            continue; // drawn over the margins by design, and only during a drag
        const QRectF rect = sceneRect(item);
        // Rows scroll vertically inside the list: only their horizontal extent is bounded.
        const bool inList = listContent && isInside(item, listContent);
        const bool inside = (inList ? rect.left() >= area.left() && rect.right() <= area.right()
                                    : area.contains(rect)) &&
                            (!isControl(item) || (rect.width() >= 1 && rect.height() >= 1));
        QVERIFY2(inside, qPrintable(QStringLiteral("%1 outside the content area [%2, %3 %4×%5]")
                                        .arg(describe(item))
                                        .arg(area.x())
                                        .arg(area.y())
                                        .arg(area.width())
                                        .arg(area.height())));
    }

    // The app filter, given too little room, names its choice in a word rather than cutting
    // the long name in its middle ("Tou…pps" says nothing).
    if (QQuickItem *filter = harness.item(QStringLiteral("filterPicker"));
        filter && isShownInScene(filter)) {
        QObject *choice = filter->findChild<QObject *>(QStringLiteral("choiceText"));
        QVERIFY(choice);
        const QString shown = choice->property("text").toString();
        const QString chosen = filter->property("displayText").toString();
        const QString shortText = filter->property("shortText").toString();
        const bool truncated = choice->property("truncated").toBool();
        QVERIFY2((shown == chosen && !truncated) || shown == shortText,
                 qPrintable(QStringLiteral("the filter shows %1 (%2) for %3")
                                .arg(shown, truncated ? "cut" : "whole", chosen)));
        QVERIFY2(!truncated || shown != chosen, qPrintable(chosen));
    }

    // A framed button's words keep some air from its frame, however long they are: the
    // padding, plus half of what the centred words leave of the room inside it.
    for (QQuickItem *item : named) {
        if (!item->inherits("QQuickButton") || item->inherits("QQuickToolButton") ||
            item->property("text").toString().isEmpty())
            continue;
        const auto *text = item->property("contentItem").value<QQuickItem *>();
        QVERIFY(text);
        const qreal left = item->property("leftPadding").toReal();
        const qreal right = item->property("rightPadding").toReal();
        const qreal spare = std::max(0.0, item->width() - left - right - text->implicitWidth());
        QVERIFY2(std::min(left, right) + spare / 2 >= minimumAir,
                 qPrintable(QStringLiteral("%1: %2 px of words, padding %3 and %4")
                                .arg(describe(item))
                                .arg(text->implicitWidth())
                                .arg(left)
                                .arg(right)));
    }

    QQuickItem *header = harness.item(QStringLiteral("header"));
    QVERIFY(header);
    QList<QQuickItem *> parts;
    for (QQuickItem *child : header->childItems()) {
        if (isShownInScene(child) && child->width() > 0)
            parts.append(child);
    }
    QVERIFY(parts.size() >= 3);
    for (int i = 0; i < parts.size(); ++i) {
        for (int j = i + 1; j < parts.size(); ++j) {
            const QRectF overlap = sceneRect(parts[i]).intersected(sceneRect(parts[j]));
            QVERIFY2(
                overlap.width() <= tolerance || overlap.height() <= tolerance,
                qPrintable(
                    QStringLiteral("%1 overlaps %2").arg(describe(parts[i]), describe(parts[j]))));
        }
    }
}

using Prepare = std::function<void(WindowHarness &)>;
Q_DECLARE_METATYPE(Prepare)

void TestLayout::controlsInsideContentArea_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<BuildItem>>("history");
    QTest::addColumn<Prepare>("prepare");

    const QList<BuildItem> none;
    const QList<BuildItem> one{historyItem(longPackage, BuildItem::Status::ready)};
    const struct {
        const char *name;
        QList<BuildItem> history;
        Prepare prepare;
    } states[] = {
        {"empty, signed out", none, [](WindowHarness &) {}},
        {"empty, authenticating", none,
         [](WindowHarness &harness) {
             harness.model().account()->signIn();
             QVERIFY(QTest::qWaitFor([&] { return harness.model().account()->isAuthenticating(); }, 5000));
         }},
        {"one row, signed in, long e-mail", one,
         [](WindowHarness &harness) { signInAs(harness, longEmail); }},
        {"one row, authenticating", one,
         [](WindowHarness &harness) {
             harness.model().account()->signIn();
             QVERIFY(QTest::qWaitFor([&] { return harness.model().account()->isAuthenticating(); }, 5000));
         }},
        {"every status, signed out", everyStatus(),
         [](WindowHarness &harness) { startUpload(harness, 1); }},
        {"ready rows the pre-flight refuses, signed in", everyStatus(),
         [](WindowHarness &harness) {
             signInAs(harness, longEmail);
             for (const BuildItem &item : harness.model().items())
                 harness.model().itemsModel()->setPreflightSummary(
                     item.id, QStringLiteral("Non signé · Débogable · Certificat de débogage · "
                                             "targetSdk 33 trop bas (Google Play exige 35)"));
             harness.settle();
         }},
        {"every status, banners, signed in", everyStatus(),
         [](WindowHarness &harness) {
             startUpload(harness, 1);
             showBanners(harness);
             signInAs(harness, longEmail);
         }},
        {"every status, banners, signed out, filtered", everyStatus(),
         [](WindowHarness &harness) {
             showBanners(harness);
             harness.model().setFilterPackage(longPackage);
         }},
    };
    for (const int width : {460, 620, 1000}) {
        for (const auto &state : states)
            QTest::addRow("%d, %s", width, state.name) << width << state.history << state.prepare;
    }
}

void TestLayout::controlsInsideContentArea() {
    QFETCH(int, width);
    QFETCH(QList<BuildItem>, history);
    QFETCH(Prepare, prepare);
    qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id.apps.example");
    qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
    SilentBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    auto restore = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
    });

    WindowHarness harness(history, QSize(width, 640));
    prepare(harness);
    if (QTest::currentTestFailed())
        return;
    checkLayout(harness);
}

void TestLayout::firstIntakeLaysHeaderOut_data() {
    QTest::addColumn<int>("width");
    for (const int width : {460, 620, 1000})
        QTest::addRow("%d", width) << width;
}

void TestLayout::firstIntakeLaysHeaderOut() {
    QFETCH(int, width);
    WindowHarness harness({}, QSize(width, 640));
    const QString bundle = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("one.aab")),
                                                   longPackage, 3, QStringLiteral("1.0"));
    QVERIFY(!bundle.isEmpty());
    harness.model().intake()->takeIn(QUrl::fromLocalFile(bundle));
    QTRY_COMPARE(harness.model().itemCount(), 1);
    checkLayout(harness);
    // The filter is bounded and shows the long name elided, the whole name in its tooltip and
    // accessible name.
    QQuickItem *filter = harness.item(QStringLiteral("filterPicker"));
    QVERIFY(filter && filter->isVisible());
    QVERIFY(filter->width() <= 260);
}

void TestLayout::emailCutOnlyWhenTooLong_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("cut");
    QTest::newRow("620, short") << 620 << QStringLiteral("demo@example.com") << false;
    QTest::newRow("1000, short") << 1000 << QStringLiteral("demo@example.com") << false;
    QTest::newRow("620, long") << 620 << longEmail << true;
}

void TestLayout::emailCutOnlyWhenTooLong() {
    QFETCH(int, width);
    QFETCH(QString, email);
    QFETCH(bool, cut);
    WindowHarness harness({historyItem(longPackage, BuildItem::Status::ready)}, QSize(width, 640));
    signInAs(harness, email);
    checkLayout(harness);
    QObject *label = harness.find(QStringLiteral("accountText"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), email);
    QCOMPARE(label->property("truncated").toBool(), cut);
    // The whole address stays available to a screen reader and in the tooltip.
    // The menu button's accessible stand-in (Qt 6.4 controls keep their own role).
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(
        harness.item(QStringLiteral("accountMenuButtonAccessible")));
    QVERIFY(button);
    QCOMPARE(button->text(QAccessible::Name), email);
    QCOMPARE(button->role(), QAccessible::ButtonMenu);
}

void TestLayout::scrollBarOnlyWhenRowsOverflow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shown");
    for (const int width : {460, 620, 1000}) {
        QTest::addRow("%d, 3 rows", width) << width << 3 << false;
        QTest::addRow("%d, 40 rows", width) << width << 40 << true;
    }
}

void TestLayout::scrollBarOnlyWhenRowsOverflow() {
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(bool, shown);
    QList<BuildItem> history;
    for (int i = 0; i < rows; ++i)
        history << historyItem(QStringLiteral("com.example.app%1").arg(i), BuildItem::Status::ready);
    WindowHarness harness(history, QSize(width, 640));
    harness.settle();
    QQuickItem *bar = harness.item(QStringLiteral("listScrollBar"));
    QVERIFY(bar);
    QCOMPARE(isShownInScene(bar) && bar->opacity() > 0, shown);
    checkLayout(harness);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
