#include "storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString fileName = QStringLiteral("items.json");
const QString unreadablePrefix = QStringLiteral("items.json.unreadable-");

QString folderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove");
}

// What reading the file found: a missing file is not the same as an unreadable one, because
// only an unreadable one holds rows that the next save would destroy.
enum class Outcome { missing, unreadable, read };

struct Contents {
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
    QList<BuildItem> items;
};

Contents readFile(const QString &path) {
    Contents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        // Without its bytes there is nothing to keep aside either; the next save still cannot
        // lose anything we could have read.
        contents.outcome = Outcome::unreadable;
        return contents;
    }
    contents.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        contents.outcome = Outcome::unreadable;
        contents.bytes.clear();
        return contents;
    }
    contents.outcome = Outcome::unreadable;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return contents;

    const QJsonArray array = document.array();
    QList<BuildItem> items;
    items.reserve(array.size());
    for (const QJsonValue &value : array) {
        auto item = BuildItem::fromJson(value);
        if (!item)
            return contents;
        if (item->status == BuildItem::Status::uploading) {
            // The send was cut off when the application ended.
            item->status = BuildItem::Status::failed;
            item->detail = QStringLiteral("Envoi interrompu");
        }
        items.append(std::move(*item));
    }
    contents.outcome = Outcome::read;
    contents.items = std::move(items);
    return contents;
}

// Writes into a temporary file beside the target, then moves it over: a reader never sees a
// half-written file, and a failure leaves the old one as it was. Failures are silent.
void writeAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

bool sameBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == bytes;
}

// Keeps the exact bytes of a rejected history next to it, once: a later start-up over the same
// bad file finds its copy and makes no other.
void keepAside(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList copies =
        folder.entryList({unreadablePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &copy : copies) {
        if (sameBytes(folder.filePath(copy), bytes))
            return;
    }

    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss")) +
        QLatin1Char('Z');
    QString target = folder.filePath(unreadablePrefix + stamp);
    // Another rejected file copied within the same second keeps its own copy.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder.filePath(unreadablePrefix + stamp + QLatin1Char('-') + QString::number(n));

    writeAtomically(target, bytes);
}

} // namespace

namespace Storage {

QString fileURL() {
    const QString folder = folderPath();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

void save(const QList<BuildItem> &items) {
    QJsonArray array;
    for (const BuildItem &item : items) {
        // A row without a valid date would be written as one that never reads back, and would
        // make the whole history unreadable: such a list is not written at all.
        if (!item.date.isValid())
            return;
        array.append(item.toJson());
    }
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);

    writeAtomically(fileURL(), bytes);
}

QList<BuildItem> loadAtStartup() {
    const QString path = fileURL();
    Contents contents = readFile(path);
    // An empty file holds no rows to lose.
    if (contents.outcome == Outcome::unreadable && !contents.bytes.isEmpty())
        keepAside(path, contents.bytes);
    return std::move(contents.items);
}

QList<BuildItem> read() {
    return readFile(folderPath() + QLatin1Char('/') + fileName).items;
}

} // namespace Storage
