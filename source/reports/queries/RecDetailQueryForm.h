#pragma once
// "单据明细查询": the document lines of every kind (RecDetailSearch.h) that meet the conditions of the panel, one
// grid row per line with the sums of quantity and amount in the footer; sorting, printing, export, and the
// document of a row opened in its module by a double click. Other windows open it with their conditions
// (TDocumentMan::OpenRecDetailQueryTab), which are matched exactly.
//
// A search needs a condition: with none (no project, no date range, no text) it asks for one instead of listing
// every line of every project. A long result streams into the grid, its first screen at once, the rest counted under
// the grid, whose "停止" stops it, keeping the rows shown so far.
#include "document/FigureRights.h"
#include "reports/queries/RecDetailSearch.h"
#include "shell/WorkspaceModule.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::toolkit {
class TBatchFill;
}

namespace senvara::queries {

class TStreamedRows;

// The grid's columns.
enum TRecDetailColumn : int {
    rcSeq,
    rcRecType,
    rcRecNo,
    rcOrgRecNo,
    rcRecName,
    rcResNo,
    rcResName,
    rcSpec,
    rcUnit,
    rcResType,
    rcBatchNo,
    rcQty,
    rcPrice,
    rcDiscount,
    rcTotal,
    rcBrand,
    rcLibNo,
    rcSupplier,
    rcMatStaff,
    rcDepartment,
    rcHandled,
    rcOpUser,
    rcDate,
    rcProName,
    rcRemark,
    rcTRemark,
    rcSite,
    rcLocation,
    rcColumnCount
};

// A condition box with its caption, and its picker button when it has one ("..."), in the layout from column on.
QLineEdit *AddConditionBox(QGridLayout *g, int row, int column, const char *caption, const char *name,
                           const char *buttonName = nullptr, QPushButton **button = nullptr);
// The columns of a grid of found document lines (TRecDetailColumn); a batch of found lines of one kind into their
// store rows (序号 their positions, the document kept with each row: SetRowDocuments); one found line read whole
// into a node of its own, the same way.
void AddDetailColumns(platform::TdxTreeList *grid);
void FillDetailRows(const TDetailKind &kind, toolkit::TBatchFill &rows);
void FillDetailRow(const TDetailKind &kind, const platform::TDataSet &rows, platform::TdxTreeListNode *node,
                   int rowNumber);
// One search of the lines into the grid of `rows`, streamed as the long journals are (TStreamedRows::Stream).
bool SearchDetailLines(TStreamedRows &rows, QPushButton *search, db::TIntfDbOp *db, const TSearchInfo &info,
                       const TSearchOptions &options);

// The documents behind listed lines, kept with their grid rows: their kind, project and record.
void SetRowDocuments(const TDetailKind &kind, toolkit::TBatchFill &rows);
// The document of the focused row (numbered in column recNo) opened in its kind's module; for a line of a stock-in
// or issue that a direct in-out document made, the user is asked whether to open that document instead.
void OpenRowDocument(shell::TDocumentMan *workspace, platform::TdxTreeList *grid, int recNo);

// The header of a print of found lines: the conditions as the user reads them (kinds: the kind list's text).
QString DetailPrintVariables(const TSearchInfo &info, const QString &kinds);

// The print of the grid (the grid print reports' code).
inline constexpr int kRecDetailPrintCode = 128;

class TRecDetailQueryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TRecDetailQueryForm(QWidget *parent = nullptr);

    // Each time its tab becomes the active tab: the batch column only for a user who holds its right.
    void ReloadModule() override;
    void SearchByConditions(const TSearchInfo &conditions) override;

    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QPushButton *btnLibNo = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *ckbDate = nullptr; // "时间过滤"
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QComboBox *cbbRecType = nullptr; // "" and the kinds; an entry of several kinds when a caller names several
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtOpUser = nullptr;
    QPushButton *btnOpUser = nullptr;
    QCheckBox *ckbLike = nullptr; // "模糊查询"
    QLineEdit *edtSite = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QPushButton *btnMatStaff = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QPushButton *btnDepartment = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnPrint = nullptr;       // "打印"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // The projects the next search covers (the picked one with those below it, or a caller's list).
    QStringList ProjectNumbers() const { return m_proNos; }
    // The conditions the panel gives now.
    TSearchInfo Conditions() const;
    // "查询": the panel's conditions, matched as 模糊查询 says. False when it asked for a condition instead.
    bool Search();
    // Runs the search over the conditions into the grid; false when another search still runs.
    bool RunSearch(const TSearchInfo &conditions, bool fuzzy);
    // The double click: the document of the focused row in its module.
    void OpenListDocument();
    void Print();
    void ExportExcel();

private:
    void PickProject();
    void PickDepot();
    void PickSupplier();
    void PickEmployee(QLineEdit *box);
    void PickDepartment();
    void DateTicked();
    void ShowKinds(const QStringList &kinds);

    platform::TdxTreeListView *m_view = nullptr;
    QStringList m_proNos;
    bool m_subProjects = false;
    QString m_supplierId;
    QString m_resId;
    TStreamedRows *m_rows = nullptr;
    // the prices and amounts of the kinds of the last search (WithholdFigures)
    document::TWithheldFigures m_figures;
    void WithholdFigures(const TSearchInfo &conditions);
};

} // namespace senvara::queries
