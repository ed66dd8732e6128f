#pragma once
// "材料明细汇总查询": every line of the bought documents of one kind (材料入库单, 材料退货单, 领料出库单 or
// 返料归库单) of one picked project, one grid row per line with the sums of quantity and amount in the footer;
// optionally within a period of whole days, for a material name or category (parts of them, typed "%" and "_"
// as they stand) and, for issues, at one construction location of the project. Owner-supplied documents are left
// out. A search needs the project and the kind; a long result streams in and can be stopped. Printing, export,
// and the document of a row opened in its module by a double click.
#include "document/FigureRights.h"
#include "reports/queries/RecDetailSearch.h"
#include "reports/queries/StreamedRows.h"
#include "shell/WorkspaceModule.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::queries {

class TStreamedRows;

// The grid's columns.
enum TResDetailSumColumn : int {
    dsDetailID, // the line's record (hidden)
    dsResID,    // the material's record (hidden)
    dsSeq,
    dsRecNo,
    dsResNo,
    dsResName,
    dsSpec,
    dsUnit,
    dsResType,
    dsQty,
    dsPrice,
    dsTotal,
    dsBrand,
    dsSupplier,
    dsLibNo,
    dsLocation,
    dsColumnCount
};

// The print of the grid (the grid print reports' code).
inline constexpr int kResDetailSumPrintCode = 129;

class TResDetailSumForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TResDetailSumForm(QWidget *parent = nullptr);

    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *cbDate = nullptr; // the period applies only while ticked
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QComboBox *cbbRecType = nullptr;
    QComboBox *cbbLocation = nullptr; // the project's construction locations
    QCheckBox *cbkLocal = nullptr;    // issues at the chosen location only
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnExportExcel = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // The picked project's number ("" before one is picked).
    QString ProjectNo() const;
    // The document kind of a kind text of the combo; nullptr for any other text.
    static const TDetailKind *KindOfText(const QString &text);
    // "查询": refused with a message without a project or a kind; false then.
    bool Search();
    void OpenListDocument();
    void Print();
    void ExportExcel();

private:
    // the prices and amounts of the kind searched last, withheld by its rights
    document::TWithheldFigures m_figures;
    bool PickProject(QString &number, QString &name);
    void UpdateEnabled();
    // The statement of the kind's lines with its fill, when the kind has lines here.
    void AddStatement(const TDetailKind &kind, db::TIntfDbOp &db, std::vector<TStreamedRows::TStatement> &statements);
    static void FillRows(const TDetailKind &kind, toolkit::TBatchFill &rows);

    settlement::TPickedBox *m_project = nullptr;
    platform::TdxTreeListView *m_view = nullptr;
    TStreamedRows *m_rows = nullptr;
};

} // namespace senvara::queries
