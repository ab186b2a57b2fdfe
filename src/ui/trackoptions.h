#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The release tracks as the track choice offers them: one entry per PlayTrack case, in the
// order of PlayTrack::all(), with the API name and the French label.
class TrackOptions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { ValueRole = Qt::UserRole + 1, TextRole };
    Q_ENUM(Role)

    explicit TrackOptions(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The entry of a raw track value, or -1 when it names no track.
    Q_INVOKABLE [[nodiscard]] int indexOfValue(const QString &raw) const;
    // The API name of an entry, or an empty text outside the list.
    Q_INVOKABLE [[nodiscard]] QString valueAt(int index) const;
};
