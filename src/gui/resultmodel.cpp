// SPDX-License-Identifier: MIT
#include "resultmodel.h"

#include "gbqt.h"

namespace lexivo {

TResultModel::TResultModel(QObject *parent) : QAbstractTableModel(parent), FirstCaption(QStringLiteral("词条")) {}

int TResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) {
        return {};
    }
    const Row &row = Rows[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return index.column() == 0 ? ToQt(row.Title) : row.Dictionary;
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return Images[row.Image == 1 ? 1 : 0];
    }
    return {};
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? FirstCaption : QStringLiteral("词典");
}

Qt::ItemFlags TResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TResultModel::BeginUpdate()
{
    ++UpdateDepth;
}

void TResultModel::EndUpdate()
{
    if (UpdateDepth == 0 || --UpdateDepth > 0 || Pending.empty()) {
        return;
    }
    const int first = static_cast<int>(Rows.size());
    beginInsertRows({}, first, first + static_cast<int>(Pending.size()) - 1);
    Rows.insert(Rows.end(), std::make_move_iterator(Pending.begin()), std::make_move_iterator(Pending.end()));
    Pending.clear();
    endInsertRows();
}

void TResultModel::Clear()
{
    Pending.clear();
    if (Rows.empty()) {
        return;
    }
    beginResetModel();
    Rows.clear();
    endResetModel();
}

int32_t TResultModel::Append(std::string title, const QString &dictionary)
{
    const int32_t row = TotalRows();
    Row added{std::move(title), dictionary, 0};
    if (UpdateDepth > 0) {
        Pending.push_back(std::move(added));
    } else {
        beginInsertRows({}, row, row);
        Rows.push_back(std::move(added));
        endInsertRows();
    }
    return row;
}

int32_t TResultModel::TotalRows() const
{
    return static_cast<int32_t>(Rows.size() + Pending.size());
}

const TResultModel::Row *TResultModel::RowAt(int32_t row) const
{
    if (row < 0) {
        return nullptr;
    }
    const auto r = static_cast<size_t>(row);
    if (r < Rows.size()) {
        return &Rows[r];
    }
    if (r - Rows.size() < Pending.size()) {
        return &Pending[r - Rows.size()];
    }
    return nullptr;
}

TResultModel::Row *TResultModel::RowAt(int32_t row)
{
    return const_cast<Row *>(static_cast<const TResultModel *>(this)->RowAt(row));
}

void TResultModel::SetImageIndex(int32_t row, int imageIndex)
{
    Row *r = RowAt(row);
    if (r == nullptr || r->Image == imageIndex) {
        return;
    }
    r->Image = static_cast<int8_t>(imageIndex);
    if (row < static_cast<int32_t>(Rows.size())) {
        const QModelIndex cell = index(row, 0);
        emit dataChanged(cell, cell, {Qt::DecorationRole});
    }
}

int TResultModel::ImageIndex(int32_t row) const
{
    const Row *r = RowAt(row);
    return r == nullptr ? -1 : r->Image;
}

QString TResultModel::Caption(int32_t row) const
{
    const Row *r = RowAt(row);
    return r == nullptr ? QString() : ToQt(r->Title);
}

QString TResultModel::Dictionary(int32_t row) const
{
    const Row *r = RowAt(row);
    return r == nullptr ? QString() : r->Dictionary;
}

std::string TResultModel::StoredCaption(int32_t row) const
{
    const Row *r = RowAt(row);
    return r == nullptr ? std::string() : r->Title;
}

void TResultModel::SetFirstColumnCaption(const QString &caption)
{
    if (caption == FirstCaption) {
        return;
    }
    FirstCaption = caption;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

QString TResultModel::FirstColumnCaption() const
{
    return FirstCaption;
}

void TResultModel::SetImages(const std::array<QIcon, 2> &images)
{
    Images = images;
}

} // namespace lexivo
