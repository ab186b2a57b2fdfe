#include "trackoptions.h"

#include "playtrack.h"
#include "trackscontroller.h"

namespace {

QStringList standardNames() {
    QStringList names;
    for (const PlayTrack &track : PlayTrack::all())
        names.append(track.apiName());
    return names;
}

} // namespace

TrackOptions::TrackOptions(QObject *parent)
    : QAbstractListModel(parent)
    , m_names(standardNames()) {}

int TrackOptions::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant TrackOptions::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_names.size())
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case ValueRole:
        return name;
    case TextRole:
    case Qt::DisplayRole:
        return PlayTrack::label(name);
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackOptions::roleNames() const {
    return {{ValueRole, "value"}, {TextRole, "text"}};
}

void TrackOptions::setSource(TracksController *source) {
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &TracksController::knownTracksChanged, this,
                [this](const QString &package) {
                    if (package == m_package)
                        reload();
                });
    }
    Q_EMIT sourceChanged();
    reload();
    learn();
}

void TrackOptions::setPackageName(const QString &packageName) {
    if (packageName == m_package)
        return;
    m_package = packageName;
    Q_EMIT packageNameChanged();
    reload();
    learn();
}

void TrackOptions::learn() {
    if (m_source && !m_package.isEmpty())
        m_source->learnTracks(m_package);
}

void TrackOptions::reload() {
    QStringList names =
        m_source && !m_package.isEmpty() ? m_source->knownTrackNames(m_package) : QStringList();
    if (names.isEmpty())
        names = standardNames();
    if (names == m_names)
        return;
    beginResetModel();
    m_names = names;
    ++m_revision;
    endResetModel();
    Q_EMIT optionsChanged();
}

int TrackOptions::indexOfValue(const QString &raw) const {
    return int(m_names.indexOf(raw));
}

QString TrackOptions::valueAt(int index) const {
    return index >= 0 && index < m_names.size() ? m_names.at(index) : QString();
}
