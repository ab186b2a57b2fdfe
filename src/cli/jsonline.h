#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One compact JSON object on one line, its members in the order they are added (QJsonObject
// would sort them, and the command's output keeps a documented order).
class JsonLine {
public:
    JsonLine &add(const char *key, const QString &text);
    JsonLine &add(const char *key, qint64 number);
    JsonLine &add(const char *key, bool value);
    // An array of texts, and a nested object (written compact, without its line feed).
    JsonLine &add(const char *key, const QStringList &texts);
    JsonLine &add(const char *key, const JsonLine &object);
    JsonLine &add(const char *key, const QList<JsonLine> &objects);
    JsonLine &addNumber(const char *key, double number);
    // A member whose value is JSON already written (an array, a nested object).
    JsonLine &addJson(const char *key, const QByteArray &json);

    // The object alone, without the line feed (to nest it).
    [[nodiscard]] QByteArray object() const;

    // The object followed by a line feed.
    [[nodiscard]] QByteArray text() const;

private:
    void addRaw(const char *key, const QByteArray &value);

    QByteArray m_members;
};
