/*
 * Adds to the general document manager what sales and sales returns need: their columns, a selling
 * price tied to a base price by a ratio, and the rule that a buyer cannot bring back more of a
 * batch than it bought. IsSale() chooses between the two kinds throughout. While lines are
 * entered, picks and edits keep base price, ratio, price and amount of a sale line in step. On
 * saving, CheckInSave first locks the buyers, then compares the grid with the stored sales and
 * returns; deleting a sale takes the same path from BeforeDeleteLines. Both directions count per
 * material and batch through ReadBoughtBatches, so they must agree on BoughtBatchKey.
 */
#include "sales/SaleMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "document/DocLineEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/out/SplitLines.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QColor>
#include <QSet>
#include <algorithm>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::AskOnce;
using senvara::document::LineCellNumber;
using senvara::document::LineCellText;
using senvara::document::LineColumnPlaces;
using senvara::document::RoundQuantity;
using senvara::document::SetLineCell;
using senvara::document::TDocAnswers;
using senvara::document::TDocLineState;
using senvara::document::TDocModule;
using senvara::document::TDocResult;

namespace senvara::sales {

namespace {

// Quantities compared at the ledger's precision.
bool Below(double value, double limit)
{
    // Rounding the difference keeps floating-point residue from counting as a shortage: -0.000001
    // rounds to 0 and is not below, -0.00002 is.
    return RoundValue(5, value - limit) < 0;
}

} // namespace

// Positions in the order of TDocLineColumns: Seq, ResID, ResNo, Name, Spec, Unit, ResType, Brand, LibNo, Qty,
// Price, State, Amount, LineID, Remark, Discount, BatchNo; then the base price and the ratio.
const TSaleLineColumns &SaleLineColumns()
{
    // a line that takes a batch keeps its selling price; the batch's price is its base price (the cost)
    static const TSaleLineColumns c = [] {
        // The -1 is the discount, which a sale has no column for; code that uses that position
        // must test it first. The trailing 11 and 12 are the base price and the ratio.
        TSaleLineColumns c{{2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 1, 16, 0, 17, -1, 18}, 11, 12};
        c.BatchPrice = c.OrgPrice;
        return c;
    }();
    return c;
}

const TSaleLineColumns &SalesReturnLineColumns()
{
    // Same positions as the sale except for the discount, which a return has at 15. BatchPrice is
    // not redirected to the base price here.
    static const TSaleLineColumns c{{2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 1, 16, 0, 17, 15, 18}, 11, 12};
    return c;
}

// Makes one key of material and batch, without regard to case or outer blanks, so "a1 " and "A1"
// meet. The control character between the parts keeps "AB" with "1" apart from "A" with "B1".
QString BoughtBatchKey(const QString &resId, const QString &batchNo)
{
    return resId.trimmed().toUpper() + QLatin1Char('\x1f') + batchNo.trimmed().toUpper();
}

// Sums, per material and batch, what the buyer bought and brought back in the project, leaving out
// one document. That is the document being saved or deleted: its stored lines are about to change,
// so callers add its quantities themselves.
TBoughtBatches ReadBoughtBatches(TIntfDbOp &db, const QString &proNo, const QString &buyerId,
                                 const QString &leaveOutDocNo, const QStringList &resIds)
{
    TBoughtBatches bought;
    // Without a buyer nothing can have been bought, and an empty material list would leave "IN
    // ()", which is not valid SQL.
    if (buyerId.trimmed().isEmpty() || resIds.isEmpty())
        return bought;
    QStringList marks;
    // Values are bound by position: project, buyer and left-out document first, then one per mark
    // in the IN list. The order must follow the statement's text.
    QVariantList params{proNo, buyerId.trimmed(), leaveOutDocNo};
    for (const QString &r : resIds) {
        marks << QStringLiteral("?");
        params << r;
    }
    std::unique_ptr<TDataSet> ds = db.OpenQuery(
        QStringLiteral("SELECT D.RESID, D.BATCHNO, SUM(CASE WHEN H.KIND=1 THEN D.QUANTITY ELSE 0 END) AS SOLD, "
                       "SUM(CASE WHEN H.KIND=2 THEN D.QUANTITY ELSE 0 END) AS RETURNED "
                       "FROM tbSaleDetail D JOIN tbSale H ON H.RECNO=D.RECNO "
                       "WHERE H.PRONO=? AND H.BUYERID=? AND H.RECNO<>? AND D.RESID IN (") +
            marks.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY D.RESID, D.BATCHNO"),
        params);
    // A failed query must not pass for an empty history: a return would look unbought, and a sale
    // would look free of returns.
    if (!ds)
        RaiseError(QStringLiteral("买家购买记录查询失败，不能保存！"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBoughtBatch &b = bought[BoughtBatchKey(ds->FieldByName(QStringLiteral("RESID")).AsString(),
                                                ds->FieldByName(QStringLiteral("BATCHNO")).AsString())];
        // Added, not assigned: the database may group "b1" and "B1" apart while the key joins
        // them. With 3 and 4 sold, the entry ends at 7.
        b.Sold += ds->FieldByName(QStringLiteral("SOLD")).AsFloat();
        b.Returned += ds->FieldByName(QStringLiteral("RETURNED")).AsFloat();
    }
    return bought;
}

TSaleMatMan::TSaleMatMan(shell::TDocumentMan &workspace, TDocModule module) : document::TDocModuleMan(workspace, module)
{}

const TSaleLineColumns &TSaleMatMan::SaleColumns() const
{
    return IsSale() ? SaleLineColumns() : SalesReturnLineColumns();
}

std::unique_ptr<TIoDataTable> TSaleMatMan::CreateHeaderTable() const
{
    return TIoTable::Create<TSaleTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TSaleMatMan::CreateLineTable() const
{
    return TIoTable::Create<TSaleDetailTable>(DbOp());
}

void TSaleMatMan::EnsureTables()
{
    document::TDocModuleMan::EnsureTables();
    if (DbOp())
        EnsureSaleTables(*DbOp());
}

bool TSaleMatMan::OpenDocumentTable()
{
    // Here the sale tables are seen to before the base opens the document table; EnsureTables
    // takes the base first.
    if (DbOp())
        EnsureSaleTables(*DbOp());
    return document::TDocModuleMan::OpenDocumentTable();
}

QList<TSearchField> TSaleMatMan::SearchFields() const
{
    // the sale and the sales return ask over the same fields under the same captions
    return {{QStringLiteral("销售单号"), QStringLiteral("RECNO")},
            {QStringLiteral("原始单号"), QStringLiteral("ORGRECNO")},
            {QStringLiteral("销售日期"), QStringLiteral("SALEDATE")},
            {QStringLiteral("供应商"), QStringLiteral("BUYERNAME")},
            {QStringLiteral("已付金额"), QStringLiteral("PAIDMONEY"), false}};
}

void TSaleMatMan::FillListRow(TdxTreeListNode *node, TIoObject *header)
{
    auto *h = qobject_cast<TSale *>(header);
    if (!node || !h)
        return;
    node->setValue(0, AuditStatusName(h->AuditStatus));
    node->setValue(1, h->RecNo);
    node->setValue(2, h->RecName);
    node->setValue(3, h->SaleDate.isValid() ? h->SaleDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(4, h->Remark);
    node->setValue(5, h->OrgRecNo);
}

// Fills the grid row from the stored line. The amount is not read from the record but worked out
// again, so it follows quantity, price and discount.
void TSaleMatMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TSaleDetail *>(line);
    if (!node || !d)
        return;
    const TSaleLineColumns &c = SaleColumns();
    FillLineMaterial(node, d->ResID);
    node->setValue(c.Qty, d->Quantity);
    node->setValue(c.Price, d->Price);
    node->setValue(c.OrgPrice, d->OrgPrice);
    node->setValue(c.Ratio, d->Ratio);
    // a sale line's amount is quantity x price; a return line's is reduced by its discount
    const double discount = IsSale() ? 1.0 : d->Discount;
    if (c.Discount >= 0)
        node->setValue(c.Discount, d->Discount);
    // A return of 10 at 5 with discount 0.9 shows 45; on a sale the factor is 1 and the amount 50.
    node->setValue(c.Amount, d->Quantity * d->Price * discount);
    node->setValue(c.Brand, d->Brand);
    node->setValue(c.LibNo, d->LIBNO);
    node->setValue(c.BatchNo, d->BatchNo);
    node->setValue(c.Remark, d->Remark);
}

// The way back from the row to the record. The amount is not written, as FillLineRow derives it.
void TSaleMatMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TSaleDetail *>(line);
    if (!node || !d)
        return;
    const TSaleLineColumns &c = SaleColumns();
    d->ResID = node->text(c.ResID).trimmed();
    d->Quantity = node->number(c.Qty);
    d->Price = node->number(c.Price);
    // a blank discount is no discount (never a factor 0 that would wipe the return's amount)
    d->Discount = IsSale() ? 1.0 : document::LineDiscount(node, c.Discount);
    // A return gets 0 for now; BeforeSaveLines replaces it with the batch's price. Its ratio stays
    // 0, since returns are not priced by ratio.
    d->OrgPrice = IsSale() ? node->number(c.OrgPrice) : 0;
    d->Ratio = IsSale() ? node->number(c.Ratio) : 0;
    d->Brand = node->text(c.Brand).trimmed();
    d->SEQ = int(node->number(c.Seq));
    d->LIBNO = node->text(c.LibNo).trimmed();
    d->BatchNo = node->text(c.BatchNo).trimmed();
    d->Remark = node->text(c.Remark).trimmed();
}

// ---- line entry ----------------------------------------------------------------------------------------------------

void TSaleMatMan::SetPriceFromRatio(TdxTreeListNode *node)
{
    TdxTreeList *grid = DetailGrid();
    const TSaleLineColumns &c = SaleColumns();
    if (!grid || !node)
        return;
    // The ratio is a percentage: base 80 at 125 gives 100. The price is rounded to its column's
    // places before the amount is taken, so quantity times price as shown gives the amount as
    // shown.
    const double price = RoundValue(LineColumnPlaces(grid, c.Price),
                                    LineCellNumber(node, c.OrgPrice) * LineCellNumber(node, c.Ratio) / 100);
    const double qty = RoundValue(LineColumnPlaces(grid, c.Qty), LineCellNumber(node, c.Qty));
    SetLineCell(node, c.Qty, qty);
    SetLineCell(node, c.Price, price);
    SetLineCell(node, c.Amount, RoundValue(LineColumnPlaces(grid, c.Amount), qty * price));
}

// The reverse of SetPriceFromRatio: the price stands and the ratio gives way. Base 80 and price
// 100 give a ratio of 125.
void TSaleMatMan::SetRatioFromPrice(TdxTreeListNode *node)
{
    TdxTreeList *grid = DetailGrid();
    const TSaleLineColumns &c = SaleColumns();
    if (!grid || !node)
        return;
    const int pp = LineColumnPlaces(grid, c.Price);
    const double base = LineCellNumber(node, c.OrgPrice);
    const double price = RoundValue(pp, LineCellNumber(node, c.Price));
    // A base of 0 would divide by zero. The second test keeps a ratio that already yields this
    // price: with two price places, base 3 at 33.4 rounds to 1.00, and working back from 1.00
    // would turn 33.4 into 33.333.
    if (RoundValue(pp, base) == 0 || RoundValue(pp, base * LineCellNumber(node, c.Ratio) / 100) == price)
        return;
    SetLineCell(node, c.Ratio, RoundValue(LineColumnPlaces(grid, c.Ratio, 3), price / base * 100));
}

// The base handles the edit first, so the price read here is the one it left. After that the
// edited cell decides the direction: base price or ratio moves the price, price or amount moves
// the ratio. Doing both at once would let rounding overwrite what was typed.
void TSaleMatMan::LineEdited(TdxTreeListNode *node, int column)
{
    document::TDocModuleMan::LineEdited(node, column);
    const TSaleLineColumns &c = SaleColumns();
    if (!IsSale() || !node)
        return;
    if (column == c.OrgPrice || column == c.Ratio)
        SetPriceFromRatio(node);
    else if (column == c.Price || column == c.Amount)
        SetRatioFromPrice(node);
}

// Called with the batch's price already in the base price column, where SaleLineColumns directs
// it. A line that has a selling price keeps it and only its ratio changes: base 50 and price 60
// give 120.
void TSaleMatMan::BatchPriceTaken(TdxTreeListNode *node, bool whileTyping)
{
    const TSaleLineColumns &c = SaleColumns();
    if (!IsSale() || !node)
        return;
    if (LineCellNumber(node, c.Price) != 0) {
        SetRatioFromPrice(node);
        return;
    }
    // a line the clerk has not priced yet sells at its ratio of the batch's price, as a batch picked for it does;
    // the save leaves a price of 0 to the zero-price rule
    if (!whileTyping)
        return;
    // A ratio the clerk has entered is kept; only a blank one becomes 100, so an unpriced line
    // then sells at the batch's price.
    if (LineCellText(node, c.Ratio).trimmed().isEmpty())
        SetLineCell(node, c.Ratio, 100);
    SetPriceFromRatio(node);
}

QList<int> TSaleMatMan::SplitCopiedColumns() const
{
    // The base price and the ratio go along with the price, so that a split-off line can still be
    // recalculated from them.
    return document::TDocModuleMan::SplitCopiedColumns() << SaleColumns().OrgPrice << SaleColumns().Ratio;
}

QWidget *TSaleMatMan::CreateResPicker()
{
    QWidget *widget = document::TDocModuleMan::CreateResPicker();
    materials::TMaterialPicker *picker = Picker();
    if (!picker)
        return widget;
    // Supplier prices play no part on either form, so picking one gets no handler.
    picker->SetOnSupplierPriceSelected(nullptr);
    // Both kinds react to a batch pick but read its price differently: for a sale it is the base
    // price from which the selling price follows, for a return it is the price on the line itself.
    if (IsSale()) {
        // a stock-in price row or a batch: the sale line's base price, batch and depot
        const auto apply = [this](QObject *, const materials::TInLibPriceRec &r) {
            GuardUi([&] { ApplyPickedStockInPrice(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo); });
        };
        picker->SetOnInLibPriceSelected(apply);
        picker->SetOnBatchSelected(apply);
    } else {
        // a sale price row: the price, the batch and depot the goods were sold from
        const auto apply = [this](QObject *, const materials::TInLibPriceRec &r) {
            GuardUi([&] { ApplyPickedBatch(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo); });
        };
        picker->SetOnSalePriceSelected(apply);
        picker->SetOnBatchSelected(apply);
    }
    return widget;
}

// Takes a picked stock-in price or batch for the focused sale line. ApplyPickedBatch does the
// general part; afterwards the picked price becomes the base price and the selling price is worked
// out again by the ratio.
void TSaleMatMan::ApplyPickedStockInPrice(const QString &resId, std::optional<double> price, const QString &batchNo,
                                          const QString &libNo)
{
    TdxTreeListNode *node = DetailGrid() ? DetailGrid()->focusedNode() : nullptr;
    const TSaleLineColumns &c = SaleColumns();
    // Decided before ApplyPickedBatch runs, on the row as it stood at the pick. A price picked for
    // another material must not become this line's base price.
    const bool sameMaterial =
        node && LineCellText(node, c.ResID).trimmed().compare(resId.trimmed(), Qt::CaseInsensitive) == 0;
    ApplyPickedBatch(resId, price, batchNo, libNo);
    // Without a price there is no new base, so base price and ratio stay as they are.
    if (!Editing() || !sameMaterial || !IsSale() || !price)
        return;
    SetLineCell(node, c.OrgPrice, *price);
    if (LineCellText(node, c.Ratio).trimmed().isEmpty())
        SetLineCell(node, c.Ratio, 100);
    // Sets the price anew from base and ratio: a pick at 40 on a line with ratio 110 ends at 44.
    SetPriceFromRatio(node);
}

// The price the base gives a newly picked material becomes the line's base price, and the selling
// price follows from the ratio. With 12 and a ratio of 110 the line sells at 13.2; with a blank
// ratio it sells at 12.
void TSaleMatMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &material)
{
    document::TDocModuleMan::FillPickedRow(node, material);
    if (!IsSale())
        return;
    const TSaleLineColumns &c = SaleColumns();
    // Must come before SetPriceFromRatio, which overwrites the price cell this value is read from.
    SetLineCell(node, c.OrgPrice, LineCellNumber(node, c.Price));
    if (LineCellText(node, c.Ratio).trimmed().isEmpty())
        SetLineCell(node, c.Ratio, 100);
    SetPriceFromRatio(node);
}

// Defaults are filled in only after the base has found the material, and only into blank cells, so
// a depot or ratio already entered survives a change of code.
bool TSaleMatMan::LookupMaterialByCode(TdxTreeListNode *node)
{
    if (!document::TDocModuleMan::LookupMaterialByCode(node))
        return false;
    const TSaleLineColumns &c = SaleColumns();
    if (LineCellText(node, c.LibNo).trimmed().isEmpty())
        SetLineCell(node, c.LibNo, DefaultDepot());
    if (IsSale() && LineCellText(node, c.Ratio).trimmed().isEmpty())
        SetLineCell(node, c.Ratio, 100);
    return true;
}

void TSaleMatMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    document::TDocModuleMan::LineStyle(node, style);
    // State "2" is the flag CheckReturnAgainstSales gives a line its buyer did not buy; its
    // question to the clerk speaks of these grey rows.
    if (!IsSale() && LineCellText(node, SaleColumns().State).trimmed() == QLatin1String("2"))
        style.background = QColor(240, 240, 240);
}

QString TSaleMatMan::BatchAuditLogText(int status) const
{
    const QString what = IsSale() ? QStringLiteral("销售单") : QStringLiteral("销售退货单");
    // Only status 0 reads as the original state; any other value is logged as audited.
    return status == 0 ? QStringLiteral("设置当前工程所有") + what + QStringLiteral("为原始状态")
                       : QStringLiteral("设置当前工程所有") + what + QStringLiteral("为已审状态");
}

// ---- totals and extras ---------------------------------------------------------------------------------------------

void TSaleMatMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &)
{
    auto *h = qobject_cast<TSale *>(record);
    if (!h)
        return;
    // The total comes from the amounts in the grid. A sale that has a number adds its stored fees:
    // lines of 300 and fees of 20 give 320. With no fee rows the sum is null and counts as 0.
    double total = DetailGrid() ? SumColumn(DetailGrid(), SaleColumns().Amount) : 0;
    if (IsSale() && !h->RecNo.trimmed().isEmpty() && DbOp())
        total +=
            DbOp()->QueryValue(QStringLiteral("SELECT SUM(TOTAL) FROM tbSaleFee WHERE RECNO=?"), {h->RecNo}).toDouble();
    h->TotalMoney = total;
}

// Gives each line of a return its base price, which WriteLineRecord left at 0. Sales are skipped,
// as theirs came from the grid.
void TSaleMatMan::BeforeSaveLines(TIoObject *header, const QList<TIoObject *> &lines)
{
    auto *h = qobject_cast<TSale *>(header);
    if (IsSale() || !h)
        return;
    TIntfDbOp &db = *DbOp();
    for (TIoObject *record : lines) {
        auto *d = qobject_cast<TSaleDetail *>(record);
        if (!d)
            continue;
        // the batch's value in the project (its row in the line's depot first); a batch the project never held
        // (a return the clerk let through unbought) comes back at the price on the line
        std::unique_ptr<TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE PRONO=? AND RESID=? AND BATCHNO=? "
                                        "ORDER BY CASE WHEN LIBNO=? THEN 0 ELSE 1 END, LASTDATE"),
                         {h->ProNo, d->ResID.trimmed(), d->BatchNo.trimmed(), d->LIBNO.trimmed()});
        if (!ds)
            RaiseError(QStringLiteral("批次价格查询失败，不能保存！"));
        // Only the first row counts: the one in the line's own depot if there is one, otherwise
        // the row with the earliest LASTDATE.
        ds->First();
        d->OrgPrice = ds->Eof() ? d->Price : ds->Value(0).toDouble();
    }
}

void TSaleMatMan::DeleteExtras(const QString &docNo)
{
    // Fees hang on a sale by its number alone. A failure is raised, so they do not stay behind
    // unnoticed when the sale is deleted.
    if (IsSale() && !DbOp()->ExecSQL(QStringLiteral("DELETE FROM tbSaleFee WHERE RECNO=?"), {docNo}))
        RaiseError(QStringLiteral("删除费用失败！"));
}

// ---- the rules of the save -----------------------------------------------------------------------------------------

TDocResult TSaleMatMan::CheckSaveRules(TIoObject *, const TDocAnswers &answers)
{
    // a sale line without price: refused for a holder of "192-11", asked about otherwise
    return IsSale() ? CheckZeroPrices(QStringLiteral("192-11"), ZeroPriceQuestion(), answers) : TDocResult::Ok();
}

// Holds the buyer's row so that saves and deletions for the same buyer take turns. It must run
// inside the save's transaction and before the bought quantities are read; otherwise another
// client could change them between check and write.
void TSaleMatMan::LockBuyer(const QString &buyerId)
{
    TIntfDbOp &db = *DbOp();
    // Where the schema cannot be described, the table is taken to exist and the update is tried.
    if (buyerId.trimmed().isEmpty() || (db.CanDescribeSchema() && !db.TableExists(QStringLiteral("tbBuyer"))))
        return;
    // a write of the row holds it until the transaction ends
    const int rows = db.ExecSQLRows(QStringLiteral("UPDATE tbBuyer SET ID=ID WHERE ID=?"), {buyerId.trimmed()});
    // A negative count is a failed statement; 0 only means that no such buyer exists, which is
    // judged below.
    if (rows < 0)
        RaiseError(QStringLiteral("买家记录锁定失败！"));
    // The buyer was deleted since it was chosen (a deletion that came first commits before this lock is held).
    // The document's own buyer refuses the save; the buyer an altered sale named before, or the one of a sale
    // being deleted, has nothing left to hold.
    const TIoObject *altered = EditStatus() == shell::esAlter ? FocusedHeader() : nullptr;
    // Take a sale altered from buyer B1 to B2. If B1 is gone, the update finds 0 rows but the save
    // goes on; if B2 is gone, the save is refused.
    const bool ownBuyer =
        EditStatus() == shell::esAdd ||
        (altered && altered->Value(QStringLiteral("BUYERID")).toString().trimmed() == buyerId.trimmed());
    if (rows == 0 && ownBuyer)
        document::StopCommand(TDocResult::Refuse(QStringLiteral("买家已被删除，请重新选择！")));
}

// Checks against other documents inside the save. The locks come first, so the quantities read
// afterwards hold until the transaction ends. A return is then measured against the sales, and an
// altered sale against the returns already made.
TDocResult TSaleMatMan::CheckInSave(TIoObject *record, const TDocAnswers &answers)
{
    auto *h = qobject_cast<TSale *>(record);
    if (!h)
        return TDocResult::Ok();
    TIntfDbOp &db = *DbOp();
    // the buyer as stored (an altered sale may name another buyer now)
    QString storedBuyer;
    if (EditStatus() == shell::esAlter && !h->ID.isEmpty())
        storedBuyer =
            db.QueryValue(QStringLiteral("SELECT BUYERID FROM tbSale WHERE ID=?"), {h->ID}).toString().trimmed();
    // both buyers locked, always in one order, so two saves never wait for each other crosswise
    QStringList buyers{storedBuyer, h->BuyerID.trimmed()};
    std::sort(buyers.begin(), buyers.end());
    // An unchanged buyer is locked once. The blank entry of a new document is passed over by
    // LockBuyer.
    buyers.removeDuplicates();
    for (const QString &b : buyers)
        LockBuyer(b);
    if (!IsSale())
        return CheckReturnAgainstSales(*h, answers);
    if (storedBuyer.isEmpty())
        return TDocResult::Ok(); // a new sale only adds to what its buyer bought
    QList<TDocLineState> lines;
    if (TdxTreeList *grid = DetailGrid()) {
        const TSaleLineColumns &c = SaleColumns();
        for (int i = 0; i < grid->count(); ++i) {
            TDocLineState s;
            s.ResID = LineCellText(grid->item(i), c.ResID).trimmed();
            s.BatchNo = LineCellText(grid->item(i), c.BatchNo).trimmed();
            // Rounded to the quantity's places, as in CheckReturnAgainstSales, so both checks
            // compare like figures.
            s.Quantity = document::RoundQuantity(LineCellNumber(grid->item(i), c.Qty), QuantityPlaces());
            if (!s.ResID.isEmpty())
                lines << s;
        }
    }
    return CheckSaleKeepsReturns(h->RecNo, storedBuyer, h->BuyerID.trimmed(), lines);
}

// Checks that the stored buyer keeps enough bought to cover its returns. Example: the stored sale
// gave 10 of a batch, 6 came back and no other sale has it, so the rest is -6. Lowering the line
// to 5 leaves -1 and is refused; 6 leaves 0 and passes. Under another buyer the sale gives the
// stored one nothing, so all 10 are missing.
TDocResult TSaleMatMan::CheckSaleKeepsReturns(const QString &docNo, const QString &storedBuyer, const QString &newBuyer,
                                              const QList<TDocLineState> &newLines)
{
    TIntfDbOp &db = *DbOp();
    const QList<TDocLineState> stored = StoredLines(docNo);
    QHash<QString, double> before, after;
    QStringList materials;
    for (const TDocLineState &s : stored) {
        before[BoughtBatchKey(s.ResID, s.BatchNo)] += s.Quantity;
        if (!materials.contains(s.ResID))
            materials << s.ResID;
    }
    // what the sale still gives its stored buyer after the save
    if (newBuyer.compare(storedBuyer, Qt::CaseInsensitive) == 0)
        for (const TDocLineState &s : newLines)
            after[BoughtBatchKey(s.ResID, s.BatchNo)] += s.Quantity;
    // Read without this sale, whose old and new quantities are held in before and after. Only
    // materials it had stored matter, since a batch it newly adds can only raise what was bought.
    const TBoughtBatches others = ReadBoughtBatches(db, ProjectNo(), storedBuyer, docNo, materials);
    QSet<QString> short_;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const double rest = others.value(it.key()).Remainder();
        // A shortage that was there before does not block the save unless it grows. With a rest of
        // -12 and 10 stored, the balance was -2; raising the line to 11 gives -1 and passes,
        // lowering it to 9 gives -3 and is refused.
        const double now = rest + after.value(it.key());
        // the batches the buyer brought back more of than the sale would leave sold (a state the save makes worse)
        if (Below(now, 0) && Below(now, rest + it.value()))
            short_.insert(it.key());
    }
    if (short_.isEmpty())
        return TDocResult::Ok();
    if (TdxTreeList *grid = DetailGrid()) {
        const TSaleLineColumns &c = SaleColumns();
        grid->clearSelection();
        for (int i = 0; i < grid->count(); ++i) {
            TdxTreeListNode *n = grid->item(i);
            const bool hit = short_.contains(BoughtBatchKey(LineCellText(n, c.ResID), LineCellText(n, c.BatchNo)));
            // Rows that are not short are set back to "0", which clears marks left by an earlier
            // attempt.
            SetLineCell(n, c.State, hit ? QStringLiteral("1") : QStringLiteral("0"));
            n->setSelected(hit);
        }
    }
    // No lines together with no buyer is how BeforeDeleteLines calls, hence the wording for a
    // deletion. An altered sale left without lines still names its buyer and gets the other text.
    return TDocResult::Refuse(newLines.isEmpty() && newBuyer.isEmpty()
                                  ? QStringLiteral("此销售单的材料买家已有退货，不允许删除！")
                                  : QStringLiteral("标记为红色的材料买家已有退货，销售数量不能少于退货数量！"));
}

// Checks each line of a return against what its buyer bought, flags the lines in the grid and
// answers for the whole document: refuse when a batch is overdrawn, ask when one was not bought,
// otherwise go on.
TDocResult TSaleMatMan::CheckReturnAgainstSales(const TSale &header, const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid || grid->count() == 0)
        return TDocResult::Ok();
    TIntfDbOp &db = *DbOp();
    const TSaleLineColumns &c = SaleColumns();
    // An altered return passes its stored lines along, so that Need() can tell what a line adds to
    // the quantity already brought back.
    const QList<TDocLineState> stored =
        EditStatus() == shell::esAlter ? StoredLines(header.RecNo) : QList<TDocLineState>();
    QList<TdxTreeListNode *> rows;
    QVector<out::TSplitLine> lines = out::ReadGridLines(grid, c, stored, rows);
    QStringList materials;
    for (const out::TSplitLine &l : lines)
        if (!materials.contains(l.ResID))
            materials << l.ResID;
    // what the buyer bought of each batch less what its other returns brought back; this return's lines draw on
    // one remainder per batch, in the order of the rows
    const TBoughtBatches bought = ReadBoughtBatches(db, header.ProNo, header.BuyerID, header.RecNo, materials);
    // A working copy that the loop draws down. With 10 bought and 3 brought back by other returns
    // it starts at 7; new lines of 5 and 4 leave 2, then -2, so only the second is flagged.
    QHash<QString, double> remainder;
    for (auto it = bought.cbegin(); it != bought.cend(); ++it)
        remainder.insert(it.key(), it.value().Remainder());
    bool over = false, notBought = false;
    for (out::TSplitLine &line : lines) {
        const QString key = BoughtBatchKey(line.ResID, line.BatchNo);
        // An entry alone is not enough: a batch with returns but no sale has one too, with 0 sold.
        const bool wasBought = bought.contains(key) && bought.value(key).Sold > 0;
        const double quantity = RoundQuantity(line.Quantity, QuantityPlaces());
        // Done before the unchanged lines are skipped, because they also use up the remainder that
        // later rows draw on.
        if (wasBought)
            remainder[key] -= quantity;
        // a line that adds nothing to what it brought back already keeps its state
        if (RoundValue(5, line.Need()) <= 0)
            continue;
        line.Flag = QStringLiteral("0");
        if (!wasBought) {
            line.Flag = QStringLiteral("2");
            notBought = true;
        } else if (Below(remainder.value(key), 0)) {
            line.Flag = QStringLiteral("1");
            over = true;
        }
    }
    // The flags are written before any result is returned, since both the refusal and the question
    // refer to the marked rows.
    out::ApplyGridLines(grid, c, lines, rows);
    grid->refresh();
    // An overdrawn batch outranks the question: as long as one line is over, the clerk is not
    // asked about unbought ones.
    if (over)
        return TDocResult::Refuse(QStringLiteral("退货数量大于库存数量,标记为红色\r\n不属于此供应商,标记为灰色"));
    if (notBought)
        return AskOnce(answers, NotBoughtQuestion(), QStringLiteral("标记为灰色的行,不属于此供应商,是否继续保存？"));
    return TDocResult::Ok();
}

// Deleting a return only gives its buyer more to bring back, so nothing is checked for it. A sale
// is locked and checked as if it were altered to give its buyer nothing.
void TSaleMatMan::BeforeDeleteLines(const TIoObject *stored)
{
    auto *h = qobject_cast<const TSale *>(stored);
    if (!h || !IsSale())
        return;
    LockBuyer(h->BuyerID);
    // The blank buyer and the empty lines stand for the deleted sale. A refusal has to stop the
    // command here, as this method returns no result.
    if (const TDocResult r = CheckSaleKeepsReturns(h->RecNo, h->BuyerID.trimmed(), QString(), {}); !r.IsDone())
        document::StopCommand(r);
}

} // namespace senvara::sales
