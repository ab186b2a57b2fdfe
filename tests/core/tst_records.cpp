#include "builditem.h"
#include "playtrack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <limits>

Q_DECLARE_METATYPE(BuildItem)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

// Lets QCOMPARE show a row that differs in its JSON form.
char *toString(const BuildItem &item) {
    return qstrdup(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact).constData());
}

namespace {

const QString idText = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

BuildItem fullItem() {
    BuildItem item;
    item.id = QUuid::fromString(idText);
    item.packageName = QStringLiteral("com.example.app");
    item.appName = QStringLiteral("Mon appli « été »");
    item.versionCode = 57;
    item.versionName = QStringLiteral("1.4.2");
    item.filePath = QStringLiteral("/home/ana/builds/app release [1].aab");
    item.track = QStringLiteral("beta");
    item.status = BuildItem::Status::failed;
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc());
    item.detail = QStringLiteral("Envoi interrompu");
    item.refusal = Refusal::interrupted;
    return item;
}

// The six required keys, with the given extra text spliced into the object.
QByteArray row(const char *extra = "") {
    return QByteArray(
               R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","packageName":"com.example.app",)"
               R"("filePath":"/b/app.aab","track":"internal","status":"ready",)"
               R"("date":"2024-05-03T09:41:07Z")") +
           extra + "}";
}

// The same row with one key's value replaced (or the key removed when value is null).
QByteArray rowWith(const char *key, const char *value) {
    QJsonObject object = QJsonDocument::fromJson(row()).object();
    if (!value)
        object.remove(QLatin1String(key));
    else
        object.insert(QLatin1String(key),
                      QJsonDocument::fromJson(QByteArray("[") + value + "]").array().at(0));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A row with every release choice and refusal key set.
BuildItem releaseItem();

BuildItem minimalItem() {
    BuildItem item;
    item.id = QUuid::fromString(idText);
    item.packageName = QStringLiteral("com.example.app");
    item.filePath = QStringLiteral("/b/app.aab");
    item.track = QStringLiteral("internal");
    item.status = BuildItem::Status::ready;
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc());
    return item;
}

BuildItem sharedItem() {
    BuildItem item = minimalItem();
    item.status = BuildItem::Status::sent;
    item.track = QStringLiteral("internalappsharing");
    item.versionCode = 57;
    item.share = BuildItem::sharedKind;
    item.shareDownloadUrl = QStringLiteral("https://play.google.com/apps/test/com.example.app/ahAO1");
    item.shareCertificateFingerprint = QStringLiteral("AB:CD:EF");
    item.shareSha256 = QStringLiteral("0123abcd");
    return item;
}

BuildItem releaseItem() {
    BuildItem item = minimalItem();
    item.status = BuildItem::Status::failed;
    item.track = QStringLiteral("production");
    item.detail = QStringLiteral("L'application est encore à l'état de brouillon");
    item.releaseNotes = QStringLiteral("Corrige « l'envoi »\nLigne 2 🚀");
    item.rolloutPercent = 12.5;
    item.sendAsDraft = true;
    item.changesNotSentForReview = false;
    item.refusal = Refusal::draftApp;
    item.googleMessage =
        QStringLiteral("Only releases with status draft may be created on draft app.");
    return item;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void versionLabel_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<qint64>>("code");
        QTest::addColumn<QString>("label");
        const std::optional<QString> noName;
        const std::optional<qint64> noCode;
        QTest::newRow("both") << std::optional<QString>(u"1.4.2"_qs) << std::optional<qint64>(57)
                              << u"1.4.2 (57)"_qs;
        QTest::newRow("name only") << std::optional<QString>(u"2.0"_qs) << noCode << u"2.0"_qs;
        QTest::newRow("code only") << noName << std::optional<qint64>(3) << u"build 3"_qs;
        QTest::newRow("neither") << noName << noCode << u"\u2014"_qs;
        QTest::newRow("empty name counts")
            << std::optional<QString>(u""_qs) << std::optional<qint64>(5) << u" (5)"_qs;
        QTest::newRow("empty name alone") << std::optional<QString>(u""_qs) << noCode << u""_qs;
        QTest::newRow("negative code") << noName << std::optional<qint64>(-12) << u"build -12"_qs;
        QTest::newRow("no grouping") << std::optional<QString>(u"9"_qs)
                                     << std::optional<qint64>(std::numeric_limits<qint64>::max())
                                     << u"9 (9223372036854775807)"_qs;
        QTest::newRow("lowest code")
            << noName << std::optional<qint64>(std::numeric_limits<qint64>::min())
            << u"build -9223372036854775808"_qs;
    }

    void versionLabel() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<qint64>, code);
        QFETCH(QString, label);
        BuildItem item;
        item.versionName = name;
        item.versionCode = code;
        QCOMPARE(item.versionLabel(), label);
    }

    void tracks() {
        const QList<PlayTrack> all = PlayTrack::all();
        const QStringList raw = {u"internal"_qs, u"alpha"_qs, u"beta"_qs, u"production"_qs};
        const QStringList labels = {u"Test interne"_qs, u"Test fermé (alpha)"_qs,
                                    u"Test ouvert (bêta)"_qs, u"Production"_qs};
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.first(), PlayTrack(PlayTrack::internalTest));
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].apiName(), raw[i]);
            QCOMPARE(all[i].label(), labels[i]);
            QCOMPARE(PlayTrack::label(raw[i]), labels[i]);
            QCOMPARE(PlayTrack::fromApiName(raw[i]), std::optional<PlayTrack>(all[i]));
        }
    }

    // Names Play may give a track: the developer's own keep their name as label (no case
    // folding: "Internal" is not "internal"); a form factor's standard tracks get the device's
    // name before the French label.
    void trackNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("inFormFactor");
        QTest::addColumn<bool>("standard");
        QTest::newRow("capital") << u"Internal"_qs << u"Internal"_qs << u""_qs << u"Internal"_qs
                                 << false;
        QTest::newRow("case name") << u"internalTest"_qs << u"internalTest"_qs << u""_qs
                                   << u"internalTest"_qs << false;
        QTest::newRow("closed track") << u"qa"_qs << u"qa"_qs << u""_qs << u"qa"_qs << false;
        QTest::newRow("spaces inside") << u"Testeurs maison"_qs << u"Testeurs maison"_qs << u""_qs
                                       << u"Testeurs maison"_qs << false;
        QTest::newRow("wear production") << u"wear:production"_qs << u"Wear OS · Production"_qs
                                         << u"wear"_qs << u"production"_qs << true;
        QTest::newRow("automotive beta")
            << u"automotive:beta"_qs << u"Android Automotive OS · Test ouvert (bêta)"_qs
            << u"automotive"_qs << u"beta"_qs << true;
        QTest::newRow("tv internal") << u"tv:internal"_qs << u"Android TV · Test interne"_qs
                                     << u"tv"_qs << u"internal"_qs << true;
        QTest::newRow("wear closed track") << u"wear:qa"_qs << u"wear:qa"_qs << u"wear"_qs
                                           << u"qa"_qs << false;
        QTest::newRow("unknown form factor")
            << u"glasses:alpha"_qs << u"glasses · Test fermé (alpha)"_qs << u"glasses"_qs
            << u"alpha"_qs << true;
        QTest::newRow("colon in own name") << u"Lot 2: bêta"_qs << u"Lot 2: bêta"_qs << u""_qs
                                           << u"Lot 2: bêta"_qs << false;
    }

    void trackNames() {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(QString, formFactor);
        QFETCH(QString, inFormFactor);
        QFETCH(bool, standard);
        const auto track = PlayTrack::fromApiName(raw);
        QVERIFY(track);
        QCOMPARE(track->apiName(), raw);
        QCOMPARE(track->label(), label);
        QCOMPARE(PlayTrack::label(raw), label);
        QCOMPARE(track->formFactor(), formFactor);
        QCOMPARE(track->nameInFormFactor(), inFormFactor);
        QCOMPARE(track->isStandard(), standard);
        QVERIFY(!PlayTrack::all().contains(*track));
    }

    // Texts no track is named: the label is the text itself, as a history row keeps it.
    void notTrackNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("empty") << u""_qs;
        QTest::newRow("padded") << u" beta"_qs;
        QTest::newRow("trailing space") << u"beta "_qs;
        QTest::newRow("form factor alone") << u"wear:"_qs;
        QTest::newRow("new line") << u"qa\nbeta"_qs;
        QTest::newRow("too long") << QString(PlayTrack::maxNameLength + 1, u'q');
    }

    void notTrackNames() {
        QFETCH(QString, raw);
        QVERIFY(!PlayTrack::fromApiName(raw));
        QCOMPARE(PlayTrack::label(raw), raw);
    }

    void statusHistoryNames() {
        using S = BuildItem::Status;
        const QList<std::pair<S, QString>> cases = {{S::ready, u"ready"_qs},
                                                    {S::uploading, u"uploading"_qs},
                                                    {S::sent, u"sent"_qs},
                                                    {S::failed, u"failed"_qs}};
        for (const auto &[status, raw] : cases) {
            QCOMPARE(BuildItem::historyName(status), raw);
            QCOMPARE(BuildItem::statusFromHistoryName(raw), std::optional<S>(status));
        }
        for (const QString &other : {u"Sent"_qs, u"READY"_qs, u""_qs, u"done"_qs})
            QVERIFY(!BuildItem::statusFromHistoryName(other));
    }

    void writesOnlyPresentKeys() {
        const QJsonObject object = minimalItem().toJson();
        QStringList keys = object.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({u"date"_qs, u"filePath"_qs, u"id"_qs, u"packageName"_qs,
                                    u"status"_qs, u"track"_qs}));
        QCOMPARE(object.value(u"id"_qs).toString(), idText);
        QCOMPARE(object.value(u"status"_qs).toString(), u"ready"_qs);
        QCOMPARE(object.value(u"date"_qs).toString(), u"2024-05-03T09:41:07Z"_qs);

        const QJsonObject full = fullItem().toJson();
        QCOMPARE(full.size(), 11);
        QCOMPARE(full.value(u"versionCode"_qs).toInteger(), 57);
        QCOMPARE(full.value(u"appName"_qs).toString(), *fullItem().appName);
        QCOMPARE(full.value(u"detail"_qs).toString(), u"Envoi interrompu"_qs);
        QCOMPARE(full.value(u"refusal"_qs).toString(), u"interrupted"_qs);
    }

    void writesWholeSecondsInUtc() {
        BuildItem item = minimalItem();
        // 11:41:07.999 at +02:00 is 09:41:07.999 UTC: the fraction is cut, not rounded up.
        item.date = QDateTime(QDate(2024, 5, 3), QTime(11, 41, 7, 999), QTimeZone(2 * 3600));
        QCOMPARE(item.toJson().value(u"date"_qs).toString(), u"2024-05-03T09:41:07Z"_qs);
    }

    void roundTripThroughText_data() {
        QTest::addColumn<BuildItem>("item");
        QTest::newRow("all fields") << fullItem();
        QTest::newRow("optionals absent") << minimalItem();
        BuildItem highest = minimalItem();
        highest.versionCode = std::numeric_limits<qint64>::max();
        QTest::newRow("largest code") << highest;
        BuildItem lowest = minimalItem();
        lowest.versionCode = std::numeric_limits<qint64>::min();
        QTest::newRow("smallest code") << lowest;
        BuildItem empties = minimalItem();
        empties.appName = QString();
        empties.versionName = QString();
        empties.detail = QString();
        empties.versionCode = 0;
        QTest::newRow("empty but present") << empties;
        QTest::newRow("release choices and refusal") << releaseItem();
        BuildItem whole = minimalItem();
        whole.rolloutPercent = 100;
        whole.sendAsDraft = false;
        whole.changesNotSentForReview = true;
        whole.releaseNotes = QString();
        QTest::newRow("rollout 100, flags the other way") << whole;
        BuildItem languages = minimalItem();
        languages.releaseNotes = u"Corrections"_qs;
        languages.releaseNotesByLanguage =
            QMap<QString, QString>{{u"en-US"_qs, u"Fixes"_qs}, {u"de-DE"_qs, u"Korrekturen 🚀"_qs}};
        languages.releaseName = u"Printemps « 4.2 »"_qs;
        QTest::newRow("notes per language and a name") << languages;
        QTest::newRow("shared bundle") << sharedItem();
        BuildItem dryRun = minimalItem();
        dryRun.status = BuildItem::Status::validated;
        dryRun.detail = u"Google Play accepterait cet envoi"_qs;
        QTest::newRow("dry run") << dryRun;
    }

    // A dry run's row is written as a failed row (nothing was published) with its kind beside:
    // a version that knows no dry run reads it as a send that did not publish, never as a bad
    // row that would make the whole history unreadable to it.
    void dryRunReadsAsFailedWithoutItsKey() {
        BuildItem dryRun = minimalItem();
        dryRun.status = BuildItem::Status::validated;
        const QJsonObject written = dryRun.toJson();
        QCOMPARE(written.value("status").toString(), QStringLiteral("failed"));
        QCOMPARE(written.value("dryRun").toString(), QStringLiteral("validated"));
        QJsonObject older = written;
        older.remove(QStringLiteral("dryRun"));
        const auto read = BuildItem::fromJson(older);
        QVERIFY(read);
        QCOMPARE(read->status, BuildItem::Status::failed);
        // A kind of dry run this version does not know: a failed row, the key kept as read.
        QJsonObject later = written;
        later.insert(QStringLiteral("dryRun"), QStringLiteral("validatedOnDevice"));
        const auto other = BuildItem::fromJson(later);
        QVERIFY(other);
        QCOMPARE(other->status, BuildItem::Status::failed);
        QCOMPARE(other->toJson().value("dryRun").toString(), QStringLiteral("validatedOnDevice"));
    }

    // A shared bundle's row is written as a sent row with keys of its own: a version that does
    // not know them reads a finished row (and keeps the keys aside), never a bad one.
    void sharedRowReadsAsSentWithoutItsKeys() {
        const QJsonObject written = sharedItem().toJson();
        QCOMPARE(written.value("status").toString(), QStringLiteral("sent"));
        QCOMPARE(written.value("share").toString(), QStringLiteral("shared"));
        QJsonObject older = written;
        for (const char *key :
             {"share", "shareDownloadUrl", "shareCertificateFingerprint", "shareSha256"})
            QVERIFY(older.take(QLatin1String(key)).isString());
        const auto read = BuildItem::fromJson(older);
        QVERIFY(read);
        QCOMPARE(read->status, BuildItem::Status::sent);
        QVERIFY(!read->isShared());
        // A kind this version does not know is kept as read, and means no share.
        QJsonObject later = written;
        later.insert(QStringLiteral("share"), QStringLiteral("sharedApk"));
        const auto other = BuildItem::fromJson(later);
        QVERIFY(other && !other->isShared());
        QCOMPARE(other->toJson().value("share").toString(), QStringLiteral("sharedApk"));
    }

    void roundTripThroughText() {
        QFETCH(BuildItem, item);
        const QByteArray text = QJsonDocument(item.toJson()).toJson();
        const auto back = BuildItem::fromJson(QJsonDocument::fromJson(text).object());
        QVERIFY(back);
        QCOMPARE(*back, item);
    }

    void readsGoodRows_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<BuildItem>("expected");

        QTest::newRow("required only, lower-case id") << row() << minimalItem();

        BuildItem upper = minimalItem();
        QTest::newRow("upper-case id")
            << rowWith("id", "\"3F2504E0-4F89-11D3-9A0C-0305E82C3301\"") << upper;

        QTest::newRow("nulls are absent")
            << row(R"(,"appName":null,"versionCode":null,"versionName":null,"detail":null)")
            << minimalItem();

        // Keys of a later version are kept as they were, to be written back.
        BuildItem laterKeys = minimalItem();
        laterKeys.otherKeys = QJsonObject{{u"colour"_qs, u"blue"_qs},
                                          {u"extra"_qs, QJsonObject{{u"a"_qs, QJsonArray{1, 2}}}},
                                          {u"versionCodes"_qs, u"x"_qs}};
        QTest::newRow("unknown keys kept")
            << row(R"(,"colour":"blue","extra":{"a":[1,2]},"versionCodes":"x")") << laterKeys;

        BuildItem full = minimalItem();
        full.appName = u"Été"_qs;
        full.versionCode = 42;
        full.versionName = u"1.2"_qs;
        full.detail = u"HTTP 500"_qs;
        QTest::newRow("optionals present")
            << row(R"(,"appName":"\u00c9t\u00e9","versionCode":42,"versionName":"1.2","detail":"HTTP 500")")
            << full;

        BuildItem release = minimalItem();
        release.releaseNotes = u"Nouveautés"_qs;
        release.rolloutPercent = 20;
        release.sendAsDraft = true;
        release.changesNotSentForReview = true;
        release.refusal = Refusal::reviewNotAutomatic;
        release.googleMessage = u"Changes cannot be sent for review automatically."_qs;
        QTest::newRow("release choices present")
            << row(R"(,"releaseNotes":"Nouveaut\u00e9s","rolloutPercent":20,"sendAsDraft":true,)"
                   R"("changesNotSentForReview":true,"refusal":"reviewNotAutomatic",)"
                   R"("googleMessage":"Changes cannot be sent for review automatically.")")
            << release;
        QTest::newRow("release choices null")
            << row(R"(,"releaseNotes":null,"rolloutPercent":null,"sendAsDraft":null,)"
                   R"("changesNotSentForReview":null,"refusal":null,"googleMessage":null)")
            << minimalItem();
        // The default language's notes stay where older versions read them; the others and the
        // name are keys of their own.
        BuildItem languages = minimalItem();
        languages.releaseNotes = u"Corrections"_qs;
        languages.releaseNotesByLanguage = QMap<QString, QString>{{u"en-US"_qs, u"Fixes"_qs}};
        languages.releaseName = u"Printemps"_qs;
        QTest::newRow("notes per language and a name")
            << row(R"(,"releaseNotes":"Corrections","releaseNotesByLanguage":{"en-US":"Fixes"},)"
                   R"("releaseName":"Printemps")")
            << languages;
        QTest::newRow("notes per language and name null")
            << row(R"(,"releaseNotesByLanguage":null,"releaseName":null)") << minimalItem();
        BuildItem smallest = minimalItem();
        smallest.rolloutPercent = 0.01;
        QTest::newRow("rollout a fraction") << row(R"(,"rolloutPercent":0.01)") << smallest;
        // A refusal this version does not know is kept (a later version may offer an action).
        BuildItem later = minimalItem();
        later.refusal = Refusal::fromHistoryName(u"somethingNew"_qs);
        QVERIFY(later.refusal->kind() == Refusal::unknown);
        QCOMPARE(later.toJson().value(u"refusal"_qs).toString(), u"somethingNew"_qs);
        QTest::newRow("unknown refusal kept") << row(R"(,"refusal":"somethingNew")") << later;
        // A send cut off, as versions that had no name for it wrote it: by its text alone.
        BuildItem cut = minimalItem();
        cut.status = BuildItem::Status::failed;
        cut.detail = u"Envoi interrompu"_qs;
        cut.refusal = Refusal::interrupted;
        QTest::newRow("interrupted by its text")
            << QByteArray(
                   R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","packageName":"com.example.app",)"
                   R"("filePath":"/b/app.aab","track":"internal","status":"failed",)"
                   R"("date":"2024-05-03T09:41:07Z","detail":"Envoi interrompu"})")
            << cut;
        QTest::newRow("interrupted by its name")
            << QByteArray(
                   R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","packageName":"com.example.app",)"
                   R"("filePath":"/b/app.aab","track":"internal","status":"failed",)"
                   R"("date":"2024-05-03T09:41:07Z","detail":"Envoi interrompu",)"
                   R"("refusal":"interrupted"})")
            << cut;

        BuildItem max = minimalItem();
        max.versionCode = std::numeric_limits<qint64>::max();
        QTest::newRow("code INT64_MAX") << row(R"(,"versionCode":9223372036854775807)") << max;
        BuildItem min = minimalItem();
        min.versionCode = std::numeric_limits<qint64>::min();
        QTest::newRow("code INT64_MIN") << row(R"(,"versionCode":-9223372036854775808)") << min;
        BuildItem negative = minimalItem();
        negative.versionCode = -1;
        QTest::newRow("negative code") << row(R"(,"versionCode":-1)") << negative;

        BuildItem written = minimalItem();
        written.versionCode = 5000;
        QTest::newRow("integral double code") << row(R"(,"versionCode":5e3)") << written;

        QTest::newRow("numeric offset")
            << rowWith("date", "\"2024-05-03T11:41:07+02:00\"") << minimalItem();

        BuildItem other = minimalItem();
        other.track = u"qa"_qs;
        QTest::newRow("unknown track kept") << rowWith("track", "\"qa\"") << other;

        BuildItem slashes = minimalItem();
        slashes.filePath = u"/b/app.aab"_qs;
        QTest::newRow("escaped slashes") << rowWith("filePath", R"("\/b\/app.aab")") << slashes;
    }

    void readsGoodRows() {
        QFETCH(QByteArray, json);
        QFETCH(BuildItem, expected);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const auto item = BuildItem::fromJson(document.object());
        QVERIFY(item);
        QCOMPARE(*item, expected);
    }

    void rejectsBadRows_data() {
        QTest::addColumn<QByteArray>("json");

        for (const char *key : {"id", "packageName", "filePath", "track", "status", "date"}) {
            QTest::addRow("%s missing", key) << rowWith(key, nullptr);
            QTest::addRow("%s null", key) << rowWith(key, "null");
            QTest::addRow("%s a number", key) << rowWith(key, "1");
        }
        for (const char *key :
             {"appName", "versionName", "detail", "releaseNotes", "refusal", "googleMessage",
              "share", "shareDownloadUrl", "shareCertificateFingerprint", "shareSha256"}) {
            QTest::addRow("%s a number", key) << rowWith(key, "3");
            QTest::addRow("%s an array", key) << rowWith(key, "[\"a\"]");
        }

        QTest::newRow("code as string") << rowWith("versionCode", "\"57\"");
        QTest::newRow("code 1.5") << rowWith("versionCode", "1.5");
        QTest::newRow("code 2^63") << row(R"(,"versionCode":9223372036854775808)");
        QTest::newRow("code 1e30") << row(R"(,"versionCode":1e30)");
        QTest::newRow("code a bool") << rowWith("versionCode", "true");

        for (const char *key : {"sendAsDraft", "changesNotSentForReview"}) {
            QTest::addRow("%s a string", key) << rowWith(key, "\"true\"");
            QTest::addRow("%s a number", key) << rowWith(key, "1");
        }
        QTest::newRow("notes per language a text") << rowWith("releaseNotesByLanguage", "\"x\"");
        QTest::newRow("notes per language, a number inside")
            << rowWith("releaseNotesByLanguage", R"({"en-US":3})");
        QTest::newRow("name a number") << rowWith("releaseName", "5");
        QTest::newRow("rollout as string") << rowWith("rolloutPercent", "\"20\"");
        QTest::newRow("rollout 0") << rowWith("rolloutPercent", "0");
        QTest::newRow("rollout negative") << rowWith("rolloutPercent", "-5");
        QTest::newRow("rollout over 100") << rowWith("rolloutPercent", "100.5");

        QTest::newRow("status Sent") << rowWith("status", "\"Sent\"");
        QTest::newRow("status empty") << rowWith("status", "\"\"");

        QTest::newRow("id 35 chars") << rowWith("id", "\"3f2504e0-4f89-11d3-9a0c-0305e82c330\"");
        QTest::newRow("id braced") << rowWith("id", "\"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}\"");
        QTest::newRow("id not hex") << rowWith("id", "\"3f2504e0-4f89-11d3-9a0c-0305e82c330g\"");
        QTest::newRow("id without hyphens")
            << rowWith("id", "\"3f2504e04f8911d39a0c0305e82c3301\"");
        QTest::newRow("id with trailing text")
            << rowWith("id", "\"3f2504e0-4f89-11d3-9a0c-0305e82c3301 \"");

        QTest::newRow("date with fraction") << rowWith("date", "\"2024-05-03T09:41:07.250Z\"");
        QTest::newRow("date without time") << rowWith("date", "\"2024-05-03\"");
        QTest::newRow("date without zone") << rowWith("date", "\"2024-05-03T09:41:07\"");
        QTest::newRow("date without seconds") << rowWith("date", "\"2024-05-03T09:41Z\"");
        QTest::newRow("date impossible") << rowWith("date", "\"2024-02-30T09:41:07Z\"");
        QTest::newRow("date spaced") << rowWith("date", "\"2024-05-03 09:41:07Z\"");

        QTest::newRow("not an object") << QByteArray(R"(["a"])");
    }

    void rejectsBadRows() {
        QFETCH(QByteArray, json);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QVERIFY(!BuildItem::fromJson(value));
    }

    void parseDateAcceptsOffsets() {
        const auto date = BuildItem::parseDate(u"2024-05-03T04:11:07-05:30"_qs);
        QVERIFY(date);
        QCOMPARE(*date, QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc()));
        QCOMPARE(BuildItem::formatDate(*date), u"2024-05-03T09:41:07Z"_qs);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
