/*
 * Builds three read-only grid panes that show a material's prices in a project: its stock-in
 * lines, its issues and its batch stock. They share a base that owns the grid, the price column
 * and the data access object m_man. Each ShowMaterial empties the grid, loads rows into m_rows and
 * gives every node its index in that list, through which the double-click handlers find the full
 * row again. The batch pane also splits a quantity over batches and can start the batch date
 * synchronisation, which depends on the user rights supplied through SetPaneUserRights.
 */
#include "ledger/PriceInfoForms.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "ledger/BatchSplit.h"
#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace senvara::ledger {

using namespace senvara::platform;

namespace {

// One holder for all panes, created on first use. It has no lock, so set and read it on the same
// thread.
std::function<QString()> &RightsSource()
{
    static std::function<QString()> source;
    return source;
}

// Rounds by way of text, so the number agrees with what Fixed3 prints: 12.34567 becomes 12.346.
double Round3(double v)
{
    return QString::number(v, 'f', 3).toDouble();
}

QString Fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

} // namespace

void SetPaneUserRights(std::function<QString()> rights)
{
    RightsSource() = std::move(rights);
}

// Asks the source on every call instead of keeping the answer, so a change of rights takes effect
// at the next check. Without a source the result is an empty text.
QString PaneUserRights()
{
    return RightsSource() ? RightsSource()() : QString();
}

// ---- the shared pane -----------------------------------------------------------------------------------------

TPricePane::TPricePane(db::TIntfDbOp *db, QWidget *parent) : QWidget(parent), m_man(db)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TdxTreeListView(this);
    m_grid = m_view->grid();
    QPalette p = m_view->palette();
    p.setColor(QPalette::Button, OddRowColor());
    m_view->setPalette(p);
    layout->addWidget(m_view);
    // Refuses every edit at grid level, in addition to the read-only flag AddColumns sets on each
    // column.
    m_grid->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int, bool &allow) { allow = false; };
    // every second row tinted (a pane that marks rows draws them itself)
    m_grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Nodes with an odd index get the tint; a selected cell keeps its selection colour.
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

TPricePane::~TPricePane() = default;

// Columns are addressed by position, so the captions must stand in the order of the pane's column
// enum and the grid must have no columns yet. priceColumn is the index that SetPriceVisible works
// on later, so call this first.
void TPricePane::AddColumns(const QStringList &captions, int priceColumn)
{
    for (const QString &c : captions)
        m_grid->addColumn(c)->setReadOnly(true);
    m_priceColumn = priceColumn;
}

void TPricePane::SetPriceVisible(bool visible)
{
    // withheld, not merely hidden: no column dialog shows it again, no export or print of the pane has it
    if (TdxTreeListColumn *c = m_grid->column(m_priceColumn)) {
        c->setWithheld(!visible);
        c->setVisible(visible);
    }
}

// ShowMaterial calls this before it empties m_rows, so no node is left holding an index into a
// list that is gone.
void TPricePane::ClearGrid()
{
    m_grid->beginUpdate();
    m_grid->clearNodes();
    m_grid->endUpdate();
}

// ---- stock-in prices ------------------------------------------------------------------------------------------

namespace inlib {
// Column indexes of this pane. Their order must match both the captions given to AddColumns and
// the values set per row in ShowMaterial.
enum { No, DetailID, Date, Qty, Price, Mark };
}

TInLibPriceInfoForm::TInLibPriceInfoForm(db::TIntfDbOp *db, QWidget *parent) : TPricePane(db, parent)
{
    setWindowTitle(QStringLiteral("入库价格信息"));
    setObjectName(QStringLiteral("InLibPriceInfoForm"));
    auto *top = new QHBoxLayout;
    lblConsumed = new QLabel(QStringLiteral("总消耗量：0"), this);
    lblAverage = new QLabel(QStringLiteral("平均价：0"), this);
    lblFair = new QLabel(QStringLiteral("合理单价：0"), this);
    for (QLabel *l : {lblConsumed, lblAverage, lblFair})
        top->addWidget(l);
    // The cast holds because the base constructor installs a QVBoxLayout; position 0 puts the
    // labels above the grid.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, top);
    AddColumns({QString(), QStringLiteral("ID"), QStringLiteral("入库日期"), QStringLiteral("数量"),
                QStringLiteral("单价"), QString()},
               inlib::Price);
    m_grid->column(inlib::DetailID)->setVisible(false);
    m_grid->column(inlib::Mark)->setVisible(false);
    m_grid->column(inlib::Qty)->setSummary(true);
    m_grid->setShowFooter(true);
    // The footer prints m_total, which ShowMaterial adds up, and not the grid's own summary value.
    m_grid->OnGetFooterCellText = [this](TdxTreeList *, int column, QString &text) {
        if (column == inlib::Qty)
            text = Fixed3(m_total);
    };
    // Replaces the handler set by the base, so this pane has no alternating tint: only the row
    // marked "-1" is coloured, even while selected.
    m_grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->text(inlib::Mark) == QStringLiteral("-1"))
            style.background = FlaggedRowColor();
    };
    m_grid->OnDblClick = [this](TdxTreeList *g) {
        TdxTreeListNode *n = g->focusedNode();
        if (!n || !m_onPicked)
            return;
        // The record is filled from m_rows and not from the cells, so it carries the full price
        // and time where the grid shows three decimals and the date alone. value() returns a copy,
        // which the const reference keeps alive to the end of the handler.
        const TInLibPriceRow &r = m_rows.value(n->data().toInt());
        materials::TInLibPriceRec rec;
        rec.InLibNo = r.InLibNo;
        rec.InLibDetailID = r.DetailID;
        rec.Date = r.Date;
        rec.Quantity = r.Quantity;
        rec.Price = r.Price;
        m_onPicked(this, rec);
    };
}

// Returns false only when the rows could not be had; a material without stock-in lines gives an
// empty grid and true.
bool TInLibPriceInfoForm::ShowMaterial(const QString &resId, const QString &proNo)
{
    ClearGrid();
    // Total, rows and reference are reset before the load, so a failed load leaves nothing of the
    // previous material behind.
    m_total = 0;
    m_rows.clear();
    m_reference = {};
    const auto rows = m_man.InLibRows(resId.trimmed(), proNo.trimmed(), m_partyA);
    if (!rows)
        return false;
    m_rows = *rows;
    // The stock-in line that the project's consumption has reached gives the fair price.
    const std::optional<int> marked =
        TPriceInfoMan::MarkedInLibRow(m_rows, m_man.ConsumedQuantity(resId.trimmed(), proNo.trimmed(), m_partyA));
    m_grid->beginUpdate();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TInLibPriceRow &r = m_rows[i];
        TdxTreeListNode *n = m_grid->add();
        // marked is an optional, and comparing an empty one with i is false for every row, so then
        // no row gets the mark.
        n->setValues({r.InLibNo, r.DetailID, r.Date.date().toString(QStringLiteral("yyyy-MM-dd")), r.Quantity,
                      Round3(r.Price), marked == i ? QStringLiteral("-1") : QString()});
        n->setData(i);
        m_total += r.Quantity;
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid);
    m_reference.ResID = resId.trimmed();
    // The marked index serves both m_rows and the grid, which relies on nodes standing in row
    // order. Without a marked line the reference names the material but keeps its reset price.
    if (marked) {
        m_reference.Price = Round3(m_rows[*marked].Price);
        m_grid->setFocusedNode(m_grid->item(*marked));
    }
    return true;
}

// ---- issues ----------------------------------------------------------------------------------------------------

namespace outlib {
// Column indexes of the issue pane, bound to the caption and value order in the same way.
enum { No, DetailID, Date, Qty, Price, Mark, Batch, Lib, ResID, Source };
}

TOutLibPriceInfoForm::TOutLibPriceInfoForm(db::TIntfDbOp *db, QWidget *parent) : TPricePane(db, parent)
{
    setWindowTitle(QStringLiteral("出库信息"));
    setObjectName(QStringLiteral("OutLibPriceInfoForm"));
    lblTotals = new QLabel(QStringLiteral("总领料量:0.000 总返料量:0.000"), this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lblTotals);
    AddColumns({QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("出库日期"), QStringLiteral("数量"),
                QStringLiteral("单价"), QString(), QStringLiteral("批次号"), QStringLiteral("仓库编号"),
                QStringLiteral("RESID"), QStringLiteral("供应商")},
               outlib::Price);
    for (int c : {outlib::DetailID, outlib::Mark, outlib::ResID})
        m_grid->column(c)->setVisible(false);
    m_grid->column(outlib::Qty)->setSummary(true);
    m_grid->setShowFooter(true);
    // Here the footer does use the grid's summary of the quantity column, formatted to three
    // decimals.
    m_grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == outlib::Qty)
            text = Fixed3(g->column(outlib::Qty)->summaryValue());
    };
    m_grid->OnDblClick = [this](TdxTreeList *g) {
        TdxTreeListNode *n = g->focusedNode();
        if (!n || !m_onPicked)
            return;
        const TOutLibPriceRow &r = m_rows.value(n->data().toInt());
        // The braces fill the picked record by position, so this list must follow the order of its
        // fields. The material is the trimmed one of the last ShowMaterial.
        m_onPicked(this, {r.OutLibNo, r.DetailID, r.Date, r.Quantity, r.Price, r.BatchNo, r.LibNo, m_resId});
    };
}

bool TOutLibPriceInfoForm::ShowMaterial(const QString &resId, const QString &proNo)
{
    ClearGrid();
    m_rows.clear();
    m_resId = resId.trimmed();
    // Set back to zero first, so a failed load does not leave the previous material's totals
    // standing.
    lblTotals->setText(QStringLiteral("总领料量:0.000 总返料量:0.000"));
    const auto list = m_man.OutLibRows(m_resId, proNo.trimmed(), m_partyA);
    if (!list)
        return false;
    m_rows = list->rows;
    m_grid->beginUpdate();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TOutLibPriceRow &r = m_rows[i];
        TdxTreeListNode *n = m_grid->add();
        n->setValues({r.OutLibNo, r.DetailID, r.Date.date().toString(QStringLiteral("yyyy-MM-dd")), r.Quantity,
                      Round3(r.Price), QString(), r.BatchNo, r.LibNo, m_resId, r.Source});
        n->setData(i);
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid);
    // Issued and returned totals come with the query result; they are not added up from the rows
    // shown.
    lblTotals->setText(QStringLiteral("总领料量:") + Fixed3(list->issued) + QStringLiteral(" 总返料量:") +
                       Fixed3(list->returned));
    return true;
}

// Worked out from the focused row at the time of the call, so it follows the user's selection,
// unlike the stored m_reference of the other two panes. With no focused row the reference is
// empty.
materials::TResHistoryPane::TReference TOutLibPriceInfoForm::Reference()
{
    const TdxTreeListNode *n = m_grid->focusedNode();
    if (!n)
        return {};
    const TOutLibPriceRow &r = m_rows.value(n->data().toInt());
    return {m_resId, Round3(r.Price), r.BatchNo, r.LibNo};
}

// ---- batch stock -----------------------------------------------------------------------------------------------

namespace batch {
// Column indexes of the batch pane; its order differs from the other two, so the enums cannot be
// exchanged.
enum { RecNo, Date, Qty, Price, Lib, Type, Batch, Mark, ResID, Source };
}

TBatchStockPriceInfoForm::TBatchStockPriceInfoForm(db::TIntfDbOp *db, QWidget *parent) : TPricePane(db, parent)
{
    setWindowTitle(QStringLiteral("批次库存价格信息"));
    setObjectName(QStringLiteral("BatchStockPriceInfoForm"));
    pnlTop = new QWidget(this);
    auto *top = new QHBoxLayout(pnlTop);
    for (const char *t : {"总消耗量：0", "平均价：0", "合理单价：0"})
        top->addWidget(new QLabel(QString::fromUtf8(t), pnlTop));
    pnlTop->setVisible(false);
    btnSyncDate = new QPushButton(QStringLiteral("同步批次时间"), this);
    btnSyncDate->setObjectName(QStringLiteral("btnSyncDate"));
    // Stays hidden until ShowMaterial has checked the debug log and the user's right.
    btnSyncDate->setVisible(false);
    connect(btnSyncDate, &QPushButton::clicked, this, [this] { SyncBatchDatesClick(); });
    auto *vl = static_cast<QVBoxLayout *>(layout());
    vl->insertWidget(0, pnlTop);
    vl->addWidget(btnSyncDate);
    AddColumns({QStringLiteral("RecNo"), QStringLiteral("日期"), QStringLiteral("数量"), QStringLiteral("单价"),
                QStringLiteral("仓库号"), QStringLiteral("类型"), QStringLiteral("批次"), QStringLiteral("标记"),
                QStringLiteral("RESID"), QStringLiteral("供应商")},
               batch::Price);
    for (int c : {batch::RecNo, batch::Mark, batch::ResID})
        m_grid->column(c)->setVisible(false);
    m_grid->column(batch::Qty)->setSummary(true);
    m_grid->setShowFooter(true);
    m_grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == batch::Qty)
            text = Fixed3(g->column(batch::Qty)->summaryValue());
    };
    // The mark is tested first, so a marked row keeps its flag colour on an odd index and while
    // selected; the remaining rows get the usual tint.
    m_grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->text(batch::Mark) == QStringLiteral("-1"))
            style.background = FlaggedRowColor();
        else if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
    m_grid->OnDblClick = [this](TdxTreeList *g) {
        TdxTreeListNode *n = g->focusedNode();
        if (!n || !m_onPicked)
            return;
        // This record names batch, depot and material, where the stock-in pane gives document
        // number and line ID.
        const TBatchPriceRow &r = m_rows.value(n->data().toInt());
        materials::TInLibPriceRec rec;
        rec.Date = r.Date;
        rec.Quantity = r.Quantity;
        rec.Price = r.Price;
        rec.BatchNo = r.BatchNo;
        rec.LibNo = r.LibNo;
        rec.ResID = m_resId;
        m_onPicked(this, rec);
    };
}

bool TBatchStockPriceInfoForm::ShowMaterial(const QString &resId, const QString &proNo)
{
    // Checked again at each showing, since both the debug log switch and the rights can change
    // while the pane lives.
    btnSyncDate->setVisible(toolkit::IsDebugLogOn() &&
                            organisation::IsRightHeld(PaneUserRights(), QStringLiteral("CS-01")));
    ClearGrid();
    m_rows.clear();
    m_resId = resId.trimmed();
    m_reference = {};
    const auto rows = m_man.BatchRows(m_resId, proNo.trimmed());
    if (!rows)
        return false;
    m_rows = *rows;
    m_grid->beginUpdate();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TBatchPriceRow &r = m_rows[i];
        TdxTreeListNode *n = m_grid->add();
        // Small quantities are written out with seven decimals, because the 'g' format would turn
        // 0.0000005 into 5e-07. Zero and negative quantities take this branch too, so -2 shows as
        // -2.0000000. Larger ones get up to 15 significant digits without trailing zeros, such as
        // 12.5.
        const QString qty =
            r.Quantity < 0.001 ? QString::number(r.Quantity, 'f', 7) : QString::number(r.Quantity, 'g', 15);
        // The last row gets the mark, the same row that supplies the reference below.
        n->setValues({QString(), r.Date.date().toString(QStringLiteral("yyyy-MM-dd")), qty, Round3(r.Price), r.LibNo,
                      r.RecType, r.BatchNo, i == m_rows.size() - 1 ? QStringLiteral("-1") : QString(), m_resId,
                      r.Source});
        n->setData(i);
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid);
    m_reference.ResID = m_resId;
    // The last row counts as the oldest, so this depends on BatchRows delivering the oldest batch
    // at the end. With no rows the reference holds the material alone.
    if (!m_rows.isEmpty()) {
        const TBatchPriceRow &oldest = m_rows.last();
        m_reference = {m_resId, Round3(oldest.Price), oldest.BatchNo, oldest.LibNo};
    }
    return true;
}

// Splits a quantity over the project's batches of one material. The output list is cleared first,
// so it is empty on every early return, and true means that it holds at least one share.
bool TBatchStockPriceInfoForm::AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo,
                                               double quantity, const materials::TBatchInfoRecArray &taken,
                                               materials::TBatchInfoRecArray &batches)
{
    batches.clear();
    if (!m_man.DbOp() || resId.trimmed().isEmpty() || proNo.trimmed().isEmpty())
        return false;
    // Loaded anew for each call and not taken from m_rows, so the result does not depend on what
    // the grid shows. The reductions below change this local list only.
    QList<TBatchRow> stock = LoadProjectBatches(*m_man.DbOp(), proNo.trimmed(), {resId.trimmed()});
    // what the document's other lines take is not there for this quantity
    for (const materials::TBatchInfoRec &t : taken)
        for (TBatchRow &b : stock)
            if (b.ResID == t.ResID.trimmed() && b.LibNo == t.LibNo.trimmed() && b.BatchNo == t.BatchNo.trimmed())
                b.Quantity = std::isinf(t.Quantity) ? 0 : b.Quantity - t.Quantity;
    // The split sees what is left after the other lines: a batch of 10 with 4 taken offers 6, and
    // several entries for one batch add up. An infinite taken quantity sets the batch to 0 instead
    // of minus infinity.
    const auto shares = SplitByBatchOrder(stock, resId.trimmed(), batchNo, quantity);
    if (!shares)
        return false;
    batches = *shares;
    return !batches.isEmpty();
}

void TBatchStockPriceInfoForm::SyncBatchDatesClick()
{
    // The conditions for showing the button are tested again, because they may have changed since
    // ShowMaterial ran.
    if (!toolkit::IsDebugLogOn() || !organisation::IsRightHeld(PaneUserRights(), QStringLiteral("CS-01")))
        return;
    // The change reaches the batches of every project, so any answer other than yes ends here.
    if (AskDestructive(QStringLiteral("同步批次时间将把所有项目中来自入库单的批次日期改为入库日期，是否继续？")) !=
        mrYes)
        return;
    std::optional<int> changed;
    try {
        changed = m_man.SyncBatchDates();
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        return;
    }
    // An empty result means there was no stock-in document to work from. A count, even 0, goes on
    // to the closing message, while a database error has already returned above.
    if (!changed) {
        HintBox(QStringLiteral("没有入库单，无需同步。"));
        return;
    }
    HintBox(QStringLiteral("完成！"));
}

} // namespace senvara::ledger
