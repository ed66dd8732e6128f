#pragma once
// What the settlement windows share ("材料结算查询", "工程耗料查询", "库存结算", "工程结算",
// "材料单价查询分析"): the criteria panel's picked boxes and dates, a search that runs under the busy cursor with
// its button disabled, and the rows of a result built from the per-material term sums (StockTerms.h) with the
// library's texts of the materials, in material number order.
#include "purchase/MaterialSums.h"
#include "settlement/StockTerms.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace senvara::shell {
class TDocumentMan;
class TModuleForm;
} // namespace senvara::shell

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

// The criteria panel on top of a query form, in the colour of the odd rows with the title centred in its first
// row; the grid of the panel, for the criteria from row 1 on.
QGridLayout *AddCriteriaPanel(QWidget *form, const char *panelName, const QString &title);

// The result grid below it (purchase::QueryView), taking the rest of the form's height.
platform::TdxTreeListView *AddResultView(QWidget *form, const char *name);

// A box filled by its picker button, the workspace's project or depot picker or one of the form's own: the picker
// puts the record's name into the box and keeps its ID and number; the user's own typing in the box drops them (the
// box then names nothing the query can use).
class TPickedBox : public QObject {
    Q_OBJECT
public:
    enum class TPicks { Project, Depot };
    // A picker of the form's own: true when a record came back, with its ID (where it has one), number and name.
    using TPicker = std::function<bool(QString &id, QString &number, QString &name)>;
    // Adds "caption" and the box with its "..." button to the panel's layout from column on (three cells). The
    // workspace's pickers take no record without a number and keep the number trimmed.
    TPickedBox(TPicks picks, shell::TModuleForm *form, QGridLayout *layout, int row, int column, const char *caption,
               const char *editName, const char *buttonName);
    // The same over the form's own picker; what it returns is kept, the number trimmed.
    TPickedBox(TPicker picker, QGridLayout *layout, int row, int column, const char *caption, const char *editName,
               const char *buttonName);

    QLineEdit *Edit() const { return m_edit; }
    QPushButton *Button() const { return m_button; }
    QLabel *Caption() const { return m_caption; }
    // The picked record's ID, number and name (blank when none is picked or the user typed over its name): Name()
    // is the box's text while a number is picked, PickedName() the name the picker returned.
    QString ID() const { return m_id; }
    QString Number() const { return m_number; }
    QString Name() const;
    QString PickedName() const { return m_name; }
    // Shows the record as picked (a blank number: none picked).
    void Set(const QString &id, const QString &number, const QString &name);
    // Runs the picker; true when a record came back.
    bool Pick();
    // An empty project box takes the project open in the workspace, as if it had been picked; true when it did.
    bool PresetOpenProject(const shell::TDocumentMan *workspace);

private:
    void AddTo(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
               const char *buttonName);

    TPicker m_picker;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_caption = nullptr;
    QString m_id, m_number, m_name;
};

// A date picker ("yyyy-MM-dd", with its calendar) for the caller to place.
QDateEdit *NewDateBox(QWidget *parent, const char *name, const QDate &date);
// The same, labelled, in the layout's two cells from column on.
QDateEdit *AddDateBox(QGridLayout *layout, int row, int column, const char *caption, const char *name,
                      const QDate &date);

// The period of a query panel that a box switches on: the box with "起始时间：" in the cell (row, column), the first
// date beside it, "终止时间：" and the second date in the two cells from endColumn; both dates today. The dates and
// their captions are enabled only while the box is ticked (it starts unticked).
struct TPeriodRow {
    QCheckBox *Box = nullptr;
    QDateEdit *Begin = nullptr;
    QDateEdit *End = nullptr;
};
TPeriodRow AddPeriodRow(QGridLayout *layout, int row, int column, int endColumn);
// "caption" and a drop-down that also takes typed text (typing adds no item) in the layout's two cells from column on,
// with the items given.
QComboBox *AddTypedDropDown(QGridLayout *layout, int row, int column, const char *caption, const char *name,
                            const QStringList &items = {});
// "查询" (btnSearch) and "导出Excel" (btnExportExcel) side by side, spanning the cells from column on.
void AddSearchButtons(QGridLayout *layout, int row, int column, int span, QPushButton *&search,
                      QPushButton *&exportExcel);

// Runs a search: the busy cursor shown and the search button disabled until it returns (also when it throws).
void RunSearch(QPushButton *search, const std::function<void()> &run);

// Every unselected row at an even position (the 2nd, 4th, ...) in the colour of the odd rows.
void PaintOddRows(platform::TdxTreeList *grid);

// One row of a query: a material's library texts and its figures.
struct TFigureRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    QList<double> Figures;
};

// What becomes of a material the library no longer holds.
enum class TLostMaterials {
    Drop,          // left out
    ListUnfiltered // listed with empty texts while the filter names no text (a given text drops it)
};

// The rows of the materials of the sums that `listed` accepts, whose library texts the filter lets through (a
// material the library no longer holds as `lost` says), each with the figures `figures` computes from the sums;
// ordered by material number (a lost material, without a number, first). One read of the library texts.
QList<TFigureRow> FigureRows(db::TIntfDbOp *db, const TTermSums &sums,
                             const std::function<bool(const QString &key)> &listed,
                             const std::function<QList<double>(const QString &key)> &figures,
                             const purchase::TSumMaterialFilter &filter = {},
                             TLostMaterials lost = TLostMaterials::Drop);

// Where a query grid shows the texts of a row: the column of 序号, 材料编号, 名称, 规格, 单位 and 类别, then the
// first of the figures' columns (one column per figure, in order).
struct TFigureColumns {
    int Seq, ResNo, Name, Spec, Unt, ResType, FirstFigure;
};
// Clears the grid and shows the rows inside one update, 序号 numbered from 1; with blankZero a figure that shows
// as "0.000" leaves its cell empty.
void FillFigureGrid(platform::TdxTreeList *grid, const QList<TFigureRow> &rows, const TFigureColumns &columns,
                    bool blankZero);

} // namespace senvara::settlement
