#pragma once
// The rows of a long read-only list, kept as they were read: one typed column per grid column and no object per
// cell or per row. A text column holds each distinct text once and a small code per row while its texts repeat
// (kinds, units, operators, days), or its characters in one pool when they do not (document and material numbers);
// numbers are plain arrays. A cell becomes a QVariant only when someone reads it (a painted cell, an export), and it
// gives back exactly the value that was stored: a text as a QString, a double as a double, an int as an int, any
// other value as it was given.
//
// A grid shows a store through its view order (TdxTreeList::rowStore); the store itself knows nothing of sorting,
// filtering or widgets.
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace senvara::platform {

class TdxRowStore {
public:
    explicit TdxRowStore(int columns = 0);
    ~TdxRowStore();
    TdxRowStore(const TdxRowStore &) = delete;
    TdxRowStore &operator=(const TdxRowStore &) = delete;

    int columnCount() const { return int(m_columns.size()); }
    // Grows to at least columns (the new ones empty).
    void setColumnCount(int columns);
    qsizetype rowCount() const { return m_rows; }
    void reserve(qsizetype rows);
    // Drops every row (the columns stay).
    void clear();
    // Gives back the room the columns grew into beyond their rows (once the last row is in).
    void squeeze();

    // ---- filling: a new row, then its cells by column; a cell never set is empty (an invalid value)
    qsizetype appendRow();
    // Appends count rows at once; the first one's number.
    qsizetype appendRows(qsizetype count);
    void setText(qsizetype row, int column, QStringView text);
    void setNumber(qsizetype row, int column, double value);
    // Any value: texts and doubles take the typed paths; an invalid value empties the cell.
    void setValue(qsizetype row, int column, const QVariant &value);
    // A column's cells of count rows from row on, as setText takes them, from values stride apart (a column of
    // rows as read): a text as it is, without a copy; any other value by its text (an empty value as an empty text).
    void setTexts(qsizetype row, int column, const QVariant *values, qsizetype count, qsizetype stride);

    // ---- reading
    QVariant value(qsizetype row, int column) const;
    bool hasValue(qsizetype row, int column) const;
    // The cell as a number: a number, a Boolean, or a text that reads as one (trimmed); false otherwise (ok as
    // TdxTreeListNode::number takes it).
    bool number(qsizetype row, int column, double &out) const;
    // A text cell's characters without a copy (valid until the cell or the store changes); false for other cells.
    bool textView(qsizetype row, int column, QStringView &text) const;

    // Texts kept once per distinct value: the code of a row's text (-1 when the cell is empty or the column keeps
    // its texts in a pool) and the texts by code. Lets work that depends only on the value (a sort key, the sign
    // of a movement kind) be done once per distinct text.
    bool isCodedText(int column) const;
    qint32 textCode(qsizetype row, int column) const;
    const std::vector<QString> &codedTexts(int column) const;

    // What the store holds on the heap, in bytes (its arrays as allocated, its texts, their look-up tables).
    size_t memoryBytes() const;

    struct TColumn;

private:
    TColumn &col(int column);
    std::vector<std::unique_ptr<TColumn>> m_columns;
    qsizetype m_rows = 0;
};

} // namespace senvara::platform
