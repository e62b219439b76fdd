// SPDX-License-Identifier: MIT
// The rows of the result list: for each hit its headword (stored bytes, shown converted), the
// dictionary's name and the row picture, and the hit itself, so a row always knows which entry it
// stands for. A plain table model, so 5000 rows cost two strings each and no widget item; rows
// appended inside an update bracket reach the view in one insertion at its end.
#pragma once

#include "search/shelf.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexivo {

class ResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResultModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Opens and closes the update bracket; brackets nest.
    void beginUpdate();
    void endUpdate();
    /// Removes every row (pending ones too).
    void clear();
    /// Appends a row for a hit and returns its number (counting rows still pending in a bracket).
    int32_t append(const Hit &hit, std::string title, const QString &dictionary);
    /// All rows, those pending in a bracket included.
    int32_t totalRows() const;

    /// The hit a row stands for; nothing for no such row.
    std::optional<Hit> hit(int32_t row) const;
    void setImageIndex(int32_t row, int imageIndex);
    int imageIndex(int32_t row) const;
    /// Caption (headword) and second column of a row, pending or shown.
    QString caption(int32_t row) const;
    QString dictionary(int32_t row) const;
    /// The headword of a row as stored bytes; empty for no such row.
    std::string storedCaption(int32_t row) const;

    void setFirstColumnCaption(const QString &caption);
    QString firstColumnCaption() const;
    void setImages(const std::array<QIcon, 2> &images);

private:
    struct Row
    {
        Hit Found;
        std::string Title;  // stored bytes
        QString Dictionary; // the dictionary's name
        int8_t Image = 0;
    };
    const Row *rowAt(int32_t row) const;
    Row *rowAt(int32_t row);

    std::vector<Row> m_rows;    // rows the view knows
    std::vector<Row> m_pending; // rows appended inside the bracket
    int m_updateDepth = 0;
    QString m_firstCaption;
    std::array<QIcon, 2> m_images;
};

/// Keeps a result model's update bracket open for a scope, however it is left.
class ResultUpdate
{
public:
    explicit ResultUpdate(ResultModel &model) : m_model(model) { m_model.beginUpdate(); }
    ~ResultUpdate() { m_model.endUpdate(); }
    ResultUpdate(const ResultUpdate &) = delete;
    ResultUpdate &operator=(const ResultUpdate &) = delete;

private:
    ResultModel &m_model;
};

} // namespace lexivo
