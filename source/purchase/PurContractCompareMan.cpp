/*
 * Reads the project's purchase contracts and their lines into two grids and, in Compare mode, sets
 * the lines beside what was received from the contract's supplier. The class holds the mode, the
 * grids and the m_filling flag, while the free functions run the queries and take all they need as
 * parameters. The list fill stores a TContractRow on each row; ContractOf returns it, and
 * FillContractLines takes the contract number and supplier name from it. The mode must be the one
 * the grids were set up with, since it decides what a column index holds.
 */
#include "purchase/PurContractCompareMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QScopeGuard>
#include <QSet>

using namespace senvara::platform;

namespace senvara::purchase {

void SetUpContractListGrid(TdxTreeList *grid, TContractQueryMode mode)
{
    QList<TQueryColumn> columns = {{"", "ColID", false, false}, // the header record's ID (hidden, no print field)
                                   {"序号", "ColSeq", false},
                                   {"合同编号", "ColNo", false},
                                   {"合同名称", "ColName", false},
                                   {"供应商", "ColSupplier", false}};
    // The first five columns are common to both modes. The sixth is the quantity in Search and the
    // date in Compare, which is why the fill writes either of them under clDate1.
    if (mode == TContractQueryMode::Search)
        columns << TQueryColumn{"数量", "ColQty", true} << TQueryColumn{"总金额", "ColTotal", true}
                << TQueryColumn{"日期", "ColDate", false};
    else
        columns << TQueryColumn{"日期", "ColDate", false};
    AddQueryColumns(grid, columns);
    if (mode == TContractQueryMode::Search)
        SetSumFooters(grid, {clTotal}, QStringLiteral("0.000"));
}

// The first seven columns, up to the brand, are the same in both modes, so the fill writes them
// through the cc names for either. From the eighth on the layouts part and need their own indexes.
void SetUpContractLineGrid(TdxTreeList *grid, TContractQueryMode mode)
{
    const QString fixed = QStringLiteral("0.000");
    if (mode == TContractQueryMode::Search) {
        AddQueryColumns(grid, {{"序号", "ColSeq", false},
                               {"材料编号", "ColResNo", false},
                               {"材料名称", "ColName", false},
                               {"规格", "ColSpec", false},
                               {"单位", "ColUnit", false},
                               {"材料类别", "ColType", false},
                               {"品牌", "ColBrand", false},
                               {"数量", "ColQty", true},
                               {"单价", "ColPrice", true},
                               {"金额", "ColAmount", true}});
        // The triple names the price, amount and quantity columns, so the price footer is a
        // weighted average: 10 at 2 and 30 at 4 give 140 ÷ 40 = 3.5, not 3.
        SetSumFooters(grid, {csQty, csAmount}, fixed, {{csPrice, csAmount, csQty}});
        return;
    }
    AddQueryColumns(grid, {{"序号", "ColSeq", false},
                           {"材料编号", "ColResNo", false},
                           {"材料名称", "ColName", false},
                           {"材料规格", "ColSpec", false},
                           {"材料单位", "ColUnit", false},
                           {"材料类别", "ColType", false},
                           {"品牌", "ColBrand", false},
                           {"合同数量", "ColQty", true},
                           {"入库数量", "ColInQty", true},
                           {"数量差", "ColQtyDiff", true},
                           {"合同单价", "ColPrice", true},
                           {"入库单价", "ColInPrice", true},
                           {"单价价差", "ColPriceDiff", true},
                           {"合同金额", "ColAmount", true},
                           {"入库金额", "ColInAmount", true},
                           {"金额差价", "ColAmountDiff", true}});
    // the unit prices' footers are amount ÷ quantity; their difference is not summed
    SetSumFooters(grid, {ccQty, ccInQty, ccQtyDiff, ccAmount, ccInAmount, ccAmountDiff}, fixed,
                  {{ccPrice, ccAmount, ccQty}, {ccInPrice, ccInAmount, ccInQty}});
}

TPurContractCompareMan::TPurContractCompareMan(shell::TDocumentMan &workspace)
    : TPurchaseQueryMan(workspace, QStringLiteral("采购合同查询"))
{}

// Call this before a fill, which passes m_mode on to the functions that write the cells.
void TPurContractCompareMan::SetMode(TContractQueryMode mode)
{
    m_mode = mode;
    m_logKind =
        mode == TContractQueryMode::Search ? QStringLiteral("采购合同查询") : QStringLiteral("采购合同与入库对比");
}

// Null for either grid is allowed: the fill that needs it then returns false.
void TPurContractCompareMan::SetGrids(TdxTreeList *list, TdxTreeList *lines)
{
    m_list = list;
    m_lines = lines;
}

bool TPurContractCompareMan::FillContractList(const TContractFilter &filter)
{
    if (!m_list)
        return false;
    // Set before the nodes are cleared, because clearing and refilling can move the focus and so
    // ask for lines in the middle of the fill. The guard resets it on the early return and on an
    // exception too; left set, it would block FillContractLines for good.
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    m_list->clearNodes();
    if (m_lines)
        m_lines->clearNodes();
    // Checked after the clearing, so without a database or project both grids end up empty.
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || ProNo().isEmpty())
        return false;
    FillContractListRows(db, ProNo(), m_mode, filter, m_list);
    return true;
}

void FillContractListRows(db::TIntfDbOp *db, const QString &proNo, TContractQueryMode mode,
                          const TContractFilter &filter, TdxTreeList *grid)
{
    // Cleared and checked here as well, since the function can be called without the manager.
    grid->clearNodes();
    if (!db || proNo.trimmed().isEmpty())
        return;
    const bool search = mode == TContractQueryMode::Search;
    const TProjectScope scope = ProjectScope(proNo.trimmed(), true);
    // the lines' sums joined once, grouped per contract
    QString sql = scope.With +
                  QStringLiteral("SELECT A.ID, A.PRONO, A.CONTRACTNO, A.CONTRACTORGNO, A.CONTRACTNAME, A.SUPPLIERNAME, "
                                 "A.CONTENT, A.CONTRACTDATE, S.QTY, S.TOTAL FROM tbPurchaseContract A LEFT JOIN "
                                 "(SELECT CONTRACTNO, SUM(QUANTITY) AS QTY, SUM(QUANTITY*PRICE) AS TOTAL FROM "
                                 "tbPurchaseContractDetail GROUP BY CONTRACTNO) S ON S.CONTRACTNO=A.CONTRACTNO "
                                 "WHERE A.PRONO IN (SELECT PRONO FROM SCOPE)");
    // The placeholders are bound by position: the scope's parameters come first, and later ones
    // must be added in the order their conditions join the text.
    QVariantList params = scope.Params;
    const TSqlDialect &dialect = db->Dialect();
    AddLikeConditions(dialect, sql, params,
                      {{"A.CONTRACTNO", filter.ContractNo},
                       {"A.CONTRACTORGNO", filter.ContractOrgNo},
                       {"A.CONTENT", filter.Content},
                       {"A.CONTRACTNAME", filter.ContractName}});
    const QString supplier = filter.Supplier.trimmed();
    // A blank text means no supplier condition at all, even if an identifier is given.
    if (!supplier.isEmpty()) {
        // the supplier picked (by its identifier) or any whose name holds the text
        const QString byName = dialect.ILikeExpr(QStringLiteral("A.SUPPLIERNAME"));
        if (filter.SupplierId.trimmed().isEmpty())
            sql += QStringLiteral(" AND ") + byName;
        else {
            // The brackets are needed because AND binds tighter than OR: without them a name match
            // would skip the project and the other conditions. The identifier's placeholder comes
            // first, so it is added to the parameters before the name pattern that both branches
            // share.
            sql += QStringLiteral(" AND (A.SUPPLIERID=? OR ") + byName + QStringLiteral(")");
            params << filter.SupplierId.trimmed();
        }
        params << TSqlDialect::LikePattern(supplier);
    }
    AddDayBounds(sql, params, QStringLiteral("A.CONTRACTDATE"), filter.From, filter.To);
    // Sorted by LASTDATE, not by the CONTRACTDATE that is shown and filtered. The contract number
    // settles ties.
    sql += QStringLiteral(" ORDER BY A.LASTDATE DESC, A.CONTRACTNO DESC");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    // Opened only once the data set is there, so the throw above cannot leave the grid in an
    // unfinished update.
    grid->beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TContractRow c;
        c.ID = ds->Value(0).toString().trimmed();
        c.ProNo = ds->Value(1).toString().trimmed();
        c.ContractNo = ds->Value(2).toString().trimmed();
        c.ContractOrgNo = ds->Value(3).toString().trimmed();
        c.ContractName = ds->Value(4).toString().trimmed();
        c.SupplierName = ds->Value(5).toString().trimmed();
        // Not trimmed, unlike the short fields, so the contract text keeps its leading and
        // trailing white space.
        c.Content = ds->Value(6).toString();
        c.ContractDate = ds->Value(7).toDateTime();
        // The details are grouped before the join, so a contract stays one row: lines of 10 at 2
        // and 5 at 4 give a quantity of 15 and a total of 40. The left join keeps contracts
        // without lines, and their missing sums read as 0.
        c.Qty = ds->Value(8).toDouble();
        c.Total = ds->Value(9).toDouble();
        TdxTreeListNode *node = grid->add();
        node->setValue(clID, c.ID);
        node->setValue(clSeq, QString::number(grid->count()));
        node->setValue(clNo, c.ContractNo);
        node->setValue(clName, c.ContractName);
        node->setValue(clSupplier, c.SupplierName);
        const QString date = c.ContractDate.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (search) {
            node->setValue(clDate1, c.Qty);
            node->setValue(clTotal, c.Total);
            node->setValue(clDate2, date);
        } else
            node->setValue(clDate1, date);
        // The record holds more than the cells do: the form takes the content text from it, and
        // the line fill the number and supplier.
        node->setData(QVariant::fromValue(c));
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

std::optional<TContractRow> TPurContractCompareMan::ContractOf(const TdxTreeListNode *node)
{
    return RowRecord<TContractRow>(node);
}

// Works in three steps: read the contract's lines, read the received sums once for all their
// materials, then write the rows. Both reads come before the grid is touched, so a failure leaves
// the old rows in place.
void FillContractLineRows(db::TIntfDbOp *db, const QString &proNo, TContractQueryMode mode, const QString &contractNo,
                          const QString &supplierName, TdxTreeList *grid, const TFindMaterial &find)
{
    struct TLine {
        QString ResID, Brand;
        double Qty = 0, Price = 0;
    };
    QList<TLine> lines;
    QStringList materials;
    QSet<QString> seen;
    // With a blank number the list stays empty, no sums are read, and the grid is simply cleared.
    if (db && !contractNo.isEmpty()) {
        std::unique_ptr<TDataSet> ds = db->OpenQuery(
            QStringLiteral("SELECT RESID, BRAND, QUANTITY, PRICE FROM tbPurchaseContractDetail WHERE CONTRACTNO=? "
                           "ORDER BY SEQ, ID"),
            {contractNo});
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("数据库未连接"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const TLine line{ds->Value(0).toString().trimmed(), ds->Value(1).toString().trimmed(),
                             ds->Value(2).toDouble(), ds->Value(3).toDouble()};
            lines.append(line);
            // Collects one identifier per SumKey, so a material on several lines is asked for
            // once.
            if (!seen.contains(SumKey(line.ResID))) {
                seen.insert(SumKey(line.ResID));
                materials << line.ResID;
            }
        }
    }
    const bool compare = mode != TContractQueryMode::Search;
    TMaterialSums stockIn;
    // Search shows contract figures only, so it skips this read.
    if (compare && !lines.isEmpty() && !proNo.trimmed().isEmpty()) {
        TMaterialSumsQuery query;
        query.ProNo = proNo.trimmed();
        query.Kinds = {TSumKind::Received};
        query.SupplierName = supplierName; // blank: every supplier
        query.LimitToMaterials = true;
        query.ResIds = materials;
        stockIn = ReadMaterialSums(db, query);
    }
    grid->beginUpdate();
    grid->clearNodes();
    for (const TLine &l : lines) {
        const materials::TResource *material = find(l.ResID);
        if (!material)
            continue; // a material no longer in the library is left out
        TdxTreeListNode *node = grid->add();
        // Taken from the grid's count, so a skipped line leaves no gap: with the second of three
        // materials unknown, the rows are numbered 1 and 2.
        node->setValue(ccSeq, QString::number(grid->count()));
        SetMaterialCells(node, *material, ccResNo);
        node->setValue(ccBrand, l.Brand);
        const double amount = l.Qty * l.Price;
        // Search rows end here; the cc indexes below do not fit their columns.
        if (!compare) {
            node->setValue(csQty, l.Qty);
            node->setValue(csPrice, l.Price);
            node->setValue(csAmount, amount);
            continue;
        }
        // The sum covers the material and supplier across the project, not this contract alone, so
        // two lines of one material are compared with the same received figures.
        const TSum in = stockIn.Get(l.ResID, TSumKind::Received);
        node->setValue(ccQty, l.Qty);
        node->setValue(ccPrice, l.Price);
        node->setValue(ccAmount, amount);
        // With no stock-in these three cells stay blank instead of showing 0.
        if (in.Any) {
            node->setValue(ccInQty, in.Qty);
            node->setValue(ccInPrice, in.Price());
            node->setValue(ccInAmount, in.Amount);
        }
        // Contract less stock-in, so a negative value means more came in than was agreed: 100 at 5
        // against 80 received for 440 gives 20 in quantity and 500 - 440 = 60 in amount. Any is
        // not tested here, so the differences count on an empty TSum giving zeros.
        node->setValue(ccQtyDiff, l.Qty - in.Qty);
        node->setValue(ccPriceDiff, l.Price - in.Price());
        node->setValue(ccAmountDiff, amount - in.Amount);
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

bool TPurContractCompareMan::FillContractLines(const TContractRow &contract)
{
    // Refused while the list is being rebuilt. The form asks again itself once FillContractList
    // has returned.
    if (!m_lines || m_filling)
        return false;
    FillContractLineRows(Workspace().DbOp(), ProNo(), m_mode, contract.ContractNo, contract.SupplierName, m_lines,
                         MaterialFinder());
    return true;
}

bool TPurContractCompareMan::PickSupplier(QString &id, QString &name)
{
    return Workspace().PickSupplier(id, name);
}

} // namespace senvara::purchase
