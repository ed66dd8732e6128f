/*
 * Computes the material settlement of one depot or one project over a period, shows it in a grid,
 * and stores, lists and reloads snapshots of it. ReadSettlement makes a row per material from the
 * term sums, FillSettlementGrid writes the rows, and StoreSnapshot later takes the figures back
 * out of that grid. TMonthlyMan keeps a pane per kind with its two grids, the listed headers and
 * at most one of Run (criteria of a computed settlement) and Shown (header of a stored one).
 * SetGrids must come first, as running and listing do nothing without a grid. Saving needs a Run,
 * so a stored snapshot on display is not saved again.
 */
#include "settlement/MonthlyMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "toolkit/GridRows.h"

#include <QDateTime>
#include <memory>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

using T = TStockTerm;

// The terms that have columns of their own, with the first of their three columns.
struct TTermColumn {
    TStockTerm term;
    // The quantity's column; SetFigure writes the price one column further and the amount two
    // further.
    int column;
};
// FillSettlementGrid walks this table to place the period's figures. SettleMaterial computes every
// term, but one without an entry here is not shown by itself.
const TTermColumn kTermColumns[] = {
    {T::Registration, scRegistration},
    {T::StockIn, scStockIn},
    {T::Issue, scIssue},
    {T::ReturnToSupplier, scReturnToSupplier},
    {T::ReturnToStore, scReturnToStore},
    {T::TransferIn, scTransferIn},
    {T::TransferOut, scTransferOut},
    {T::Loss, scLoss},
    {T::Overage, scOverage},
    {T::Shortage, scShortage},
};

// Makes a figure from two numbers. Any is set even when both are 0, so a computed balance of zero
// still counts as present.
TTermSum Sum(double qty, double amount)
{
    TTermSum s;
    s.Qty = qty;
    s.Amount = amount;
    s.Any = true;
    return s;
}

// A figure's three cells.
void SetFigure(TdxTreeListNode *node, int first, const TTermSum &sum)
{
    // The order of quantity, price and amount is fixed by the column list in SetUpSettlementGrid.
    // The price comes from the sum itself, so it is never set apart from the other two.
    node->setValue(first, sum.Qty);
    node->setValue(first + 1, sum.Price());
    node->setValue(first + 2, sum.Amount);
}

// A null value becomes an empty text, as toString of a null QVariant is empty.
QString Trimmed(const QVariant &v)
{
    return v.toString().trimmed();
}

// Drops the time of day. Nothing is lost for the snapshot dates, which StoreSnapshot writes as the
// start of a day.
QDate DateOf(const QVariant &v)
{
    return TSqlDialect::DateTimeFromValue(v).date();
}

} // namespace

// ---- the figures ----

TSettlementFigures SettleMaterial(const TTermSums &sums, const QString &resId)
{
    TSettlementFigures f;
    // The terms serve as array indexes here and in FillSettlementGrid, so their values must run
    // from 0 without a gap.
    for (int t = 0; t < kStockTermCount; ++t)
        f.Period[t] = sums.Get(resId, TStockTerm(t), TTermWindow::In);
    f.Opening = sums.Net(resId, TTermWindow::Before);
    f.Net = sums.Net(resId, TTermWindow::In);
    // Closing is added up rather than read: an opening of 40 and a net of -15 close at 25. Stock
    // comes from the batch-stock rows instead and can differ from it, for one thing because of
    // movements after the period.
    f.Closing = Sum(f.Opening.Qty + f.Net.Qty, f.Opening.Amount + f.Net.Amount);
    f.Stock = sums.Stock(resId);
    return f;
}

// A project run needs a project and can be narrowed by a depot; a depot run needs a depot and
// ignores the project in the criteria. A blank required number, an invalid date or no database
// gives no rows rather than an error.
QList<TSettlementRow> ReadSettlement(db::TIntfDbOp *db, TSettlementKind kind, const TMonthlySearchRec &criteria)
{
    QList<TSettlementRow> rows;
    const QString proNo = kind == skProject ? criteria.ProNo.trimmed() : QString();
    const QString libNo = criteria.LibNo.trimmed();
    if (kind == skProject ? proNo.isEmpty() : libNo.isEmpty())
        return rows;
    if (!db || !criteria.BeginDate.isValid() || !criteria.EndDate.isValid())
        return rows;
    // This read supplies the sums before and in the period as well as the stock rows. After it the
    // database is asked only for the materials' texts.
    const TTermSums sums =
        ReadTermSums(db, SettlementTermQuery(proNo, true, libNo, criteria.BeginDate, criteria.EndDate));

    // a movement before or in the period, or a batch-stock row of the scope (what moved only after the period is
    // not part of it)
    QStringList ids;
    for (const QString &id : sums.Materials())
        if (sums.Moved(id, TTermWindow::Before) || sums.Moved(id, TTermWindow::In) || sums.Stock(id).Any)
            ids << id;
    purchase::TSumMaterialFilter filter;
    filter.ResType = criteria.ResType.trimmed();
    filter.Match = purchase::TSumMaterialFilter::TMatch::Contains;
    // A material without texts was either rejected by the category or is no longer in the library.
    // With a category given it is left out, since it cannot be shown to match; without one it is
    // listed by its ID with blank texts, so that its figures are not lost.
    const bool byCategory = !filter.ResType.isEmpty();
    const QHash<QString, purchase::TSumMaterial> texts = purchase::ReadSumMaterials(db, ids, filter);
    rows.reserve(ids.size());
    for (const QString &id : ids) {
        const auto found = texts.constFind(id);
        if (byCategory && found == texts.cend())
            continue;
        TSettlementRow r;
        r.ResID = id;
        if (found != texts.cend()) {
            // The row takes the ID as the library writes it, while the figures are still looked up
            // with id, the key the sums were read under.
            r.ResID = found->ID;
            r.ResNo = found->ResNo;
            r.Name = found->Name;
            r.Spec = found->Spec;
            r.Unt = found->Unt;
            r.ResType = found->ResType;
        }
        r.Figures = SettleMaterial(sums, id);
        rows << r;
    }
    purchase::SortByMaterialNumber(rows);
    return rows;
}

// ---- the grids ----

void SetUpSettlementGrid(TdxTreeList *grid)
{
    // The columns are added in the order of the sc constants, which the bands, the fill functions
    // and StoreSnapshot use as column numbers. Moving a column means changing the list and the
    // constants together.
    grid->clearNodes();
    // clang-format off
    static const QList<purchase::TQueryColumn> columns = {
        {"序号", "ColSeq", false}, {"材料编号", "ColResNo", false}, {"材料名称", "ColName", false},
        {"规格", "ColSpec", false}, {"单位", "ColUnt", false}, {"材料类别", "ColResType", false},
        {"期初登记数量", "ColRegQty", true}, {"期初登记单价", "ColRegPrice", true}, {"期初登记金额", "ColRegAmount", true},
        {"入库数量", "ColInQty", true}, {"入库单价", "ColInPrice", true}, {"入库金额", "ColInAmount", true},
        {"出库数量", "ColOutQty", true}, {"出库单价", "ColOutPrice", true}, {"出库金额", "ColOutAmount", true},
        {"退货数量", "ColReturnQty", true}, {"退货单价", "ColReturnPrice", true}, {"退货金额", "ColReturnAmount", true},
        {"返料数量", "ColBackQty", true}, {"返料单价", "ColBackPrice", true}, {"返料金额", "ColBackAmount", true},
        {"调入数量", "ColAllocInQty", true}, {"调入单价", "ColAllocInPrice", true}, {"调入金额", "ColAllocInAmount", true},
        {"调出数量", "ColAllocOutQty", true}, {"调出单价", "ColAllocOutPrice", true},
        {"调出金额", "ColAllocOutAmount", true},
        {"损耗数量", "ColLossQty", true}, {"损耗单价", "ColLossPrice", true}, {"损耗金额", "ColLossAmount", true},
        {"盘盈数量", "ColOverageQty", true}, {"盘盈单价", "ColOveragePrice", true}, {"盘盈金额", "ColOverageAmount", true},
        {"盘亏数量", "ColShortageQty", true}, {"盘亏单价", "ColShortagePrice", true},
        {"盘亏金额", "ColShortageAmount", true},
        {"上期结存", "ColPriorQty", true}, {"上期结存单价", "ColPriorPrice", true}, {"上期结存金额", "ColPriorAmount", true},
        {"本期结存", "ColCurQty", true}, {"本期结存单价", "ColCurPrice", true}, {"本期结存金额", "ColCurAmount", true},
        {"至本期结存", "ColClosingQty", true}, {"至本期结存单价", "ColClosingPrice", true},
        {"至本期结存金额", "ColClosingAmount", true},
        {"现有库存", "ColStockQty", true}, {"库存单价", "ColStockPrice", true}, {"库存金额", "ColStockAmount", true},
    };
    // clang-format on
    purchase::AddQueryColumns(grid, columns);
    // Each band names its first and last column. 盘点 covers six columns, overage and shortage
    // together, where the other figures have three each.
    purchase::SetBands(grid, {{"材料信息", scSeq, scResType},
                              {"期初登记", scRegistration, scRegistration + 2},
                              {"入库", scStockIn, scStockIn + 2},
                              {"出库", scIssue, scIssue + 2},
                              {"退货", scReturnToSupplier, scReturnToSupplier + 2},
                              {"返料", scReturnToStore, scReturnToStore + 2},
                              {"调入", scTransferIn, scTransferIn + 2},
                              {"调出", scTransferOut, scTransferOut + 2},
                              {"损耗", scLoss, scLoss + 2},
                              {"盘点", scOverage, scShortage + 2},
                              {"上期结存", scOpening, scOpening + 2},
                              {"本期结存", scNet, scNet + 2},
                              {"至本期", scClosing, scClosing + 2},
                              {"当前库存", scStock, scStock + 2}});
    // a footer under every amount, the column's sum
    QList<int> amounts;
    // From scRegistration on the figures come in threes with the amount last. With scRegistration
    // at 6 the loop picks columns 8, 11, 14 and so on up to 47.
    for (int c = scRegistration + 2; c < scColumnCount; c += 3)
        amounts << c;
    purchase::SetSumFooters(grid, amounts, QStringLiteral("0.000"));
    // 序号 follows the rows after a sort, so a snapshot stores the numbers shown
    grid->OnColumnSorted = [](TdxTreeList *g) { toolkit::NumberRowsByIndex(g, scSeq); };
    grid->setOption(aoMultiSelect, true);
    grid->setOption(aoRowSelect, true);
}

// The first column holds the snapshot's ID and is hidden; ListSettlements reads it back to load
// the lines. FillList writes the five columns by number, so their order must stay as it is here.
void SetUpSnapshotListGrid(TdxTreeList *grid, TSettlementKind kind)
{
    grid->clearNodes();
    purchase::AddQueryColumns(grid, {{"ID", "ColID", false, false},
                                     {kind == skDepot ? "仓库名称" : "工程名称", "ColName", false},
                                     {"时间段", "ColPeriod", false},
                                     {"操作日期", "ColOpDate", false},
                                     // the category a snapshot was narrowed to (blank: every material)
                                     {"材料类别", "ColResType", false}});
    grid->setShowFooter(false);
}

void FillSettlementGrid(TdxTreeList *grid, const QList<TSettlementRow> &rows)
{
    // With no rows this only empties the grid, which Run uses before it reads.
    grid->beginUpdate();
    grid->clearNodes();
    for (const TSettlementRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        // The new node is already in the count, so the numbers start at 1.
        node->setValue(scSeq, QString::number(grid->count()));
        node->setValue(scResNo, r.ResNo);
        node->setValue(scName, r.Name);
        node->setValue(scSpec, r.Spec);
        node->setValue(scUnt, r.Unt);
        node->setValue(scResType, r.ResType);
        for (const TTermColumn &t : kTermColumns)
            SetFigure(node, t.column, r.Figures.Period[int(t.term)]);
        SetFigure(node, scOpening, r.Figures.Opening);
        SetFigure(node, scNet, r.Figures.Net);
        SetFigure(node, scClosing, r.Figures.Closing);
        SetFigure(node, scStock, r.Figures.Stock);
    }
    grid->endUpdate();
}

// A project snapshot that was narrowed to a depot shows both names: project Bridge and depot North
// give "Bridge-North", and without a depot it is just "Bridge".
QString TSnapshotHeader::Caption(TSettlementKind kind) const
{
    if (kind == skDepot)
        return LibName;
    return LibName.trimmed().isEmpty() ? ProName : ProName + QLatin1Char('-') + LibName;
}

// FillList searches this text as well, so a typed period has to use its form: year, month and day
// as eight digits without separators.
QString TSnapshotHeader::Period() const
{
    return BeginDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           EndDate.toString(QStringLiteral("yyyyMMdd"));
}

// ---- the snapshots ----

QList<TSnapshotHeader> ReadSnapshots(db::TIntfDbOp *db, TSettlementKind kind)
{
    QList<TSnapshotHeader> headers;
    if (!db)
        return headers;
    // both tables are there once the snapshots were listed
    TMatBalanceTable(db).EnsureSchema();
    TMatBalanceDetailTable(db).EnsureSchema();
    // OPDATE carries no time of day, so snapshots of one day are ordered by SAVETIME and then by
    // ID. ListSettlements relies on the newest coming first.
    const QString sql = QStringLiteral("SELECT ID, LIBNO, LIBNAME, PRONO, PRONAME, RESTYPE, BEGINDATE, ENDDATE, OPDATE "
                                       "FROM tbMatBalance WHERE KIND=? ORDER BY OPDATE DESC, SAVETIME DESC, ID DESC");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, {int(kind)});
    // Raised as an error so that a lost connection is not taken for an empty list of snapshots.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TSnapshotHeader h;
        // The indexes follow the order of the columns in the SELECT above; a column added there in
        // the middle shifts them all.
        h.ID = Trimmed(ds->Value(0));
        h.LibNo = Trimmed(ds->Value(1));
        h.LibName = Trimmed(ds->Value(2));
        h.ProNo = Trimmed(ds->Value(3));
        h.ProName = Trimmed(ds->Value(4));
        h.ResType = Trimmed(ds->Value(5));
        h.BeginDate = DateOf(ds->Value(6));
        h.EndDate = DateOf(ds->Value(7));
        h.OpDate = DateOf(ds->Value(8));
        headers << h;
    }
    return headers;
}

// Fills the grid from a stored snapshot. Only quantities are stored, so the price and amount cells
// stay empty, and so do the three cells of the opening registration. A blank ID or no database
// leaves an empty grid.
void FillStoredLines(db::TIntfDbOp *db, TdxTreeList *grid, const QString &snapshotId)
{
    grid->beginUpdate();
    grid->clearNodes();
    if (snapshotId.trimmed().isEmpty() || !db) {
        grid->endUpdate();
        return;
    }
    // The update has to be ended on a failure too, before the exception goes on to the caller. The
    // old rows are gone by then, so a failed query leaves the grid empty.
    try {
        TMatBalanceDetailTable(db).EnsureSchema();
        // ordered by the number: a database from before SEQ was a number keeps it as text
        const QString sql = QStringLiteral(
            "SELECT SEQ, RESNO, RESNAME, SPEC, UNT, RESTYPE, INLIBQTY, OUTLIBQTY, MATSRETURNQTY, RETURNMATQTY, "
            "ALLOCATIONINQTY, ALLOCATIONOUTQTY, LOSSQTY, OVERAGEQTY, SHORTAGEQTY, CURSTOCK, PRIORSTOCK, STOCK "
            "FROM tbMatBalanceDetail WHERE MASTERID=? ORDER BY CAST(SEQ AS INTEGER), ID");
        std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, {snapshotId.trimmed()});
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
        // These match the nine quantities of the SELECT in order, from INLIBQTY at index 6 to
        // SHORTAGEQTY at index 14. The two lists must be changed together.
        const int qtyColumns[] = {scStockIn,     scIssue, scReturnToSupplier, scReturnToStore, scTransferIn,
                                  scTransferOut, scLoss,  scOverage,          scShortage};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TdxTreeListNode *node = grid->add();
            node->setValue(scSeq, QString::number(ds->Value(0).toInt()));
            // The text columns of the grid have the same numbers, 1 to 5, as the texts in the
            // SELECT, so one index serves both.
            for (int c = scResNo; c <= scResType; ++c)
                node->setValue(c, Trimmed(ds->Value(c)));
            for (int i = 0; i < 9; ++i)
                node->setValue(qtyColumns[i], ds->Value(6 + i).toDouble());
            // CURSTOCK holds the net change of the period and PRIORSTOCK the balance before it.
            // The balance at the end is not stored but added up here: 40 before and -15 in the
            // period show 25.
            const double cur = ds->Value(15).toDouble();
            const double prior = ds->Value(16).toDouble();
            node->setValue(scNet, cur);
            node->setValue(scOpening, prior);
            node->setValue(scStock, ds->Value(17).toDouble());
            node->setValue(scClosing, prior + cur);
        }
    } catch (...) {
        grid->endUpdate();
        throw;
    }
    grid->endUpdate();
}

// Takes the header from run but the lines from the grid, so the grid must still show the
// settlement that run produced. One line is written per grid row, and a grid without rows gives a
// header alone. id receives the new snapshot's ID on success and is blank otherwise.
bool StoreSnapshot(db::TIntfDbOp *db, TSettlementKind kind, const TMonthlySearchRec &run, const TdxTreeList *grid,
                   QString &id)
{
    id.clear();
    if (!db || !grid)
        return false;
    // new rows are appended without reading what is stored
    TMatBalanceTable headers(db);
    TMatBalanceDetailTable lines(db);
    if (!headers.Open(QStringLiteral("1=0")) || !lines.Open(QStringLiteral("1=0")))
        return false;
    const QMetaObject &lineClass = TMatBalanceDetail::staticMetaObject;
    const QMetaObject &headerClass = TMatBalance::staticMetaObject;
    // The header and its lines are written in one transaction. A false from any step ends the work
    // early and becomes the result of the whole.
    const bool saved = db::RunInTransaction(*db, [&] {
        auto *h = headers.NewRecordAs<TMatBalance>();
        if (!h)
            return false;
        h->LibNo = FitToColumn(headerClass, QStringLiteral("LibNo"), run.LibNo.trimmed());
        // A depot's name without its number did not narrow the settlement, so it is not stored;
        // Caption would otherwise show a depot that played no part.
        h->LibName = FitToColumn(headerClass, QStringLiteral("LibName"),
                                 run.LibNo.trimmed().isEmpty() ? QString() : run.LibName.trimmed());
        // A depot settlement covers the depot whatever project the criteria hold, so no project is
        // recorded for it.
        if (kind == skProject) {
            h->ProNo = FitToColumn(headerClass, QStringLiteral("ProNo"), run.ProNo.trimmed());
            h->ProName = FitToColumn(headerClass, QStringLiteral("ProName"), run.ProName.trimmed());
        }
        h->BeginDate = run.BeginDate.startOfDay();
        h->EndDate = run.EndDate.startOfDay();
        h->OpDate = QDate::currentDate().startOfDay();
        h->SaveTime = QDateTime::currentDateTime();
        h->Kind = int(kind);
        h->ResType = FitToColumn(headerClass, QStringLiteral("ResType"), run.ResType.trimmed());
        // The header is saved ahead of the lines, which refer to it through MasterID.
        if (!h->Save())
            return false;
        for (int i = 0; i < grid->count(); ++i) {
            const TdxTreeListNode *node = grid->item(i);
            auto *l = lines.NewRecordAs<TMatBalanceDetail>();
            if (!l)
                return false;
            l->MasterID = h->ID;
            // FillStoredLines sorts by this number, so a snapshot comes back in the order the grid
            // had when it was saved.
            l->Seq = node->text(scSeq).trimmed().toInt();
            const auto text = [&](const char *column, int gridColumn) {
                return FitToColumn(lineClass, QLatin1String(column), node->value(gridColumn).toString().trimmed());
            };
            l->ResNo = text("ResNo", scResNo);
            l->ResName = text("ResName", scName);
            l->Spec = text("Spec", scSpec);
            l->Unt = text("Unt", scUnt);
            l->ResType = text("ResType", scResType);
            const auto qty = [node](int column) { return node->value(column).toDouble(); };
            l->InLibQty = qty(scStockIn);
            l->OutLibQty = qty(scIssue);
            l->MatsReturnQty = qty(scReturnToSupplier);
            l->ReturnMatQty = qty(scReturnToStore);
            l->AllocationInQty = qty(scTransferIn);
            l->AllocationOutQty = qty(scTransferOut);
            l->LossQty = qty(scLoss);
            l->OverageQty = qty(scOverage);
            l->ShortageQty = qty(scShortage);
            l->CurStock = qty(scNet);
            l->PriorStock = qty(scOpening);
            l->Stock = qty(scStock);
            if (!l->Save())
                return false;
        }
        id = h->ID;
        return true;
    });
    // id was set inside the transaction, which can still fail afterwards. Clearing it keeps a
    // caller from using the ID of a snapshot that was not stored.
    if (!saved)
        id.clear();
    return saved;
}

// ---- the manager ----

QString TMonthlyMan::PrintVariables(TSettlementKind kind, const TMonthlySearchRec &selection) const
{
    const TPane &p = Pane(kind);
    QString depot = selection.LibName.trimmed();
    QDate begin = selection.BeginDate, end = selection.EndDate;
    // What the grid shows goes before what is selected: first the computed run, then the stored
    // snapshot, and the selection only when there is neither. The printed heading thus fits the
    // figures even after the user has changed the boxes.
    if (p.Run) {
        depot = p.Run->LibName.trimmed();
        begin = p.Run->BeginDate;
        end = p.Run->EndDate;
    } else if (p.Shown) {
        depot = p.Shown->LibName;
        begin = p.Shown->BeginDate;
        end = p.Shown->EndDate;
    }
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The variables are name=value pairs separated by a single backslash, written doubled in the
    // literal.
    return QStringLiteral("仓库名称=") + depot + QStringLiteral("\\起始日期=") + begin.toString(format) +
           QStringLiteral("\\终止日期=") + end.toString(format);
}

TMonthlyMan::TMonthlyMan(shell::TDocumentMan &workspace) : TWorkspaceManager(workspace) {}

TMonthlyMan::~TMonthlyMan() = default;

db::TIntfDbOp *TMonthlyMan::DbOp() const
{
    return Workspace().DbOp();
}

// A different result grid does not hold the computed rows, so Run is dropped; SaveSettlement would
// otherwise store that grid's content under the old criteria. Passing the same grid again keeps
// the run.
void TMonthlyMan::SetGrids(TSettlementKind kind, TdxTreeList *list, TdxTreeList *result)
{
    TPane &p = Pane(kind);
    if (p.Result != result)
        p.Run.reset();
    p.List = list;
    p.Result = result;
}

bool TMonthlyMan::PickDepot(QString &libNo, QString &name)
{
    return Workspace().PickDepot(libNo, name);
}

// Without a project the three outputs keep their values, so the caller's earlier choice survives.
bool TMonthlyMan::PickProject(QString &proId, QString &proNo, QString &name)
{
    const auto *project =
        shell::ServiceObject<organisation::TProjectInfo>(Workspace().GetService(shell::TDocumentService::PickProject));
    if (!project)
        return false;
    proId = project->ID;
    proNo = project->ProNo.trimmed();
    name = project->Name.trimmed();
    return true;
}

bool TMonthlyMan::PrintReport(int code, const QString &variables, TdxTreeList *grid)
{
    // a print that cannot start (no report printer, or the report not run) says so, as the other prints do
    if (Workspace().Builder().ReportPrinter() && Workspace().PrintReport(code, variables, false, grid))
        return true;
    platform::ErrorBox(QStringLiteral("打印机无法使用，打印没有进行"));
    return false;
}

// Gives the message to show, or an empty text when the search may go ahead. It asks for the same
// number that ReadSettlement needs, where a blank would only produce an empty grid without saying
// why.
QString TMonthlyMan::SearchRefusal(TSettlementKind kind, const TMonthlySearchRec &selection)
{
    if (kind == skDepot)
        return selection.LibNo.trimmed().isEmpty() ? QStringLiteral("请选择一个仓库！") : QString();
    return selection.ProNo.trimmed().isEmpty() ? QStringLiteral("请选择一个工程进行查询！") : QString();
}

// Stricter than SearchRefusal: the name is needed as well, because the list of snapshots shows it
// through Caption.
QString TMonthlyMan::SaveRefusal(TSettlementKind kind, const TMonthlySearchRec &selection)
{
    if (kind == skDepot)
        return selection.LibNo.trimmed().isEmpty() || selection.LibName.trimmed().isEmpty()
                   ? QStringLiteral("请选择仓库信息!")
                   : QString();
    return selection.ProNo.trimmed().isEmpty() || selection.ProName.trimmed().isEmpty()
               ? QStringLiteral("请选择工程信息!")
               : QString();
}

// Both marks are dropped before the read and Run is set only after it. When the read throws, the
// pane is left with an empty grid and no Run, and SaveSettlement refuses to store it.
void TMonthlyMan::Run(TSettlementKind kind, const TMonthlySearchRec &criteria)
{
    TPane &p = Pane(kind);
    p.Run.reset();
    p.Shown.reset();
    if (!p.Result)
        return;
    // a failing read leaves the grid empty
    FillSettlementGrid(p.Result, {});
    FillSettlementGrid(p.Result, ReadSettlement(DbOp(), kind, criteria));
    // Set for a result without rows too, so an empty settlement also counts as computed.
    p.Run = criteria;
}

void TMonthlyMan::RunDepotSettlement(const TMonthlySearchRec &criteria)
{
    Run(skDepot, criteria);
}

void TMonthlyMan::RunProjectSettlement(const TMonthlySearchRec &criteria)
{
    Run(skProject, criteria);
}

// Has a value only while the pane's result is a computed settlement; it is empty after a failed
// run and while a stored snapshot is shown.
std::optional<TMonthlySearchRec> TMonthlyMan::ShownRun(TSettlementKind kind) const
{
    return Pane(kind).Run;
}

// Rebuilds the list with the snapshots whose caption or period contains the find text; a blank
// text keeps them all. Listed holds the same headers as the grid, and ShowStoredLines looks a
// snapshot up there.
void TMonthlyMan::FillList(TSettlementKind kind, const QString &focusId, const QString &find)
{
    TPane &p = Pane(kind);
    if (!p.List)
        return;
    const QString text = find.trimmed();
    p.Listed.clear();
    for (const TSnapshotHeader &h : ReadSnapshots(DbOp(), kind))
        if (text.isEmpty() || h.Caption(kind).contains(text, Qt::CaseInsensitive) || h.Period().contains(text))
            p.Listed << h;
    p.List->beginUpdate();
    p.List->clearNodes();
    TdxTreeListNode *focus = nullptr;
    for (const TSnapshotHeader &h : p.Listed) {
        TdxTreeListNode *node = p.List->add();
        node->setValue(0, h.ID);
        node->setValue(1, h.Caption(kind));
        node->setValue(2, h.Period());
        node->setValue(3, h.OpDate.toString(QStringLiteral("yyyy-MM-dd")));
        node->setValue(4, h.ResType);
        if (h.ID == focusId)
            focus = node;
    }
    p.List->endUpdate();
    // An ID that is not in the list, such as the blank one ListSettlements passes, sets no focus.
    if (focus)
        p.List->setFocusedNode(focus);
}

void TMonthlyMan::ListSettlements(TSettlementKind kind, const QString &find)
{
    TPane &p = Pane(kind);
    if (!p.List)
        return;
    FillList(kind, QString(), find);
    // the newest snapshot, unless the grid holds a computed settlement not stored yet
    if (p.Run || p.List->count() == 0)
        return;
    // The list is ordered newest first, so the first node is the latest snapshot that matches the
    // find text. Its column 0 holds the ID.
    TdxTreeListNode *first = p.List->item(0);
    p.List->setFocusedNode(first);
    ShowStoredLines(kind, first->text(0));
}

// Replaces whatever the grid held, a computed settlement included, so Run is dropped and the
// stored lines cannot be saved as a new snapshot. An ID that is not among the listed headers
// leaves Shown empty, and PrintVariables then uses the selection.
void TMonthlyMan::ShowStoredLines(TSettlementKind kind, const QString &snapshotId)
{
    TPane &p = Pane(kind);
    if (!p.Result)
        return;
    p.Run.reset();
    p.Shown.reset();
    for (const TSnapshotHeader &h : p.Listed)
        if (h.ID == snapshotId.trimmed())
            p.Shown = h;
    FillStoredLines(DbOp(), p.Result, snapshotId);
}

// Stores the criteria the grid was computed with, not what the boxes say now. The list is then
// refilled without a find text, so the new snapshot appears in it whatever was searched for
// before.
bool TMonthlyMan::SaveSettlement(TSettlementKind kind)
{
    TPane &p = Pane(kind);
    QString id;
    if (!p.Run || !StoreSnapshot(DbOp(), kind, *p.Run, p.Result, id))
        return false;
    // the new snapshot first in the list and focused; the grid keeps the computed settlement
    FillList(kind, id);
    return true;
}

} // namespace senvara::settlement
