/*
 * Fills one table row per project with its material money and payments. LoadRows takes the project
 * list, reads the stock and purchasing figures through ReadProjectCosts and the names and payments
 * through its own statements, each into a hash by project number, and only then walks the list and
 * combines them in memory. Within a row, figures holds the values by TFigure and shown says which
 * of them are written, so an absent figure stays empty instead of appearing as zero. PrepareData
 * registers the tables for the template after the data is filled.
 */
#include "reports/summary/RptProjectSum.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "reports/summary/RptStockFlow.h"
#include "settlement/CostProjectSum.h"

#include <QHash>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;
using namespace senvara::settlement;

namespace {

// The figures of a line, in the order of the table's float fields.
enum TFigure {
    // These values index kFigureNames, figures and shown, so the enum and the name list must
    // change together, or money lands under the wrong caption; fgFigureCount stays last because it
    // is the array size.
    fgBudget,
    fgPlan,
    fgContract,
    fgRegistration,
    fgStockIn,
    fgStockInFee,
    fgIssue,
    fgReturn,
    fgReturnDiscount,
    fgReturnToStore,
    fgLoss,
    fgTransferIn,
    fgTransferOut,
    fgCount,
    fgStock,
    fgConsumption,
    fgSupply,
    fgPaid,
    fgAdvance,
    fgDiscount,
    fgFigureCount
};
const char *const kFigureNames[] = {"预算总金额",   "采购总金额",   "合同总金额",   "期初登记金额", "入库总金额",
                                    "入库其他费用", "出库总金额",   "退货总金额",   "退货折扣差",   "返料总金额",
                                    "损耗总金额",   "调入总金额",   "调出总金额",   "盈亏总金额",   "库存总金额",
                                    "耗料总金额",   "本段供货金额", "本段付款金额", "本段预付金额", "本段优惠金额"};
// The cost summary's column behind each stock and purchasing figure.
const std::pair<TFigure, TProjectSumColumn> kCostColumns[] = {
    {fgBudget, pcBudget},
    {fgPlan, pcPlan},
    {fgContract, pcContract},
    {fgRegistration, pcRegistration},
    {fgStockIn, pcStockIn},
    {fgStockInFee, pcStockInFee},
    {fgIssue, pcIssue},
    {fgReturn, pcReturn},
    {fgReturnDiscount, pcReturnDiscount},
    {fgReturnToStore, pcReturnToStore},
    {fgLoss, pcLoss},
    {fgTransferIn, pcTransferIn},
    {fgTransferOut, pcTransferOut},
    {fgCount, pcCount},
    {fgStock, pcStock},
};

// The any flag separates a project whose payment records sum to zero, which shows zeros, from one
// without records, which shows blanks.
struct TPayments {
    double paid = 0, advance = 0, discount = 0;
    bool any = false;
};

} // namespace

TRptProjectSum::TRptProjectSum(const TDataSetArray &dataSets) : TRptStockReport(dataSets, false)
{
    // The table belongs to the caller; with an empty array it stays null, and HasTables then
    // returns false.
    MainTable = dataSets.empty() ? nullptr : dataSets[0];
}

TRptProjectSum::~TRptProjectSum() = default;

QList<document::TFigureField> TRptProjectSum::FigureFields() const
{
    using document::TDocModule;
    const std::pair<TFigure, TDocModule> kinds[] = {{fgBudget, TDocModule::BudgetPlan},
                                                    {fgPlan, TDocModule::PurchasePlan},
                                                    {fgContract, TDocModule::PurchaseContract},
                                                    {fgRegistration, TDocModule::OpeningRegistration}};
    QList<document::TFigureField> fields;
    // The captions come from kFigureNames, so they match the column names that DefineFields
    // creates.
    for (const auto &[figure, kind] : kinds)
        fields.append({QString::fromUtf8(kFigureNames[figure]), document::TFigure::Amount, {kind}});
    return fields;
}

bool TRptProjectSum::PrepareData()
{
    TemplatePath = TemplatePathOfFile(TemplateFile);
    if (!FillData())
        return false;
    if (OwnedTables.empty()) {
        AddDataSet(CondTable.get(), QStringLiteral("条件"));
        AddDataSet(MainTable, QStringLiteral("数据"));
    }
    return true;
}

void TRptProjectSum::DefineFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    FieldList.Add(QStringLiteral("序号"), 50, rftString);
    FieldList.Add(QStringLiteral("工程编号"), 50, rftString);
    FieldList.Add(QStringLiteral("名称"), 100, rftString);
    // The float columns come straight from the name array, so LoadRows can address each one by its
    // TFigure value.
    for (const char *name : kFigureNames)
        FieldList.Add(QString::fromUtf8(name), 0, rftFloat);
    FieldList.Add(QStringLiteral("PROID"), 16, rftString);
    FieldList.Add(QStringLiteral("PROPID"), 16, rftString);
    BuildDataSet(QStringLiteral("ID"), MainTable);
}

void TRptProjectSum::LoadRows()
{
    const TRptSearchInfo none;
    // Without search settings the defaults in none apply; that object must outlive info, which may
    // refer to it.
    const TRptSearchInfo &info = SearchInfo ? *SearchInfo : none;
    QStringList projects = GetProjectList();
    if (projects.isEmpty())
        return;
    // This is text order, so "P10" comes before "P2", and the numbering in 序号 follows it.
    projects.sort();
    const bool period = info.DateChecked;

    // every read of the run stoppable through the window's "取消", the cost summary's as well
    const auto open = SumReportOpener(*this);
    TProjectCostQuery query;
    query.ProNos = projects;
    if (period) {
        query.Begin = info.BeginDate.date();
        query.End = info.EndDate.date();
    }
    query.Open = open;
    const QHash<QString, TProjectCosts> costs = ReadProjectCosts(DbOp, query);

    // the projects' names and the payment documents, each grouped by project
    const purchase::TProjectScope scope = purchase::ProjectListScope(projects);
    QHash<QString, QPair<QString, QString>> ids; // PRONO -> (ID, PARENTID)
    QHash<QString, QString> names;
    {
        std::unique_ptr<TDataSet> rows =
            open(scope.With + QStringLiteral("SELECT PRONO,NAME,ID,PARENTID FROM tbProjectInfo WHERE PRONO IN "
                                             "(SELECT PRONO FROM SCOPE)"),
                 scope.Params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // Trimmed because the loop below looks the hashes up by exact project number.
            const QString proNo = rows->Value(0).toString().trimmed();
            names.insert(proNo, rows->Value(1).toString().trimmed());
            ids.insert(proNo, qMakePair(rows->Value(2).toString().trimmed(), rows->Value(3).toString().trimmed()));
        }
    }
    QHash<QString, TPayments> payments;
    // Without this table payments stays empty, and the three payment cells are left blank.
    if (DbOp->TableExists(QStringLiteral("tbPayRec"))) {
        QString sql = scope.With + QStringLiteral("SELECT PRONO,SUM(CASE WHEN KIND=1 THEN COALESCE(PAYAMOUNT,0.0) "
                                                  "ELSE 0.0 END),SUM(CASE WHEN KIND=3 THEN COALESCE(PAYAMOUNT,0.0) "
                                                  "ELSE 0.0 END),SUM(COALESCE(DISCOUNTTOTAL,0.0)) FROM tbPayRec "
                                                  "WHERE PRONO IN (SELECT PRONO FROM SCOPE)");
        QVariantList params = scope.Params;
        // The day limits belong to the WHERE part, so they are joined on before GROUP BY, with the
        // scope's parameters already in the list.
        if (period)
            purchase::AddDayBounds(sql, params, QStringLiteral("PAYDATE"), query.Begin, query.End);
        std::unique_ptr<TDataSet> rows = open(sql + QStringLiteral(" GROUP BY PRONO"), params);
        for (rows->First(); !rows->Eof(); rows->Next())
            payments.insert(rows->Value(0).toString().trimmed(),
                            {rows->Value(1).toDouble(), rows->Value(2).toDouble(), rows->Value(3).toDouble(), true});
    }

    qint64 seq = 0;
    for (const QString &proNo : projects) {
        // For a project missing from a hash, value() gives a default object, so a project without
        // payment records still gets its line from the stock figures.
        const TProjectCosts c = costs.value(proNo);
        const TPayments pay = payments.value(proNo);
        double figures[fgFigureCount] = {};
        bool shown[fgFigureCount] = {};
        for (const auto &[figure, column] : kCostColumns) {
            figures[figure] = c.At(column);
            // A zero is written only for a column up to pcContract whose Any flag is set; the
            // bound is tested first because it guards the index into Any.
            shown[figure] = figures[figure] != 0 || (column <= pcContract && c.Any[column - pcBudget]);
        }
        figures[fgPaid] = pay.paid;
        figures[fgAdvance] = pay.advance;
        figures[fgDiscount] = pay.discount;
        for (TFigure f : {fgPaid, fgAdvance, fgDiscount})
            shown[f] = pay.any;
        // a project whose figures come to nothing at all is left out
        double all = 0;
        // The two figures skipped here are filled only after this test. A payment of 50 alone
        // makes the sum 50 and keeps the project.
        for (int f = 0; f < fgFigureCount; ++f)
            if (f != fgConsumption && f != fgSupply)
                all += figures[f];
        if (all == 0)
            continue;
        figures[fgConsumption] = c.ActualUse();
        // Stock-in 1000, returns 200 and a discount difference of 20 give a supply of 820.
        figures[fgSupply] = c.At(pcStockIn) - c.At(pcReturn) + c.At(pcReturnDiscount);
        // Both are written even when zero, unlike the cost columns.
        shown[fgConsumption] = shown[fgSupply] = true;

        AppendReportRow(*MainTable);
        // Counted after the test above, so projects left out leave no gaps in the numbering.
        SetReportText(*MainTable, QStringLiteral("序号"), QString::number(++seq));
        SetReportText(*MainTable, QStringLiteral("工程编号"), proNo);
        SetReportText(*MainTable, QStringLiteral("名称"), names.value(proNo));
        for (int f = 0; f < fgFigureCount; ++f)
            if (shown[f])
                MainTable->SetValue(QString::fromUtf8(kFigureNames[f]), figures[f]);
        SetReportText(*MainTable, QStringLiteral("PROID"), ids.value(proNo).first);
        SetReportText(*MainTable, QStringLiteral("PROPID"), ids.value(proNo).second);
        MainTable->Post();
    }
}

} // namespace senvara::rptsum
