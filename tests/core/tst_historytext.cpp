// The history's text taken row by row must say what QJsonDocument says of the whole: the same
// verdict on a text, the same bytes written.
#include "historytext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <vector>

class TstHistoryText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void elementsAgreeWithTheWholeDocument_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("empty, spaced") << QByteArray(" \n[ \t]\r\n");
        QTest::newRow("two rows") << QByteArray("[{\"a\":1},{\"b\":[1,{\"c\":\"]\"}]}]");
        QTest::newRow("brackets in strings") << QByteArray("[{\"a\":\"},{\\\"]\\\\\"},{\"b\":\"[\"}]");
        QTest::newRow("escaped quote at end") << QByteArray("[{\"a\":\"x\\\\\"}, {\"b\":\"\\\"\"}]");
        QTest::newRow("nested arrays") << QByteArray("[[1,[2,3]],{\"x\":{}}]");
        QTest::newRow("indented") << QByteArray("[\n    {\n        \"a\": 1\n    },\n    {}\n]\n");
        QTest::newRow("nothing") << QByteArray("");
        QTest::newRow("spaces only") << QByteArray("  \n");
        QTest::newRow("an object") << QByteArray("{\"a\":1}");
        QTest::newRow("trailing comma") << QByteArray("[{\"a\":1},]");
        QTest::newRow("leading comma") << QByteArray("[,{\"a\":1}]");
        QTest::newRow("two commas") << QByteArray("[{\"a\":1},,{}]");
        QTest::newRow("unclosed") << QByteArray("[{\"a\":1}");
        QTest::newRow("unclosed string") << QByteArray("[{\"a\":\"1}]");
        QTest::newRow("extra closing brace") << QByteArray("[{\"a\":1}}]");
        QTest::newRow("garbage after") << QByteArray("[{\"a\":1}] x");
        QTest::newRow("second array") << QByteArray("[{}][]");
        QTest::newRow("control byte between rows") << QByteArray("[{}\x01,{}]");
        QTest::newRow("form feed before") << QByteArray("\f[{}]");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{}]");
        QTest::newRow("byte order mark after a space") << QByteArray(" \xEF\xBB\xBF[{}]");
        QTest::newRow("nul after") << QByteArray("[{}]\0", 5);
    }

    // Each element read alone, as the history reads its rows, gives what the whole document
    // read by Qt gives: the same rows, or a refusal.
    void elementsAgreeWithTheWholeDocument() {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        const QJsonDocument whole = QJsonDocument::fromJson(text, &error);
        const bool wholeReads = error.error == QJsonParseError::NoError && whole.isArray();

        const std::optional<QList<QByteArrayView>> elements = HistoryText::elements(text);
        bool piecesRead = elements.has_value();
        QJsonArray pieces;
        if (elements) {
            for (const QByteArrayView element : *elements) {
                // Wrapped, so that a scalar or an array element reads as QJsonDocument takes it.
                const QByteArray wrapped = "[" + element.toByteArray() + "]";
                const QJsonDocument one = QJsonDocument::fromJson(wrapped, &error);
                if (error.error != QJsonParseError::NoError || one.array().size() != 1) {
                    piecesRead = false;
                    break;
                }
                pieces.append(one.array().at(0));
            }
        }
        QCOMPARE(piecesRead, wholeReads);
        if (wholeReads)
            QCOMPARE(pieces, whole.array());
    }

    // The rows written one by one and joined are the bytes QJsonDocument writes for the whole
    // array, for rows that hold what a history may: text with newlines and quotes, non-Latin
    // text, numbers, nested unknown keys.
    void indentedRowsMakeTheDocumentsBytes() {
        QJsonObject first{{"id", "A"},
                          {"detail", "deux\nlignes \"entre\" guillemets\t\\"},
                          {"appName", QString::fromUtf8("Ça marche — 日本 \xF0\x9F\x98\x80")},
                          {"versionCode", 9007199254740993LL},
                          {"rolloutPercent", 12.5},
                          {"sendAsDraft", false}};
        first.insert("future", QJsonObject{{"list", QJsonArray{1, "two", QJsonObject{}, QJsonArray{}}},
                                           {"none", QJsonValue::Null}});
        const QJsonObject second{{"id", "B"}, {"permissions", QJsonArray{"a", "b"}}};
        const QJsonObject empty;
        for (const QList<QJsonObject> &rows :
             {QList<QJsonObject>{}, QList<QJsonObject>{first}, QList<QJsonObject>{first, second},
              QList<QJsonObject>{empty, second, empty}}) {
            QJsonArray array;
            QList<QByteArray> elements;
            for (const QJsonObject &row : rows) {
                array.append(row);
                elements.append(HistoryText::indentedElement(row));
            }
            QCOMPARE(HistoryText::indentedArray(elements),
                     QJsonDocument(array).toJson(QJsonDocument::Indented));
        }
    }

    // Every position is worked once, whatever the count and however the pieces fall.
    void piecesCoverEveryPositionOnce() {
        for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(1999),
                                      qsizetype(4001), qsizetype(100003)}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
            HistoryText::inPieces(count, [&seen](qsizetype from, qsizetype end) {
                for (qsizetype k = from; k < end; ++k)
                    ++seen[size_t(k)];
            });
            for (qsizetype k = 0; k < count; ++k)
                QCOMPARE(seen[size_t(k)].load(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstHistoryText)
#include "tst_historytext.moc"
