// The release rules for notes in several languages and a release name: what a row keeps, what
// the app's listings make of it, what the read-back accepts, and a promotion's name.
#include "releaserules.h"
#include "sendpipeline.h"
#include "trackmoves.h"

#include <QTest>

Q_DECLARE_METATYPE(ReleaseRules::NotesByLanguage)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestReleaseChoices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choicesOnTheRow_data();
    void choicesOnTheRow();
    void oneTextPerLanguage();
    void listingsDecideTheLanguages_data();
    void listingsDecideTheLanguages();
    void readBackLooksAtTheName();
    void promotionTakesTheName();
};

namespace {

QString times(const QString &piece, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// Counted as Play counts them (code points, trimmed); empty texts are none; every language's
// problem names it.
void TestReleaseChoices::choicesOnTheRow_data() {
    QTest::addColumn<ReleaseRules::NotesByLanguage>("byLanguage");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("problem"); // the start of it
    QTest::addColumn<ReleaseRules::NotesByLanguage>("kept");
    QTest::addColumn<std::optional<QString>>("keptName");

    using Notes = ReleaseRules::NotesByLanguage;
    QTest::newRow("texts trimmed, empty ones dropped, name trimmed")
        << Notes{{"en-US", "  Fixes\n"}, {"de-DE", " \n "}} << QStringLiteral("  Printemps ")
        << std::optional<QString>() << Notes{{"en-US", "Fixes"}}
        << std::optional(QStringLiteral("Printemps"));
    QTest::newRow("50 emoji are a name of 50")
        << Notes{} << times(QStringLiteral("🚀"), 50) << std::optional<QString>() << Notes{}
        << std::optional(times(QStringLiteral("🚀"), 50));
    QTest::newRow("a name of spaces is none")
        << Notes{} << QStringLiteral("   ") << std::optional<QString>() << Notes{}
        << std::optional<QString>();
    QTest::newRow("51 characters")
        << Notes{} << QString(51, QLatin1Char('n'))
        << std::optional(QStringLiteral("Le nom de la version fait 51 caractères")) << Notes{}
        << std::optional<QString>();
    QTest::newRow("500 emoji in en-US")
        << Notes{{"en-US", times(QStringLiteral("🚀"), 500)}} << QString()
        << std::optional<QString>() << Notes{{"en-US", times(QStringLiteral("🚀"), 500)}}
        << std::optional<QString>();
    QTest::newRow("501 characters in de-DE")
        << Notes{{"de-DE", QString(501, QLatin1Char('x'))}} << QString()
        << std::optional(QStringLiteral("Les notes de version en de-DE font 501 caractères"))
        << Notes{} << std::optional<QString>();
    QTest::newRow("a language Play does not write so")
        << Notes{{"fr_FR", "Notes"}} << QString()
        << std::optional(QStringLiteral("« fr_FR » n'est pas une langue")) << Notes{}
        << std::optional<QString>();
}

void TestReleaseChoices::choicesOnTheRow() {
    QFETCH(ReleaseRules::NotesByLanguage, byLanguage);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, problem);
    QFETCH(ReleaseRules::NotesByLanguage, kept);
    QFETCH(std::optional<QString>, keptName);
    BuildItem row;
    row.track = QStringLiteral("beta");
    const auto chosen = ReleaseRules::withChoices(row, QStringLiteral("Corrections"), byLanguage,
                                                  name, 100);
    if (problem) {
        const auto *said = std::get_if<QString>(&chosen);
        QVERIFY(said);
        QVERIFY2(said->startsWith(*problem), qPrintable(*said));
        return;
    }
    const auto *changed = std::get_if<BuildItem>(&chosen);
    QVERIFY(changed);
    QCOMPARE(changed->releaseNotes, std::optional(QStringLiteral("Corrections")));
    QCOMPARE(changed->releaseNotesByLanguage.value_or(ReleaseRules::NotesByLanguage()), kept);
    QCOMPARE(changed->releaseNotesByLanguage.has_value(), !kept.isEmpty());
    QCOMPARE(changed->releaseName, keptName);
    // The send's release, from the row as kept: the same texts and name, and nothing the
    // release rules would refuse.
    const ReleaseOptions release = ReleaseRules::releaseOf(*changed);
    QCOMPARE(release.notesByLanguage.size(), kept.size());
    QCOMPARE(release.name, keptName);
    QCOMPARE(ReleaseRules::releaseProblem(release), std::optional<QString>());
}

void TestReleaseChoices::oneTextPerLanguage() {
    ReleaseRules::NotesByLanguage notes;
    QCOMPARE(ReleaseRules::addNotes(notes, QStringLiteral("en-US"), QStringLiteral("Fixes")),
             std::optional<QString>());
    const auto twice = ReleaseRules::addNotes(notes, QStringLiteral("en-US"), QStringLiteral("Other"));
    QVERIFY(twice && twice->startsWith(QStringLiteral("Deux textes de notes pour la langue en-US")));
    QCOMPARE(notes.value(QStringLiteral("en-US")), QStringLiteral("Fixes"));
    // A history edited by hand may hold any text: the send refuses it before any request.
    ReleaseOptions release;
    release.notesByLanguage = {{"en-US", QString(501, QLatin1Char('x'))}};
    QVERIFY(ReleaseRules::releaseProblem(release));
    release.notesByLanguage = {{"en-US", "A"}, {"en-US", "B"}};
    QVERIFY(ReleaseRules::releaseProblem(release));
    release.notesByLanguage.clear();
    release.name = QString(51, QLatin1Char('n'));
    QVERIFY(ReleaseRules::releaseProblem(release));
}

// fr-FR is the default language, en-US has a listing too.
void TestReleaseChoices::listingsDecideTheLanguages_data() {
    using Pairs = QList<QPair<QString, QString>>;
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<Pairs>("byLanguage");
    QTest::addColumn<QStringList>("unlisted");
    QTest::addColumn<std::optional<QString>>("problem");
    QTest::addColumn<std::optional<QString>>("defaultText");
    QTest::addColumn<Pairs>("others");

    QTest::newRow("default and en-US")
        << std::optional(QStringLiteral("Corrections")) << Pairs{{"en-US", "Fixes"}}
        << QStringList{} << std::optional<QString>() << std::optional(QStringLiteral("Corrections"))
        << Pairs{{"en-US", "Fixes"}};
    QTest::newRow("the default language under its own tag")
        << std::optional<QString>() << Pairs{{"fr-FR", "Corrections"}, {"en-US", "Fixes"}}
        << QStringList{} << std::optional<QString>() << std::optional(QStringLiteral("Corrections"))
        << Pairs{{"en-US", "Fixes"}};
    QTest::newRow("two texts for the default language")
        << std::optional(QStringLiteral("Corrections")) << Pairs{{"fr-FR", "Autres"}}
        << QStringList{} << std::optional(QStringLiteral("Deux textes de notes pour fr-FR"))
        << std::optional<QString>() << Pairs{};
    QTest::newRow("languages without a listing, in their order")
        << std::optional<QString>() << Pairs{{"it-IT", "Correzioni"}, {"en-US", "Fixes"}, {"de-DE", "K"}}
        << QStringList{"it-IT", "de-DE"} << std::optional<QString>() << std::optional<QString>()
        << Pairs{{"it-IT", "Correzioni"}, {"en-US", "Fixes"}, {"de-DE", "K"}};
}

void TestReleaseChoices::listingsDecideTheLanguages() {
    using Pairs = QList<QPair<QString, QString>>;
    QFETCH(std::optional<QString>, notes);
    QFETCH(Pairs, byLanguage);
    QFETCH(QStringList, unlisted);
    QFETCH(std::optional<QString>, problem);
    QFETCH(std::optional<QString>, defaultText);
    QFETCH(Pairs, others);
    const ListingLanguages listing{QStringLiteral("fr-FR"), {"fr-FR", "en-US"}};
    ReleaseOptions release;
    release.releaseNotes = notes;
    release.notesByLanguage = byLanguage;
    QVERIFY(ReleaseRules::needsListings(release));
    QCOMPARE(ReleaseRules::unlistedLanguages(release, listing), unlisted);
    const auto resolved = ReleaseRules::forListings(release, listing);
    if (problem) {
        const auto *said = std::get_if<QString>(&resolved);
        QVERIFY(said && said->startsWith(*problem));
        return;
    }
    const auto *made = std::get_if<ReleaseOptions>(&resolved);
    QVERIFY(made);
    QCOMPARE(made->notesLanguage, QStringLiteral("fr-FR"));
    QCOMPARE(made->releaseNotes, defaultText);
    QCOMPARE(made->notesByLanguage, others);
}

// A name asked for must be the one the track shows; a release without one is read back as
// before, whatever Play named it.
void TestReleaseChoices::readBackLooksAtTheName() {
    TrackRelease held;
    held.status = QStringLiteral("completed");
    held.versionCodes = {42};
    held.name = QStringLiteral("4.2");
    ReleaseOptions release;
    QVERIFY(SendPipeline::isOnTrackAsAsked({held}, 42, release));
    release.name = QStringLiteral("Printemps");
    QVERIFY(!SendPipeline::isOnTrackAsAsked({held}, 42, release));
    held.name = QStringLiteral("Printemps");
    QVERIFY(SendPipeline::isOnTrackAsAsked({held}, 42, release));
}

// A promotion keeps the name the release had, unless one is given; the read-back and the
// history's row know it.
void TestReleaseChoices::promotionTakesTheName() {
    TrackRelease onBeta;
    onBeta.status = QStringLiteral("completed");
    onBeta.versionCodes = {42};
    onBeta.name = QStringLiteral("4.2 bêta");
    const QList<AppTrack> tracks{{QStringLiteral("beta"), {onBeta}}};
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::promote;
    move.packageName = QStringLiteral("com.example.app");
    move.track = QStringLiteral("production");
    move.versionCode = 42;

    auto after = std::get<QList<TrackRelease>>(TrackMoves::releasesAfter(move, {}, tracks));
    QCOMPARE(after.last().name, std::optional(QStringLiteral("4.2 bêta")));
    move.name = QStringLiteral("  Printemps  ");
    after = std::get<QList<TrackRelease>>(TrackMoves::releasesAfter(move, {}, tracks));
    QCOMPARE(after.last().name, std::optional(QStringLiteral("Printemps")));
    QVERIFY(TrackMoves::isDone(move, after));
    QVERIFY(!TrackMoves::isDone(move, {onBeta}));
    const BuildItem row = TrackMoves::doneRow(move, {});
    QCOMPARE(row.releaseName, std::optional(QStringLiteral("Printemps")));
    QCOMPARE(TrackMoves::moveOf(row)->name, row.releaseName);
    move.name = QString(51, QLatin1Char('n'));
    QVERIFY(TrackMoves::problemOf(move));
}

QTEST_GUILESS_MAIN(TestReleaseChoices)
#include "tst_releasechoices.moc"
