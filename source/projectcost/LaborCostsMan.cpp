/*
 * Runs the labour items and their work records: lists them into two grids, edits, orders, saves
 * and deletes them, and offers them to payments. ListItems fills the item grid; a change of focus
 * there goes through ItemFocusChanged to ListDetails, and m_shownItemId names the item whose
 * records the lower grid holds. Saves and deletions check inside one transaction, on locked rows,
 * that the stored data is still what the user saw, and only then write. m_detailsEdited marks
 * typed work records as unsaved, and m_inFocusCheck silences focus events that the code causes
 * itself.
 */
#include "projectcost/LaborCostsMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/StoredCopy.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsDlgForm.h"
#include "projectcost/LaborCostsListForm.h"
#include "projectcost/PaymentLinks.h"
#include "projectcost/ProjectVisibility.h"
#include "shell/DocumentMan.h"
#include "util/Variants.h"

#include <QHeaderView>
#include <QSet>
#include <algorithm>
#include <vector>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Columns start read-only, and callers unlock the few that may be typed into. Giving a format
// makes the column numeric and aligned to the right.
TdxTreeListColumn *AddColumn(TdxTreeList *grid, const char *caption, const char *name, int band,
                             const char *format = nullptr)
{
    TdxTreeListColumn *col = grid->addColumn(
        QString::fromUtf8(caption), format ? TdxColumnKind::Currency : TdxColumnKind::Text, QLatin1String(name));
    col->setBandIndex(band);
    col->setReadOnly(true);
    if (format) {
        col->setDisplayFormat(QLatin1String(format));
        // Counts the zeros and takes off the one before the point: "0.000" has four, giving 3
        // decimals, and "0.0" gives 1.
        col->setDecimalPlaces(QByteArray(format).count('0') - 1);
        col->setTag(1);
        col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return col;
}

// A number cell: true with the value (0 for an empty cell) when it holds a number.
bool CellNumber(TdxTreeListNode *node, int column, double &value)
{
    // Set first, so that an empty cell, which counts as valid, yields 0.
    value = 0;
    const QVariant v = node->value(column);
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int) {
        value = v.toDouble();
        return true;
    }
    const QString text = v.toString().trimmed();
    // Typed text ends up here. Anything that is neither empty nor readable as a number gives
    // false, which SaveDetails reports with the row's line number.
    return text.isEmpty() || util::ReadNumber(text, value);
}

// A date cell: its value as a date (a date value or a text the program's formats read), invalid when neither.
QDate CellDate(TdxTreeListNode *node, int column)
{
    // A cell may hold the date FillDetailRow put there, a date with a time or a text, so the type
    // is tested before any text is parsed.
    const QVariant v = node->value(column);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return util::StrToDateDef(v.toString().trimmed());
}

} // namespace

// The columns are added in the order of the lc constants that FillItemRow and the lookups use as
// indexes. A new column therefore goes to the end, as ID, paid and unpaid do, and is moved on
// screen afterwards. Only the caption of the name column depends on queryCaptions.
void BuildLaborItemColumns(TdxTreeListView *view, bool queryCaptions)
{
    TdxTreeList *grid = view->grid();
    grid->clearColumns();
    grid->setShowBands(true);
    grid->addBand(QStringLiteral("条目信息"));
    grid->addBand(QStringLiteral("清单"));
    grid->addBand(QStringLiteral("计划"));
    grid->addBand(QStringLiteral("实际"));
    grid->addBand(QStringLiteral("计划、实际价差"));
    grid->addBand(QStringLiteral("汇总对比"));
    AddColumn(grid, "序号", "tlLaborListColSeq", 0)->setTag(1);
    AddColumn(grid, queryCaptions ? "施工项名称" : "条目名称", "tlLaborListColItemName", 0);
    AddColumn(grid, "工程量", "tlLaborListColQuantity", 0, "0.000");
    AddColumn(grid, "单位", "tlLaborListColUnt", 0);
    AddColumn(grid, "开始时间", "tlLaborListColBeginDate", 0)->setTag(2);
    AddColumn(grid, "预计结束时间", "tlLaborListColEndDate", 0)->setTag(2);
    AddColumn(grid, "预计天数", "tlLaborListColDays", 0, "0.0");
    AddColumn(grid, "单价", "tlLaborListColBillPrice", 1, "0.000");
    AddColumn(grid, "合价", "tlLaborListColBillTotal", 1, "0.000")->setSummary(true);
    AddColumn(grid, "单价", "tlLaborListColPlanPrice", 2, "0.000");
    AddColumn(grid, "合价", "tlLaborListColPlanTotal", 2, "0.000")->setSummary(true);
    AddColumn(grid, "单价", "tlLaborListColActualPrice", 3, "0.000");
    AddColumn(grid, "合价", "tlLaborListColActualTotal", 3, "0.000")->setSummary(true);
    AddColumn(grid, "单价", "tlLaborListColPriceDiff", 4, "0.000");
    AddColumn(grid, "合价", "tlLaborListColTotalDiff", 4, "0.000");
    AddColumn(grid, "已施工量", "tlLaborListColCompletedQty", 5, "0.000");
    AddColumn(grid, "工程量完成比", "tlLaborListColCompletionRate", 5)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddColumn(grid, "实际施工天数", "tlLaborListColWorkDays", 5)->setTag(1);
    AddColumn(grid, "实际消耗天数", "tlLaborListColElapsedDays", 5)->setTag(1);
    AddColumn(grid, "时间消耗比", "tlLaborListColTimeRate", 5)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddColumn(grid, "备注", "tlLaborListColRemark", 5)->setVisible(false);
    AddColumn(grid, "ID", "tlLaborListColID", 0)->setVisible(false);
    AddColumn(grid, "已付金额", "tlLaborListColPayTotal", 3, "0.000")->setSummary(true);
    AddColumn(grid, "未付金额", "tlLaborListColUnpaid", 3, "0.000")->setSummary(true);
    // fixed once every column stands in its band: a column joins the first band until its own is set, and the
    // fixed band's columns are drawn to the front, so fixing it first would turn the other bands around
    grid->band(0)->setFixed(true);
    // the paid and unpaid amounts stand in 实际 after its price and total
    if (QHeaderView *header = view->header(); header && header->count() > lcUnpaid) {
        // Both columns come from further right, so each move pushes the following ones along. If
        // the actual total stands at visual place 13, the paid amount goes to 14 and the unpaid
        // amount to 15. The logical indexes do not change, so cells are still addressed by the
        // same constants.
        int at = header->visualIndex(lcActualTotal) + 1;
        for (const int column : {int(lcPayTotal), int(lcUnpaid)})
            header->moveSection(header->visualIndex(column), at++);
    }
    grid->setShowFooter(true);
    grid->setOption(aoEditing, false);
    grid->setOption(aoMultiSelect, true);
}

// Four columns are unlocked for typing: day, quantity, team and remark. The same four are named in
// the OnEditing handler of SetDetailGrid, so unlocking another one takes a change in both places.
// ID and MasterID are hidden but needed, because saving and deleting read the ID cell.
void BuildLaborDetailColumns(TdxTreeList *grid)
{
    grid->clearColumns();
    AddColumn(grid, "序号", "tlLaborDetailColSeq", 0)->setTag(1);
    TdxTreeListColumn *date = AddColumn(grid, "施工时间", "tlLaborDetailColCompleteDate", 0);
    date->setKind(TdxColumnKind::Date);
    date->setTag(2);
    date->setReadOnly(false);
    TdxTreeListColumn *qty = AddColumn(grid, "完成工程量", "tlLaborDetailColQuantity", 0, "0.000");
    qty->setSummary(true);
    qty->setReadOnly(false);
    TdxTreeListColumn *team = AddColumn(grid, "施工班组", "tlLaborDetailColTeam", 0);
    team->setReadOnly(false);
    // The same limit of 50 characters is applied again when SaveDetails builds the values to
    // store.
    team->maxLength = 50;
    TdxTreeListColumn *remark = AddColumn(grid, "备注", "tlLaborDetailColRemark", 0);
    remark->setReadOnly(false);
    remark->maxLength = 50;
    AddColumn(grid, "ID", "tlLaborDetailColID", 0)->setVisible(false);
    AddColumn(grid, "MasterID", "tlLaborDetailColMasterID", 0)->setVisible(false);
    grid->setShowFooter(true);
    grid->setOption(aoEditing, true);
    grid->setOption(aoMultiSelect, true);
}

TLaborCostsMan::TLaborCostsMan(shell::TDocumentMan &workspace, QObject *parent)
    : shell::TWorkspaceManager(workspace, parent)
{}

TLaborCostsMan::~TLaborCostsMan() = default;

void TLaborCostsMan::EnsureTables()
{
    if (DbOp())
        EnsureLaborCostsTables(DbOp());
}

// Asked from the workspace on each call and not kept here. It may be null, which is why the public
// methods test it before using it.
db::TIntfDbOp *TLaborCostsMan::DbOp() const
{
    return Workspace().DbOp();
}

// ---- grids -----------------------------------------------------------------------------------------------------

void TLaborCostsMan::SetItemGrid(TdxTreeList *grid)
{
    // Binding the same grid again changes nothing, so a form may call this on every reload.
    if (m_itemGrid == grid)
        return;
    m_itemGrid = grid;
    if (!grid)
        return;
    // The handlers capture this manager, so it has to stay alive while the grid can still raise
    // events.
    grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        GuardUi([&] { ItemFocusChanged(oldNode, newNode); });
    };
    // The comparison with m_itemGrid makes a grid that has since been replaced ignore
    // double-clicks.
    grid->OnDblClick = [this](TdxTreeList *g) {
        if (g == m_itemGrid && g->focusedNode() && !m_queryMode)
            GuardUi([this] { ModifyItem(); });
    };
    // item values are entered through the item dialog only
    grid->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
}

void TLaborCostsMan::SetDetailGrid(TdxTreeList *grid)
{
    if (m_detailGrid == grid)
        return;
    m_detailGrid = grid;
    if (!grid)
        return;
    // Only narrows the permission: a cell the grid has already refused stays refused.
    grid->OnEditing = [this](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        // typed only into the record's own cells, and only while an item's records are shown (never in a query)
        allow =
            allow && !m_queryMode && !m_shownItemId.isEmpty() &&
            (column == ldCompleteDate || column == ldQuantity || column == ldConstructionTeam || column == ldRemark);
    };
    // This flag is what makes a change of item or the closing of the form ask whether to save.
    grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *, int) { m_detailsEdited = true; };
}

// ---- tables ----------------------------------------------------------------------------------------------------

bool TLaborCostsMan::OpenItemTable()
{
    // Reads the items of every project, without a filter. GetItemTable uses it when no list has
    // been read yet; ListItems puts its own filtered table in its place.
    if (!DbOp())
        return false;
    EnsureLaborCostsTables(DbOp());
    m_itemTable = db::TIoTable::Create<TLaborCostsTable>(DbOp(), QStringLiteral("1=1 ORDER BY SEQ"));
    return m_itemTable->Open();
}

// Reads the records of the item in m_shownItemId, so that member must be set before the call.
// Without a connection it returns false and leaves the previous table in place.
bool TLaborCostsMan::OpenDetailTable()
{
    if (!DbOp())
        return false;
    EnsureLaborCostsTables(DbOp());
    m_detailTable = db::TIoTable::Create<TLaborCostsDetailTable>(
        DbOp(), QStringLiteral("MASTERID=? ORDER BY COMPLETEDATE, ID"), QVariantList{m_shownItemId});
    return m_detailTable->Open();
}

// Opens the table on first use only. The result is null when there is no connection, but a table
// whose opening failed is still returned.
TLaborCostsTable *TLaborCostsMan::GetItemTable()
{
    if (!m_itemTable)
        OpenItemTable();
    return m_itemTable.get();
}

// The table kept here belongs to the item shown when it was opened; ListDetails opens a new one
// for each item and ClearDetails drops it, so the two do not drift apart.
TLaborCostsDetailTable *TLaborCostsMan::GetDetailTable()
{
    if (!m_detailTable)
        OpenDetailTable();
    return m_detailTable.get();
}

// Uses a table of its own, so reading a project does not disturb the records behind the item grid.
// The returned pointers belong to that table and become invalid at the next call that reads a
// project. An empty number, a missing connection or a failed open gives an empty list.
QList<TLaborCosts *> TLaborCostsMan::ProjectItems(const QString &proNo)
{
    QList<TLaborCosts *> items;
    if (!DbOp() || proNo.trimmed().isEmpty())
        return items;
    EnsureLaborCostsTables(DbOp());
    m_projectTable = db::TIoTable::Create<TLaborCostsTable>(DbOp(), QStringLiteral("PRONO=? ORDER BY SEQ, ID"),
                                                            QVariantList{proNo.trimmed()});
    if (!m_projectTable->Open())
        return items;
    for (m_projectTable->First(); !m_projectTable->Eof(); m_projectTable->Next())
        if (auto *item = qobject_cast<TLaborCosts *>(m_projectTable->CurrentRecord()))
            items << item;
    return items;
}

// ---- listing ---------------------------------------------------------------------------------------------------

void TLaborCostsMan::ListItems(const TLaborItemFilter &filter)
{
    if (!m_itemGrid || !DbOp())
        return;
    EnsureLaborCostsTables(DbOp());
    // The placeholders are matched by position, so each condition and its parameter must be added
    // in the same order. Empty filter fields add nothing, and a filter without any condition lists
    // all visible items.
    QStringList conditions;
    QVariantList params;
    if (!filter.ProNo.trimmed().isEmpty()) {
        conditions << QStringLiteral("PRONO=?");
        params << filter.ProNo.trimmed();
    }
    if (!filter.ItemName.trimmed().isEmpty()) {
        conditions << DbOp()->Dialect().ILikeExpr(QStringLiteral("ITEMNAME"));
        params << TSqlDialect::LikePattern(filter.ItemName.trimmed());
    }
    if (filter.ByDate) {
        // whole days: from the first day's start, up to (not including) the day after the last
        conditions << QStringLiteral("BEGINDATE>=?") << QStringLiteral("ENDDATE<?");
        // With a range of 1 to 31 May the limits are 1 May 00:00 and 1 June 00:00, so an item
        // ending on 31 May at any hour is found. Both tests must hold, so an item that began in
        // April is not listed even if it ends in May.
        params << filter.BeginFrom.startOfDay() << filter.EndTo.addDays(1).startOfDay();
    }
    const QString where = (conditions.isEmpty() ? QStringLiteral("1=1") : conditions.join(QStringLiteral(" AND "))) +
                          QStringLiteral(" ORDER BY SEQ, ID");
    // read whole before the grid changes: a list that cannot be read is told and the grid keeps what it showed
    std::unique_ptr<TLaborCostsTable> table = db::TIoTable::Create<TLaborCostsTable>(DbOp(), where, params);
    QList<TLaborCosts *> items;
    try {
        if (!table->Open())
            throw db::EDatabaseError(QStringLiteral("读取施工条目失败！"));
        const std::optional<QSet<QString>> visible = VisibleProjectNumbers(DbOp(), Workspace().LoggedInUser());
        for (table->First(); !table->Eof(); table->Next())
            if (auto *item = qobject_cast<TLaborCosts *>(table->CurrentRecord());
                item && ProjectShown(visible, item->ProNo)) {
                // what was paid, by the one rule of the guards
                item->PayTotal = PaidOf(*DbOp(), TPaidItemKind::LaborCosts, item->ID, item->PayTotal).Paid;
                // The pointers refer to records inside the table, which is why the table is kept
                // in m_itemTable below.
                items << item;
            }
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        return;
    }
    m_itemTable = std::move(table);
    m_itemGrid->beginUpdate();
    // a refill is no move of the user's: the records typed and not saved go with the old list
    m_inFocusCheck = true;
    m_itemGrid->clearNodes();
    m_inFocusCheck = false;
    for (TLaborCosts *item : std::as_const(items))
        FillItemRow(m_itemGrid->add(), item);
    m_itemGrid->endUpdate();
    // Both resets come before the first row is focused. With the old ID still set,
    // ItemFocusChanged would take the same item for already shown and skip reading its records;
    // with the flag still up, it would ask about records that are already gone.
    m_shownItemId.clear();
    m_detailsEdited = false;
    if (TdxTreeListNode *first = m_itemGrid->topNode()) {
        m_itemGrid->clearSelection();
        m_itemGrid->setFocusedNode(first); // lists its details
        first->setSelected(true);
        // If setting the focus raised no change event, nothing has been listed yet, so it is done
        // here directly.
        if (m_shownItemId.isEmpty())
            ListDetails(first->text(lcID));
    } else {
        ClearDetails();
    }
}

void TLaborCostsMan::ClearItems()
{
    // Empties both grids and forgets the item table, so afterwards ItemOfRow finds nothing and
    // SaveItems and DeleteItems return at once.
    m_itemTable.reset();
    if (m_itemGrid) {
        // Removing the rows can move the focus, and without the guard that could ask to save or
        // list the records of a row about to vanish.
        m_inFocusCheck = true;
        m_itemGrid->beginUpdate();
        m_itemGrid->clearNodes();
        m_itemGrid->endUpdate();
        m_inFocusCheck = false;
    }
    ClearDetails();
}

void TLaborCostsMan::ClearDetails()
{
    // Unsaved entries are dropped without a question, so a caller that wants to offer saving must
    // do so before. With no item shown, typing into the grid and adding rows are both refused.
    m_shownItemId.clear();
    m_detailsEdited = false;
    m_detailTable.reset();
    if (m_detailGrid) {
        m_detailGrid->beginUpdate();
        m_detailGrid->clearNodes();
        m_detailGrid->endUpdate();
    }
}

void TLaborCostsMan::ListDetails(const QString &itemId)
{
    // No item to show means an empty lower grid, not the records of the previous item.
    if (!m_detailGrid || itemId.trimmed().isEmpty()) {
        ClearDetails();
        return;
    }
    // Must be set before OpenDetailTable, which uses it as the query's parameter.
    m_shownItemId = itemId.trimmed();
    m_detailsEdited = false;
    OpenDetailTable();
    m_detailGrid->beginUpdate();
    m_detailGrid->clearNodes();
    for (m_detailTable->First(); !m_detailTable->Eof(); m_detailTable->Next())
        if (auto *detail = qobject_cast<TLaborCostsDetail *>(m_detailTable->CurrentRecord()))
            FillDetailRow(m_detailGrid->add(), detail);
    m_detailGrid->endUpdate();
}

// Both outputs are assigned even when reading fails, so the return value is the only sign that
// they are meaningful.
bool TLaborCostsMan::GetProgress(const QString &itemId, double &completedQty, int &workDays)
{
    TLaborProgress progress;
    const bool ok = ReadLaborProgress(DbOp(), itemId, progress);
    completedQty = progress.CompletedQty;
    workDays = progress.WorkDays;
    return ok;
}

// Fills every cell of a row from its item and computes the derived ones on the way. It is called
// again after each save of the item or its work records, so a derived column added here stays
// current without further code.
void TLaborCostsMan::FillItemRow(TdxTreeListNode *node, TLaborCosts *item)
{
    if (!node || !item)
        return;
    // The totals shown are computed from the item, not taken from its stored total fields, so they
    // fit the quantity and prices in the same row.
    const double planTotal = item->ComputedPlanTotal();
    const double actualTotal = item->ComputedActualTotal();
    const int expected = ExpectedDays(*item);
    node->setValue(lcSeq, QString::number(node->index() + 1));
    node->setValue(lcItemName, item->ItemName);
    node->setValue(lcQuantity, item->Quantity);
    node->setValue(lcUnt, item->Unt);
    node->setValue(lcBeginDate, item->BeginDate.date().toString(kDateFormat));
    node->setValue(lcEndDate, item->EndDate.date().toString(kDateFormat));
    node->setValue(lcExpectedDays, double(expected));
    node->setValue(lcBillPrice, item->BillPrice);
    node->setValue(lcBillTotal, item->BillTotal);
    node->setValue(lcPlanPrice, item->PlanPrice);
    node->setValue(lcPlanTotal, planTotal);
    node->setValue(lcActualPrice, item->ActualPrice);
    node->setValue(lcActualTotal, actualTotal);
    // Both differences are actual minus plan, so a positive value means dearer than planned. For a
    // quantity of 5, a plan price of 10 and an actual price of 12, the price differs by 2 and the
    // total by 60 - 50 = 10.
    node->setValue(lcPriceDiff, item->ActualPrice - item->PlanPrice);
    node->setValue(lcTotalDiff, actualTotal - planTotal);
    double completed = 0;
    int workDays = 0;
    // If the progress cannot be read, these three cells keep what they held before.
    if (GetProgress(item->ID, completed, workDays)) {
        node->setValue(lcCompletedQty, completed);
        node->setValue(lcCompletionRate, CompletionRatioText(completed, item->Quantity));
        node->setValue(lcWorkDays, QString::number(workDays));
    }
    const int elapsed = ElapsedDays(*item, QDate::currentDate());
    node->setValue(lcElapsedDays, QString::number(elapsed));
    node->setValue(lcTimeRate, TimeRatioText(elapsed, expected));
    node->setValue(lcRemark, item->Remark);
    node->setValue(lcID, item->ID);
    node->setValue(lcPayTotal, item->PayTotal);
    node->setValue(lcUnpaid, actualTotal - item->PayTotal);
    node->setRecord(item);
}

void TLaborCostsMan::FillDetailRow(TdxTreeListNode *node, TLaborCostsDetail *detail)
{
    if (!node || !detail)
        return;
    node->setValue(ldSeq, QString::number(node->index() + 1));
    // Stored as a date value and not as text, so CellDate reads it back without parsing.
    node->setValue(ldCompleteDate, detail->CompleteDate.date());
    node->setValue(ldQuantity, detail->Quantity);
    node->setValue(ldConstructionTeam, detail->ConstructionTeam);
    node->setValue(ldRemark, detail->Remark);
    node->setValue(ldID, detail->ID);
    node->setValue(ldMasterID, detail->MasterID);
    node->setRecord(detail);
}

// Finds the item by the ID in the row and not by the record attached to it, so it goes on working
// after the table was read again.
TLaborCosts *TLaborCostsMan::ItemOfRow(TdxTreeListNode *node) const
{
    if (!node || !m_itemTable)
        return nullptr;
    const QString id = node->text(lcID).trimmed();
    return id.isEmpty() ? nullptr : qobject_cast<TLaborCosts *>(m_itemTable->FindByID(id));
}

// Compares IDs without regard to case, as ItemFocusChanged and DeleteItems do. The result is null
// when the item is not in the list.
TdxTreeListNode *TLaborCostsMan::RowOfItem(const QString &itemId) const
{
    if (!m_itemGrid || itemId.isEmpty())
        return nullptr;
    for (int i = 0; i < m_itemGrid->count(); ++i)
        if (m_itemGrid->item(i)->text(lcID).trimmed().compare(itemId, Qt::CaseInsensitive) == 0)
            return m_itemGrid->item(i);
    return nullptr;
}

void TLaborCostsMan::ItemFocusChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    if (m_inFocusCheck)
        return;
    const QString newId = newNode ? newNode->text(lcID).trimmed() : QString();
    // Coming back to the item already shown must not read its records again, since that would
    // throw away what was typed.
    if (newId.compare(m_shownItemId, Qt::CaseInsensitive) == 0)
        return;
    if (m_detailsEdited && !m_queryMode) {
        // Only a save that was wanted and failed keeps the user on the old item. After a refusal
        // to save, ListDetails below replaces the typed records and lowers the flag.
        if (AskBox(QStringLiteral("是否保存？")) == mrYes && !SaveDetails()) {
            // not saved: the records stay with their item, which stays focused
            m_inFocusCheck = true;
            // Setting the focus back raises this event once more; the guard around it prevents a
            // second question. If the grid names no old row, the row is looked up by the ID of the
            // item shown.
            m_itemGrid->setFocusedNode(oldNode ? oldNode : RowOfItem(m_shownItemId));
            m_inFocusCheck = false;
            return;
        }
    }
    // the records shown are always those of the focused item
    ListDetails(newId);
}

// ---- items -----------------------------------------------------------------------------------------------------

bool TLaborCostsMan::HoldsLaborRight() const
{
    // With nobody logged in there is no right.
    const organisation::TSysUser *user = Workspace().LoggedInUser();
    return user && organisation::IsRightHeld(user->Permission, QString::fromLatin1(kLaborRight));
}

// Shows the hint itself, so callers simply return on false.
bool TLaborCostsMan::CheckWriteRight() const
{
    if (HoldsLaborRight())
        return true;
    HintBox(QStringLiteral("没有此功能的权限！"));
    return false;
}

QList<TdxTreeListNode *> TLaborCostsMan::RowsToDelete(TdxTreeList *grid) const
{
    // The selected rows come first, and the focused one counts only when none is selected. The
    // tests below stop at the first that applies: an empty list gives neither hint nor question,
    // and a missing right gives the hint without the question. An empty result means "do nothing".
    QList<TdxTreeListNode *> rows = grid->selectedNodes();
    if (rows.isEmpty() && grid->focusedNode())
        rows << grid->focusedNode();
    // a user who may not delete is told before being asked
    if (rows.isEmpty() || !CheckWriteRight() || AskBox(QStringLiteral("确定删除？")) == mrNo)
        return {};
    return rows;
}

// Returns the refusal text, or an empty string when the item may be written. It also changes the
// item, setting both totals and the paid amount. It has to run inside the transaction that writes,
// because the row lock it takes lasts only until that ends.
QString TLaborCostsMan::PrepareItemSave(TLaborCosts &item)
{
    // an item is known by its name (the payment lines name it too) and is some work: whoever hands it in
    if (item.ItemName.trimmed().isEmpty())
        return QStringLiteral("请输入施工名称！");
    if (item.Quantity == 0)
        return QStringLiteral("请输入工程量！");
    item.PlanTotal = item.ComputedPlanTotal();
    item.ActualTotal = item.ComputedActualTotal();
    db::TIntfDbOp &db = *DbOp();
    // held against a payment written meanwhile; the paid amount as stored, not as shown (0 for a new item)
    const QVariant stored = db.QueryValue(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID=?") +
                                              db::RowLockClause(db, db::TRowLock::Exclusive),
                                          {item.ID});
    // A new item has no stored row and a stored amount may be null; both count as 0.
    const TPaymentLinks paid =
        PaidOf(db, TPaidItemKind::LaborCosts, item.ID, stored.isValid() && !stored.isNull() ? stored.toDouble() : 0);
    item.PayTotal = paid.Paid;
    // With 1000 paid, an actual total of 1100 passes, while one that falls short of 1000 by more
    // than kPaidTolerance is refused. An item no payment refers to may take any total.
    if (paid.Referenced && item.ActualTotal < paid.Paid - kPaidTolerance)
        return QStringLiteral("施工条目“%1”的实际合价%2不能小于已付金额%3！")
            .arg(item.ItemName, QString::number(item.ActualTotal, 'f', 2), QString::number(paid.Paid, 'f', 2));
    return {};
}

bool TLaborCostsMan::WriteItem(const TLaborCosts &item, bool isNew)
{
    db::TIntfDbOp &db = *DbOp();
    // One list serves both statements: the fields follow the column order of INSERT and UPDATE
    // alike, and ID comes last because it is the last inserted parameter and also the UPDATE's
    // WHERE value. A new column must go in at the same place in all three.
    const QVariantList values{item.ProNo,
                              item.Seq,
                              item.ItemName,
                              item.Quantity,
                              item.Unt,
                              db::TIntfDbOp::DateTimeParam(item.BeginDate),
                              db::TIntfDbOp::DateTimeParam(item.EndDate),
                              item.BillPrice,
                              item.BillTotal,
                              item.PlanPrice,
                              item.PlanTotal,
                              item.ActualPrice,
                              item.ActualTotal,
                              item.Remark,
                              item.ID};
    // PAYTOTAL is the payments' write-back's (shell/PaidAmounts.h): a new item starts at 0, a save never writes it
    if (isNew)
        return db.ExecSQL(QStringLiteral("INSERT INTO tbLaborCosts (PRONO, SEQ, ITEMNAME, QUANTITY, UNT, BEGINDATE, "
                                         "ENDDATE, BILLPRICE, BILLTOTAL, PLANPRICE, PLANTOTAL, ACTUALPRICE, "
                                         "ACTUALTOTAL, REMARK, ID, PAYTOTAL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"),
                          values);
    // an item another client deleted is not written to as if it were there
    return db.ExecSQLRows(QStringLiteral("UPDATE tbLaborCosts SET PRONO=?, SEQ=?, ITEMNAME=?, QUANTITY=?, UNT=?, "
                                         "BEGINDATE=?, ENDDATE=?, BILLPRICE=?, BILLTOTAL=?, PLANPRICE=?, PLANTOTAL=?, "
                                         "ACTUALPRICE=?, ACTUALTOTAL=?, REMARK=? WHERE ID=?"),
                          values) == 1;
}

// Writes all given items or none. An empty opened list means the items are new; otherwise
// opened[i] is the state in which items[i] was shown to the user, and it is compared with the
// stored row. Items are changed on the way (order, totals, paid amount), so callers pass copies
// and take them over only after success.
bool TLaborCostsMan::StoreItems(const QList<TLaborCosts *> &items, const QList<const TLaborCosts *> &opened)
{
    const bool isNew = opened.isEmpty();
    const std::unique_ptr<TLaborCostsTable> storedItems = db::TIoTable::Create<TLaborCostsTable>(DbOp());
    QString refusal;
    // every item checked (and held) before the first is written: a refusal writes nothing
    db::TIntfDbOp &db = *DbOp();
    const bool ok = db::RunInTransaction(db, [&] {
        for (int i = 0; i < items.size(); ++i) {
            refusal = PrepareItemSave(*items[i]);
            // Returning true ends the transaction with nothing written; the refusal text then
            // tells the code below that the save did not happen. Returning false is kept for
            // database errors, which roll back.
            if (!refusal.isEmpty())
                return true;
            if (isNew)
                continue;
            // an item altered is still the one shown (held by PrepareItemSave until the end): one deleted meanwhile
            // is not brought back, another clerk's save is not written over; the paid amount (the payments'), the
            // order (the list's) and the plan and actual totals (computed again from quantity and prices by every
            // save) are no change of it
            const TLaborCosts *shown = opened.value(i, items[i]);
            const db::TStoredCopy stored =
                db::CompareWithStored(*storedItems, *shown,
                                      {QStringLiteral("PAYTOTAL"), QStringLiteral("SEQ"), QStringLiteral("PLANTOTAL"),
                                       QStringLiteral("ACTUALTOTAL")});
            if (stored != db::TStoredCopy::Same) {
                refusal = stored == db::TStoredCopy::Gone
                              ? QStringLiteral("施工条目已不存在！")
                              : QStringLiteral("施工条目“%1”已被他人修改，请刷新后查看！").arg(shown->ItemName);
                return true;
            }
        }
        if (isNew) {
            // new items go to the end of their project's list; the project is held while the place is taken, so
            // two clerks adding at once get places of their own
            int next = 0;
            bool held = false;
            for (TLaborCosts *item : items) {
                // The project row is locked once, with the first item, and its last place then
                // counts for the whole list. The items of one call are therefore expected to
                // belong to one project.
                if (!held) {
                    held = true;
                    if (!db.OpenQuery(QStringLiteral("SELECT PRONO FROM TBPROJECTINFO WHERE PRONO=?") +
                                          db::RowLockClause(db, db::TRowLock::Exclusive),
                                      {item->ProNo}))
                        return false;
                    const QVariant last =
                        db.QueryValue(QStringLiteral("SELECT MAX(SEQ) FROM tbLaborCosts WHERE PRONO=?"), {item->ProNo});
                    // MAX gives null for a project without items, so its first item gets place 1.
                    // If the last place is 7, two new items get 8 and 9.
                    next = last.isNull() ? 0 : last.toInt();
                }
                item->Seq = ++next;
            }
        }
        for (TLaborCosts *item : items)
            if (!WriteItem(*item, isNew))
                return false;
        return true;
    });
    // Shown after the transaction has ended, so no row stays locked while the message waits for
    // the user.
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        return false;
    }
    // a failure was told by the data layer when it rolled back
    if (!ok)
        return false;
    for (TLaborCosts *item : items)
        item->SetObjState(db::osUnchanged);
    return true;
}

// Works in two ways. With a save function the item is stored while the dialog is still open, and a
// failed save leaves the dialog and the typed values there. Without one, the boxes are simply
// copied into the item after the dialog is accepted. In both cases the item stays untouched when
// the user cancels.
bool TLaborCostsMan::EditLaborItem(TLaborCosts &item, QWidget *parent, const std::function<bool(TLaborCosts &)> &save)
{
    TLaborCostsDlgForm dlg(parent);
    dlg.LoadItem(item);
    TLaborCosts edited;
    if (save)
        dlg.OnSave = [&] {
            // Built afresh from the item at every press of the button, so nothing from a refused
            // attempt remains. The ID is assigned separately, so the copy has it whether or not
            // CopyFrom carries it.
            edited.CopyFrom(item);
            edited.ID = item.ID;
            dlg.StoreItem(edited);
            return save(edited);
        };
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    if (save) {
        // Takes the copy as the save left it, including the order and totals set there, which
        // reading the boxes again would miss.
        item.CopyFrom(edited);
        item.ID = edited.ID;
    } else {
        dlg.StoreItem(item);
    }
    return true;
}

bool TLaborCostsMan::AddItem()
{
    organisation::TProjectInfo *project = Project();
    // GetItemTable is called for its effect as well: OpenItemTableKeepingRows does nothing unless
    // a table already exists.
    if (!project || project->ProNo.trimmed().isEmpty() || !m_itemGrid || !GetItemTable())
        return false;
    if (!CheckWriteRight())
        return false;
    const QString proNo = project->ProNo.trimmed();
    TLaborCosts scratch;
    // The ID is given out before saving, so the stored item can be found by it afterwards.
    scratch.ID = db::NewObjectID();
    scratch.ProNo = proNo;
    // stored from the dialog's 保存: a refused or failed save keeps the dialog and what was typed; the new item's
    // place at the end of the project's list is taken by the save
    const auto save = [&](TLaborCosts &edited) {
        edited.ProNo = proNo;
        // The empty second list marks the item as new, which makes StoreItems insert it and pick
        // its place.
        return StoreItems({&edited}, {});
    };
    if (!EditLaborItem(scratch, m_itemGrid->view() ? m_itemGrid->view()->window() : nullptr, save))
        return false;
    OpenItemTableKeepingRows();
    TLaborCosts *item = qobject_cast<TLaborCosts *>(m_itemTable->FindByID(scratch.ID));
    if (!item)
        return false;
    TdxTreeListNode *row = m_itemGrid->add();
    // The row must be filled before it gets the focus, because ItemFocusChanged reads the ID from
    // it. That focus change then lists the new item's still empty work records, after asking about
    // unsaved ones of the item left.
    FillItemRow(row, item);
    m_itemGrid->clearSelection();
    m_itemGrid->setFocusedNode(row);
    row->setSelected(true);
    m_itemGrid->makeNodeVisible(row);
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

bool TLaborCostsMan::ModifyItem()
{
    if (!m_itemGrid || m_queryMode)
        return false;
    TdxTreeListNode *row = m_itemGrid->focusedNode();
    TLaborCosts *item = ItemOfRow(row);
    if (!item)
        return false;
    if (!CheckWriteRight())
        return false;
    // The dialog works on a copy, so the listed record still holds the values the user was shown.
    // StoreItems needs exactly these to notice that someone else has changed the item meanwhile.
    TLaborCosts edited;
    edited.CopyFrom(*item);
    edited.ID = item->ID;
    const auto save = [this, item](TLaborCosts &changed) { return StoreItems({&changed}, {item}); };
    if (!EditLaborItem(edited, m_itemGrid->view() ? m_itemGrid->view()->window() : nullptr, save))
        return false;
    // stored: the listed record takes what was stored
    const QString id = item->ID;
    item->CopyFrom(edited);
    item->ID = id;
    item->SetObjState(db::osUnchanged);
    FillItemRow(row, item);
    return true;
}

bool TLaborCostsMan::SaveItems()
{
    organisation::TProjectInfo *project = Project();
    if (!project || !m_itemGrid || !m_itemTable || m_queryMode)
        return false;
    if (!CheckWriteRight())
        return false;
    const QString proNo = project->ProNo.trimmed();
    // the list's order becomes the items' order; the copies are stored, the listed records take them on success
    std::vector<std::unique_ptr<TLaborCosts>> copies;
    QList<TLaborCosts *> items;
    QList<const TLaborCosts *> shown;
    QList<TdxTreeListNode *> rows;
    // The place in the grid becomes the stored order: the item in the third row gets 3. The lists
    // items, shown and rows are filled together and must stay in step, since the code below pairs
    // them by index. A row without an item is skipped in all of them.
    for (int i = 0; i < m_itemGrid->count(); ++i) {
        TLaborCosts *item = ItemOfRow(m_itemGrid->item(i));
        if (!item)
            continue;
        // The vector owns the copies; items holds plain pointers to them, so it must not be used
        // after the vector is gone.
        copies.push_back(item->CloneAs<TLaborCosts>());
        copies.back()->ID = item->ID;
        copies.back()->Seq = i + 1;
        copies.back()->ProNo = proNo;
        items << copies.back().get();
        shown << item;
        rows << m_itemGrid->item(i);
    }
    if (!StoreItems(items, shown))
        return false;
    // Reached only when everything was stored, so after a refusal the listed records still hold
    // their old values and can be compared again.
    for (int i = 0; i < rows.size(); ++i)
        if (TLaborCosts *item = ItemOfRow(rows[i])) {
            item->CopyFrom(*items[i]);
            item->ID = items[i]->ID;
            item->SetObjState(db::osUnchanged);
            FillItemRow(rows[i], item);
        }
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

// Removes the chosen items together with their work records, all or none. The first pass checks
// every item and the second deletes, so one item that was changed or has payments keeps the others
// too.
bool TLaborCostsMan::DeleteItems()
{
    if (!m_itemGrid || !m_itemTable || m_queryMode)
        return false;
    const QList<TdxTreeListNode *> rows = RowsToDelete(m_itemGrid);
    if (rows.isEmpty())
        return false;
    QStringList ids;
    QStringList names;
    QList<const TLaborCosts *> shownItems;
    for (TdxTreeListNode *row : rows)
        if (const QString id = row->text(lcID).trimmed(); !id.isEmpty()) {
            // The three lists grow only for rows with an ID, so one index fits all of them. An
            // entry in shownItems may be null, and then the comparison with the stored row is
            // skipped for it.
            ids << id;
            names << row->text(lcItemName);
            shownItems << ItemOfRow(row);
        }
    const std::unique_ptr<TLaborCostsTable> storedItems = db::TIoTable::Create<TLaborCostsTable>(DbOp());
    QString refused;
    QString stale;
    const bool ok = db::RunInTransaction(*DbOp(), [&] {
        // every item checked (and held against a payment meanwhile) before the first goes: all or none
        for (int i = 0; i < ids.size(); ++i) {
            // the item as shown, as its save compares it: one another clerk changed or deleted since is kept
            if (const TLaborCosts *shown = shownItems[i]) {
                // Paid amount, order and the two computed totals are left out of the comparison,
                // so a payment or a reordering by someone else does not make the item count as
                // changed.
                const db::TStoredCopy copy =
                    db::CompareWithStored(*storedItems, *shown,
                                          {QStringLiteral("PAYTOTAL"), QStringLiteral("SEQ"),
                                           QStringLiteral("PLANTOTAL"), QStringLiteral("ACTUALTOTAL")});
                if (copy != db::TStoredCopy::Same) {
                    stale = copy == db::TStoredCopy::Gone
                                ? QStringLiteral("施工条目已不存在！")
                                : QStringLiteral("施工条目“%1”已被他人修改，请刷新后查看！").arg(names[i]);
                    return true;
                }
            }
            const QVariant stored = DbOp()->QueryValue(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID=?") +
                                                           db::RowLockClause(*DbOp(), db::TRowLock::Exclusive),
                                                       {ids[i]});
            // Any payment that refers to the item blocks its deletion, whatever the amount.
            if (PaidOf(*DbOp(), TPaidItemKind::LaborCosts, ids[i], stored.toDouble()).Referenced) {
                refused = names[i];
                return true;
            }
        }
        // the work records go with their item
        for (const QString &id : ids)
            if (!DbOp()->ExecSQL(QStringLiteral("DELETE FROM tbLaborCostsDetail WHERE MASTERID=?"), {id}) ||
                !DbOp()->ExecSQL(QStringLiteral("DELETE FROM tbLaborCosts WHERE ID=?"), {id}))
                return false;
        return true;
    });
    if (!stale.isEmpty()) {
        HintBox(stale);
        return false;
    }
    if (!refused.isEmpty()) {
        HintBox(QStringLiteral("施工条目“%1”已有付款记录，不能删除！").arg(refused));
        return false;
    }
    // a failure was told by the data layer when it rolled back
    if (!ok)
        return false;
    // The shown ID and the IDs of the rows are taken before the rows are deleted, because the row
    // pointers are of no use afterwards.
    const QString shown = m_shownItemId;
    QSet<QString> gone;
    for (TdxTreeListNode *row : rows)
        gone.insert(row->text(lcID).trimmed().toUpper());
    // Deleting rows moves the focus, and the resulting event could ask to save records of an item
    // that no longer exists. The records are listed explicitly further down instead.
    m_inFocusCheck = true;
    m_itemGrid->deleteNodes(rows);
    m_inFocusCheck = false;
    // Only the numbers on screen close up here; the stored order changes when SaveItems runs.
    for (int i = 0; i < m_itemGrid->count(); ++i)
        m_itemGrid->item(i)->setValue(lcSeq, QString::number(i + 1));
    OpenItemTableKeepingRows();
    // If the item shown was not among the deleted ones, its work records stay as they are,
    // including typed entries that are not saved yet.
    if (gone.contains(shown.toUpper()) || shown.isEmpty()) {
        TdxTreeListNode *focused = m_itemGrid->focusedNode();
        ListDetails(focused ? focused->text(lcID) : QString());
    }
    return true;
}

// Renews the records without touching rows or cells. Each row must be given its new record,
// because the old ones belong to the table that is replaced here. Does nothing when no list has
// been read.
void TLaborCostsMan::OpenItemTableKeepingRows()
{
    // the records read again under the list's own condition: the rows find theirs by ID
    if (!m_itemTable || !DbOp())
        return;
    m_itemTable = db::TIoTable::Create<TLaborCostsTable>(DbOp(), m_itemTable->Where(), m_itemTable->WhereParams());
    m_itemTable->Open();
    if (m_itemGrid)
        for (int i = 0; i < m_itemGrid->count(); ++i)
            m_itemGrid->item(i)->setRecord(ItemOfRow(m_itemGrid->item(i)));
}

// The cells are left alone, so typed values survive. Only the attached records change, and with
// them the state that the next save compares against.
void TLaborCostsMan::OpenDetailTableKeepingRows()
{
    // the records read again: each row carries the record of its ID, or none (a row not saved yet)
    OpenDetailTable();
    if (!m_detailGrid)
        return;
    for (int i = 0; i < m_detailGrid->count(); ++i) {
        TdxTreeListNode *row = m_detailGrid->item(i);
        const QString id = row->text(ldID).trimmed();
        row->setRecord(id.isEmpty() || !m_detailTable ? nullptr : m_detailTable->FindByID(id));
    }
}

// ---- work records ----------------------------------------------------------------------------------------------

void TLaborCostsMan::AddDetailRow()
{
    if (!m_detailGrid || m_queryMode)
        return;
    if (m_shownItemId.isEmpty()) {
        HintBox(QStringLiteral("请先选择施工条目！"));
        return;
    }
    TdxTreeListNode *row = m_detailGrid->add();
    // The ID cell stays empty, and that is how SaveDetails and DeleteDetails recognise a row that
    // is not stored yet.
    row->setValue(ldSeq, QString::number(m_detailGrid->count()));
    row->setValue(ldCompleteDate, QDate::currentDate());
    row->setValue(ldMasterID, m_shownItemId);
    m_detailGrid->clearSelection();
    m_detailGrid->setFocusedNode(row);
    m_detailGrid->setFocusedColumn(ldCompleteDate);
    m_detailGrid->makeNodeVisible(row);
    // Set by hand because cells filled by code are not user edits; a new row counts as unsaved
    // even if nothing is typed into it.
    m_detailsEdited = true;
}

// Does not unlock any cell, since typing is allowed whenever an item is shown. It only marks the
// records as edited, so that leaving the item asks about saving.
void TLaborCostsMan::EditDetails()
{
    if (!m_queryMode && !m_shownItemId.isEmpty())
        m_detailsEdited = true;
}

void TLaborCostsMan::RenumberDetails()
{
    for (int i = 0; i < m_detailGrid->count(); ++i)
        m_detailGrid->item(i)->setValue(ldSeq, QString::number(i + 1));
}

namespace {

// The work record a row shows is still stored as it was read (the row's record), compared on the locked row: the
// refusal when not, empty when it is.
QString StaleRecordText(db::TIoTable &stored, TdxTreeListNode *row, int line)
{
    // A row that has an ID but no record counts as deleted, because reading the table again found
    // nothing under that ID. The line number is passed in counting from 1, as the user sees it.
    const auto *shown = row->recordAs<TLaborCostsDetail>();
    const db::TStoredCopy copy = shown ? db::CompareWithStored(stored, *shown) : db::TStoredCopy::Gone;
    if (copy == db::TStoredCopy::Same)
        return {};
    return (copy == db::TStoredCopy::Gone ? QStringLiteral("第%1行的施工记录已被他人删除，请刷新后查看！")
                                          : QStringLiteral("第%1行的施工记录已被他人修改，请刷新后查看！"))
        .arg(line);
}

} // namespace

// Saves all work records of the item shown in one transaction. The steps are: check every cell,
// lock the item, compare every stored record, and only then write. Returns false with the typed
// values still in the grid when any step fails.
bool TLaborCostsMan::SaveDetails()
{
    if (!m_detailGrid || m_queryMode || m_shownItemId.isEmpty() || !GetDetailTable())
        return false;
    if (!CheckWriteRight())
        return false;
    // Takes over the cell still being typed in; without it the last entry would be missing from
    // the checks and the save.
    m_detailGrid->postEditor();
    // every row readable first: a day and a number
    for (int i = 0; i < m_detailGrid->count(); ++i) {
        TdxTreeListNode *row = m_detailGrid->item(i);
        double qty = 0;
        // An empty quantity passes and is stored as 0, while an empty or unreadable day stops the
        // save. The row in question is focused so the user can correct it.
        if (!CellDate(row, ldCompleteDate).isValid() || !CellNumber(row, ldQuantity, qty)) {
            m_detailGrid->clearSelection();
            m_detailGrid->setFocusedNode(row);
            row->setSelected(true);
            HintBox(QStringLiteral("第%1行的施工时间或完成工程量无效！").arg(i + 1));
            return false;
        }
    }
    // Remembers the IDs given to new rows. They go into the cells only after the transaction has
    // succeeded; otherwise a rolled-back row would look stored and be reported as deleted at the
    // next save.
    QList<QPair<TdxTreeListNode *, QString>> created;
    db::TIntfDbOp &db = *DbOp();
    bool gone = false;
    QString stale;
    const std::unique_ptr<TLaborCostsDetailTable> storedDetails = db::TIoTable::Create<TLaborCostsDetailTable>(DbOp());
    const bool ok = db::RunInTransaction(db, [&] {
        // the item whose records are shown is still there, and held until they are written (a deletion of it
        // waits, then takes them with it)
        auto item = db.OpenQuery(QStringLiteral("SELECT ID FROM tbLaborCosts WHERE ID=?") +
                                     db::RowLockClause(db, db::TRowLock::Exclusive),
                                 {m_shownItemId});
        // No result means the query failed and the transaction is rolled back. A result without
        // rows means the item itself is gone, which is told apart so the user gets the right
        // message.
        if (!item)
            return false;
        if (item->IsEmpty()) {
            gone = true;
            return true;
        }
        // every stored record is still the one shown (locked) before the first is written: a stored record is
        // updated only over what the clerk was shown (another clerk's change is not written over, one deleted is
        // not brought back)
        for (int i = 0; i < m_detailGrid->count(); ++i)
            if (TdxTreeListNode *row = m_detailGrid->item(i); !row->text(ldID).trimmed().isEmpty())
                if (stale = StaleRecordText(*storedDetails, row, i + 1); !stale.isEmpty())
                    return true;
        for (int i = 0; i < m_detailGrid->count(); ++i) {
            TdxTreeListNode *row = m_detailGrid->item(i);
            double qty = 0;
            CellNumber(row, ldQuantity, qty);
            // The day is stored as its midnight, and the texts are trimmed and cut to the 50
            // characters the columns allow. The ID is added at the end for both statements,
            // because it is the last parameter in each.
            QVariantList values{m_shownItemId, db::TIntfDbOp::DateTimeParam(CellDate(row, ldCompleteDate).startOfDay()),
                                qty, row->text(ldConstructionTeam).trimmed().left(50),
                                row->text(ldRemark).trimmed().left(50)};
            // a stored record is updated; a new one is added under a new ID
            const QString id = row->text(ldID).trimmed();
            // An empty ID skips the update, so a new row goes straight on to the insert below.
            if (!id.isEmpty() &&
                db.ExecSQLRows(QStringLiteral("UPDATE tbLaborCostsDetail SET MASTERID=?, COMPLETEDATE=?, QUANTITY=?, "
                                              "CONSTRUCTIONTEAM=?, REMARK=? WHERE ID=?"),
                               values + QVariantList{id}) > 0)
                continue;
            const QString newId = db::NewObjectID();
            if (!db.ExecSQL(QStringLiteral("INSERT INTO tbLaborCostsDetail (MASTERID, COMPLETEDATE, QUANTITY, "
                                           "CONSTRUCTIONTEAM, REMARK, ID) VALUES (?,?,?,?,?,?)"),
                            values + QVariantList{newId}))
                return false;
            created.append({row, newId});
        }
        return true;
    });
    if (gone) {
        HintBox(QStringLiteral("施工条目已不存在！"));
        return false;
    }
    if (!stale.isEmpty()) {
        // nothing stored: the grid keeps what was typed
        HintBox(stale);
        return false;
    }
    if (!ok) {
        // nothing stored (the data layer told why when it rolled back): the records are read again, the grid keeps
        // what was typed
        OpenDetailTableKeepingRows();
        return false;
    }
    // The IDs must be in the cells before the table is read again, since the rows are matched to
    // their records by that cell.
    for (const auto &[row, id] : created) {
        row->setValue(ldID, id);
        row->setValue(ldMasterID, m_shownItemId);
    }
    OpenDetailTableKeepingRows();
    // Lowered only after a successful save; in the other cases the records still count as unsaved
    // and leaving the item asks again.
    m_detailsEdited = false;
    HintBox(QStringLiteral("保存成功!"));
    // Completed quantity, working days and the ratio derived from them depend on the work records,
    // so the item's row is filled again.
    if (TdxTreeListNode *itemRow = RowOfItem(m_shownItemId))
        FillItemRow(itemRow, ItemOfRow(itemRow));
    return true;
}

// Deletes the chosen work records, stored and unstored ones together. If a stored one cannot be
// deleted, the unstored rows stay in the grid too.
bool TLaborCostsMan::DeleteDetails()
{
    if (!m_detailGrid || m_queryMode)
        return false;
    const QList<TdxTreeListNode *> rows = RowsToDelete(m_detailGrid);
    if (rows.isEmpty())
        return false;
    QList<TdxTreeListNode *> stored;
    for (TdxTreeListNode *row : rows)
        if (!row->text(ldID).trimmed().isEmpty())
            stored << row;
    // Rows without an ID exist only in the grid, so when no stored row is among the chosen ones
    // the database is not touched.
    if (!stored.isEmpty()) {
        const std::unique_ptr<TLaborCostsDetailTable> storedDetails =
            db::TIoTable::Create<TLaborCostsDetailTable>(DbOp());
        QString stale;
        // every record as shown (locked) before the first goes: all or none
        const bool ok = db::RunInTransaction(*DbOp(), [&] {
            // The check runs over all rows before the first deletion. A refusal returns true,
            // which ends the transaction without a change, and the text in stale is shown
            // afterwards.
            for (TdxTreeListNode *row : stored)
                if (!(stale = StaleRecordText(*storedDetails, row, row->index() + 1)).isEmpty())
                    return true;
            for (TdxTreeListNode *row : stored)
                if (!DbOp()->ExecSQL(QStringLiteral("DELETE FROM tbLaborCostsDetail WHERE ID=?"),
                                     {row->text(ldID).trimmed()}))
                    return false;
            return true;
        });
        if (!stale.isEmpty()) {
            HintBox(stale);
            return false;
        }
        // a failure was told by the data layer when it rolled back
        if (!ok)
            return false;
    }
    // The edited flag is not lowered, because other rows may still hold typed values that are not
    // saved.
    m_detailGrid->deleteNodes(rows);
    RenumberDetails();
    OpenDetailTableKeepingRows();
    if (TdxTreeListNode *itemRow = RowOfItem(m_shownItemId))
        FillItemRow(itemRow, ItemOfRow(itemRow));
    return true;
}

// Returns true when the caller may go on: nothing was edited, the records were saved, or the user
// did not want to save. In the last case the flag is lowered while the typed cells stay in the
// grid, so the caller is expected to leave them. False means a wanted save did not succeed.
bool TLaborCostsMan::AskSaveDetails()
{
    if (!m_detailsEdited || m_queryMode)
        return true;
    if (AskBox(QStringLiteral("是否保存？")) == mrYes)
        return SaveDetails();
    m_detailsEdited = false;
    return true;
}

// ---- the workspace's services ----------------------------------------------------------------------------------

organisation::TProjectInfo *TLaborCostsMan::PickProject()
{
    organisation::TProjectInfo *project = nullptr;
    // When the picker reports no choice, null is returned whatever it may have left in the
    // variable.
    if (!Workspace().ShowProjectPicker(project))
        return nullptr;
    return project;
}

void TLaborCostsMan::ShowPaymentPicker(const std::function<void(QObject *picked, QObject *payManager)> &pick,
                                       QObject *payManager)
{
    if (!DbOp())
        return;
    // The dialog lives only for this call and owns the table of the items it hands out. The
    // callback therefore has to copy what it needs and must not keep the item pointer after this
    // method returns.
    TLaborCostsListForm picker(*this);
    picker.SetPick(pick, payManager);
    picker.LoadItems();
    RunModal(picker);
}

} // namespace senvara::projectcost
