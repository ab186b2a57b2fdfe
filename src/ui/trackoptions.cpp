#include "trackoptions.h"

#include "playtrack.h"

TrackOptions::TrackOptions(QObject *parent)
    : QAbstractListModel(parent) {}

int TrackOptions::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(PlayTrack::all().size());
}

QVariant TrackOptions::data(const QModelIndex &index, int role) const {
    const QList<PlayTrack> tracks = PlayTrack::all();
    if (!index.isValid() || index.row() < 0 || index.row() >= tracks.size())
        return {};
    const PlayTrack track = tracks.at(index.row());
    switch (role) {
    case ValueRole:
        return track.apiName();
    case TextRole:
    case Qt::DisplayRole:
        return track.label();
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackOptions::roleNames() const {
    return {{ValueRole, "value"}, {TextRole, "text"}};
}

int TrackOptions::indexOfValue(const QString &raw) const {
    const QList<PlayTrack> tracks = PlayTrack::all();
    for (int i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i).apiName() == raw)
            return i;
    }
    return -1;
}

QString TrackOptions::valueAt(int index) const {
    const QList<PlayTrack> tracks = PlayTrack::all();
    return index >= 0 && index < tracks.size() ? tracks.at(index).apiName() : QString();
}
