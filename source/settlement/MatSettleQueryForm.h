#pragma once
// "材料结算查询": for one project (itself, not the projects below it) and a period, per material, the balance before
// the period, what was bought and what went out in the period, the balance at its end, and what was bought and
// what went out over the project's whole life, each as a quantity and an amount. Reads only; every figure comes
// from the per-material term sums (StockTerms.h):
//   bought      stock-in less returns to the supplier
//   went out    issues less returns to the store, losses, and transfers out less transfers in (so a transfer
//               between two depots of the project cancels out)
// Opening registrations and counts enter no figure. The materials listed are those with a line of these
// documents in the project at any date.
#include "settlement/SettlementQuery.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

// The grid's columns.
enum TSettleQueryColumn : int {
    sqSeq = 0,
    sqResType,
    sqResNo,
    sqName,
    sqSpec,
    sqUnt,
    sqOpeningQty, // 上期结余
    sqOpeningAmount,
    sqBoughtQty, // 本期购入
    sqBoughtAmount,
    sqOutQty, // 本期发出
    sqOutAmount,
    sqClosingQty, // 本期结余
    sqClosingAmount,
    sqLifeBoughtQty, // 开累购入
    sqLifeBoughtAmount,
    sqLifeOutQty, // 开累发出
    sqLifeOutAmount,
    sqColumnCount
};

// The rows of the project and period (whole days: from begin 00:00 to before the day after end; a begin after
// the end makes an empty period), the twelve figures in the order of the grid's columns; only the materials whose
// library name and category equal the texts that are not blank. A material the library no longer holds is listed
// with empty texts while both texts are blank. One read of the sums, one of the texts; none for a blank project.
// Throws db::EDatabaseError.
QList<TFigureRow> ReadSettleQuery(db::TIntfDbOp *db, const QString &proNo, const QDate &begin, const QDate &end,
                                  const QString &resName = {}, const QString &resType = {});

class TMatSettleQueryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TMatSettleQueryForm(QWidget *parent = nullptr);

    QLineEdit *edtProNo = nullptr; // the picked project's name
    QPushButton *btnProNo = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    platform::TdxTreeList *tlResDetail = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }
    // The picked project's number ("" when none is picked, or the user typed over its name).
    QString ProNo() const { return m_project->Number(); }

    // "查询": "请选择工程！" without a picked project.
    void Search();
    void ExportExcel();

private:
    TPickedBox *m_project = nullptr;
    platform::TdxTreeListView *m_view = nullptr;
};

} // namespace senvara::settlement
