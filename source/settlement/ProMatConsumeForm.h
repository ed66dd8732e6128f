#pragma once
// "工程耗料查询": what one project consumed of each material in a period: issued, returned to the store,
// transferred out, written off as loss and found short at counts, and the total consumption (issued less
// returned, plus transferred out, lost and short). Reads only; every figure comes from the per-material term sums
// (StockTerms.h). The materials listed are those with an issue, return to the store, transfer out or loss line,
// or a count line whatever its difference, in the period; a depot narrows the documents to its lines (counts: to
// counts of that depot).
#include "settlement/MonthlyMan.h"
#include "settlement/SettlementQuery.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

// The grid's columns.
enum TConsumeColumn : int {
    mcSeq = 0,
    mcResNo,
    mcName,
    mcSpec,
    mcUnt,
    mcResType,
    mcIssued,      // 出库数量
    mcReturned,    // 返料数量
    mcTransferred, // 调出数量
    mcLost,        // 损耗数量
    mcShort,       // 盘亏数量
    mcTotal,       // 总消耗量
    mcColumnCount
};

// The rows of the selection's project, depot (blank: every depot) and period (whole days: from the first day 00:00
// to before the day after the last), the six quantities in the order of the grid's columns; its project ID and
// category are not used. One read of the sums, one of the texts; none for a blank project. Throws
// db::EDatabaseError.
QList<TFigureRow> ReadProMatConsume(db::TIntfDbOp *db, const TMonthlySearchRec &selection);

class TProMatConsumeForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TProMatConsumeForm(QWidget *parent = nullptr);

    QLineEdit *edtLibName = nullptr;
    QPushButton *btnGetLib = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLineEdit *edtPro = nullptr;
    QPushButton *btnProSearch = nullptr;
    QPushButton *btnSearch = nullptr; // "查询"
    platform::TdxTreeList *tlMatConsume = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // The selection the boxes and dates give now (project and depot: the picked ones; blank once typed over).
    TMonthlySearchRec Selection() const;
    // "查询": without a picked project the grid is only cleared.
    void Search();

private:
    TPickedBox *m_depot = nullptr;
    TPickedBox *m_project = nullptr;
    platform::TdxTreeListView *m_view = nullptr;
};

} // namespace senvara::settlement
