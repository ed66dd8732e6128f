#pragma once
// Excel export of grids and datasets.
//
// A grid is first copied into a staging table (one field per exported column plus the hidden row mark "TAG",
// and a "合计" totals record), then written as an .xlsx workbook: the title in row 1 (merged, by the class of
// the grid's form), column headers in row 2, data from row 3; rows 21 points high, columns 14 characters wide,
// numbers in "#,##0.00", flagged rows bold red. Files are written whole or not at all: a failed or cancelled
// export leaves no file behind.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListColumn;
} // namespace senvara::platform

namespace senvara::toolkit {

// Entries of the grid popup and the modules: ask for a file, export, say "导出成功". True when written.
bool ExportGridToExcel(platform::TdxTreeList *Grid);
// Only the top-level rows whose trimmed cell in Column (column position) equals Value.
bool ExportTreeListRowsToExcel(platform::TdxTreeList *Grid, const QString &Value, int Column);
bool ExportDataSetToExcel(platform::TDataSet *DataSet);

// The title of an export: looked up by the class name of the form that owns Control (a grid or any widget or
// form), ignoring case; false and an empty title when the class has none.
bool GetExportTitle(QObject *Control, QString &Title);
QString ExportTitleOfClass(const QString &className);

// Makes "导出Excel" of the grid popup run ExportGridToExcel. Called once at program start.
void RegisterExcelExport();

// The file the entries write for a name chosen in the save dialog: ".xlsx" as it is, ".xls" becomes the
// ".xlsx" beside it (renamed true); anything else is refused (empty result).
QString ExcelExportFileName(const QString &chosen, bool *renamed = nullptr);

class TExportToExcel {
public:
    TExportToExcel();
    ~TExportToExcel();
    TExportToExcel(const TExportToExcel &) = delete;
    TExportToExcel &operator=(const TExportToExcel &) = delete;

    bool ExportGrid(const QString &FileName, platform::TdxTreeList *Grid);
    bool ExportTreeListRows(const QString &FileName, platform::TdxTreeList *Grid, const QString &Value, int Column);
    bool ExportDataSet(const QString &FileName, platform::TDataSet *DataSet);

    // Staging of a whole-grid export (ExportGrid runs it first; tests read the table it leaves).
    // Returns whether the table holds records.
    bool BuildGridTable(platform::TdxTreeList *Grid);
    bool BuildTreeListRowsTable(platform::TdxTreeList *Grid, const QString &Value, int Column);
    platform::TDataSet &Table() { return *m_table; }
    // Column headers of the staged fields (the field names may carry a suffix to keep them unique).
    const QStringList &Headers() const { return m_headers; }
    // Whether each staged field is numeric.
    const std::vector<bool> &NumericFields() const { return m_numeric; }
    QString Title() const { return m_title; }

    // Progress of long exports: (done, total); returning false cancels (no file is written).
    std::function<bool(qint64, qint64)> OnProgress;
    bool Cancelled() const { return m_cancelled; }
    // The writer's error text after a failed export ("" when the export simply had no records).
    QString LastError() const { return m_error; }

    // Font of the title row.
    static QString TitleFontName();

private:
    bool WriteTable(const QString &fileName, int startRow, bool hideTag);
    bool Tick(qint64 done, qint64 total);
    void Reset();
    QString AddStagingField(const QString &caption, int type);

    std::unique_ptr<platform::TDataSet> m_table;
    QStringList m_headers;
    std::vector<bool> m_numeric;
    QString m_title;
    QString m_error;
    bool m_cancelled = false;
};

// The heading an export writes over a grid column: its caption, after its band's ("领用-数量").
QString ExportedCaption(const platform::TdxTreeListColumn *Column);
// Whether a grid column is exported as a number: tag 1, or the caption holds "数", "金" or "款", or "价" without
// "评价"; never a date column (tag 2).
bool IsNumericExportColumn(int tag, const QString &caption);
// Whether a grid column is exported as dates: a date column, a column sorted as date-times (tag 2), or one whose
// first value that is not blank is a date or date-time; in each case only when every value that is not blank
// reads as a date (otherwise it is exported as text, tag 2 included).
bool IsDateExportColumn(platform::TdxTreeList *Grid, platform::TdxTreeListColumn *Column);

} // namespace senvara::toolkit
