#pragma once

#include "buildlistmodel.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QStringList>

// The entries of the package filter: "Toutes les apps" first, then each package name of the
// build list once, in code-point order. Kept up to date from the build list's own change signals,
// one row at a time: an added or removed row costs a hash look-up and, for a package that comes
// or goes, one binary search; only a reset of the list counts all its rows again (once, then one
// sort of the distinct names). The window reads entries through the model and the functions
// below, never by copying the list.
class PackageListModel : public QAbstractListModel {
    Q_OBJECT
    // The number of package names (the "all" entry not counted).
    Q_PROPERTY(int packageCount READ packageCount NOTIFY namesChanged)
    // Changes whenever the names change, so that bindings on indexOf() are evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY namesChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, ValueRole };

    explicit PackageListModel(BuildListModel *source, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QStringList &names() const { return m_names; }
    [[nodiscard]] int packageCount() const { return int(m_names.size()); }
    [[nodiscard]] int revision() const { return m_revision; }

    // The entry of a package (1 for the first name), or -1 when it is not listed; found by
    // binary search.
    Q_INVOKABLE [[nodiscard]] int indexOf(const QString &package) const;
    // The package of an entry; null for the "all" entry and out of range.
    Q_INVOKABLE [[nodiscard]] QVariant valueAt(int index) const;
    // The widest entry's advance in `font`, no wider than `limit` (measuring stops there). Names
    // are measured once each and only again when the font changes.
    Q_INVOKABLE [[nodiscard]] qreal widestText(const QFont &font, qreal limit) const;

    // Code-point order without converting: UTF-16 order, except that surrogates (code points
    // above U+FFFF) come after U+E000–U+FFFF.
    [[nodiscard]] static bool codePointLess(const QString &a, const QString &b);

Q_SIGNALS:
    void namesChanged();

private:
    void rebuild();
    // Rows first..last of the source, just inserted.
    void addMany(int first, int last);
    void add(const QString &name);
    void drop(const QString &name);
    void changed();

    BuildListModel *m_source;
    // The package name of each source row, as last seen: a changed row is compared with it.
    QStringList m_rowNames;
    QHash<QString, int> m_counts;
    QStringList m_names;
    int m_revision = 0;
    mutable QFont m_measuredFont;
    mutable qreal m_widest = -1;
    mutable qreal m_widestLimit = -1;
};
