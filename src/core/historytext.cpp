#include "historytext.h"

#include <QJsonDocument>

#include <algorithm>
#include <thread>
#include <vector>

namespace HistoryText {

namespace {

// JSON's white space; any other byte outside a value is not JSON.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

std::optional<QList<QByteArrayView>> elements(QByteArrayView text) {
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    // A UTF-8 byte order mark at the very start is no part of the text (a file saved by an
    // editor that adds one reads as before).
    if (text.startsWith("\xEF\xBB\xBF"))
        i = 3;
    auto skipSpace = [&] {
        while (i < size && isSpace(data[i]))
            ++i;
    };
    skipSpace();
    if (i >= size || data[i] != '[')
        return std::nullopt;
    ++i;
    QList<QByteArrayView> found;
    skipSpace();
    if (i < size && data[i] == ']') {
        ++i;
        skipSpace();
        if (i != size)
            return std::nullopt;
        return found;
    }
    for (;;) {
        skipSpace();
        const qsizetype begin = i;
        int depth = 0;
        // To the comma or bracket that ends the element, outside strings and nested values.
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == '"') {
                for (++i; i < size && data[i] != '"'; ++i) {
                    if (data[i] == '\\')
                        ++i;
                }
                if (i >= size)
                    return std::nullopt;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (i >= size)
            return std::nullopt;
        qsizetype end = i;
        while (end > begin && isSpace(data[end - 1]))
            --end;
        if (end == begin)
            return std::nullopt; // "[1,]", "[,1]"
        found.append(QByteArrayView(data + begin, end - begin));
        if (data[i] == ',') {
            ++i;
            continue;
        }
        if (data[i] != ']')
            return std::nullopt;
        ++i;
        skipSpace();
        if (i != size)
            return std::nullopt;
        return found;
    }
}

QByteArray indentedElement(const QJsonObject &row) {
    // "{\n    \"key\": value\n}\n": every line one level further in, the last newline dropped.
    // A newline is only ever structure: inside a string it is written as \n.
    const QByteArray alone = QJsonDocument(row).toJson(QJsonDocument::Indented);
    QByteArray element;
    element.reserve(alone.size() + alone.count('\n') * 4);
    qsizetype from = 0;
    const qsizetype size = alone.endsWith('\n') ? alone.size() - 1 : alone.size();
    while (from < size) {
        qsizetype end = alone.indexOf('\n', from);
        if (end < 0 || end > size)
            end = size;
        element.append("    ", 4);
        element.append(alone.constData() + from, end - from);
        if (end < size)
            element.append('\n');
        from = end + 1;
    }
    return element;
}

QByteArray indentedArray(const QList<QByteArray> &elements) {
    qsizetype total = 4;
    for (const QByteArray &element : elements)
        total += element.size() + 2;
    QByteArray text;
    text.reserve(total);
    text.append("[\n");
    for (qsizetype k = 0; k < elements.size(); ++k) {
        text.append(elements.at(k));
        text.append(k + 1 < elements.size() ? ",\n" : "\n");
    }
    text.append("]\n");
    return text;
}

void inPieces(qsizetype count, const std::function<void(qsizetype, qsizetype)> &work,
              int threads) {
    // Below this many positions a piece is not worth a thread.
    constexpr qsizetype smallest = 2000;
    const qsizetype wanted = std::min<qsizetype>(threads, count / smallest);
    if (wanted <= 1) {
        work(0, count);
        return;
    }
    const qsizetype piece = (count + wanted - 1) / wanted;
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(wanted - 1));
    for (qsizetype first = piece; first < count; first += piece)
        helpers.emplace_back([&work, first, end = std::min(count, first + piece)] {
            work(first, end);
        });
    work(0, std::min(count, piece));
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace HistoryText
