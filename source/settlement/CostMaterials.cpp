// The per-material cost analysis (CostAnalysisMan.h): one read of the purchase chain's sums and one of the stock
// terms over the projects covered, put side by side per material.
//
// Which materials: those of a budget, requisition, purchase plan or contract line, of a stock-in or return to the
// supplier, a transfer, an opening registration or a count of the projects, whatever their dates; a material only
// issued, returned to the store, lost or lying in stock is not listed. With a period every figure counts the
// documents dated in it; the batch stock and its average price are always as they stand now.
//
// How the figures are valued: a line is worth QUANTITY*PRICE, except a return to the supplier, worth what the
// supplier takes back, QUANTITY*PRICE*DISCOUNT (a line without a discount at its full value); 退货折扣差 shows
// apart what the discounts gave up, so both together are the lines' QUANTITY*PRICE. The received figure of the
// budget-completion percentages is registration + stock-in + transfers in - transfers out (returns to the supplier
// do not lower it); the average price is the plain mean of the prices of the projects' batch-stock rows, whatever
// their quantities, 0 without rows; a count line counts once, its overage less its shortage.
#include "DB/Engine/IntfDbOp.h"
#include "platform/grid/TreeList.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "purchase/QueryTables.h"
#include "settlement/CostAnalysisMan.h"
#include "settlement/SettlementQuery.h"
#include "settlement/StockTerms.h"

#include <QHeaderView>
#include <QSet>
#include <cmath>

namespace senvara::settlement {

using platform::TdxTreeList;
using platform::TdxTreeListNode;
using purchase::TSumKind;

namespace {

// The purchase chain's kinds and the stock terms read, and the columns they fill.
struct TChainColumn {
    TSumKind kind;
    TCostMaterialColumn qty, amount; // amount cmColumnCount: none
};
const TChainColumn kChainColumns[] = {
    {TSumKind::Budget, cmBudgetQty, cmBudgetTotal},
    {TSumKind::Requisition, cmReqQty, cmColumnCount},
    {TSumKind::PurchasePlan, cmPurQty, cmPurTotal},
    {TSumKind::Contract, cmContractQty, cmContractTotal},
};
struct TTermColumn {
    TStockTerm term;
    TCostMaterialColumn qty, amount;
};
const TTermColumn kTermColumns[] = {
    {TStockTerm::StockIn, cmInLibQty, cmInLibTotal},
    {TStockTerm::Issue, cmOutLibQty, cmOutLibTotal},
    {TStockTerm::ReturnToSupplier, cmReturnQty, cmReturnTotal},
    {TStockTerm::ReturnToStore, cmBackQty, cmBackTotal},
    {TStockTerm::TransferIn, cmInQty, cmInTotal},
    {TStockTerm::TransferOut, cmOutQty, cmOutTotal},
    {TStockTerm::Loss, cmLossQty, cmLossTotal},
    {TStockTerm::Registration, cmMatRegQty, cmMatRegTotal},
};
// The stock terms that put a material on the list (issues, returns to the store and losses do not).
const TStockTerm kListingTerms[] = {TStockTerm::StockIn,     TStockTerm::ReturnToSupplier, TStockTerm::TransferIn,
                                    TStockTerm::TransferOut, TStockTerm::Registration,     TStockTerm::Shortage,
                                    TStockTerm::Overage};

// What the analysis counts of a term: its lines of the period, or (read without one) of every date.
TTermSum Counted(const TTermSums &sums, const QString &resId, TStockTerm term)
{
    return sums.Get(resId, term, TTermWindow::In);
}

bool Listed(const TTermSums &sums, const QString &resId)
{
    for (TStockTerm term : kListingTerms)
        for (TTermWindow w : {TTermWindow::Before, TTermWindow::In, TTermWindow::After})
            if (sums.Get(resId, term, w).Any)
                return true;
    return false;
}

double Percent(double part, double whole)
{
    return part == 0 || whole == 0 ? 0 : part / whole * 100;
}

// The figures of one material.
void Figure(TCostMaterialRow &row, const purchase::TMaterialSums &chain, const TTermSums &terms)
{
    double *v = row.Values;
    for (const TChainColumn &c : kChainColumns) {
        const purchase::TSum sum = chain.Get(row.ResID, c.kind);
        v[c.qty] = sum.Qty;
        if (c.amount != cmColumnCount)
            v[c.amount] = sum.Amount;
    }
    for (const TTermColumn &c : kTermColumns) {
        const TTermSum sum = Counted(terms, row.ResID, c.term);
        v[c.qty] = sum.Qty;
        v[c.amount] = sum.Amount;
    }
    // a return is worth what the supplier takes back: its value less what its discount gave up
    v[cmReturnZkTotal] = terms.ReturnDiscount(row.ResID, TTermWindow::In).Amount;
    v[cmReturnTotal] -= v[cmReturnZkTotal];
    const TTermSum overage = Counted(terms, row.ResID, TStockTerm::Overage);
    const TTermSum shortage = Counted(terms, row.ResID, TStockTerm::Shortage);
    v[cmCheckQty] = overage.Qty - shortage.Qty;
    v[cmCheckTotal] = overage.Amount - shortage.Amount;
    // the stock shows when its quantity, to five places, is not 0
    const TTermSum stock = terms.Stock(row.ResID);
    v[cmAvgPrice] = terms.StockMeanPrice(row.ResID);
    if (std::round(stock.Qty * 1e5) != 0) {
        v[cmStockQty] = stock.Qty;
        v[cmStockTotal] = stock.Amount;
    }
    const double receivedQty = v[cmMatRegQty] + v[cmInLibQty] + v[cmInQty] - v[cmOutQty];
    const double receivedTotal = v[cmMatRegTotal] + v[cmInLibTotal] + v[cmInTotal] - v[cmOutTotal];
    v[cmQtyPercent] = Percent(receivedQty, v[cmBudgetQty]);
    v[cmTotalPercent] = Percent(receivedTotal, v[cmBudgetTotal]);
    // what the movements leave against what stands in stock
    v[cmQtyDiff] = v[cmMatRegQty] + v[cmInLibQty] - v[cmOutLibQty] - v[cmReturnQty] + v[cmBackQty] + v[cmInQty] -
                   v[cmOutQty] - v[cmLossQty] + v[cmCheckQty] - v[cmStockQty];
    v[cmTotalDiff] = v[cmMatRegTotal] + v[cmInLibTotal] - v[cmOutLibTotal] - v[cmReturnTotal] + v[cmBackTotal] +
                     v[cmInTotal] - v[cmOutTotal] - v[cmLossTotal] + v[cmCheckTotal] - v[cmStockTotal];
}

} // namespace

QList<TCostMaterialRow> ReadCostMaterials(db::TIntfDbOp *db, const QStringList &proNos, const TSearchRec &search)
{
    QList<TCostMaterialRow> rows;
    if (proNos.isEmpty())
        return rows;
    const bool period = search.HasPeriod();

    purchase::TMaterialSumsQuery chainQuery;
    chainQuery.ProNos = proNos;
    for (const TChainColumn &c : kChainColumns)
        chainQuery.Kinds << c.kind;
    if (period) {
        chainQuery.Begin = search.BeginDate;
        chainQuery.End = search.EndDate;
    }
    const purchase::TMaterialSums chain = purchase::ReadMaterialSums(db, chainQuery);

    TTermQuery termQuery;
    termQuery.ProNos = proNos;
    termQuery.Begin = search.BeginDate;
    termQuery.End = search.EndDate;
    termQuery.AllDates = !period;
    for (int t = 0; t < kStoreTermCount; ++t)
        termQuery.Terms << TStockTerm(t);
    termQuery.BatchStock = true;
    termQuery.ReturnDiscount = true;
    const TTermSums terms = ReadTermSums(db, termQuery);

    QStringList ids = chain.Materials();
    QSet<QString> seen(ids.cbegin(), ids.cend());
    for (const QString &id : terms.Materials())
        if (!seen.contains(id) && Listed(terms, id)) {
            seen.insert(id);
            ids << id;
        }
    if (ids.isEmpty())
        return rows;

    purchase::TSumMaterialFilter filter;
    filter.ResNo = search.MaterialNo;
    filter.Name = search.MaterialName;
    filter.ResType = search.MaterialType;
    const bool filtered =
        !(filter.ResNo.trimmed().isEmpty() && filter.Name.trimmed().isEmpty() && filter.ResType.trimmed().isEmpty());
    const QHash<QString, purchase::TSumMaterial> texts = purchase::ReadSumMaterials(db, ids, filter);
    for (const QString &id : std::as_const(ids)) {
        const auto text = texts.constFind(purchase::SumKey(id));
        // a material the library lost shows empty texts, and drops out once a text is asked for
        if (text == texts.cend() && filtered)
            continue;
        TCostMaterialRow row;
        row.ResID = id;
        if (text != texts.cend()) {
            row.ResNo = text->ResNo;
            row.Name = text->Name;
            row.Spec = text->Spec;
            row.Unt = text->Unt;
            row.ResType = text->ResType;
        }
        Figure(row, chain, terms);
        rows << row;
    }
    purchase::SortByMaterialNumber(rows);
    return rows;
}

void SetUpCostMaterialGrid(TdxTreeList *grid)
{
    grid->clearNodes();
    // clang-format off
    static const QList<purchase::TQueryColumn> columns = {
        {"序号", "ColSeq", false}, {"材料编号", "ColResNo", false}, {"材料名称", "ColName", false},
        {"规格", "ColSpec", false}, {"单位", "ColUnt", false}, {"材料类别", "ColResType", false},
        {"平均价", "ColAvgPrice", true},
        {"数量", "ColBudgetQty", true}, {"总金额", "ColBudgetTotal", true},
        {"数量", "ColReqQty", true},
        {"数量", "ColPurQty", true}, {"总金额", "ColPurTotal", true},
        {"数量", "ColContractQty", true}, {"金额", "ColContractTotal", true},
        {"数量", "ColInLibQty", true}, {"总金额", "ColInLibTotal", true},
        {"数量", "ColOutLibQty", true}, {"总金额", "ColOutLibTotal", true},
        {"数量", "ColReturnQty", true}, {"总金额", "ColReturnTotal", true}, {"退货折扣差", "ColReturnZkTotal", true},
        {"数量", "ColBackQty", true}, {"总金额", "ColBackTotal", true},
        {"数量", "ColInQty", true}, {"总金额", "ColInTotal", true},
        {"数量", "ColOutQty", true}, {"总金额", "ColOutTotal", true},
        {"数量", "ColLossQty", true}, {"总金额", "ColLossTotal", true},
        {"数量", "ColCheckQty", true}, {"总金额", "ColCheckTotal", true},
        {"数量", "ColStockQty", true}, {"总金额", "ColStockTotal", true},
        {"数量百分比", "ColQtyPercent", true}, {"总金额百分比", "ColTotalPercent", true},
        {"数量", "ColMatRegQty", true}, {"总金额", "ColMatRegTotal", true},
        {"对比数量差", "ColCompareQty", true}, {"对比金额差", "ColCompareTotal", true},
        {"数量对账差", "ColQtyDiff", true}, {"金额对账差", "ColTotalDiff", true},
    };
    // clang-format on
    purchase::AddQueryColumns(grid, columns);
    purchase::SetBands(grid, {{"材料基本信息", cmSeq, cmAvgPrice},
                              {"预算", cmBudgetQty, cmBudgetTotal},
                              {"申请采购", cmReqQty, cmReqQty},
                              {"采购计划", cmPurQty, cmPurTotal},
                              {"采购合同", cmContractQty, cmContractTotal},
                              {"入库", cmInLibQty, cmInLibTotal},
                              {"领料", cmOutLibQty, cmOutLibTotal},
                              {"退货", cmReturnQty, cmReturnZkTotal},
                              {"返料", cmBackQty, cmBackTotal},
                              {"调入", cmInQty, cmInTotal},
                              {"调出", cmOutQty, cmOutTotal},
                              {"损耗", cmLossQty, cmLossTotal},
                              {"盘点盈/亏", cmCheckQty, cmCheckTotal},
                              {"库存", cmStockQty, cmStockTotal},
                              {"预算完成百分比", cmQtyPercent, cmTotalPercent},
                              {"期初登记", cmMatRegQty, cmMatRegTotal}});
    // the comparison and reconciliation differences belong to the material's band, beside the cells they colour
    // (a view shows them there: PlaceCostMaterialColumns); the band stays at the left edge
    for (int c = cmCompareQty; c <= cmTotalDiff; ++c)
        grid->column(c)->setBandIndex(0);
    grid->band(0)->setFixed(true);
}

void PlaceCostMaterialColumns(QHeaderView *header)
{
    if (!header || header->count() < cmColumnCount)
        return;
    const auto place = [header](int column, int visual) { header->moveSection(header->visualIndex(column), visual); };
    // the differences right after the material's cells, 期初登记 between 采购合同 and 入库
    int at = header->visualIndex(cmAvgPrice) + 1;
    for (int c = cmCompareQty; c <= cmTotalDiff; ++c)
        place(c, at++);
    at = header->visualIndex(cmContractTotal) + 1;
    for (int c = cmMatRegQty; c <= cmMatRegTotal; ++c)
        place(c, at++);
}

void FillCostMaterialGrid(TdxTreeList *grid, const QList<TCostMaterialRow> &rows)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (const TCostMaterialRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        node->setValue(cmSeq, QString::number(grid->count()));
        node->setValue(cmResNo, r.ResNo);
        node->setValue(cmName, r.Name);
        node->setValue(cmSpec, r.Spec);
        node->setValue(cmUnt, r.Unt);
        node->setValue(cmResType, r.ResType);
        for (int c = cmAvgPrice; c < cmColumnCount; ++c)
            if (c != cmCompareQty && c != cmCompareTotal)
                node->setValue(c, r.Values[c]);
        // the material behind the row, for the drill-down
        node->setData(r.ResID);
    }
    grid->endUpdate();
}

bool TCostAnalysisMan::AnalyseMaterials(const TSearchRec &search)
{
    if (!m_materialGrid)
        return false;
    // the projects first: a list that cannot be read stops here, before the grid is touched
    const QStringList proNos = CostProjectNumbers(ProjectList(search));
    // the tables of modules not opened yet are made first
    purchase::EnsureQueryTables(&Workspace());
    // the busy cursor is the form's (RunSearch), as for every cost analysis
    FillCostMaterialGrid(m_materialGrid, ReadCostMaterials(DbOp(), proNos, search));
    return true;
}

} // namespace senvara::settlement
