#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class TracksController;

// The release tracks as the track choice offers them, with the API name and the French label
// (PlayTrack): every track Play holds for the app named (standard, closed-testing tracks of
// the developer's, form-factor tracks), as the tracks controller read them while the program
// runs; the four standard ones, in the order of PlayTrack::all(), until they were read or
// without an app.
class TrackOptions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Where the tracks are read and kept (appModel.tracks).
    Q_PROPERTY(TracksController *source READ source WRITE setSource NOTIFY sourceChanged)
    // The app whose tracks are offered; empty: the standard ones. Setting it asks the source to
    // read them once.
    Q_PROPERTY(QString packageName READ packageName WRITE setPackageName NOTIFY packageNameChanged)
    // Counts the changes of the entries, for a binding that reads them through indexOfValue().
    Q_PROPERTY(int revision READ revision NOTIFY optionsChanged)
public:
    enum Role { ValueRole = Qt::UserRole + 1, TextRole };
    Q_ENUM(Role)

    explicit TrackOptions(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] TracksController *source() const { return m_source; }
    void setSource(TracksController *source);
    [[nodiscard]] QString packageName() const { return m_package; }
    [[nodiscard]] int revision() const { return m_revision; }
    void setPackageName(const QString &packageName);

    // The entry of a raw track value, or -1 when it names no track offered.
    Q_INVOKABLE [[nodiscard]] int indexOfValue(const QString &raw) const;
    // The API name of an entry, or an empty text outside the list.
    Q_INVOKABLE [[nodiscard]] QString valueAt(int index) const;

Q_SIGNALS:
    void sourceChanged();
    void packageNameChanged();
    // The entries changed (a read came in, another app): indexOfValue() may answer otherwise.
    void optionsChanged();

private:
    void reload();
    void learn();

    QPointer<TracksController> m_source;
    QString m_package;
    QStringList m_names;
    int m_revision = 0;
};
