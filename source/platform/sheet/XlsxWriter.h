#pragma once
// Writes .xlsx files. The writer streams rows in order (rows must be written top to bottom), so exports
// of any size use little memory. The file appears only when commit() succeeds: until then everything goes
// to a temporary file beside it, which abandon() (or destruction without commit) removes.
#include "platform/sheet/Workbook.h"

#include <functional>
#include <memory>

namespace senvara::platform {

namespace sheet {

class XlsxWriter {
public:
    explicit XlsxWriter(const QString &fileName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    bool ok() const;
    QString error() const;

    bool addSheet(const QString &name);
    // Column widths (characters) and row heights (points); widths before the first row is written.
    void setColumnWidth(int firstCol, int lastCol, double width);
    void setRowHeight(int row, double height);
    void writeCell(int row, int col, const Cell &cell, const CellStyle &style = {});
    void writeText(int row, int col, const QString &text, const CellStyle &style = {});
    void writeNumber(int row, int col, double value, const CellStyle &style = {});
    void writeBlank(int row, int col, const CellStyle &style);
    void merge(const Range &range, const QString &text, const CellStyle &style = {});

    // Finishes the workbook and moves it to its name (replacing an older file). False with error() set
    // when anything failed; the target is then untouched.
    bool commit();
    void abandon();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Saves a whole workbook. progress(rowsDone, rowsTotal) returns false to cancel; a cancelled or failed
// save leaves no file behind. The error text is set on failure ("已取消" when cancelled).
bool SaveXlsx(const Workbook &book, const QString &fileName, QString *error = nullptr,
              const std::function<bool(qint64, qint64)> &progress = {});

} // namespace sheet

} // namespace senvara::platform
