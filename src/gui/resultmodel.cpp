// SPDX-License-Identifier: MIT
#include "resultmodel.h"

#include "gbqt.h"
#include "store/messages.h"

namespace lexivo {

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent), m_firstCaption(utf8ToQt(msg::kEntriesColumn))
{
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table; an item has no child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    // Only published rows are shown; rows held back during an update are out of range here.
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) {
        return {};
    }
    const Row &row = m_rows[static_cast<size_t>(index.row())];
    // The tooltip repeats the display text, so a cut-off title or dictionary name can still be
    // read in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return index.column() == 0 ? toQt(row.Title) : row.Dictionary;
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        // An image index of 1 shows the second icon; every other value, -1 included, shows the
        // first.
        return m_images[row.Image == 1 ? 1 : 0];
    }
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? m_firstCaption : QStringLiteral("词典");
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultModel::beginUpdate()
{
    // Updates nest. While the depth is above zero, appended rows wait in m_pending where views
    // cannot see them.
    ++m_updateDepth;
}

void ResultModel::endUpdate()
{
    // A call without a matching beginUpdate is ignored. Only the outermost end publishes, and only
    // if rows are waiting.
    if (m_updateDepth == 0 || --m_updateDepth > 0 || m_pending.empty()) {
        return;
    }
    // All waiting rows go in with one insert notice. With 10 rows shown and 5 waiting, rows 10..14
    // are announced.
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(m_pending.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    endInsertRows();
}

void ResultModel::clear()
{
    // Waiting rows are dropped too, and the update depth is left as it is. Views get a reset only
    // if they had rows.
    m_pending.clear();
    if (m_rows.empty()) {
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int32_t ResultModel::append(const Hit &hit, std::string title, const QString &dictionary)
{
    // The row number counts waiting rows as well. Because waiting rows are appended in order at
    // the end, the number stays valid once they are published.
    const int32_t row = totalRows();
    Row added{hit, std::move(title), dictionary, 0};
    if (m_updateDepth > 0) {
        m_pending.push_back(std::move(added));
    } else {
        beginInsertRows({}, row, row);
        m_rows.push_back(std::move(added));
        endInsertRows();
    }
    return row;
}

int32_t ResultModel::totalRows() const
{
    return static_cast<int32_t>(m_rows.size() + m_pending.size());
}

const ResultModel::Row *ResultModel::rowAt(int32_t row) const
{
    if (row < 0) {
        return nullptr;
    }
    const auto r = static_cast<size_t>(row);
    if (r < m_rows.size()) {
        return &m_rows[r];
    }
    // Numbers past the published rows index into the waiting ones. With 10 published rows, row 12
    // is m_pending[2].
    if (r - m_rows.size() < m_pending.size()) {
        return &m_pending[r - m_rows.size()];
    }
    return nullptr;
}

ResultModel::Row *ResultModel::rowAt(int32_t row)
{
    // The non-const form reuses the const lookup, so both follow the same rules for published and
    // waiting rows.
    return const_cast<Row *>(static_cast<const ResultModel *>(this)->rowAt(row));
}

std::optional<Hit> ResultModel::hit(int32_t row) const
{
    const Row *r = rowAt(row);
    return r == nullptr ? std::nullopt : std::optional<Hit>(r->Found);
}

void ResultModel::setImageIndex(int32_t row, int imageIndex)
{
    Row *r = rowAt(row);
    // An unknown row or an unchanged index does nothing, so no needless repaint is signalled.
    if (r == nullptr || r->Image == imageIndex) {
        return;
    }
    r->Image = static_cast<int8_t>(imageIndex);
    // Only a published row is announced, since views do not know waiting rows yet; those show the
    // new icon when published.
    if (row < static_cast<int32_t>(m_rows.size())) {
        const QModelIndex cell = index(row, 0);
        emit dataChanged(cell, cell, {Qt::DecorationRole});
    }
}

int ResultModel::imageIndex(int32_t row) const
{
    const Row *r = rowAt(row);
    // -1 marks a row that does not exist.
    return r == nullptr ? -1 : r->Image;
}

QString ResultModel::caption(int32_t row) const
{
    const Row *r = rowAt(row);
    return r == nullptr ? QString() : toQt(r->Title);
}

QString ResultModel::dictionary(int32_t row) const
{
    const Row *r = rowAt(row);
    return r == nullptr ? QString() : r->Dictionary;
}

std::string ResultModel::storedCaption(int32_t row) const
{
    const Row *r = rowAt(row);
    // This returns the title in its stored encoding, unlike caption, which converts it for
    // display.
    return r == nullptr ? std::string() : r->Title;
}

void ResultModel::setFirstColumnCaption(const QString &caption)
{
    // The header is announced as changed only when the caption really changes.
    if (caption == m_firstCaption) {
        return;
    }
    m_firstCaption = caption;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

QString ResultModel::firstColumnCaption() const
{
    return m_firstCaption;
}

void ResultModel::setImages(const std::array<QIcon, 2> &images)
{
    // No change is signalled, so views show the new icons only when they next ask for them.
    m_images = images;
}

} // namespace lexivo
