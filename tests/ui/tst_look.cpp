// How "Détails du bundle…" is drawn in the real scene: "⛔" and emoji drawn as glyphs, not as the
// empty box of a character no font has (compared with a code point no font has); the
// certificate fingerprints broken between pairs, never inside one, at the narrowest and a large
// width, the copy taking the fingerprint as it is; the light and the push buttons framed at
// rest, changed by hovering and by keyboard focus.
#include "aabbuilder.h"
#include "windowharness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The pixels of the scene inside a rectangle (device pixels of the grabbed window).
QImage grabbed(const WindowHarness &harness, const QRectF &rect) {
    const QImage shot = harness.window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    return shot.copy(QRect(int(rect.x() * ratio), int(rect.y() * ratio),
                           int(rect.width() * ratio), int(rect.height() * ratio)));
}

// How many pixels differ from the first one (the label's background).
int inkOf(const QImage &image) {
    const QRgb background = image.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() {
        m_harness.reset();
        m_data.reset();
    }
    void symbolsAreDrawnAsGlyphs_data();
    void symbolsAreDrawnAsGlyphs();
    void fingerprintsBreakBetweenPairs_data();
    void fingerprintsBreakBetweenPairs();
    void buttonsLookLikeButtons_data();
    void buttonsLookLikeButtons();

private:
    // The window on a bundle's row, its details open and read.
    void openDetails(const QString &bundle, QSize size);

    QTemporaryDir m_dir;
    QString m_unsigned;
    QString m_signed;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<WindowHarness> m_harness;
};

void TestLook::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The offscreen platform has no pointer, so the controls' hover is off unless asked for,
    // as a desktop with a mouse has it.
    qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    const QByteArray manifest =
        AabBuilder::manifestFor(QStringLiteral("com.example.look"), 42, QStringLiteral("4.2"));
    m_unsigned = AabBuilder::writeBundleWith(m_dir.filePath(QStringLiteral("unsigned.aab")), manifest);
    m_signed = AabBuilder::writeSignedBundleWith(m_dir.filePath(QStringLiteral("signed.aab")),
                                                 manifest, {}, TestSigner::Key::release);
    QVERIFY(!m_unsigned.isEmpty() && !m_signed.isEmpty());
}

void TestLook::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
}

void TestLook::openDetails(const QString &bundle, QSize size) {
    BuildItem row = historyItem(QStringLiteral("com.example.look"), BuildItem::Status::ready);
    row.filePath = bundle;
    m_harness = std::make_unique<WindowHarness>(QList<BuildItem>{row}, size);
    m_harness->model().preflight()->showDetails(row.id.toString(QUuid::WithoutBraces));
    QTRY_VERIFY_WITH_TIMEOUT(!m_harness->model().preflight()->isReadingDetails(), 20000);
    QTRY_VERIFY(itemInWindow(*m_harness, QStringLiteral("certSha256Value")) ||
                itemInWindow(*m_harness, QStringLiteral("problemList")));
    m_harness->settle();
}

// The problem line's first character as drawn, against the same line beginning with a code
// point that no font has (U+0378, unassigned): an empty box would look the same.
void TestLook::symbolsAreDrawnAsGlyphs_data() {
    QTest::addColumn<QString>("symbol");
    QTest::newRow("⛔, before each blocking problem") << QStringLiteral("⛔");
    QTest::newRow("an emoji in a text (U+1F680)") << QString::fromUcs4(U"\U0001F680", 1);
}

void TestLook::symbolsAreDrawnAsGlyphs() {
    QFETCH(QString, symbol);
    openDetails(m_unsigned, QSize(620, 680));
    QObject *list = findInScene(m_harness->window()->contentItem(), QStringLiteral("problemList"));
    QVERIFY(list);
    QQuickItem *label = nullptr;
    QVERIFY(QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, label),
                                      Q_ARG(int, 0)));
    QVERIFY(label);
    QVERIFY(label->property("text").toString().startsWith(QStringLiteral("⛔ ")));

    const auto firstGlyph = [&](const QString &first) {
        label->setProperty("text", first + QStringLiteral(" Bundle non signé"));
        m_harness->settle();
        const qreal height = label->property("font").value<QFont>().pixelSize() > 0
                                 ? label->property("font").value<QFont>().pixelSize()
                                 : QFontMetricsF(label->property("font").value<QFont>()).height();
        const QRectF rect = sceneRect(label);
        return grabbed(*m_harness, QRectF(rect.x(), rect.y(), height * 1.3, rect.height()));
    };
    const QImage missing = firstGlyph(QString::fromUcs4(U"\u0378", 1));
    const QImage drawn = firstGlyph(symbol);
    QVERIFY(inkOf(drawn) > 0);
    QVERIFY2(drawn != missing, "drawn as the box of a character no font has");
    // And two different symbols are drawn differently (neither is a box).
    const QImage other = firstGlyph(QStringLiteral("⚠"));
    QVERIFY(drawn != other);
}

// Every line of a fingerprint begins with a pair: each "AA:" takes three characters, so a line
// starts at a multiple of three. At both widths the SHA-256 takes more than one line.
void TestLook::fingerprintsBreakBetweenPairs_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrowest") << QSize(460, 560);
    QTest::newRow("large") << QSize(1000, 800);
}

void TestLook::fingerprintsBreakBetweenPairs() {
    QFETCH(QSize, size);
    openDetails(m_signed, size);
    for (const QString &name : {QStringLiteral("certSha256Value"), QStringLiteral("certSha1Value")}) {
        QQuickItem *print = itemInWindow(*m_harness, name);
        QVERIFY2(print, qPrintable(name));
        const QString text = print->property("text").toString();
        QVERIFY(text.size() == 95 || text.size() == 59);
        QVERIFY2(text.count(QLatin1Char(':')) == text.size() / 3, qPrintable(text));
        QList<int> lineStarts;
        qreal lastY = -1;
        for (int i = 0; i < text.size(); ++i) {
            QRectF at;
            QVERIFY(QMetaObject::invokeMethod(print, "positionToRectangle",
                                              Q_RETURN_ARG(QRectF, at), Q_ARG(int, i)));
            if (at.y() > lastY + 0.5) {
                lineStarts.append(i);
                lastY = at.y();
            }
        }
        for (const int start : lineStarts)
            QVERIFY2(start % 3 == 0, qPrintable(QStringLiteral("%1: a line starts at %2 in %3")
                                                    .arg(name)
                                                    .arg(start)
                                                    .arg(text)));
        if (name == QLatin1String("certSha256Value"))
            QVERIFY2(lineStarts.size() > 1, "the fingerprint fits on one line: nothing was tried");
        // Drawn whole, inside the dialog.
        QVERIFY(print->property("contentWidth").toReal() <= print->width() + 0.5);
        QObject *dialog = m_harness->find(QStringLiteral("bundleDetailsDialog"));
        auto *frame = prop(dialog, "background").value<QQuickItem *>();
        QVERIFY(sceneRect(frame).adjusted(-1, -1, 1, 1).contains(sceneRect(print)));
    }

    // The copy is the fingerprint as it is, not as it is broken.
    QQuickItem *copy = itemInWindow(*m_harness, QStringLiteral("copySha256Button"));
    QVERIFY(copy);
    QGuiApplication::clipboard()->clear();
    // Pressed as a click would (at the narrowest height it may sit below the scrolled view).
    QVERIFY(QMetaObject::invokeMethod(copy, "clicked"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 itemInWindow(*m_harness, QStringLiteral("certSha256Value"))->property("text").toString());
}

// At rest each button shows a frame against the dialog (its edge differs from what is beside
// it); hovering changes how it is drawn, and so does the keyboard's focus.
void TestLook::buttonsLookLikeButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("light button: Copier l'empreinte SHA-256") << QStringLiteral("copySha256Button");
    QTest::newRow("push button: Fermer") << QStringLiteral("closeDetailsButton");
}

void TestLook::buttonsLookLikeButtons() {
    QFETCH(QString, button);
    openDetails(m_signed, QSize(620, 680));
    QQuickItem *item = itemInWindow(*m_harness, button);
    QVERIFY(item && item->isVisible());
    QTest::mouseMove(m_harness->window(), QPoint(2, 2));
    m_harness->settle();
    const QRectF rect = sceneRect(item);
    const QRectF around = rect.adjusted(-4, -4, 4, 4);
    const QImage rest = grabbed(*m_harness, around);
    // The frame: the button's edge is not the colour just outside it.
    const qreal ratio = rest.devicePixelRatio();
    const QPoint outside(int(1 * ratio), rest.height() / 2);
    const QPoint edge(int(4.5 * ratio), rest.height() / 2);
    QVERIFY2(rest.pixel(outside) != rest.pixel(edge), "no frame at rest");

    QTest::mouseMove(m_harness->window(), rect.center().toPoint());
    QTRY_VERIFY(item->property("hovered").toBool());
    m_harness->settle();
    const QImage hovered = grabbed(*m_harness, around);
    QVERIFY2(hovered != rest, "hovering changes nothing");

    QTest::mouseMove(m_harness->window(), QPoint(2, 2));
    QTRY_VERIFY(!item->property("hovered").toBool());
    item->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(item->property("visualFocus").toBool());
    m_harness->settle();
    const QImage focused = grabbed(*m_harness, around);
    QVERIFY2(focused != rest, "the keyboard's focus changes nothing");
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
