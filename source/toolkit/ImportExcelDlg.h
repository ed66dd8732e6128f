#pragma once
// The import dialog "数据导入": the user opens an .xls/.xlsx/.csv file, assigns a spreadsheet column to each
// field of the caller's dataset and imports; every spreadsheet row becomes one record of that dataset.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QTabBar;
class QTableView;
class QTableWidget;

namespace senvara::platform {
class TDataSet;
}
namespace senvara::platform::sheet {
class Workbook;
class Sheet;
struct Cell;
} // namespace senvara::platform::sheet

namespace senvara::toolkit {

class TSheetBookModel;

// Shows the dialog over DataSet (whose field definitions are the fields to import; RequiredFields and the
// definitions' own required marks name the fields that must be filled). Returns 1 after an import, 2 when the
// dialog was closed otherwise; Mode is always set to 0.
// A whole-number field of the import that takes only the numbers from Minimum to Maximum (an age): a cell outside
// refuses its row, named with its row and column as a cell that holds no number is.
struct TWholeNumberRange {
    QString Field;
    int Minimum = 0;
    int Maximum = 0;
};

int ImportExcelData(int &Mode, platform::TDataSet *DataSet, int StartColumn, const QString &Caption,
                    const QList<int> &ColumnNumbers = {}, const QStringList &RequiredFields = {},
                    const QList<TWholeNumberRange> &Ranges = {});

// Imports material lines (ten fields "材料编号" … "备注": texts, the quantity "材料数量" and the price "材料单价"
// numbers, so a row whose cell there is no number is refused and named) and hands the table to OnImported when it
// holds records. Nothing happens without OnImported. Captions gives, by field, the column captions a grid of
// such lines exports (its 规格, 领出数量, ...): a sheet the program exported is mapped by them. The mapping of an
// import is kept for the next file of material lines ("材料明细").
void ImportMaterialsFromExcel(const std::function<void(platform::TDataSet *Table)> &OnImported,
                              const QHash<QString, QStringList> &Captions = {});

// The dialog over DataSet (created when not active) with its fields preset to the sheet's columns in their order
// ("按默认列对应"), Captions naming them as ImportMaterialsFromExcel's do, and the mapping kept under KeptKind (none
// when empty). Returns 1 after an import, 2 otherwise.
int ImportMappedSheet(platform::TDataSet *DataSet, const QHash<QString, QStringList> &Captions = {},
                      const QString &KeptKind = QString());

class TImportExcelForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportExcelForm(platform::TDataSet *DataSet, QWidget *parent = nullptr);
    ~TImportExcelForm() override;

    // Mapping sheet: every field "-1", required fields shaded; the field chooser; preset columns.
    void Prepare(int StartColumn, const QList<int> &ColumnNumbers, const QStringList &RequiredFields);
    // The whole numbers a field takes (see TWholeNumberRange).
    void SetWholeNumberRange(const TWholeNumberRange &range);
    // The other headings a field is known by (the captions the program's own exports write for it): a sheet's
    // heading row is found and mapped by them as by the field names.
    void SetFieldCaptions(const QHash<QString, QStringList> &captions);
    // The mapping of an import that went through is kept in the settings under the kind, and a file opened later
    // for an import of the same kind is mapped as it was (a kept heading found in the sheet maps its column; a
    // sheet without headings of its own takes the kept column numbers). Headings the sheet names fields by
    // override it.
    void KeepMappingAs(const QString &kind);
    // The row of the sheet shown that holds its headings (-1 when none was recognised): it and the rows above
    // it (an export's title) are no data.
    int HeadingRow() const { return m_headingRow; }
    // 1 after an import, 2 otherwise.
    int Result() const { return m_result; }

    // Loads a file into the data book (as "打开Excel" does after the file dialog). On failure the book keeps
    // its former content, the message "无效的Excel格式或文件正被其他程序使用中！" is shown and false returned.
    bool OpenFile(const QString &fileName);
    void acOpenExecute();
    void acGetExecute();
    void acCloseExecute();
    // Assigns each field its preset column (the caller's column number, or its position plus the start column).
    void acPresetExecute();
    // A click on a data-book cell: lays the field chooser over it and remembers the cell.
    void cxSpreadSheetClick(int row, int column);
    // The user chose entry index of the field chooser (0 = the empty entry).
    void cbbFieldChange(int index);

    // Data column assigned to a field (-1 when none), as the mapping sheet holds it.
    int ColumnOfField(int fieldIndex) const;
    QString FieldOfColumn(int column) const;
    const QList<int> &PresetColumns() const { return m_preset; }
    // Whether a row of the sheet shown holds the titles: a mapped cell names its own field. Such rows above the
    // data are skipped on import; TitleRowsSkipped tells how many the last import skipped.
    bool IsTitleRow(int row) const;
    int TitleRowsSkipped() const { return m_titleRowsSkipped; }
    // When set, 导入数据 asks whether a first row that names no field holds titles of the sheet's own ("是": it
    // is skipped) before any row is read, so such titles are never checked as data.
    void SetAskTitleRow(bool ask) { m_askTitleRow = ask; }
    bool IsRequired(int fieldIndex) const;

    const platform::sheet::Workbook &Book() const { return *m_book; }
    QTableView *DataBook() const { return m_view; }
    QTableWidget *MappingSheet() const { return m_mapping; }
    QComboBox *FieldChooser() const { return m_chooser; }
    // The marker over a column's header (nullptr when the column has none).
    QLineEdit *ColumnMarker(int column) const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    // The first showing opens on the main window within the screen's free area, its title bar included (a small
    // screen gets a smaller dialog), unless the caller sized the dialog itself.
    void showEvent(QShowEvent *e) override;

private:
    void setMapping(int fieldIndex, int column);
    // The field takes the column (-1: the column is freed); the markers follow.
    void assignColumn(int fieldIndex, int column);
    void matchTitles();
    // Whether the text names the field (its name or one of its captions).
    bool namesField(int fieldIndex, const QString &text) const;
    // The kept mapping of the kind, applied to the sheet shown; and stored after an import.
    void applyKeptMapping();
    void keepMapping() const;
    void removeMarker(int column);
    void addMarker(int column, const QString &fieldName);
    void placeMarkers();
    void showSheet(int index);
    bool loadCsv(const QString &fileName, platform::sheet::Workbook &book, QString &error);
    // Empty when the field took the cell; otherwise why not ("不是数字", "不是0到150之间的整数").
    QString assignCellText(int fieldIndex, const QString &text, const platform::sheet::Cell *cell = nullptr);
    void dropAppended(const QList<qint64> &bookmarks);

    platform::TDataSet *m_data;
    std::unique_ptr<platform::sheet::Workbook> m_book;
    TSheetBookModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QTabBar *m_tabs = nullptr;
    QTableWidget *m_mapping = nullptr;
    QComboBox *m_chooser = nullptr;
    QAction *m_acOpen = nullptr, *m_acGet = nullptr, *m_acClose = nullptr, *m_acPreset = nullptr;
    std::vector<std::pair<int, QLineEdit *>> m_markers;
    std::vector<bool> m_required;
    QList<TWholeNumberRange> m_ranges;
    QList<int> m_preset;
    int m_row = -1, m_column = -1;
    int m_result = 2;
    int m_titleRowsSkipped = 0;
    int m_headingRow = -1;
    int m_firstDataRow = -1;
    QHash<QString, QStringList> m_captions;
    QString m_keptKind;
    bool m_askTitleRow = false;
    bool m_placed = false;
};

} // namespace senvara::toolkit
