#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <optional>

// The history's text taken row by row: a long history (100,000 rows, tens of MB) is read and
// written one row at a time, on a few threads, instead of as one JSON document (which holds the
// whole file as a tree several times its size, and parses it on one thread). The bytes are the
// same as QJsonDocument's for the whole array, in both directions.
namespace HistoryText {

// The elements of the top-level JSON array that `text` holds, each as its own bytes (no space
// around); absent when `text` is not one array between optional white space. Only the structure
// is followed here (strings, nesting, separators); each element's own syntax is its reader's.
[[nodiscard]] std::optional<QList<QByteArrayView>> elements(QByteArrayView text);

// One row as it stands in the history's array: QJsonDocument's indented form, one level in.
[[nodiscard]] QByteArray indentedElement(const QJsonObject &row);
// The array of those elements, as QJsonDocument writes it indented ("[\n]\n" when empty).
[[nodiscard]] QByteArray indentedArray(const QList<QByteArray> &elements);

// Runs `work(first, end)` over the positions [0, count) cut into pieces, on up to `threads`
// threads, the calling one among them; returns when every piece is done. Few positions run on
// the calling thread alone.
void inPieces(qsizetype count, const std::function<void(qsizetype, qsizetype)> &work,
              int threads = 4);

} // namespace HistoryText
