/*
 * Shows the labour items of the visible projects in a read-only grid and hands the chosen one to a
 * callback. The caller sets the callback with SetPick, fills the grid with LoadItems and then runs
 * the dialog. LoadItems keeps the table it read in m_table, because the rows and InsertFocused
 * both work on that table's records. Picking does not close the dialog, so several items can be
 * handed over in one run.
 */
#include "projectcost/LaborCostsListForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsMan.h"
#include "projectcost/PaymentLinks.h"
#include "projectcost/ProjectVisibility.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

// Amounts left below this are paid in full.
constexpr double kAmountTolerance = 0.005;

} // namespace

// The manager is held by reference and asked for the connection and the user on loading, so it
// must outlive this dialog.
TLaborCostsListForm::TLaborCostsListForm(TLaborCostsMan &man, QWidget *parent) : QDialog(parent), m_man(man)
{
    setObjectName(QStringLiteral("LaborCostsListForm"));
    setWindowTitle(QStringLiteral("人工费列表"));
    auto *layout = new QVBoxLayout(this);
    tlLaborView = new TdxTreeListView(this);
    tlLaborView->setObjectName(QStringLiteral("tlLaborList"));
    tlLaborView->setToolTip(QStringLiteral("双击添加数据"));
    tlLaborList = tlLaborView->grid();
    TdxTreeList *g = tlLaborList;
    g->setShowBands(true);
    g->addBand(QStringLiteral("条目信息"));
    g->addBand(QStringLiteral("实际"));
    g->addBand(QStringLiteral("汇总对比"));
    // The rows of this table stand in the order of TColumn, because LoadItems writes cells by
    // those constants; a new column needs its entry at the same place in both. A format also
    // decides that the column is numeric and aligned to the right.
    const struct {
        const char *caption;
        int band;
        const char *format;
    } columns[cColumnCount] = {
        {"ID", 0, nullptr},       {"序号", 0, nullptr},     {"条目名称", 0, nullptr},     {"项目编号", 0, nullptr},
        {"工程量", 0, "0.000"},   {"单位", 0, nullptr},     {"开始时间", 0, nullptr},     {"预计结束时间", 0, nullptr},
        {"预计天数", 0, "0.0"},   {"单价", 1, "0.000"},     {"合价", 1, "0.000"},         {"已付金额", 1, "0.000"},
        {"未付金额", 1, "0.000"}, {"已施工量", 2, "0.000"}, {"工程量完成比", 2, nullptr}, {"实际施工天数", 2, nullptr},
    };
    for (int i = 0; i < cColumnCount; ++i) {
        TdxTreeListColumn *col = g->addColumn(QString::fromUtf8(columns[i].caption),
                                              columns[i].format ? TdxColumnKind::Currency : TdxColumnKind::Text);
        col->setBandIndex(columns[i].band);
        col->setReadOnly(true);
        if (columns[i].format) {
            col->setDisplayFormat(QLatin1String(columns[i].format));
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    g->column(cID)->setVisible(false);
    g->setOption(aoEditing, false);
    // With editing off, a double-click is free to mean "insert this row".
    g->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { InsertFocused(); }); };
    layout->addWidget(tlLaborView, 1);

    auto *bottom = new QWidget(this);
    SetPanelColour(bottom, OddRowColor());
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch(1);
    btnInsert = new QPushButton(QStringLiteral("插入"), bottom);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnClose = new QPushButton(QStringLiteral("关闭"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);
    connect(btnInsert, &QPushButton::clicked, this, Guarded([this] { InsertFocused(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 520);
}

TLaborCostsListForm::~TLaborCostsListForm() = default;

// Must be called before anything can be picked; without a callback InsertFocused returns false.
// The payment manager is only passed through to the callback.
void TLaborCostsListForm::SetPick(const std::function<void(QObject *, QObject *)> &pick, QObject *payManager)
{
    m_pick = pick;
    m_payManager = payManager;
}

void TLaborCostsListForm::LoadItems()
{
    // Without a connection the grid is left as it is.
    db::TIntfDbOp *db = m_man.DbOp();
    if (!db)
        return;
    EnsureLaborCostsTables(db);
    // read whole before the grid changes: a list that cannot be read is told and the grid keeps what it showed
    std::unique_ptr<TLaborCostsTable> table =
        db::TIoTable::Create<TLaborCostsTable>(db, QStringLiteral("1=1 ORDER BY PRONO, SEQ, ID"));
    QList<TLaborCosts *> items;
    try {
        // A failed open is turned into the same exception the later reads may throw, so both end
        // in one message and one early return.
        if (!table->Open())
            throw db::EDatabaseError(QStringLiteral("读取施工条目失败！"));
        // the projects the user may see, and what was paid by the one rule of the guards
        const std::optional<QSet<QString>> visible = VisibleProjectNumbers(db, m_man.Workspace().LoggedInUser());
        for (table->First(); !table->Eof(); table->Next())
            if (auto *item = qobject_cast<TLaborCosts *>(table->CurrentRecord());
                item && ProjectShown(visible, item->ProNo)) {
                // The record in memory takes the paid amount worked out here, so the unpaid column
                // and the check in InsertFocused use the same figure. Nothing is written to the
                // database.
                item->PayTotal = PaidOf(*db, TPaidItemKind::LaborCosts, item->ID, item->PayTotal).Paid;
                items << item;
            }
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        return;
    }
    // The collected item pointers refer to records of this table, so it has to be kept for as long
    // as the rows show them.
    m_table = std::move(table);
    TdxTreeList *g = tlLaborList;
    g->beginUpdate();
    g->clearNodes();
    for (TLaborCosts *item : std::as_const(items)) {
        TdxTreeListNode *row = g->add();
        row->setValue(cID, item->ID);
        // The count already includes the row just added, so numbering starts at 1. It is the
        // position in this list, which runs across projects, and not the item's stored SEQ.
        row->setValue(cSeq, QString::number(g->count()));
        row->setValue(cItemName, item->ItemName);
        row->setValue(cProNo, item->ProNo);
        row->setValue(cQuantity, item->Quantity);
        row->setValue(cUnt, item->Unt);
        row->setValue(cBeginDate, item->BeginDate.date().toString(QStringLiteral("yyyy-MM-dd")));
        row->setValue(cEndDate, item->EndDate.date().toString(QStringLiteral("yyyy-MM-dd")));
        row->setValue(cExpectedDays, double(ExpectedDays(*item)));
        row->setValue(cActualPrice, item->ActualPrice);
        row->setValue(cActualTotal, item->ActualTotal);
        row->setValue(cPayTotal, item->PayTotal);
        row->setValue(cUnpaid, item->ActualTotal - item->PayTotal);
        TLaborProgress progress;
        // When the progress cannot be read, the three progress cells stay empty instead of showing
        // a misleading 0.
        if (ReadLaborProgress(db, item->ID, progress)) {
            row->setValue(cCompletedQty, progress.CompletedQty);
            row->setValue(cCompletionRate, CompletionRatioText(progress.CompletedQty, item->Quantity));
            row->setValue(cWorkDays, QString::number(progress.WorkDays));
        }
        row->setRecord(item);
    }
    g->endUpdate();
    toolkit::PrepareTreeList(g);
    // Focusing the first row lets the insert button work at once.
    if (g->topNode())
        g->setFocusedNode(g->topNode());
}

// Returns true once the callback has been called. No callback, no focused row, no loaded table, an
// unknown ID or a fully paid item all give false, and only the last of these tells the user.
bool TLaborCostsListForm::InsertFocused()
{
    TdxTreeListNode *row = tlLaborList->focusedNode();
    if (!m_pick || !row || !m_table)
        return false;
    auto *item = qobject_cast<TLaborCosts *>(m_table->FindByID(row->text(cID)));
    if (!item)
        return false;
    // With a total of 1000 and 999.998 paid, 0.002 is left and the item is refused; with 999.99
    // paid, 0.01 is left and it is handed over. An item whose actual total is 0 passes, since
    // nothing left there does not mean it was paid. The amounts are those of the last LoadItems.
    if (item->ActualTotal - item->PayTotal < kAmountTolerance && item->ActualTotal > 0) {
        HintBox(QStringLiteral("该条目已全部付款！"));
        return false;
    }
    m_pick(item, m_payManager);
    return true;
}

} // namespace senvara::projectcost
