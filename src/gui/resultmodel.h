// SPDX-License-Identifier: MIT
// The rows of the result list: the headword (stored bytes, shown converted), the dictionary's name
// and the row picture. A plain table model, so 5000 rows cost two strings each and no widget item;
// rows appended inside an update bracket reach the view in one insertion at its end.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lexivo {

class TResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TResultModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Opens and closes the update bracket; brackets nest.
    void BeginUpdate();
    void EndUpdate();
    /// Removes every row (pending ones too).
    void Clear();
    /// Appends a row and returns its number (counting rows still pending in a bracket).
    int32_t Append(std::string title, const QString &dictionary);
    /// All rows, those pending in a bracket included.
    int32_t TotalRows() const;

    void SetImageIndex(int32_t row, int imageIndex);
    int ImageIndex(int32_t row) const;
    /// Caption (headword) and second column of a row, pending or shown.
    QString Caption(int32_t row) const;
    QString Dictionary(int32_t row) const;
    /// The headword of a row as stored bytes; empty for no such row.
    std::string StoredCaption(int32_t row) const;

    void SetFirstColumnCaption(const QString &caption);
    QString FirstColumnCaption() const;
    void SetImages(const std::array<QIcon, 2> &images);

private:
    struct Row
    {
        std::string Title;  // stored bytes
        QString Dictionary; // the dictionary's name
        int8_t Image = 0;
    };
    const Row *RowAt(int32_t row) const;
    Row *RowAt(int32_t row);

    std::vector<Row> Rows;    // rows the view knows
    std::vector<Row> Pending; // rows appended inside the bracket
    int UpdateDepth = 0;
    QString FirstCaption;
    std::array<QIcon, 2> Images;
};

} // namespace lexivo
