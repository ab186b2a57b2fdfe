#include "storage.h"

#include "durablefile.h"
#include "historylock.h"
#include "historytext.h"
#include "regularfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString fileName = QStringLiteral("items.json");
const QString unreadablePrefix = QStringLiteral("items.json.unreadable-");

// Far above any real history (a row is a few hundred bytes), far below what hurts to hold.
constexpr qint64 maxHistorySize = 64 * 1024 * 1024;

// A temporary file of an atomic save is younger than this unless its save was cut off; a younger
// one may belong to a save of another instance that is still running.
constexpr qint64 staleAfterSeconds = 60;

// Another writer holds the history's lock only while it reads, merges and writes it.
constexpr std::chrono::seconds lockBound{10};

// What reading the file found: a missing file is not the same as an unreadable one, because
// only an unreadable one holds rows that the next save would destroy. `unopenable`: the file
// cannot be read at all; `malformed`: its bytes were read but do not make a history.
enum class Outcome { missing, unopenable, malformed, read };

struct Contents {
    Outcome outcome = Outcome::missing;
    QString failure; // for unopenable
    QByteArray bytes;
    QList<BuildItem> items;
    QList<QUuid> repaired; // rows turned from uploading into interrupted
};

enum class Repair { cutSends, none };

// True when a JSON number, read exactly, is an integer in the signed 64-bit range ("42",
// "42.0" and "4.2e1" are; "4.5" and "-9223372036854775809" are not). A text that is not a
// JSON number at all is left to the JSON reader to refuse.
bool exactInt64(QByteArrayView token) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?)(\d+))?$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(token));
    if (!match.hasMatch())
        return true;
    const bool negative = !match.captured(1).isEmpty();
    const QString fraction = match.captured(3);
    QString digits = match.captured(2) + fraction;
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return true; // zero, whatever its exponent
    const QString exponentDigits = match.captured(5);
    if (exponentDigits.size() > 6)
        return false; // a non-zero value times 10^±1000000 is never an int64
    qint64 shift = exponentDigits.isEmpty() ? 0 : exponentDigits.toLongLong();
    if (match.captured(4) == QStringLiteral("-"))
        shift = -shift;
    shift -= fraction.size();
    if (shift < 0) {
        if (-shift >= digits.size())
            return false;
        for (qsizetype k = digits.size() + shift; k < digits.size(); ++k) {
            if (digits.at(k) != u'0')
                return false;
        }
        digits.chop(-shift);
    } else {
        if (digits.size() + shift > 19)
            return false;
        digits += QString(shift, u'0');
    }
    if (digits.size() != 19)
        return digits.size() < 19;
    return digits <= (negative ? QStringLiteral("9223372036854775808")
                               : QStringLiteral("9223372036854775807"));
}

// True for the common case, a plain integer of at most 18 digits, without a regular expression.
bool plainInt64(QByteArrayView token) {
    const qsizetype first = token.startsWith('-') ? 1 : 0;
    const qsizetype digits = token.size() - first;
    if (digits < 1 || digits > 18)
        return false;
    for (qsizetype k = first; k < token.size(); ++k) {
        if (token[k] < '0' || token[k] > '9')
            return false;
    }
    return true;
}

// True for a plain decimal with a fraction and at most 15 significant digits, such as a rollout
// of 12.5 %: a double holds it closely enough that it never reads as an integer, so an integer
// key still refuses it and a fractional key gets its value.
bool shortFraction(QByteArrayView token) {
    static const QRegularExpression form(QStringLiteral(R"(^-?(\d{1,9})\.(\d{1,6})$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(token));
    return match.hasMatch() && match.capturedLength(1) + match.capturedLength(2) <= 15;
}

// The history's text made safe for QJsonDocument, which is more lenient than JSON and than our
// rules: absent when a string holds a raw control character (JSON requires an escape there);
// otherwise the text with every number that is not exactly a signed 64-bit integer (nor a short
// fraction) turned into a string, because the reader would round it to a neighbouring integer
// (-9223372036854775809 and -9223372036854775808.5 both read as -9223372036854775808). An integer
// key then fails as a wrong type, as the rules say; a key that is ignored stays ignored.
std::optional<QByteArray> strictJsonText(const QByteArray &bytes) {
    // A copy is made only from the first number that must be rewritten on (rare: a history we
    // wrote holds none); until then the bytes are only looked at.
    QByteArray text;
    bool rewriting = false;
    qsizetype copied = 0;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '"') {
            for (++i; i < size; ++i) {
                const auto byte = static_cast<unsigned char>(data[i]);
                if (byte < 0x20)
                    return std::nullopt;
                if (byte == '\\') {
                    // The escaped character is a character of the string too.
                    if (i + 1 < size && static_cast<unsigned char>(data[i + 1]) < 0x20)
                        return std::nullopt;
                    ++i;
                } else if (byte == '"') {
                    break;
                }
            }
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && QByteArrayView("0123456789+-.eE").contains(data[end]))
            ++end;
        const QByteArrayView token(data + i, end - i);
        if (!plainInt64(token) && !exactInt64(token) && !shortFraction(token)) {
            if (!rewriting) {
                text.reserve(size + 64);
                rewriting = true;
            }
            text.append(data + copied, i - copied);
            text.append("\"not an int64\"");
            copied = end;
        }
        i = end;
    }
    if (!rewriting)
        return bytes;
    text.append(data + copied, size - copied);
    return text;
}

// One row of the history's text, read as BuildItem::fromJson reads it; absent when it does not
// make a row.
std::optional<BuildItem> readRow(QByteArrayView element) {
    const std::optional<QByteArray> text =
        strictJsonText(QByteArray::fromRawData(element.data(), element.size()));
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return BuildItem::fromJson(document.object());
}

// Reads every element as a row and hands each, with its position, to `take`, on the threads
// of the pieces (up to `threads`, for a long history). False when one of them does not read: one
// bad row makes the whole file unreadable.
bool readRows(const QList<QByteArrayView> &elements,
              const std::function<void(qsizetype, BuildItem &&)> &take, int threads) {
    if (elements.isEmpty())
        return true;
    // The first row on this thread alone: the readers' patterns are made before the others use
    // them.
    (void)exactInt64("1.5");
    (void)shortFraction("1.5");
    std::optional<BuildItem> first = readRow(elements.constFirst());
    if (!first)
        return false;
    take(0, std::move(*first));
    std::atomic<bool> failed = false;
    HistoryText::inPieces(elements.size() - 1, [&](qsizetype from, qsizetype end) {
        for (qsizetype k = from + 1; k < end + 1 && !failed.load(std::memory_order_relaxed); ++k) {
            std::optional<BuildItem> row = readRow(elements.at(k));
            if (!row) {
                failed = true;
                return;
            }
            take(k, std::move(*row));
        }
    }, threads);
    return !failed;
}

// The file's bytes, or why it has none to read.
Contents readBytes(const QString &path) {
    Contents contents;
    RegularFile file(QFile::encodeName(path));
    if (file.isMissing())
        return contents;
    std::optional<QByteArray> bytes = file.readAll(maxHistorySize);
    if (!bytes) {
        contents.outcome = Outcome::unopenable;
        contents.failure = file.failure();
        return contents;
    }
    contents.bytes = std::move(*bytes);
    contents.outcome = Outcome::malformed;
    return contents;
}

// A send that another program still runs is not cut off; one found uploading otherwise was cut
// off when its program ended.
bool cutOff(const BuildItem &row, const QString &folder) {
    return row.status == BuildItem::Status::uploading && !SendingMark::isHeld(folder, row.id);
}

// How many threads read or write a long history. The rows of the window's list (and whatever
// the window's writer reads) are read on the calling thread alone: each thread's allocations
// stay in a heap of its own, where the rows kept and the parser's garbage between them would
// hold tens of MB more than the rows for the rest of the session.
constexpr int readersOfTransientRows = 4;
constexpr int readersOfKeptRows = 1;

// With Repair::none, rows being sent stay so: a writer merging into the file must not end the
// sends of other programs still running.
Contents readFile(const QString &path, Repair repair = Repair::cutSends,
                  int threads = readersOfTransientRows) {
    Contents contents = readBytes(path);
    if (contents.outcome != Outcome::malformed)
        return contents;
    const std::optional<QList<QByteArrayView>> elements = HistoryText::elements(contents.bytes);
    if (!elements)
        return contents;
    QList<BuildItem> items(elements->size());
    BuildItem *places = items.data();
    if (!readRows(
            *elements, [places](qsizetype k, BuildItem &&row) { places[k] = std::move(row); },
            threads))
        return contents;
    if (repair == Repair::cutSends) {
        const QString folder = QFileInfo(path).absolutePath();
        for (BuildItem &item : items) {
            if (cutOff(item, folder)) {
                item.markInterrupted();
                contents.repaired.append(item.id);
            }
        }
    }
    contents.outcome = Outcome::read;
    contents.items = std::move(items);
    return contents;
}

bool sameBytes(const QString &path, const QByteArray &bytes) {
    RegularFile file(QFile::encodeName(path));
    return file.readAll(bytes.size()) == bytes;
}

QString nameAside(const QDir &folder) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss")) +
        QLatin1Char('Z');
    QString target = folder.filePath(unreadablePrefix + stamp);
    // Another rejected file kept within the same second keeps its own name.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder.filePath(unreadablePrefix + stamp + QLatin1Char('-') + QString::number(n));
    return target;
}

// Keeps the exact bytes of a rejected history next to it, once: a later start-up over the same
// bad file finds its copy and makes no other.
void copyAside(const QString &path, const QByteArray &bytes) {
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList copies =
        folder.entryList({unreadablePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &copy : copies) {
        if (sameBytes(folder.filePath(copy), bytes))
            return;
    }
    (void)DurableFile::replace(nameAside(folder), bytes);
}

// Renames a history that cannot be read out of the way of the next save; its content is never
// looked at, so nothing is lost whatever it is. True with the new name in `detail`, or false with
// the reason.
bool renameAside(const QString &path, QString &detail) {
    const QDir folder = QFileInfo(path).absoluteDir();
    const QString target = nameAside(folder);
    // rename(2) directly: QFile::rename would fall back to copying a file it cannot move.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        detail = error == EACCES || error == EPERM
                     ? QCoreApplication::translate("Storage", "renommage non autorisé")
                     : RegularFile::describeError(error);
        return false;
    }
    DurableFile::syncFolder(folder.absolutePath());
    detail = QFileInfo(target).fileName();
    return true;
}

// Our own temporaries are "items.json." followed by six letters or digits.
void removeStaleTemporaries(const QString &folder) {
    static const QRegularExpression temporary(QStringLiteral(R"(^items\.json\.[A-Za-z0-9]{6}$)"));
    const QDir dir(folder);
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-staleAfterSeconds);
    const QFileInfoList entries = dir.entryInfoList({fileName + QStringLiteral(".??????")},
                                                    QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (temporary.match(entry.fileName()).hasMatch() && entry.lastModified() < limit)
            QFile::remove(entry.absoluteFilePath());
    }
}

// The target of items.json when it is a symbolic link to nothing (a history on a disk that is
// not mounted, a link left by hand); empty otherwise. Followed to its end, as a save follows it.
QString danglingTarget(const QString &path) {
    QFileInfo link(path);
    if (!link.isSymLink())
        return {};
    for (int depth = 0; depth < 32 && link.isSymLink(); ++depth)
        link.setFile(link.symLinkTarget());
    return link.exists() ? QString() : link.absoluteFilePath();
}

QString refusalText(const QString &path, const QString &failure, const QString &renameFailure) {
    return QCoreApplication::translate(
               "Storage", "Historique non enregistré : %1 est illisible (%2) et n'a pas pu être "
                          "mis de côté (%3). Rends-le lisible, déplace-le ou supprime-le.")
        .arg(path, failure, renameFailure);
}

QString notSavedText(const QString &failure, const QString &folder) {
    return QCoreApplication::translate(
               "Storage", "Historique non enregistré (%1) : vérifie l'espace libre et les droits "
                          "du dossier %2.")
        .arg(failure, folder);
}

// Everything a write does under the history's lock: the file read as it is now (rows being sent
// by others kept so), `merge` laid on it, the result written if it differs. The folder is made
// on the way.
std::optional<QString> writeLocked(
    const std::function<QList<BuildItem>(const QList<BuildItem> &)> &merge, bool always,
    Storage::Applied *applied, int threads = readersOfTransientRows) {
    const QString folder = Storage::folderPath();
    const QString path = Storage::filePath();
    if (!QDir().mkpath(folder)) {
        // mkpath says nothing of why: the first missing part's parent tells.
        QString existing = folder;
        while (!QFileInfo::exists(existing) && existing.size() > 1)
            existing = QFileInfo(existing).absolutePath();
        const int error = ::access(QFile::encodeName(existing).constData(), W_OK) == 0 ? EIO : errno;
        return notSavedText(DurableFile::describeWriteError(error), existing);
    }
    const HistoryLock lock(folder, lockBound);
    if (!lock.isHeld() && !lock.isNeedless())
        return notSavedText(lock.failure(), folder);

    Contents current = readFile(path, Repair::none, threads);
    switch (current.outcome) {
    case Outcome::missing:
    case Outcome::read:
        break;
    case Outcome::malformed:
        // Its bytes are kept aside: the rows of the others start from an empty list.
        if (!current.bytes.isEmpty())
            copyAside(path, current.bytes);
        break;
    case Outcome::unopenable: {
        // A history that cannot be read is never written over: it goes aside first, or nothing
        // is saved.
        QString detail;
        if (!renameAside(path, detail))
            return refusalText(path, current.failure, detail);
        break;
    }
    }
    QList<BuildItem> merged = merge(current.items);
    if (applied) {
        applied->read = true;
        applied->found = current.outcome == Outcome::read;
        applied->before = current.items;
        applied->after = merged;
    }
    // Nothing changes: nothing is written (a missing history stays missing).
    if (!always && merged == current.items &&
        (current.outcome == Outcome::read ||
         (current.outcome == Outcome::missing && merged.isEmpty()))) {
        if (applied)
            applied->stamp = Storage::stamp();
        return std::nullopt;
    }

    // A row without a valid date would be written as one that never reads back, and would make
    // the whole history unreadable: such a list is not written at all.
    for (const BuildItem &item : std::as_const(merged)) {
        if (!item.date.isValid())
            return QCoreApplication::translate(
                "Storage", "Historique non enregistré (ligne sans date valide)");
    }
    // Each row made into its text apart, on a few threads, then the whole written at once.
    QList<size_t> digests(merged.size());
    QList<QByteArray> elements(merged.size());
    {
        const BuildItem *rows = merged.constData();
        size_t *digestSlots = digests.data();
        QByteArray *elementSlots = elements.data();
        HistoryText::inPieces(merged.size(), [&](qsizetype from, qsizetype end) {
            for (qsizetype k = from; k < end; ++k) {
                const QJsonObject object = rows[k].toJson();
                digestSlots[k] = HistoryChanges::digest(object);
                elementSlots[k] = HistoryText::indentedElement(object);
            }
        }, threads);
    }
    const QByteArray bytes = HistoryText::indentedArray(elements);
    elements = {};
    // A link to nothing is written through: the file is made where the link points.
    const QString target = danglingTarget(path);
    if (const auto failure = DurableFile::replace(path, bytes)) {
        if (applied)
            applied->after = current.items;
        if (!target.isEmpty())
            return QCoreApplication::translate(
                       "Storage", "Historique non enregistré : %1 est un lien vers %2, qui ne "
                                  "peut pas être créé (%3). Rends ce dossier accessible, ou "
                                  "supprime le lien.")
                .arg(path, target, *failure);
        return notSavedText(*failure, folder);
    }
    if (applied) {
        applied->stamp = Storage::stamp();
        applied->digests = std::move(digests);
    }
    return std::nullopt;
}

} // namespace

namespace Storage {

QString folderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove");
}

QString filePath() {
    return folderPath() + QLatin1Char('/') + fileName;
}

QByteArray stamp() {
    struct stat status {};
    if (::stat(QFile::encodeName(filePath()).constData(), &status) != 0)
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino)) + ':' +
           QByteArray::number(qint64(status.st_size)) + ':' +
           QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(status.st_mtim.tv_nsec));
}

std::optional<QString> save(const QList<BuildItem> &items) {
    return writeLocked([&items](const QList<BuildItem> &) { return items; }, true, nullptr);
}

std::optional<QString> apply(const HistoryChanges &changes, Applied *applied, int threads) {
    return writeLocked(
        [&changes](const QList<BuildItem> &current) { return changes.appliedTo(current); },
        false, applied, threads);
}

LoadResult load() {
    const QString path = filePath();
    removeStaleTemporaries(QFileInfo(path).absolutePath());
    SendingMark::removeStale(QFileInfo(path).absolutePath());
    Contents contents = readFile(path, Repair::cutSends, readersOfKeptRows);
    LoadResult result;
    // Not a missing history like any other: the rows may be where the link points, out of reach.
    if (const QString target = danglingTarget(path); !target.isEmpty())
        result.warning = QCoreApplication::translate(
                             "Storage", "Historique introuvable : %1 est un lien vers %2, qui "
                                        "n'existe pas ; la liste repart vide et sera enregistrée "
                                        "là.")
                             .arg(path, target);
    result.items = std::move(contents.items);
    result.interrupted = contents.repaired;
    result.repaired = int(contents.repaired.size());
    switch (contents.outcome) {
    case Outcome::missing:
    case Outcome::read:
        break;
    case Outcome::malformed:
        // An empty file holds no rows to lose.
        if (!contents.bytes.isEmpty())
            copyAside(path, contents.bytes);
        break;
    case Outcome::unopenable: {
        QString detail;
        if (renameAside(path, detail))
            result.warning = QCoreApplication::translate(
                                 "Storage", "Historique illisible (%1) : mis de côté sous le "
                                            "nom %2 ; la liste repart vide.")
                                 .arg(contents.failure, detail);
        else
            result.warning = refusalText(path, contents.failure, detail);
        break;
    }
    }
    return result;
}

QList<BuildItem> read() {
    return readFile(filePath()).items;
}

QByteArray readLines() {
    const QString path = filePath();
    const Contents contents = readBytes(path);
    if (contents.outcome != Outcome::malformed)
        return {};
    const std::optional<QList<QByteArrayView>> elements = HistoryText::elements(contents.bytes);
    if (!elements)
        return {};
    const QString folder = QFileInfo(path).absolutePath();
    QList<QByteArray> lines(elements->size());
    QByteArray *places = lines.data();
    const bool read = readRows(
        *elements,
        [places, &folder](qsizetype k, BuildItem &&row) {
            if (cutOff(row, folder))
                row.markInterrupted();
            places[k] = QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact);
        },
        readersOfTransientRows);
    if (!read)
        return {};
    qsizetype total = 0;
    for (const QByteArray &line : std::as_const(lines))
        total += line.size() + 1;
    QByteArray text;
    text.reserve(total);
    for (QByteArray &line : lines) {
        text.append(line);
        text.append('\n');
        line = {};
    }
    return text;
}

} // namespace Storage
