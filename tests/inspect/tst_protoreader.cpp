#include "protoreader.h"

#include <QTest>

// Each field read is written as "number/wireType", plus "=<varint>" or ":<payload hex>" when the
// reader returned that payload member, so that a table can state a whole iteration at once.
namespace {

QString describe(const ProtoReader::Field &field) {
    QString text = QStringLiteral("%1/%2").arg(field.number).arg(field.wireType);
    if (field.varint)
        text += QStringLiteral("=%1").arg(*field.varint);
    if (field.lengthDelimited)
        text += QStringLiteral(":") + QString::fromLatin1(field.lengthDelimited->toHex());
    return text;
}

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray repeated(char byte, int count) {
    return QByteArray(count, byte);
}

} // namespace

class TestProtoReader : public QObject {
    Q_OBJECT

private slots:
    void iteration_data();
    void iteration();
    void nestedMessage();
};

void TestProtoReader::iteration_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<qint64>("endIndex");

    const QByteArray nineFF = repeated(char(0xFF), 9);
    const QByteArray nine80 = repeated(char(0x80), 9);

    QTest::newRow("empty message") << QByteArray() << QStringList() << qint64(0);
    QTest::newRow("varint 150") << hex("08 96 01") << QStringList{"1/0=150"} << qint64(3);
    QTest::newRow("empty length-delimited") << hex("12 00") << QStringList{"2/2:"} << qint64(2);
    QTest::newRow("length-delimited payload")
        << hex("12 02 61 62 08 01") << QStringList{"2/2:6162", "1/0=1"} << qint64(6);
    QTest::newRow("payload runs past the end") << hex("12 05 61 62") << QStringList() << qint64(2);
    QTest::newRow("fields before a truncated payload are kept")
        << hex("08 07 12 05 61 62") << QStringList{"1/0=7"} << qint64(4);
    QTest::newRow("32-bit short by one") << hex("0D 01 02 03") << QStringList() << qint64(1);
    QTest::newRow("32-bit complete")
        << hex("0D 01 02 03 04 08 02") << QStringList{"1/5", "1/0=2"} << qint64(7);
    QTest::newRow("64-bit short by one")
        << hex("09 01 02 03 04 05 06 07") << QStringList() << qint64(1);
    QTest::newRow("64-bit complete")
        << hex("09 01 02 03 04 05 06 07 08") << QStringList{"1/1"} << qint64(9);
    QTest::newRow("group start ends the iteration")
        << hex("0B 08 01 12 00") << QStringList() << qint64(1);
    QTest::newRow("group after a field")
        << hex("08 01 0B 08 01") << QStringList{"1/0=1"} << qint64(3);
    QTest::newRow("group end") << hex("0C 08 01") << QStringList() << qint64(1);
    QTest::newRow("wire type 6") << hex("0E 08 01") << QStringList() << qint64(1);
    QTest::newRow("wire type 7") << hex("0F 08 01") << QStringList() << qint64(1);
    QTest::newRow("field number 0") << hex("00 05") << QStringList{"0/0=5"} << qint64(2);
    QTest::newRow("tag truncated") << hex("80") << QStringList() << qint64(1);
    QTest::newRow("value missing") << hex("08") << QStringList() << qint64(1);
    QTest::newRow("value truncated") << hex("08 96") << QStringList() << qint64(2);
    QTest::newRow("length missing") << hex("12") << QStringList() << qint64(1);
    QTest::newRow("ten-byte varint with 01")
        << hex("08") + nineFF + hex("01") << QStringList{"1/0=18446744073709551615"} << qint64(11);
    QTest::newRow("ten-byte varint with 7F")
        << hex("08") + nineFF + hex("7F") << QStringList{"1/0=18446744073709551615"} << qint64(11);
    QTest::newRow("ten-byte varint with 02")
        << hex("08") + nineFF + hex("02") << QStringList{"1/0=9223372036854775807"} << qint64(11);
    QTest::newRow("ten-byte varint, only bit 63")
        << hex("08") + nine80 + hex("01") << QStringList{"1/0=9223372036854775808"} << qint64(11);
    // The index moves past all ten bytes even though no value is returned.
    QTest::newRow("tenth byte continues")
        << hex("08") + nineFF + hex("80 08 01") << QStringList() << qint64(11);
    QTest::newRow("tag with tenth byte continuing")
        << nineFF + hex("80 08 01") << QStringList() << qint64(10);
    QTest::newRow("varint ends within nine bytes")
        << hex("08") + nineFF << QStringList() << qint64(10);
    QTest::newRow("largest field number") << hex("F8 FF FF FF FF FF FF FF FF 01 2A")
                                          << QStringList{"2305843009213693951/0=42"} << qint64(11);
    QTest::newRow("length 2^63") << hex("12") + nine80 + hex("01 61 62") << QStringList()
                                 << qint64(11);
    QTest::newRow("length 2^64 - 1")
        << hex("12") + nineFF + hex("01 61") << QStringList() << qint64(11);
    QTest::newRow("length 2^63 - 1")
        << hex("12") + nineFF + hex("00 61") << QStringList() << qint64(11);
    QTest::newRow("length one past the end") << hex("12 03 61 62") << QStringList() << qint64(2);
    QTest::newRow("length exactly to the end")
        << hex("12 02 61 62") << QStringList{"2/2:6162"} << qint64(4);
    QTest::newRow("mixed wire types")
        << hex("08 01 15 00 00 80 3F 1A 01 7A 21 00 00 00 00 00 00 F0 3F 28 00")
        << QStringList{"1/0=1", "2/5", "3/2:7a", "4/1", "5/0=0"} << qint64(21);
}

void TestProtoReader::iteration() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fields);
    QFETCH(qint64, endIndex);

    ProtoReader reader(bytes);
    QStringList read;
    while (const auto field = reader.next()) {
        QVERIFY2(field->wireType == 0 || field->wireType == 1 || field->wireType == 2 ||
                     field->wireType == 5,
                 qPrintable(describe(*field)));
        // The payload members go with their wire types and no other.
        QCOMPARE(field->varint.has_value(), field->wireType == 0);
        QCOMPARE(field->lengthDelimited.has_value(), field->wireType == 2);
        read.append(describe(*field));
        QVERIFY(read.size() <= bytes.size());
    }
    QCOMPARE(read, fields);
    QCOMPARE(reader.index(), endIndex);
}

void TestProtoReader::nestedMessage() {
    // Field 1 holds a message with fields 2 and 3; reading it must not move the outer reader.
    const QByteArray inner = hex("10 05 1A 02 68 69");
    const QByteArray outer = hex("0A 06") + inner + hex("20 09");

    ProtoReader reader(outer);
    const auto holder = reader.next();
    QVERIFY(holder && holder->lengthDelimited);
    QCOMPARE(*holder->lengthDelimited, inner);
    const qint64 afterHolder = reader.index();

    ProtoReader nested(*holder->lengthDelimited);
    QStringList innerFields;
    while (const auto field = nested.next())
        innerFields.append(describe(*field));
    QCOMPARE(innerFields, (QStringList{"2/0=5", "3/2:6869"}));

    QCOMPARE(reader.index(), afterHolder);
    const auto last = reader.next();
    QVERIFY(last);
    QCOMPARE(describe(*last), QStringLiteral("4/0=9"));
    QVERIFY(!reader.next());
}

QTEST_APPLESS_MAIN(TestProtoReader)
#include "tst_protoreader.moc"
