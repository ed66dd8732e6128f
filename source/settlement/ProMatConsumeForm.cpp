/*
 * Shows what one project used of each material over a period. A click on the search button takes
 * the picked project and depot and the two dates as a selection, reads the per-material sums for
 * it under the busy cursor, turns them into six figures per material and writes these into the
 * grid. The order of the figures ties the parts together: the term list, the total and the grid
 * columns must all follow it.
 */
#include "settlement/ProMatConsumeForm.h"

#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::settlement {

// Works in two stages: the sums of all terms come in first, then FigureRows picks the materials
// that moved in the period and asks for their figures. With its default filter and lost-material
// choice, a material the library no longer holds is left out.
QList<TFigureRow> ReadProMatConsume(db::TIntfDbOp *db, const TMonthlySearchRec &selection)
{
    if (!db || selection.ProNo.trimmed().isEmpty())
        return {};
    using T = TStockTerm;
    // The order is fixed by two users: the total below takes these terms by index 0 to 4, and the
    // grid shows them in this order from mcIssued on.
    const QList<TStockTerm> consumed = {T::Issue, T::ReturnToStore, T::TransferOut, T::Loss, T::Shortage};
    TTermQuery q;
    q.ProNo = selection.ProNo.trimmed();
    q.LibNo = selection.LibNo.trimmed();
    q.Begin = selection.BeginDate;
    q.End = selection.EndDate;
    // a transfer the receiver refused came back: it was not given away
    q.NoRefusedTransfersOut = true;
    // a count with a surplus lists its material too (with nothing consumed)
    q.Terms = consumed + QList<TStockTerm>{T::Overage};
    const TTermSums sums = ReadTermSums(db, q);
    const auto in = [&sums](const QString &key, T term) { return sums.Get(key, term, TTermWindow::In); };
    return FigureRows(
        db, sums, [&sums](const QString &key) { return sums.Moved(key, TTermWindow::In); },
        [&in, &consumed](const QString &key) {
            // For 100 issued, 10 returned, 5 transferred out, 2 lost and 1 short the list ends as
            // 100, 10, 5, 2, 1, 98. The surplus term is not among them, so it can list a material
            // but never changes its total.
            QList<double> figures;
            for (T term : consumed)
                figures << in(key, term).Qty;
            // issued - returned + transferred out + lost + short
            figures << figures[0] - figures[1] + figures[2] + figures[3] + figures[4];
            return figures;
        });
}

TProMatConsumeForm::TProMatConsumeForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ProMatConsumeForm"));
    setWindowTitle(QStringLiteral("库存结算"));
    QGridLayout *g = AddCriteriaPanel(this, "pnlTop", QStringLiteral("工程耗料查询"));
    using P = TPickedBox::TPicks;
    m_depot = new TPickedBox(P::Depot, this, g, 1, 0, "仓库名称：", "edtLibName", "btnGetLib");
    m_project = new TPickedBox(P::Project, this, g, 2, 0, "工程名称：", "edtPro", "btnProSearch");
    edtLibName = m_depot->Edit();
    btnGetLib = m_depot->Button();
    edtPro = m_project->Edit();
    btnProSearch = m_project->Button();
    const QDate today = QDate::currentDate();
    dtpBeginDate = AddDateBox(g, 1, 3, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = AddDateBox(g, 2, 3, "终止时间：", "dtpEndDate", today);
    btnSearch = new QPushButton(QStringLiteral("查询"), g->parentWidget());
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    g->addWidget(btnSearch, 2, 6);

    m_view = AddResultView(this, "tlMatConsume");
    tlMatConsume = m_view->grid();
    // These columns must stand in the order of TConsumeColumn, since the cells are written by its
    // numbers.
    purchase::AddQueryColumns(tlMatConsume, {{"序号", "Seq", false},
                                             {"材料编号", "ResNo", false},
                                             {"材料名称", "Name", false},
                                             {"规格", "Spec", false},
                                             {"单位", "Unt", false},
                                             {"材料类别", "ResType", false},
                                             {"出库数量", "CollarQty", true},
                                             {"返料数量", "BackQty", true},
                                             {"调出数量", "AllocationOutQty", true},
                                             {"损耗数量", "LossQty", true},
                                             {"盘亏数量", "Shortage", true},
                                             {"总消耗量", "Total", true}});
    // the footer row stands empty under the figures
    tlMatConsume->OnIsExistFooterCell = [](TdxTreeList *, int, bool &exist) { exist = false; };
    PaintOddRows(tlMatConsume);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
}

// A name typed over a picked depot leaves LibNo blank, so the search then covers every depot; a
// project typed over leaves ProNo blank and Search reads nothing.
TMonthlySearchRec TProMatConsumeForm::Selection() const
{
    TMonthlySearchRec selection;
    selection.ProNo = m_project->Number();
    selection.ProName = m_project->Name();
    selection.LibNo = m_depot->Number();
    selection.LibName = m_depot->Name();
    selection.BeginDate = dtpBeginDate->date();
    selection.EndDate = dtpEndDate->date();
    return selection;
}

void TProMatConsumeForm::Search()
{
    const TMonthlySearchRec selection = Selection();
    // Old rows go here too, so that they can't be taken for the result of the present criteria.
    if (selection.ProNo.isEmpty() || !Workspace()) {
        tlMatConsume->clearNodes();
        return;
    }
    // The selection may be captured by reference because RunSearch calls the function before it
    // returns.
    RunSearch(btnSearch, [this, &selection] {
        // the grid is cleared first: a failing read leaves it empty, never showing an earlier project's rows
        tlMatConsume->clearNodes();
        const QList<TFigureRow> rows = ReadProMatConsume(Workspace()->DbOp(), selection);
        // The six figures fill columns mcIssued (6) to mcTotal (11). Zeros are written as values,
        // not left blank.
        FillFigureGrid(tlMatConsume, rows, {mcSeq, mcResNo, mcName, mcSpec, mcUnt, mcResType, mcIssued}, false);
        toolkit::PrepareTreeList(tlMatConsume);
    });
}

} // namespace senvara::settlement
