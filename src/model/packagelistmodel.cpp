#include "packagelistmodel.h"

#include <QFontMetricsF>
#include <algorithm>

namespace {

// Above this many rows inserted at once, the names are counted again from scratch.
constexpr int bulkRows = 64;

} // namespace

PackageListModel::PackageListModel(BuildListModel *source, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source) {
    connect(source, &QAbstractItemModel::modelReset, this, &PackageListModel::rebuild);
    connect(source, &QAbstractItemModel::layoutChanged, this, &PackageListModel::rebuild);
    connect(source, &QAbstractItemModel::rowsMoved, this, &PackageListModel::rebuild);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                // Many rows at once (the history read at start-up, piece by piece): counted in
                // one pass, their new names announced as one change.
                if (last - first >= bulkRows) {
                    addMany(first, last);
                    return;
                }
                const QList<BuildItem> &items = m_source->items();
                QStringList added;
                added.reserve(last - first + 1);
                for (int row = first; row <= last; ++row)
                    added.append(items.at(row).packageName);
                m_rowNames.insert(first, added.size(), QString());
                for (int k = 0; k < added.size(); ++k) {
                    m_rowNames[first + k] = added.at(k);
                    add(added.at(k));
                }
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                const QStringList removed = m_rowNames.mid(first, last - first + 1);
                m_rowNames.remove(first, last - first + 1);
                for (const QString &name : removed)
                    drop(name);
            });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                if (!roles.isEmpty() && !roles.contains(BuildListModel::PackageNameRole))
                    return;
                const QList<BuildItem> &items = m_source->items();
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const QString &now = items.at(row).packageName;
                    if (now == m_rowNames.at(row))
                        continue;
                    const QString before = m_rowNames.at(row);
                    m_rowNames[row] = now;
                    add(now);
                    drop(before);
                }
            });
    rebuild();
}

int PackageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_names.size()) + 1;
}

QVariant PackageListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return index.row() == 0 ? tr("Toutes les apps") : m_names.at(index.row() - 1);
    case ValueRole:
        return valueAt(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> PackageListModel::roleNames() const {
    return {{TextRole, "text"}, {ValueRole, "value"}};
}

int PackageListModel::indexOf(const QString &package) const {
    const auto found = std::lower_bound(m_names.cbegin(), m_names.cend(), package, codePointLess);
    if (found == m_names.cend() || *found != package)
        return -1;
    return int(found - m_names.cbegin()) + 1;
}

QVariant PackageListModel::valueAt(int index) const {
    if (index < 1 || index > m_names.size())
        return {};
    return m_names.at(index - 1);
}

qreal PackageListModel::widestText(const QFont &font, qreal limit) const {
    if (m_widest >= 0 && font == m_measuredFont && limit == m_widestLimit)
        return m_widest;
    m_measuredFont = font;
    m_widestLimit = limit;
    const QFontMetricsF metrics(font);
    qreal widest = metrics.horizontalAdvance(tr("Toutes les apps"));
    for (const QString &name : m_names) {
        if (widest >= limit)
            break;
        widest = qMax(widest, metrics.horizontalAdvance(name));
    }
    m_widest = qMin(widest, limit);
    return m_widest;
}

bool PackageListModel::codePointLess(const QString &a, const QString &b) {
    const qsizetype length = qMin(a.size(), b.size());
    const QChar *left = a.constData();
    const QChar *right = b.constData();
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = left[i].unicode();
        char16_t y = right[i].unicode();
        if (x == y)
            continue;
        // Both at or above the surrogates: move the surrogates above the rest of the plane.
        if (x >= 0xD800 && y >= 0xD800) {
            x = (x >= 0xE000) ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = (y >= 0xE000) ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y;
    }
    return a.size() < b.size();
}

void PackageListModel::rebuild() {
    beginResetModel();
    const QList<BuildItem> &items = m_source->items();
    m_rowNames.clear();
    m_rowNames.reserve(items.size());
    m_counts.clear();
    for (const BuildItem &item : items) {
        m_rowNames.append(item.packageName);
        ++m_counts[item.packageName];
    }
    m_names = m_counts.keys();
    std::sort(m_names.begin(), m_names.end(), codePointLess);
    m_widest = -1;
    endResetModel();
    changed();
}

void PackageListModel::addMany(int first, int last) {
    const QList<BuildItem> &items = m_source->items();
    QStringList added;
    added.reserve(last - first + 1);
    QStringList fresh;
    for (int row = first; row <= last; ++row) {
        const QString &name = items.at(row).packageName;
        added.append(name);
        if (m_counts[name]++ == 0)
            fresh.append(name);
    }
    if (first == m_rowNames.size()) {
        m_rowNames.append(added);
    } else {
        m_rowNames.insert(first, added.size(), QString());
        std::copy(added.cbegin(), added.cend(), m_rowNames.begin() + first);
    }
    if (fresh.isEmpty())
        return;
    std::sort(fresh.begin(), fresh.end(), codePointLess);
    QStringList merged;
    merged.reserve(m_names.size() + fresh.size());
    std::merge(m_names.cbegin(), m_names.cend(), fresh.cbegin(), fresh.cend(),
               std::back_inserter(merged), codePointLess);
    beginResetModel();
    m_names = std::move(merged);
    m_widest = -1;
    endResetModel();
    changed();
}

void PackageListModel::add(const QString &name) {
    int &count = m_counts[name];
    if (count++ > 0)
        return;
    const auto at = std::lower_bound(m_names.cbegin(), m_names.cend(), name, codePointLess);
    const int position = int(at - m_names.cbegin());
    beginInsertRows({}, position + 1, position + 1);
    m_names.insert(position, name);
    endInsertRows();
    if (m_widest >= 0 && m_widest < m_widestLimit)
        m_widest = qMin(qMax(m_widest, QFontMetricsF(m_measuredFont).horizontalAdvance(name)),
                        m_widestLimit);
    changed();
}

void PackageListModel::drop(const QString &name) {
    const auto found = m_counts.find(name);
    if (found == m_counts.end() || --found.value() > 0)
        return;
    m_counts.erase(found);
    const int position = indexOf(name) - 1;
    if (position < 0)
        return;
    beginRemoveRows({}, position + 1, position + 1);
    m_names.removeAt(position);
    endRemoveRows();
    // The widest name may have gone: measured again when next asked.
    m_widest = -1;
    changed();
}

void PackageListModel::changed() {
    ++m_revision;
    Q_EMIT namesChanged();
}
