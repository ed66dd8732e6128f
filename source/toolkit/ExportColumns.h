#pragma once
// Which columns "导出Excel" writes of a grid, and in which order: chosen in the dialog "导出列设置" of the grid's
// popup and kept per user and grid under "$APPDIR\Conf\ExportCol\" (section "Export": "Columns", the exported
// columns' keys in order; "Off", the keys switched off). Without a choice a grid exports the columns it can export
// (shown, or sorted as dates; never one the user's rights withhold) in the grid's column order. A column the
// choice does not know (the grid gained it since) is exported after the chosen ones; a key the grid no longer has
// is ignored; a choice that would export nothing is not taken.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QListWidget;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListColumn;
} // namespace senvara::platform

namespace senvara::toolkit {

// One column of the grid as the choice sees it.
struct TExportColumn {
    int Index = -1;  // the grid's column index
    QString Key;     // the column's name, or "#" + its index for a column without one
    QString Caption; // band caption + "-" + column caption, or the column caption alone
    bool On = true;  // exported
};

// Who the choices belong to: the logged-in user's account (the program sets it at start; empty: one choice for all).
void SetExportColumnsUser(std::function<QString()> user);
// Whether a column can be exported at all: not withheld, shown or sorted as dates (tag 2), and a text, date or
// number column as the export reads them.
bool IsExportableColumn(platform::TdxTreeList *grid, platform::TdxTreeListColumn *column);
// The file of the user's choice for the grid; empty for a grid without a name.
QString ExportColumnsFileName(platform::TdxTreeList *grid);
// The exportable columns in export order, each with whether it is exported (the saved choice over the grid's own).
QList<TExportColumn> ExportColumns(platform::TdxTreeList *grid);
// The grid's column indexes the export writes, in order.
QList<int> ExportedColumnIndexes(platform::TdxTreeList *grid);
// Keeps the choice (the columns in order, each on or off). False when it cannot be written or nothing is on.
bool SaveExportColumns(platform::TdxTreeList *grid, const QList<TExportColumn> &columns);
// The dialog "导出列设置" on the grid; on OK the choice is kept. True when it was.
bool ShowExportColumnsDialog(platform::TdxTreeList *grid);

class TExportColumnsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExportColumnsDialog(QWidget *parent = nullptr);
    void LoadColumns(const QList<TExportColumn> &columns);
    // The entries as they stand: in their order, ticked ones on.
    QList<TExportColumn> Columns() const;
    QListWidget *lstColumns = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr;

private:
    void Move(int by);
    QList<TExportColumn> m_columns; // by entry's data: index into this list
};

} // namespace senvara::toolkit
