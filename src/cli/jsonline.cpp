#include "jsonline.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON string literal, quotes included, escaped by Qt's own writer.
QByteArray jsonString(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

JsonLine &JsonLine::add(const char *key, const QString &text) {
    addRaw(key, jsonString(text));
    return *this;
}

JsonLine &JsonLine::add(const char *key, qint64 number) {
    addRaw(key, QByteArray::number(number));
    return *this;
}

JsonLine &JsonLine::add(const char *key, bool value) {
    addRaw(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    return *this;
}

JsonLine &JsonLine::add(const char *key, const QStringList &texts) {
    addRaw(key, QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    return *this;
}

JsonLine &JsonLine::add(const char *key, const JsonLine &object) {
    addRaw(key, '{' + object.m_members + '}');
    return *this;
}

JsonLine &JsonLine::add(const char *key, const QList<JsonLine> &objects) {
    QByteArray array = "[";
    for (const JsonLine &object : objects) {
        if (array.size() > 1)
            array += ',';
        array += '{' + object.m_members + '}';
    }
    addRaw(key, array + ']');
    return *this;
}

JsonLine &JsonLine::addNumber(const char *key, double number) {
    // Qt's writer gives the shortest form that reads back the same (0.1, not 0.10000000000000001).
    const QByteArray array = QJsonDocument(QJsonArray{number}).toJson(QJsonDocument::Compact);
    addRaw(key, array.mid(1, array.size() - 2));
    return *this;
}

JsonLine &JsonLine::addJson(const char *key, const QByteArray &json) {
    addRaw(key, json);
    return *this;
}

QByteArray JsonLine::object() const {
    return '{' + m_members + '}';
}

void JsonLine::addRaw(const char *key, const QByteArray &value) {
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += jsonString(QString::fromUtf8(key)) + ':' + value;
}

QByteArray JsonLine::text() const {
    return '{' + m_members + "}\n";
}
