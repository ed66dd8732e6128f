/*
 * Runs the lease documents for material leased in or out and for its returns, with the module's
 * kind deciding each branch. The line grid is the working copy: stored lines fill its cells, edits
 * and picks recalculate them, and a save writes them back into line records. A return's limits are
 * checked before the save and again inside it, with the lease documents it names locked. Leased
 * and returned quantities meet through one key of material, batch and depot, which holds a return
 * to its lease and a lease above its returns. The dates in m_period give each line its days.
 */
#include "lease/LeaseMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/MaterialTypes.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "document/DocPosting.h"
#include "lease/LeaseTables.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QMap>
#include <QSet>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::document;
using senvara::toolkit::RoundValue;

namespace senvara::lease {

namespace {

// A quantity the checks count as nothing.
constexpr double kQuantityEpsilon = 0.000005;

// Trimmed, so a cell holding only spaces counts as empty in the checks and does not split a key
// built from it.
QString Cell(TdxTreeListNode *node, int column)
{
    return LineCellText(node, column).trimmed();
}

} // namespace

// ---- the lease table -----------------------------------------------------------------------------------------------

const QList<TLeaseGroupRow> &LeaseGroups()
{
    using M = TDocModule;
    // clang-format off
    static const QList<TLeaseGroupRow> rows = {
        {0, 1, "tbLease", "tbLeaseDetail", "材料租入单", "ZR", "材料租入", M::LeaseIn},
        {0, 2, "tbLease", "tbLeaseDetail", "材料出租单", "ZC", "材料租出", M::LeaseOut},
        {0, 3, "tbLease", "tbLeaseDetail", "材料租入归还单", "ZRGH", "材料租入归还", M::LeaseInReturn},
        {0, 4, "tbLease", "tbLeaseDetail", "材料租出归还单", "ZCGH", "材料租出归还", M::LeaseOutReturn},
        {1, 0, "tbLeaseStop", "tbLeaseStopDetail", "材料租赁报停单", "ZLBT", "材料租赁报停", std::nullopt},
        {2, 0, "tbLeaseOtherFee", "tbLeaseOtherFeeDetail", "材料租赁其他费用", "ZLFY", "材料租赁其他费用", std::nullopt},
        {3, 0, "tbDepreciation", "tbDepreciationDetail", "材料折旧单", "ZJ", "材料折旧单", std::nullopt},
        {4, 1, "tbMatBorrow", "tbMatBorrowDetail", "工具借用单", "JY", "工具借用单", std::nullopt},
        {5, 2, "tbMatBorrow", "tbMatBorrowDetail", "工具归还单", "GH", "工具归还单", std::nullopt},
    };
    // clang-format on
    return rows;
}

// The kind tells rows apart in group 0 only; the other groups hold one row each and are found by
// the group alone. FindLeaseGroup(3, 7) therefore still gives the 材料折旧单 row, while
// FindLeaseGroup(0, 5) gives nullptr. The pointer leads into the static list and stays valid.
const TLeaseGroupRow *FindLeaseGroup(int group, int kind)
{
    for (const TLeaseGroupRow &row : LeaseGroups())
        if (row.group == group && (group != 0 || row.kind == kind))
            return &row;
    return nullptr;
}

// An unknown kind leaves name as the caller passed it, so a caller can set its fallback text
// beforehand.
void GetCalcKindName(int calcKind, QString &name)
{
    const QString known = CalcKindName(calcKind);
    if (!known.isEmpty())
        name = known;
}

// The positions must agree with the order of the add calls in DefineLineColumns: the first call
// makes column 0, so "tlColMatInfoLibNo", the seventh, is 6 and "tlColMatInfoBatchNo", the
// twenty-second, is 21. A column inserted there shifts the numbers after it here. A position of -1
// stands for a column this grid does not have.
const TLeaseLineColumns &LeaseLineColumns()
{
    static const TLeaseLineColumns c = [] {
        TLeaseLineColumns l;
        l.ResType = -1;
        l.Brand = -1;
        l.LibNo = 6;
        l.Qty = 8;
        l.Price = 16; // the unit value (赔偿单价 / 赔偿费): the stock's price
        l.Amount = -1;
        l.LineID = 19;
        l.State = 20;
        l.BatchNo = 21;
        l.Remark = -1;
        return l;
    }();
    return c;
}

// ---- the manager ---------------------------------------------------------------------------------------------------

TLeaseMan::TLeaseMan(shell::TDocumentMan &workspace, TDocModule module) : TDocModuleMan(workspace, module) {}

TLeaseMan::~TLeaseMan() = default;

bool TLeaseMan::IsReturn() const
{
    return Kind() == lkLeaseInReturn || Kind() == lkLeaseOutReturn;
}

// The kind of lease document that a return's lines name in their source number; 0 for a document
// that is no return. It is the mirror of ReturnKind.
int TLeaseMan::SourceKind() const
{
    return Kind() == lkLeaseInReturn ? lkLeaseIn : Kind() == lkLeaseOutReturn ? lkLeaseOut : 0;
}

// The kind of document that gives this lease back, or 0 for a return. BeforeDeleteLines relies on
// the 0 to let a return be deleted without looking for returns of its own.
int TLeaseMan::ReturnKind() const
{
    return Kind() == lkLeaseIn ? lkLeaseInReturn : Kind() == lkLeaseOut ? lkLeaseOutReturn : 0;
}

// Taken from the stock direction in the module's row rather than from the kind, so the batch
// checks follow the direction set there.
bool TLeaseMan::TakesOut() const
{
    return Module().direction == shell::TStockDirection::Subtract;
}

std::unique_ptr<TIoDataTable> TLeaseMan::CreateHeaderTable() const
{
    return TIoTable::Create<TLeaseTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TLeaseMan::CreateLineTable() const
{
    return TIoTable::Create<TLeaseDetailTable>(DbOp());
}

void TLeaseMan::EnsureTables()
{
    TDocModuleMan::EnsureTables();
    if (DbOp())
        EnsureLeaseTables(*DbOp());
}

// The lease tables are ensured before the base opens the document table, so that the opening finds
// them in place.
bool TLeaseMan::OpenDocumentTable()
{
    if (DbOp())
        EnsureLeaseTables(*DbOp());
    return TDocModuleMan::OpenDocumentTable();
}

// The same list drives DocumentTotal, so a column added here also enters the total stored in the
// header.
QList<int> TLeaseMan::FooterColumns() const
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    if (Kind() == lkLeaseInReturn)
        return {c.RentAmount, c.RepairAmount, c.CompensationAmount};
    return {c.RentAmount};
}

// Builds one set of columns for all four kinds and hides what a kind does not use. Since no column
// is left out, the positions of LeaseLineColumns hold for each kind, and code may read or write a
// hidden cell.
void TLeaseMan::DefineLineColumns(TdxTreeList *grid, TDocModule module)
{
    using K = TdxColumnKind;
    const bool leaseOut = module == TDocModule::LeaseOut;
    const bool inReturn = module == TDocModule::LeaseInReturn, outReturn = module == TDocModule::LeaseOutReturn;
    auto add = [grid](const char *name, const char *caption, K k, bool visible) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption), k);
        c->setName(QString::fromLatin1(name));
        c->setVisible(visible);
        return c;
    };
    // a lease-in return shows its repairs and compensations in bands of their own
    if (inReturn) {
        grid->addBand(QString());
        grid->addBand(QStringLiteral("维修"));
        grid->addBand(QStringLiteral("赔偿"));
        grid->addBand(QString());
        grid->setShowBands(true);
    }
    add("tlColMatInfoSeq", "序号", K::Text, true)->setReadOnly(true);
    add("tlColMatInfoResID", "ResID", K::Text, false);
    add("tlColMatInfoCode", "材料编号", K::Button, true);
    add("tlColMatInfoName", "材料名称", K::Text, true);
    add("tlColMatInfoSpec", "规格", K::Text, true);
    add("tlColMatInfoUnit", "单位", K::Text, true);
    add("tlColMatInfoLibNo", "仓库号", K::Button, true);
    add("tlColMatInfoDays", "天数", K::Currency, true)->setDecimalPlaces(0);
    add("tlColMatInfoQty", "数量", K::Currency, true);
    add("tlColMatInfoDailyRent", "日租金", K::Currency, true);
    // rented by the month only where a line comes so from elsewhere
    add("tlColMatInfoMonthlyRent", "月租金", K::Currency, false);
    add("tlColMatInfoTotal", "金额", K::Currency, true)->setReadOnly(true);
    // in a lease-in return's bands "维修" and "赔偿" the captions are short, the band naming them
    add("tlColMatInfoRepairQty", inReturn ? "数量" : "维修数量", K::Currency, inReturn);
    add("tlColMatInfoRepair", inReturn ? "单价" : leaseOut ? "维修费" : "维修单价", K::Currency, !outReturn);
    add("tlColMatInfoRepairTotal", inReturn ? "金额" : "维修金额", K::Currency, inReturn)->setReadOnly(true);
    add("tlColMatInfoCompensationQty", inReturn ? "数量" : "赔偿数量", K::Currency, inReturn);
    add("tlColMatInfoCompensation", inReturn ? "单价" : leaseOut ? "赔偿费" : "赔偿单价", K::Currency, !outReturn);
    add("tlColMatInfoCompensationTotal", inReturn ? "金额" : "赔偿金额", K::Currency, inReturn)->setReadOnly(true);
    add("tlColMatInfoSourceNo",
        inReturn    ? "租入单号"
        : outReturn ? "租出单号"
                    : "来源单号",
        K::Text, inReturn || outReturn)
        ->setReadOnly(true);
    // These three stay hidden but carry working data: the line's identifier, which NodeOfLine
    // searches, the mark that MarkLineRows writes, and the batch number that the stock and return
    // checks read.
    add("tlColMatInfoDetailID", "DetailID", K::Text, false);
    add("tlColMatInfoState", "State", K::Text, false);
    add("tlColMatInfoBatchNo", "BatchNo", K::Text, false);
    const TLeaseLineColumns &c = LeaseLineColumns();
    // Days are left out because they are whole numbers and were given 0 places when their column
    // was added; the other currency columns get 3.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i)->isCurrency() && i != c.Days)
            grid->column(i)->setDecimalPlaces(3);
    if (inReturn) {
        // Counting the add calls from 0, columns 0 to 11 go to the unnamed first band, 12 to 14 to
        // "维修", 15 to 17 to "赔偿", and the source number and the hidden columns after it to the
        // last band. The limits come from the column constants, so each band must remain one
        // unbroken run of columns.
        for (int i = 0; i < grid->columnCount(); ++i)
            grid->column(i)->setBandIndex(i < c.RepairQty             ? 0
                                          : i < c.CompensationQty     ? 1
                                          : i <= c.CompensationAmount ? 2
                                                                      : 3);
        // Must follow the loop above that gives the currency columns 3 places, or the 2 places
        // would be overwritten.
        grid->column(c.RepairQty)->setDecimalPlaces(2);
    }
    for (int column : {c.RentAmount, c.RepairAmount, c.CompensationAmount})
        grid->column(column)->setSummary(true);
}

QList<toolkit::TSearchField> TLeaseMan::SearchFields() const
{
    return {{QStringLiteral("单号"), QStringLiteral("RECNO"), true},
            {QStringLiteral("原始单号"), QStringLiteral("ORGRECNO"), true},
            {QStringLiteral("单据名称"), QStringLiteral("RECNAME"), true},
            {QStringLiteral("往来单位"), QStringLiteral("SUPPLIERSNAME"), true},
            {QStringLiteral("经办人"), QStringLiteral("HANDLED"), true},
            {QStringLiteral("租赁日期"), QStringLiteral("LEASEDATE"), true},
            {QStringLiteral("归还日期"), QStringLiteral("BACKDATE"), true},
            {QStringLiteral("总金额"), QStringLiteral("TOTALMONEY"), false}};
}

// Fills the four cells of the document list. A record of another type, or a missing node, leaves
// the row untouched, and an invalid last date shows as an empty cell.
void TLeaseMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *h = qobject_cast<TLease *>(record);
    if (!node || !h)
        return;
    node->setText(0, toolkit::AuditStatusName(h->AuditStatus));
    node->setText(1, h->RecNo);
    node->setText(2, h->RecName);
    node->setText(3, h->LastDate.isValid() ? h->LastDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

// The amounts are not read from the record: RecalcLine works them out once the quantities, days
// and rents are in their cells, which is why it comes last. The stored days are shown as they are
// and are not counted again from the period. The compensation goes into the Price column, which in
// this grid holds the unit value.
void TLeaseMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *l = qobject_cast<TLeaseDetail *>(record);
    if (!node || !l)
        return;
    const TLeaseLineColumns &c = LeaseLineColumns();
    FillLineMaterial(node, l->ResID);
    SetLineCell(node, c.LibNo, l->LibNo);
    SetLineCell(node, c.Days, l->Days);
    SetLineCell(node, c.Qty, l->Quantity);
    SetLineCell(node, c.DailyRent, l->DailyRent);
    SetLineCell(node, c.MonthlyRent, l->MonthlyRent);
    SetLineCell(node, c.Repair, l->Repair);
    SetLineCell(node, c.Price, l->Compensation);
    SetLineCell(node, c.RepairQty, l->RepairQty);
    SetLineCell(node, c.CompensationQty, l->CompensationQty);
    SetLineCell(node, c.SourceNo, l->SourceNo);
    SetLineCell(node, c.BatchNo, l->BatchNo);
    SetLineCell(node, c.LineID, l->ID);
    RecalcLine(node);
}

// The counterpart of FillLineRow. Figures are rounded on the way out, the days are passed on
// unrounded, and the sequence number comes from the row's place in the grid, so the first row is 1
// and moving rows renumbers them. Fields that the kind does not use are written as 0 or empty,
// whatever their cells hold.
void TLeaseMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *l = qobject_cast<TLeaseDetail *>(record);
    TdxTreeList *g = DetailGrid();
    if (!node || !l || !g)
        return;
    const TLeaseLineColumns &c = LeaseLineColumns();
    const auto number = [&](int column) {
        return RoundValue(LineColumnPlaces(g, column, 3), LineCellNumber(node, column));
    };
    l->RecKind = Kind();
    l->ResID = Cell(node, c.ResID);
    l->SEQ = node->index() + 1;
    l->LibNo = Cell(node, c.LibNo);
    l->Quantity = number(c.Qty);
    l->DailyRent = number(c.DailyRent);
    l->MonthlyRent = number(c.MonthlyRent);
    l->Days = LineCellNumber(node, c.Days);
    // Reads the daily rent already rounded into the record, so the text agrees with the rent that
    // is stored and not with a tiny remainder in the cell.
    l->LeaseKind = LeaseKindText(l->DailyRent);
    l->BatchNo = Cell(node, c.BatchNo);
    l->Compensation = number(c.Price);
    // The repair column is hidden for a lease-out return, so a value carried over from the lease
    // document must not be stored unseen.
    l->Repair = Kind() == lkLeaseOutReturn ? 0 : number(c.Repair);
    // only a lease-in return counts repaired and compensated quantities
    l->RepairQty = Kind() == lkLeaseInReturn ? number(c.RepairQty) : 0;
    l->CompensationQty = Kind() == lkLeaseInReturn ? number(c.CompensationQty) : 0;
    // Returns alone name a source document. ReturnedQuantities finds a lease's returns through
    // this field, so a return line stored without it would count against no lease.
    l->SourceNo = IsReturn() ? Cell(node, c.SourceNo) : QString();
}

// Starts from the core's rules and switches off those that this class checks with its own
// conditions and messages.
TDocLineRules TLeaseMan::LineRules() const
{
    TDocLineRules rules = TDocModuleMan::LineRules();
    // a return's own checks (CheckOwnLines): a line may give back nothing but what is paid for
    if (IsReturn())
        rules.cells = false;
    // a lease-out's line without a batch is the batch check's ("选中的材料没有批次编号")
    if (TakesOut())
        rules.batchRequired = false;
    return rules;
}

// ---- the period and the amounts ------------------------------------------------------------------------------------

int TLeaseMan::LinePeriods(TdxTreeListNode *node) const
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    return LeasePeriods(m_period.begin, m_period.end, m_period.calcKind, LineCellNumber(node, c.DailyRent),
                        LineCellNumber(node, c.MonthlyRent));
}

// Writes the derived cells of one line from its other cells, so it has to run after each change of
// days, quantity, rent or fee. The repair and compensation amounts exist for a lease-in return
// only; the other kinds stop after the rent.
void TLeaseMan::RecalcLine(TdxTreeListNode *node)
{
    TdxTreeList *g = DetailGrid();
    if (!node)
        return;
    const TLeaseLineColumns &c = LeaseLineColumns();
    const TLeasePlaces places{LineColumnPlaces(g, c.Qty, 3), LineColumnPlaces(g, c.DailyRent, 3),
                              LineColumnPlaces(g, c.RentAmount, 3)};
    SetLineCell(node, c.RentAmount,
                LeaseAmount(LineCellNumber(node, c.Days), LineCellNumber(node, c.Qty),
                            LineCellNumber(node, c.DailyRent), LineCellNumber(node, c.MonthlyRent), places));
    if (Kind() != lkLeaseInReturn)
        return;
    // repaired and compensated units at their fees
    const int ap = LineColumnPlaces(g, c.RepairAmount, 3);
    // A repaired quantity of 1.25 at a fee of 3.333 is 4.16625, which is stored in the cell as
    // 4.166 at 3 places.
    SetLineCell(node, c.RepairAmount,
                RoundValue(ap, LineCellNumber(node, c.RepairQty) * LineCellNumber(node, c.Repair)));
    SetLineCell(node, c.CompensationAmount,
                RoundValue(ap, LineCellNumber(node, c.CompensationQty) * LineCellNumber(node, c.Price)));
}

// Counts the days of each line again from m_period and then its amounts. Days typed by hand are
// overwritten, and rows without a material are treated like the rest.
void TLeaseMan::RecountLines()
{
    TdxTreeList *g = DetailGrid();
    if (!g)
        return;
    for (int i = 0; i < g->count(); ++i) {
        TdxTreeListNode *node = g->item(i);
        SetLineCell(node, LeaseLineColumns().Days, LinePeriods(node));
        RecalcLine(node);
    }
    g->refresh();
}

// Adds the footer columns, each sum rounded to 3 places before it is added, so the total equals
// the sum of the rounded column sums. For a lease-in return that is rent, repairs and
// compensations; for the other kinds it is the rent. The separate fee lines are not part of it.
// Without a grid the total is 0.
double TLeaseMan::DocumentTotal() const
{
    TdxTreeList *g = DetailGrid();
    if (!g)
        return 0;
    double total = 0;
    for (int column : FooterColumns())
        total += RoundValue(3, toolkit::SumColumn(g, column));
    return total;
}

// The core handles the edit first, then the cell just edited is rounded, the rent it excludes is
// cleared, and the amounts follow. The order matters because RecalcLine reads the cells as these
// steps leave them.
void TLeaseMan::LineEdited(TdxTreeListNode *node, int column)
{
    TDocModuleMan::LineEdited(node, column);
    if (!node)
        return;
    const TLeaseLineColumns &c = LeaseLineColumns();
    TdxTreeList *g = DetailGrid();
    // a line has a daily or a monthly rent, never both
    const auto rounded = [&](int col) { return RoundValue(LineColumnPlaces(g, col, 3), LineCellNumber(node, col)); };
    for (int col : {c.DailyRent, c.MonthlyRent, c.Repair, c.RepairQty, c.CompensationQty})
        if (col == column)
            SetLineCell(node, col, rounded(col));
    // Compared after rounding: at 3 places a daily rent typed as 0.0004 is 0 and leaves the
    // monthly rent alone, while 0.5 clears it. Typing 0 into one rent does not touch the other
    // either.
    if (column == c.DailyRent && rounded(c.DailyRent) != 0)
        SetLineCell(node, c.MonthlyRent, 0);
    if (column == c.MonthlyRent && rounded(c.MonthlyRent) != 0)
        SetLineCell(node, c.DailyRent, 0);
    // a line typed in takes the document's days with its first figures
    if (Cell(node, c.Days).isEmpty())
        SetLineCell(node, c.Days, LinePeriods(node));
    RecalcLine(node);
}

// The source number decides the path: a record without one is a plain material and is filled by
// the core, a record with one is a line of a lease document and brings its own figures. Such a
// line keeps its batch, depot and source number together, because the return checks match it to
// the lease by them.
void TLeaseMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &m)
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    if (m.SourceNo.trimmed().isEmpty()) {
        // a material of the browser: its depot, batch and value from the pane it was picked on (the lines that
        // leave a batch), else the default depot and the library's price as its value
        TDocModuleMan::FillPickedRow(node, m);
    } else {
        // a line of a lease document: what it leased, at its rents, fees and value, from its batch
        SetLineCell(node, c.LibNo, m.LibNo.trimmed().isEmpty() ? DefaultDepot() : m.LibNo.trimmed());
        SetLineCell(node, c.Qty, m.Quantity);
        SetLineCell(node, c.DailyRent, m.DayPrice);
        SetLineCell(node, c.MonthlyRent, m.MonthPrice);
        SetLineCell(node, c.Repair, m.RepairFee);
        SetLineCell(node, c.Price, m.Compensation);
        SetLineCell(node, c.BatchNo, m.BatchNo.trimmed());
        SetLineCell(node, c.SourceNo, m.SourceNo.trimmed());
    }
    // Comes after the rents on both paths, since LinePeriods passes the line's daily and monthly
    // rent on, and before RecalcLine, which multiplies by the days.
    SetLineCell(node, c.Days, LinePeriods(node));
    RecalcLine(node);
}

// Adds the records as picked lines and returns a refusal text, or an empty string when none was
// refused. Outside editing, or without a grid, it adds nothing and also returns an empty string.
// leaseDate may be null; it is written only when the first line sets the date of a lease-in
// return.
QString TLeaseMan::ImportLeaseLines(const QList<materials::TResRec> &records, QDate *leaseDate)
{
    TdxTreeList *g = DetailGrid();
    if (!Editing() || !g)
        return {};
    QList<materials::TResRec> taken;
    QString refused;
    for (const materials::TResRec &r : records) {
        // A grid counts as empty when it has no rows or a single row without a material number, as
        // a new document may have. If the records carry the dates A, A, B, A, the first two are
        // taken, the third brings the refusal, and the fourth is not looked at any more.
        if (Kind() == lkLeaseInReturn) {
            // a return holds lines of one lease date: the first line gives the document its date
            const bool first =
                taken.isEmpty() &&
                (g->count() == 0 || (g->count() == 1 && Cell(g->item(0), LeaseLineColumns().ResNo).isEmpty()));
            const QDate date = r.InDate.date();
            if (first) {
                // Set before the lines are added, because LinePeriods counts a line's days from
                // m_period.begin.
                m_period.begin = date;
                if (leaseDate)
                    *leaseDate = date;
            } else if (date.toString(QStringLiteral("yyyy-MM-dd")) !=
                       m_period.begin.toString(QStringLiteral("yyyy-MM-dd"))) {
                // The loop ends here but the method goes on: the lines accepted before this one
                // are still added below, and the caller gets the text along with them.
                refused = QStringLiteral("此材料的租入时间与其他材料不同，不允许加入！");
                break;
            }
        }
        taken << r;
    }
    AddPickedMaterials(taken);
    return refused;
}

// Logs one entry for a batch of picks, under the name of the last material, and only while an
// existing document is altered. The list must hold at least one material.
void TLeaseMan::PickedMaterialsAdded(const QList<materials::TResRec> &materials)
{
    if (EditStatus() == shell::esAlter && Kind() != lkLeaseInReturn)
        WriteLog(materials.last().Name + QStringLiteral(":修改材料"));
}

// A quantity already on the line wins; only a line at 0 takes the whole quantity of the chosen
// batch. The amounts are worked out again because no cell edit runs for this change.
void TLeaseMan::PaneBatchTaken(TdxTreeListNode *node, const materials::TInLibPriceRec &row)
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    if (!node || LineCellNumber(node, c.Qty) != 0)
        return;
    SetLineCell(node, c.Qty, row.Quantity);
    RecalcLine(node);
}

bool TLeaseMan::PaneBatchGivesPrice() const
{
    return Kind() != lkLeaseInReturn;
}

// ---- fees ----------------------------------------------------------------------------------------------------------

void TLeaseMan::BindFeeGrid(TdxTreeList *grid)
{
    m_fees.Bind(grid, [this] { return Editing(); });
}

// Does nothing for a kind that keeps no fees or while there is no database connection; the fee
// lines then stay as they were.
void TLeaseMan::LoadFees(const QString &docNo)
{
    if (KeepsFees() && DbOp())
        m_fees.Load(*DbOp(), docNo);
}

// ---- the save ------------------------------------------------------------------------------------------------------

void TLeaseMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &)
{
    // The total is taken from the grid and not from the line records, so the amounts must be up to
    // date in their cells by the time the header is completed.
    if (auto *h = qobject_cast<TLease *>(record))
        h->TotalMoney = DocumentTotal();
}

// Works only for a module whose rule is one batch per document. ShareDocumentBatch gives the batch
// number for the lines, which is then copied into their grid rows as well, since the checks and
// LineKey read the batch from the cells and not from the records.
void TLeaseMan::BeforeSaveLines(TIoObject *record, const QList<TIoObject *> &lines)
{
    auto *h = qobject_cast<TLease *>(record);
    if (!h || Module().batchRule != TDocBatchRule::PerDocument)
        return;
    // a lease-in brings its lines into a batch of its own
    const QString batch = ShareDocumentBatch(h, lines);
    for (TIoObject *line : lines)
        if (TdxTreeListNode *node = NodeOfLine(line->ID))
            SetLineCell(node, LeaseLineColumns().BatchNo, batch);
}

// Fees are written only when a fee grid is bound. Without one the stored fee lines are left alone,
// rather than being replaced by an empty list.
void TLeaseMan::SaveExtras(TIoObject *record)
{
    auto *h = qobject_cast<TLease *>(record);
    if (h && KeepsFees() && m_fees.Grid())
        m_fees.Save(*DbOp(), h->RecNo, StaleStateMessage());
}

void TLeaseMan::AfterSave(TIoObject *)
{
    if (KeepsFees())
        m_fees.Saved();
}

// Stops the deletion of a lease document that other documents still depend on. Returns are looked
// for with any quantity above the tolerance, and for a lease-in the stops are looked for too. A
// return has ReturnKind 0 and leaves at once.
void TLeaseMan::BeforeDeleteLines(const TIoObject *stored)
{
    // what the returns of a lease document gave back stays theirs: the document goes only without them
    const QString docNo = DocNoOf(stored);
    if (ReturnKind() == 0 || docNo.isEmpty())
        return;
    for (double q : ReturnedQuantities(*DbOp(), ReturnKind(), docNo))
        if (q > kQuantityEpsilon)
            StopCommand(TDocResult::Refuse(QStringLiteral("此单已有归还单，不允许删除！")));
    if (Kind() != lkLeaseIn)
        return;
    // and so do the stops that name a lease-in: a stop saving now holds the lease-in's row, the deletion waits for it
    // and then sees its lines
    TIntfDbOp &db = *DbOp();
    // Called for its row lock alone; the answer is not needed. The lock has to come before the
    // query for stops, otherwise a stop saved between the two would be missed.
    IsProjectLeaseIn(db, stored->Value(QStringLiteral("PRONO")).toString(), docNo, TRowLock::Exclusive);
    auto stops = db.OpenQuery(QStringLiteral("SELECT RECNO FROM tbLeaseStopDetail WHERE LEASENO=?"), {docNo});
    if (!stops)
        RaiseError(QStringLiteral("读取单据明细失败！"));
    if (!stops->Eof())
        StopCommand(TDocResult::Refuse(QStringLiteral("此单已有报停单，不允许删除！")));
}

// True when the number belongs to a lease-in of this very project; a lease-out or another
// project's document with that number does not count. With a lock asked for, the row found stays
// held until the transaction ends, so the call belongs inside one. A failed query raises instead
// of answering false.
bool TLeaseMan::IsProjectLeaseIn(TIntfDbOp &db, const QString &proNo, const QString &docNo, TRowLock lock)
{
    auto ds = db.OpenQuery(QStringLiteral("SELECT ID FROM tbLease WHERE RECNO=? AND PRONO=? AND RECKIND=?") +
                               RowLockClause(db, lock),
                           {docNo, proNo, int(lkLeaseIn)});
    if (!ds)
        RaiseError(QStringLiteral("租赁单据查询失败！"));
    return !ds->Eof();
}

void TLeaseMan::DeleteExtras(const QString &docNo)
{
    if (KeepsFees())
        TLeaseFeeLines::DeleteAll(*DbOp(), docNo);
}

// ---- the rules of a save -------------------------------------------------------------------------------------------

TDocResult TLeaseMan::MarkRows(const std::function<bool(TdxTreeListNode *)> &marked, const QString &message)
{
    return MarkLineRows(*this, marked, message);
}

// Finds the grid row of a line record by its identifier, ignoring case. An empty identifier gives
// nullptr, so new rows without one are not mistaken for each other.
TdxTreeListNode *TLeaseMan::NodeOfLine(const QString &lineId) const
{
    TdxTreeList *g = DetailGrid();
    if (!g || lineId.isEmpty())
        return nullptr;
    for (int i = 0; i < g->count(); ++i)
        if (Cell(g->item(i), LeaseLineColumns().LineID).compare(lineId, Qt::CaseInsensitive) == 0)
            return g->item(i);
    return nullptr;
}

// The quantity a line settles against its lease. For a lease-in return, units paid for count like
// units given back: 8 returned and 2 compensated make 10. The repaired quantity is left out. Both
// parts are rounded before they are added, as the saved values are.
double TLeaseMan::LineQuantity(TdxTreeListNode *node) const
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    const int places = QuantityPlaces();
    double q = RoundValue(places, LineCellNumber(node, c.Qty));
    if (Kind() == lkLeaseInReturn)
        q += RoundValue(places, LineCellNumber(node, c.CompensationQty));
    return q;
}

// Replaces the core's cell checks for a return, which LineRules switches off; other kinds pass
// straight through. The checks run in the listed order and the first that finds rows ends the run,
// so the user sees one message at a time.
TDocResult TLeaseMan::CheckOwnLines(const TDocAnswers &)
{
    TdxTreeList *g = DetailGrid();
    if (!IsReturn() || !g)
        return TDocResult::Ok();
    const TLeaseLineColumns &c = LeaseLineColumns();
    if (g->count() == 0)
        return TDocResult::Refuse(QStringLiteral("单据明细中没有材料，不予以保存！"));
    const int places = QuantityPlaces();
    const auto negative = [&](TdxTreeListNode *n) {
        for (int col : {c.Qty, c.RepairQty, c.CompensationQty})
            if (RoundValue(places, LineCellNumber(n, col)) < 0)
                return true;
        return false;
    };
    const QString source = Kind() == lkLeaseInReturn ? QStringLiteral("导入租入单") : QStringLiteral("导入租出单");
    // Negative quantities are tested before the sum, because the sum alone would hide them: -2
    // returned with 5 compensated gives 3 and would pass. A line with 0 returned and 3 compensated
    // is accepted, while a line with nothing but a repaired quantity is refused.
    const QList<QPair<std::function<bool(TdxTreeListNode *)>, QString>> checks = {
        {[&](TdxTreeListNode *n) { return Cell(n, c.ResID).isEmpty(); },
         QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")},
        {negative, QStringLiteral("单据明细中不允许存在数量为负数的材料！")},
        // a line gives back at least what is paid for instead of returned
        {[&](TdxTreeListNode *n) { return LineQuantity(n) <= 0; },
         QStringLiteral("单据明细中不允许存在数量为0的材料！")},
        {[&](TdxTreeListNode *n) { return Cell(n, c.LibNo).isEmpty(); },
         QStringLiteral("单据明细中仓库编号不能为空！")},
        {[&](TdxTreeListNode *n) { return Cell(n, c.BatchNo).isEmpty(); },
         QStringLiteral("单据明细中批次编号不能为空！")},
        // what goes back is what a lease document of the project leased
        {[&](TdxTreeListNode *n) { return Cell(n, c.SourceNo).isEmpty(); },
         QStringLiteral("归还的材料须来自租赁单据，请通过“") + source + QStringLiteral("”添加！")},
    };
    for (const auto &[found, message] : checks)
        if (const TDocResult r = SelectLineRows(g, found, message); !r.IsDone())
            return r;
    return TDocResult::Ok();
}

// Both rents are rounded before the test, so a rent that would be stored as 0 counts as missing.
TDocResult TLeaseMan::CheckRents()
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    TdxTreeList *g = DetailGrid();
    return SelectLineRows(
        g,
        [&](TdxTreeListNode *n) {
            return RoundValue(LineColumnPlaces(g, c.DailyRent, 3), LineCellNumber(n, c.DailyRent)) == 0 &&
                   RoundValue(LineColumnPlaces(g, c.MonthlyRent, 3), LineCellNumber(n, c.MonthlyRent)) == 0;
        },
        QStringLiteral("请输入日租金或月租金！"));
}

TDocResult TLeaseMan::CheckBatchStock()
{
    if (!TakesOut() || !DetailGrid())
        return TDocResult::Ok();
    return CheckTakenBatches(*this, LeaseLineColumns().BatchNo, [this](TdxTreeListNode *n) { return LineQuantity(n); });
}

// Marks the rows that fail a check and refuses with the message if there are any. It visits each
// row and writes "1" or "0", so marks and selection from an earlier check disappear even when this
// one finds nothing. The manager must have a grid, as it is used without a test.
TDocResult MarkLineRows(TDocModuleMan &man, const std::function<bool(TdxTreeListNode *)> &marked,
                        const QString &message)
{
    TdxTreeList *g = man.DetailGrid();
    const int state = man.LineColumns().State;
    g->clearSelection();
    TdxTreeListNode *first = nullptr;
    for (int i = 0; i < g->count(); ++i) {
        TdxTreeListNode *node = g->item(i);
        const bool on = marked(node);
        if (state >= 0)
            SetLineCell(node, state, on ? QStringLiteral("1") : QStringLiteral("0"));
        node->setSelected(on);
        if (on && !first)
            first = node;
    }
    g->refresh();
    if (!first)
        return TDocResult::Ok();
    g->makeNodeVisible(first);
    return TDocResult::Refuse(message);
}

// Compares what the document takes from each batch with the batch stock of the project. Needs are
// added up per material, depot and batch over all rows, so two rows of 6 from a batch holding 10
// are both marked, although each alone would fit.
TDocResult CheckTakenBatches(TDocModuleMan &man, int batchColumn,
                             const std::function<double(TdxTreeListNode *)> &quantityOf,
                             const QString &storedBatchField)
{
    TdxTreeList *g = man.DetailGrid();
    if (!g || !man.DbOp())
        return TDocResult::Ok();
    const TDocLineColumns &c = man.LineColumns();
    if (const TDocResult r = SelectLineRows(
            g, [&](TdxTreeListNode *n) { return Cell(n, batchColumn).isEmpty(); },
            QStringLiteral("选中的材料没有批次编号"));
        !r.IsDone())
        return r;
    // what the stored document took already of a batch stays taken: only what the altered document takes beyond it
    // must be there, whichever lines take it (a line removed and another added on its batch, lines moved)
    QHash<QString, TDocLineState> stored;
    // FocusedDocNo names the document being altered. A new document has no stored lines, so its
    // full quantities have to be in stock.
    if (man.EditStatus() == shell::esAlter) {
        const QString docNo = man.FocusedDocNo();
        for (const TDocLineState &s : ReadStoredLines(*man.DbOp(), man.Module(), docNo))
            stored.insert(s.LineID.toUpper(), s);
        // For a module that keeps the batch it takes from in another field than the usual batch
        // number, the stored lines get that field's value instead. Stored and entered quantities
        // would otherwise fall under different keys and not offset each other.
        if (!storedBatchField.isEmpty()) {
            auto ds =
                man.DbOp()->OpenQuery(QStringLiteral("SELECT ID, ") + storedBatchField + QStringLiteral(" AS B FROM ") +
                                          man.Module().LineTable() + QStringLiteral(" WHERE ") +
                                          man.Module().DocNoColumn() + QStringLiteral("=?"),
                                      {docNo});
            if (!ds)
                RaiseError(QStringLiteral("读取单据明细失败！"));
            for (ds->First(); !ds->Eof(); ds->Next())
                if (auto it = stored.find(ds->Value(QStringLiteral("ID")).toString().toUpper()); it != stored.end())
                    it->BatchNo = ds->Value(QStringLiteral("B")).toString();
        }
    }
    const auto key = [](const QString &resId, const QString &libNo, const QString &batchNo) -> QString {
        return resId.toUpper() + QLatin1Char('\x1f') + libNo + QLatin1Char('\x1f') + batchNo;
    };
    // Starts with the stored quantities as negatives, to which the rows' quantities are added.
    // With 10 stored and 12 now entered, the need is 2, and a batch still holding 3 is enough;
    // lowering the line to 7 gives -3 and needs no stock.
    QHash<QString, double> need;
    for (const TDocLineState &s : std::as_const(stored))
        need[key(s.ResID.trimmed(), s.LibNo.trimmed(), s.BatchNo.trimmed())] -= s.Quantity;
    // Holds the keys of rows now in the grid. A batch that was on the stored document and is on no
    // row any more has no entry here, and it needs none because it only gives stock back.
    QMap<QString, QStringList> keys; // key -> resId, libNo, batchNo
    for (int i = 0; i < g->count(); ++i) {
        TdxTreeListNode *n = g->item(i);
        const QString k = key(Cell(n, c.ResID), Cell(n, c.LibNo), Cell(n, batchColumn));
        need[k] += quantityOf(n);
        keys.insert(k, {Cell(n, c.ResID), Cell(n, c.LibNo), Cell(n, batchColumn)});
    }
    QSet<QString> shortKeys;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (need.value(it.key()) <= kQuantityEpsilon)
            continue;
        auto ds = man.DbOp()->OpenQuery(QStringLiteral("SELECT SUM(QUANTITY) AS Q FROM tbBatchStock WHERE PRONO=? AND "
                                                       "RESID=? AND LIBNO=? AND BATCHNO=?"),
                                        {man.ProjectNo(), it.value()[0], it.value()[1], it.value()[2]});
        if (!ds)
            RaiseError(QStringLiteral("批次库存查询失败！"));
        // A sum over no stock rows is null and reads as 0, so a batch unknown to the stock has
        // nothing to give.
        const double held = ds->Eof() ? 0 : ds->Value(QStringLiteral("Q")).toDouble();
        if (need.value(it.key()) > RoundValue(man.QuantityPlaces(), held) + kQuantityEpsilon)
            shortKeys.insert(it.key());
    }
    return MarkLineRows(
        man,
        [&](TdxTreeListNode *n) {
            return shortKeys.contains(key(Cell(n, c.ResID), Cell(n, c.LibNo), Cell(n, batchColumn)));
        },
        QStringLiteral("选中的材料对应批次库存不足"));
}

// The checks made ahead of the save, from cheap to costly: header fields, rents, then the queries
// for returns and batch stock. The first refusal ends them. The return check runs here without
// locks, so its result can be overtaken by another client until CheckInSave repeats it.
TDocResult TLeaseMan::CheckSaveRules(TIoObject *record, const TDocAnswers &)
{
    auto *h = qobject_cast<TLease *>(record);
    if (!h || !DetailGrid())
        return TDocResult::Ok();
    const QList<QPair<TLeaseHeaderField, QString>> mandatory = {
        {lhRecNo, h->RecNo}, {lhHandled, h->Handled}, {lhParty, h->SuppliersName}};
    for (const auto &[field, value] : mandatory)
        if (value.trimmed().isEmpty())
            return TDocResult::Refuse(MissingHeaderText(Module().module, field));
    if (const TDocResult r = CheckRents(); !r.IsDone())
        return r;
    // what a return gives back, before what it takes from its batches (the save holds it again, locked)
    if (IsReturn())
        if (const TDocResult r = CheckReturnsAgainstSources(h->ProNo, h->RecNo, false); !r.IsDone())
            return r;
    return CheckBatchStock();
}

// The separator keeps neighbouring parts apart: without it, batch "A1" in depot "2" and batch "A"
// in depot "12" would give the same key. The material identifier is compared without regard to
// case; batch and depot keep theirs. Both sides of a comparison must be built with this method.
QString TLeaseMan::SourceLineKey(const QString &resId, const QString &batchNo, const QString &libNo)
{
    return resId.trimmed().toUpper() + QLatin1Char('\x1f') + batchNo.trimmed() + QLatin1Char('\x1f') + libNo.trimmed();
}

// Expects a statement that ends inside its WHERE clause, names the document table H and the line
// table D, and returns the sum as Q, because the extra condition and the grouping are appended to
// it. The number left out is added as the last parameter to match its place in the text.
QHash<QString, double> TLeaseMan::QuantitiesByLine(TIntfDbOp &db, QString sql, QVariantList params,
                                                   const QString &leaveOutDocNo, const QString &failure)
{
    if (!leaveOutDocNo.isEmpty()) {
        sql += QStringLiteral(" AND H.RECNO<>?");
        params << leaveOutDocNo;
    }
    auto ds = db.OpenQuery(sql + QStringLiteral(" GROUP BY D.RESID, D.BATCHNO, D.LIBNO"), params);
    if (!ds)
        RaiseError(failure);
    // Adds instead of assigning, since groups that the database keeps apart, such as identifiers
    // differing in case or outer spaces, can fall under one key here.
    QHash<QString, double> q;
    for (ds->First(); !ds->Eof(); ds->Next())
        q[TLeaseMan::SourceLineKey(
            ds->Value(QStringLiteral("RESID")).toString(), ds->Value(QStringLiteral("BATCHNO")).toString(),
            ds->Value(QStringLiteral("LIBNO")).toString())] += ds->Value(QStringLiteral("Q")).toDouble();
    return q;
}

// What one lease document leased per line key. A number that is not of this project and kind gives
// an empty result, so anything returned against it exceeds the lease.
QHash<QString, double> TLeaseMan::LeasedQuantities(TIntfDbOp &db, const QString &proNo, int sourceKind,
                                                   const QString &sourceNo)
{
    return QuantitiesByLine(db,
                            QStringLiteral("SELECT D.RESID AS RESID, D.BATCHNO AS BATCHNO, D.LIBNO AS LIBNO, "
                                           "SUM(D.QUANTITY) AS Q FROM tbLeaseDetail D JOIN tbLease H ON "
                                           "H.RECNO=D.RECNO WHERE H.RECNO=? AND H.PRONO=? AND H.RECKIND=?"),
                            {sourceNo, proNo, sourceKind}, QString(), QStringLiteral("租赁单据查询失败！"));
}

// Sums what the returns of one lease document gave back, compensated units included. COALESCE is
// needed because a null in either quantity would make the sum of the line null and lose the other
// part. A return being saved passes its own number to be left out, or its stored lines would be
// counted besides the new ones.
QHash<QString, double> TLeaseMan::ReturnedQuantities(TIntfDbOp &db, int returnKind, const QString &sourceNo,
                                                     const QString &leaveOutDocNo)
{
    return QuantitiesByLine(db,
                            QStringLiteral("SELECT D.RESID AS RESID, D.BATCHNO AS BATCHNO, D.LIBNO AS LIBNO, "
                                           "SUM(COALESCE(D.QUANTITY,0)+COALESCE(D.COMPENSATIONQTY,0)) AS Q FROM "
                                           "tbLeaseDetail D JOIN tbLease H ON H.RECNO=D.RECNO WHERE H.RECKIND=? AND "
                                           "D.SOURCENO=?"),
                            {returnKind, sourceNo}, leaveOutDocNo, QStringLiteral("归还单据查询失败！"));
}

QString TLeaseMan::LineKey(TdxTreeListNode *node) const
{
    const TLeaseLineColumns &c = LeaseLineColumns();
    return SourceLineKey(Cell(node, c.ResID), Cell(node, c.BatchNo), Cell(node, c.LibNo));
}

// Refuses rows that bring a lease line above what was leased. With 100 leased and 60 given back by
// other returns, 45 more makes 105 and is refused, 40 is accepted. The lock option is meant for
// the call within the save's transaction.
TDocResult TLeaseMan::CheckReturnsAgainstSources(const QString &proNo, const QString &docNo, bool lock)
{
    TdxTreeList *g = DetailGrid();
    TIntfDbOp &db = *DbOp();
    const TLeaseLineColumns &c = LeaseLineColumns();
    // what the document gives back of each material of each lease document (sorted: clients lock in one order)
    QMap<QString, QHash<QString, double>> wanted;
    // Rows with the same source and key are added together, so splitting a return over several
    // rows does not get round the limit.
    for (int i = 0; i < g->count(); ++i) {
        TdxTreeListNode *n = g->item(i);
        wanted[Cell(n, c.SourceNo)][LineKey(n)] += LineQuantity(n);
    }
    QSet<QString> over; // source + line key
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString &sourceNo = it.key();
        // the lease document stays as it is until this save ends: its other returns and its own alterations wait
        if (lock)
            db.ExecSQLRows(QStringLiteral("UPDATE tbLease SET ID=ID WHERE RECNO=? AND PRONO=? AND RECKIND=?"),
                           {sourceNo, proNo, SourceKind()});
        // Read after the lock above, so that with locking on, the two sums stay true until the
        // save is finished. The document's own number is left out of the returned quantities
        // because its new lines are in wanted.
        const QHash<QString, double> leased = LeasedQuantities(db, proNo, SourceKind(), sourceNo);
        const QHash<QString, double> returned = ReturnedQuantities(db, Kind(), sourceNo, docNo);
        // The key used in over joins source number and line key, since the same material, batch
        // and depot may be within the limit for one lease document and beyond it for another.
        for (auto q = it.value().cbegin(); q != it.value().cend(); ++q)
            if (returned.value(q.key()) + q.value() > leased.value(q.key()) + kQuantityEpsilon)
                over.insert(sourceNo + QLatin1Char('\x1f') + q.key());
    }
    return MarkRows(
        [&](TdxTreeListNode *n) { return over.contains(Cell(n, c.SourceNo) + QLatin1Char('\x1f') + LineKey(n)); },
        Kind() == lkLeaseInReturn ? QStringLiteral("归还数量+赔偿数量 超出租入数量！")
                                  : QStringLiteral("归还数量超出租出数量！"));
}

// Checks that the lease-ins named by a lease-in return belong to its lessor and share its lease
// date. Each source is read once, however many rows name it. The lessor check comes first, so a
// source failing both is reported for its lessor.
TDocResult TLeaseMan::CheckReturnSources(const QString &proNo, const TLease &lease)
{
    TdxTreeList *g = DetailGrid();
    const TLeaseLineColumns &c = LeaseLineColumns();
    struct TSource {
        QDate leaseDate;
        bool sameLessor = true;
    };
    // each lease document the lines name (locked by the caller): its lease date, and whether it is the return's
    // lessor's (its identifier where it carries one, else its name)
    const QString lessorId = lease.SuppliersID.trimmed(), lessorName = lease.SuppliersName.trimmed();
    QHash<QString, TSource> sources;
    for (int i = 0; i < g->count(); ++i) {
        const QString sourceNo = Cell(g->item(i), c.SourceNo);
        if (sourceNo.isEmpty() || sources.contains(sourceNo))
            continue;
        auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT LEASEDATE, SUPPLIERSID, SUPPLIERSNAME FROM tbLease WHERE "
                                                   "RECNO=? AND PRONO=? AND RECKIND=?"),
                                    {sourceNo, proNo, SourceKind()});
        // A source without a matching row keeps these defaults: it passes as the same lessor but
        // has an invalid date, so the date check marks it when the return has a valid one.
        TSource source;
        if (ds && (ds->First(), !ds->Eof())) {
            source.leaseDate = ds->FieldByName(QStringLiteral("LEASEDATE")).AsDateTime().date();
            const QString id = ds->Value(QStringLiteral("SUPPLIERSID")).toString().trimmed();
            // The name is compared only where the lease document carries no identifier; otherwise
            // a renamed lessor still matches by its identifier.
            source.sameLessor = id.isEmpty()
                                    ? ds->Value(QStringLiteral("SUPPLIERSNAME")).toString().trimmed() == lessorName
                                    : id == lessorId;
        }
        sources.insert(sourceNo, source);
    }
    if (const TDocResult r = MarkRows(
            [&](TdxTreeListNode *n) {
                const auto it = sources.constFind(Cell(n, c.SourceNo));
                return it != sources.constEnd() && !it->sameLessor;
            },
            QStringLiteral("此材料的租入单租赁单位与本单不同，不允许加入！"));
        !r.IsDone())
        return r;
    const QDate leaseDate = lease.LeaseDate.date();
    return MarkRows(
        [&](TdxTreeListNode *n) {
            const auto it = sources.constFind(Cell(n, c.SourceNo));
            return it != sources.constEnd() && it->leaseDate != leaseDate;
        },
        QStringLiteral("此材料的租入时间与其他材料不同，不允许加入！"));
}

// The wording follows the module: the number of a lease-out return is asked for with the same text
// as that of a lease-out, and the other party is called 租赁单位 for the two lease-in kinds and 往来单位
// otherwise.
QString TLeaseMan::MissingHeaderText(TDocModule module, TLeaseHeaderField field)
{
    const bool in = module == TDocModule::LeaseIn || module == TDocModule::LeaseInReturn;
    switch (field) {
    case lhRecNo:
        return module == TDocModule::LeaseIn         ? QStringLiteral("请输入租入单号")
               : module == TDocModule::LeaseInReturn ? QStringLiteral("请输入归还单号")
                                                     : QStringLiteral("请输入租出单号");
    case lhHandled: return QStringLiteral("请输入经 办 人");
    case lhParty: return in ? QStringLiteral("请输入租赁单位") : QStringLiteral("请输入往来单位");
    }
    return {};
}

// Compares the lease date about to be saved with the date on each return that names this document.
// Only the day counts, not the time, and a document without returns passes with any date.
TDocResult TLeaseMan::CheckLeaseDateKeepsReturns(const QString &docNo, const QDate &leaseDate)
{
    auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT H.LEASEDATE AS LEASEDATE FROM tbLease H JOIN tbLeaseDetail D ON "
                                               "D.RECNO=H.RECNO WHERE H.RECKIND=? AND D.SOURCENO=?"),
                                {ReturnKind(), docNo});
    if (!ds)
        RaiseError(QStringLiteral("归还单据查询失败！"));
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->FieldByName(QStringLiteral("LEASEDATE")).AsDateTime().date() != leaseDate)
            return TDocResult::Refuse(QStringLiteral("此单已有归还单，不允许修改租入日期！"));
    return TDocResult::Ok();
}

// The reverse of the return check: a lease may not be altered below what was given back. If 60
// were returned, lowering the line from 100 to 50 is refused, and 60 is still allowed.
TDocResult TLeaseMan::CheckSourceKeepsReturns(const QString &docNo, const QList<TDocLineState> &lines)
{
    const QHash<QString, double> returned = ReturnedQuantities(*DbOp(), ReturnKind(), docNo);
    QHash<QString, double> leased;
    for (const TDocLineState &s : lines)
        leased[SourceLineKey(s.ResID, s.BatchNo, s.LibNo)] += s.Quantity;
    QSet<QString> under;
    // Goes through the returned keys rather than the leased ones, so a returned material whose
    // line was deleted or moved to another batch or depot is found too: it has 0 leased.
    for (auto it = returned.cbegin(); it != returned.cend(); ++it)
        if (it.value() > leased.value(it.key()) + kQuantityEpsilon)
            under.insert(it.key());
    if (under.isEmpty())
        return TDocResult::Ok();
    const TDocResult r = MarkRows([&](TdxTreeListNode *n) { return under.contains(LineKey(n)); },
                                  QStringLiteral("租赁数量不能少于已归还数量！"));
    // a material the document no longer holds at all has no row to mark
    return r.IsDone() ? TDocResult::Refuse(QStringLiteral("租赁数量不能少于已归还数量！")) : r;
}

// Repeats or adds the checks that other clients could upset, now within the save. A return is
// checked against its lease documents under lock, which also holds those documents for
// CheckReturnSources; a lease document is checked against its returns.
TDocResult TLeaseMan::CheckInSave(TIoObject *record, const TDocAnswers &)
{
    if (!record || !DetailGrid())
        return TDocResult::Ok();
    const QString proNo = record->Value(QStringLiteral("PRONO")).toString();
    const QString docNo = DocNoOf(record);
    if (IsReturn()) {
        if (const TDocResult r = CheckReturnsAgainstSources(proNo, docNo, true); !r.IsDone())
            return r;
        const auto *lease = qobject_cast<TLease *>(record);
        return Kind() == lkLeaseInReturn && lease ? CheckReturnSources(proNo, *lease) : TDocResult::Ok();
    }
    // a lease-in's returns were dated from its lease date (each holds lines of one lease date, that of the lease-ins
    // it returns): the date stays while returns of it exist (its header is locked by the save, so none is saved
    // meanwhile)
    if (Kind() == lkLeaseIn)
        if (const TDocResult r = CheckLeaseDateKeepsReturns(docNo, qobject_cast<TLease *>(record)->LeaseDate.date());
            !r.IsDone())
            return r;
    // a lease document's lines as they are saved now (its header is locked by the save)
    QList<TDocLineState> lines;
    // The quantities are taken from the grid, rounded as they are stored, because the lines in the
    // database may still be those from before the alteration.
    const TLeaseLineColumns &c = LeaseLineColumns();
    for (int i = 0; i < DetailGrid()->count(); ++i) {
        TdxTreeListNode *n = DetailGrid()->item(i);
        lines << TDocLineState{Cell(n, c.LineID),
                               Cell(n, c.ResID),
                               Cell(n, c.LibNo),
                               Cell(n, c.BatchNo),
                               RoundValue(QuantityPlaces(), LineCellNumber(n, c.Qty)),
                               0};
    }
    return CheckSourceKeepsReturns(docNo, lines);
}

} // namespace senvara::lease
