/*
 * Fills three reports over a list of projects from the database: transfer lines, batch stock, and
 * issues summed per department. In each report DefineFields builds the columns, LoadRows opens the
 * main dataset, runs one SELECT with bound parameters and copies the result row by row, and Lists
 * hands the datasets over under the names the template reads. LoadRows writes its values by
 * caption, so a caption changed there must also change where the fields are declared. The two
 * functions at the end register and withdraw the three classes under one shared list of names.
 */
#include "reports/summary/RptTransferFlow.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/report/ReportTemplate.h"
#include "reports/summary/RptDetailReports.h"
#include "reports/summary/RptDetailReportsFields.h"
#include "settlement/StockTerms.h"

namespace senvara::rptsum {

using platform::TDataSet;
using platform::TSqlDialect;
using namespace senvara::reports;

namespace {

// The captions double as the field names that the transfer report's LoadRows writes to, so both
// sides must be renamed together. LoadRows itself sets no ID.
void AddTransferFields(TRptFieldList &f)
{
    f.Add(QStringLiteral("ID"), 0, rftAutoInc);
    f.Add(QStringLiteral("调拨日期"), 0, rftDateTime);
    f.Add(QStringLiteral("类型"), 50, rftString);
    f.Add(QStringLiteral("材料名称"), 50, rftString);
    f.Add(QStringLiteral("规格"), 50, rftString);
    f.Add(QStringLiteral("单位"), 50, rftString);
    f.Add(QStringLiteral("数量"), 0, rftFloat);
    f.Add(QStringLiteral("价格"), 0, rftFloat);
    f.Add(QStringLiteral("金额"), 0, rftFloat);
    f.Add(QStringLiteral("关联项目"), 50, rftString);
    f.Add(QStringLiteral("备注"), 50, rftString);
}

// "序号" is text because LoadRows stores its running number as a string.
void AddDepartmentFields(TRptFieldList &f)
{
    f.Add(QStringLiteral("ID"), 0, rftAutoInc);
    f.Add(QStringLiteral("序号"), 50, rftString);
    f.Add(QStringLiteral("部门"), 100, rftString);
    f.Add(QStringLiteral("金额"), 0, rftFloat);
}

} // namespace

// ---- TRptAllocationDetailReceipt ----

TRptAllocationDetailReceipt::TRptAllocationDetailReceipt(const TDataSetArray &dataSets)
    : TRptProjectListReport(dataSets)
{}

// One query returns both directions, so both kinds are named here; FigureFields reuses this list
// for the price.
QList<document::TDocModule> TRptAllocationDetailReceipt::FigureKinds() const
{
    return {document::TDocModule::TransferOut, document::TDocModule::TransferIn};
}

QList<document::TFigureField> TRptAllocationDetailReceipt::FigureFields() const
{
    // the template reads the lines' price as "价格": the transfers' price, withheld with either kind's price
    return {{QStringLiteral("价格"), document::TFigure::Price, FigureKinds()}};
}

QString TRptAllocationDetailReceipt::TemplateName() const
{
    return TemplateFileOf("材料调拨流水统计");
}

QList<std::pair<QString, TDataSet *>> TRptAllocationDetailReceipt::Lists()
{
    return {{QStringLiteral("数据"), MainTable}};
}

void TRptAllocationDetailReceipt::DefineFields()
{
    Build(MainTable, AddTransferFields);
}

void TRptAllocationDetailReceipt::LoadRows()
{
    // Opened before the early return, so a report that cannot be loaded still has an open dataset
    // without rows.
    MainTable->Open();
    if (!SearchInfo || !TablesExist(*DbOp, {QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail")}))
        return;
    // the period of the pickers always applies
    QVariantList params;
    // The CASE finds the project at the other end: with RECKIND=1 the join uses INPROJECTNO,
    // otherwise OUTPROJECTNO. A transfer out of P1 into P2 thus shows P2's name. The LEFT JOINs
    // keep a line whose project or material is not found, while the INNER JOIN leaves out a
    // transfer without lines. The text stops at A.PRONO because BindInList supplies the rest of
    // that condition.
    QString sql = QStringLiteral(
        "SELECT A.ALLOCATIONDATE,A.RECKIND,D.NAME,D.SPEC,D.UNT,B.QUANTITY,B.PRICE,B.REMARK,C.NAME AS PRONAME"
        " FROM tbAllocation A INNER JOIN tbAllocationDetail B ON A.ALLOCATIONNO=B.ALLOCATIONNO"
        " LEFT JOIN tbProjectInfo C ON (CASE WHEN A.RECKIND=1 THEN A.INPROJECTNO ELSE A.OUTPROJECTNO END)=C.PRONO"
        " LEFT JOIN tbResource D ON B.RESID=D.ID WHERE A.PRONO");
    // Both helpers extend the statement and share params, so they must be called in the order
    // their conditions stand in the text.
    sql += BindInList(GetProjectList(), params);
    sql += BindPeriod(QStringLiteral("A.ALLOCATIONDATE"), params);
    // Several transfers can share a date; the number and SEQ keep the lines of each one together
    // and in sequence.
    sql += QStringLiteral(" ORDER BY A.ALLOCATIONDATE,A.ALLOCATIONNO,B.SEQ");
    std::unique_ptr<TDataSet> rows = OpenRows(sql, params);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        AppendReportRow(*MainTable);
        // Only the day is kept: 14:20 on 3 May is written as 0:00 on 3 May. A null or unreadable
        // date leaves the field unset.
        const QDate day = TSqlDialect::DateTimeFromValue(rows->Value(QStringLiteral("ALLOCATIONDATE"))).date();
        if (day.isValid())
            MainTable->SetValue(QStringLiteral("调拨日期"), QDateTime(day, QTime(0, 0)));
        // The same test as the CASE in the statement, so the type and the related project agree.
        // Any value other than 1, null included, reads as "调入".
        SetReportText(*MainTable, QStringLiteral("类型"),
                      rows->Value(QStringLiteral("RECKIND")).toInt() == 1 ? QStringLiteral("调出")
                                                                          : QStringLiteral("调入"));
        SetReportText(*MainTable, QStringLiteral("材料名称"), RowText(*rows, "NAME"));
        SetReportText(*MainTable, QStringLiteral("规格"), RowText(*rows, "SPEC"));
        SetReportText(*MainTable, QStringLiteral("单位"), RowText(*rows, "UNT"));
        const double qty = RowNumber(*rows, "QUANTITY"), price = RowNumber(*rows, "PRICE");
        MainTable->SetValue(QStringLiteral("数量"), qty);
        MainTable->SetValue(QStringLiteral("价格"), price);
        // Computed from the two values just written, without rounding: 12 at 3.5 gives 42.
        MainTable->SetValue(QStringLiteral("金额"), qty * price);
        SetReportText(*MainTable, QStringLiteral("关联项目"), RowText(*rows, "PRONAME"));
        SetReportText(*MainTable, QStringLiteral("备注"), RowText(*rows, "REMARK"));
        MainTable->Post();
    }
}

// ---- TRptStockSumReceipt ----

TRptStockSumReceipt::TRptStockSumReceipt(const TDataSetArray &dataSets)
    : TRptProjectListReport(dataSets), CategoryTable(std::make_unique<TDataSet>()),
      SummaryTable(std::make_unique<TDataSet>())
{}

// Defined where TDataSet is a complete type, which the unique_ptr members need in order to delete
// their datasets.
TRptStockSumReceipt::~TRptStockSumReceipt() = default;

// The file set for the entry comes first, so several entries can share this class with different
// templates; the fixed name is the fallback.
QString TRptStockSumReceipt::TemplateName() const
{
    return !TemplateFile.isEmpty() ? TemplateFile : TemplateFileOf("材料库存汇总明细");
}

// CategoryTable is listed and gets its fields in DefineFields, but LoadRows puts no row into it.
QList<std::pair<QString, TDataSet *>> TRptStockSumReceipt::Lists()
{
    return {{QStringLiteral("供应商"), CategoryTable.get()},
            {QStringLiteral("入库单据"), MainTable},
            {QStringLiteral("材料汇总"), SummaryTable.get()}};
}

void TRptStockSumReceipt::DefineFields()
{
    // The lambda fixes the layout argument, since Build calls a function that takes the field list
    // alone.
    Build(MainTable, [](TRptFieldList &f) { AddLineFields(f, TLineLayout::StockSum); });
    Build(CategoryTable.get(), AddCategoryFields);
    Build(SummaryTable.get(), AddMaterialSummaryFields);
}

// Combines two readings of the same projects: the SELECT gives one row per batch, and ReadTermSums
// gives the quantity and amount per material. The totals object links them by material key and
// finally fills SummaryTable.
void TRptStockSumReceipt::LoadRows()
{
    MainTable->Open();
    const QStringList projects = GetProjectList();
    TMaterialTotals totals;
    // Fill also runs on this path, so SummaryTable goes through the same step as after a full
    // load, only with no material collected.
    if (projects.isEmpty() || !TablesExist(*DbOp, {QStringLiteral("tbBatchStock")})) {
        totals.Fill(*SummaryTable);
        return;
    }
    QVariantList params;
    // A batch stays in the list even when its material, project or warehouse record is not found;
    // those texts then come from null columns.
    QString sql = QStringLiteral(
        "SELECT H.RESID,H.QUANTITY,H.PRICE,C.RESNO,C.NAME AS RESNAME,C.SPEC,C.UNT,C.RESINDEXID,C.RESTYPE,"
        "D.NAME AS PRONAME,E.NAME AS LIBNAME FROM tbBatchStock H LEFT JOIN tbResource C ON H.RESID=C.ID"
        " LEFT JOIN tbProjectInfo D ON H.PRONO=D.PRONO LEFT JOIN tbLibInfo E ON E.LIBNO=H.LIBNO WHERE H.PRONO");
    sql += BindInList(projects, params);
    // Sorting by material first puts all batches of one material next to each other, across
    // projects and warehouses.
    sql += QStringLiteral(" ORDER BY C.RESINDEXID,C.RESNO,H.RESID,H.PRONO,H.LIBNO,H.BATCHNO");
    std::unique_ptr<TDataSet> rows = OpenRows(sql, params);

    // every material's stock over all batches of the projects, as the settlement reads it
    settlement::TTermQuery query;
    // The same project list as in the SELECT, so that the totals cover the projects whose batches
    // are listed.
    query.ProNos = projects;
    query.AllDates = true;
    query.BatchStock = true;
    const settlement::TTermSums stock = settlement::ReadTermSums(DbOp, query);

    int n = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // Add receives zeros because the totals are not built up from the rows; it supplies the
        // key, and Set takes the figures of the stock reader. For batches of 10 and 5 the rows
        // show 10 and 5, and if the reader reports 15, both rows show 15 as the total.
        const QString key = totals.Add(*rows, 0, 0);
        const settlement::TTermSum sum = stock.Stock(key);
        totals.Set(key, sum.Qty, sum.Amount);
        const double qty = RowNumber(*rows, "QUANTITY"), price = RowNumber(*rows, "PRICE");
        AppendReportRow(*MainTable);
        const auto set = [&](const char *field, const QString &value) {
            SetReportText(*MainTable, QString::fromUtf8(field), value);
        };
        set("序号", QString::number(++n));
        set("材料编号", RowText(*rows, "RESNO"));
        set("名称", RowText(*rows, "RESNAME"));
        set("规格", RowText(*rows, "SPEC"));
        set("单位", RowText(*rows, "UNT"));
        set("仓库名称", RowText(*rows, "LIBNAME"));
        set("ResIndexID", RowText(*rows, "RESINDEXID"));
        set("工程名称", RowText(*rows, "PRONAME"));
        set("RESTYPE", RowText(*rows, "RESTYPE"));
        MainTable->SetValue(QStringLiteral("单价"), price);
        MainTable->SetValue(QStringLiteral("数量"), qty);
        MainTable->SetValue(QStringLiteral("金额"), qty * price);
        // These two repeat the material's total on each of its batch rows, so adding them up over
        // the rows would count a material once per batch.
        MainTable->SetValue(QStringLiteral("总数量"), sum.Qty);
        MainTable->SetValue(QStringLiteral("总金额"), sum.Amount);
        MainTable->Post();
    }
    // Filled after the loop, when every material met in the rows has its figures.
    totals.Fill(*SummaryTable);
}

// ---- TRptOutLibDepartReceipt ----

TRptOutLibDepartReceipt::TRptOutLibDepartReceipt(const TDataSetArray &dataSets) : TRptProjectListReport(dataSets) {}

// Issues and returns both enter the department sums, so the kinds of both are named.
QList<document::TDocModule> TRptOutLibDepartReceipt::FigureKinds() const
{
    using document::TDocModule;
    return {TDocModule::Issue, TDocModule::ReturnToStore, TDocModule::PartyAIssue, TDocModule::PartyAReturnToStore};
}

QString TRptOutLibDepartReceipt::TemplateName() const
{
    return TemplateFileOf("使用单位汇总");
}

QList<std::pair<QString, TDataSet *>> TRptOutLibDepartReceipt::Lists()
{
    return {{QStringLiteral("数据"), MainTable}};
}

void TRptOutLibDepartReceipt::DefineFields()
{
    Build(MainTable, AddDepartmentFields);
}

// The database does the summing: KIND=1 adds quantity times price, and any other KIND subtracts
// it. An issue of 10 at 5 and a return of 2 at 5 give 50 - 10 = 40. A null quantity or price
// counts as 0.
void TRptOutLibDepartReceipt::LoadRows()
{
    MainTable->Open();
    // SearchInfo is not required here, because the period is optional for this report.
    if (!TablesExist(*DbOp, {QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail")}))
        return;
    QVariantList params;
    // a department left blank and one never given are the same: no department
    QString sql = QStringLiteral(
        "SELECT COALESCE(TRIM(A.DEPARTMENT),'') AS DEPT,SUM(CASE WHEN A.KIND=1 THEN COALESCE(B.QUANTITY,0)*"
        "COALESCE(B.PRICE,0) ELSE -COALESCE(B.QUANTITY,0)*COALESCE(B.PRICE,0) END) AS TOTAL"
        " FROM tbOutLib A INNER JOIN tbOutLibDetail B ON A.OUTLIBNO=B.OUTLIBNO WHERE A.PRONO");
    sql += BindInList(GetProjectList(), params);
    // Without SearchInfo, or with the date box unticked, documents of all dates are summed.
    if (SearchInfo && SearchInfo->DateChecked)
        sql += BindPeriod(QStringLiteral("A.OUTLIBDATE"), params);
    // The grouping repeats the expression of the select list, so null, blank and padded names fall
    // together: "A" and "A " make one row. Change the expression in all three places or the groups
    // and the shown names part.
    sql += QStringLiteral(" GROUP BY COALESCE(TRIM(A.DEPARTMENT),'') ORDER BY COALESCE(TRIM(A.DEPARTMENT),'')");
    std::unique_ptr<TDataSet> rows = OpenRows(sql, params);
    int n = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        AppendReportRow(*MainTable);
        SetReportText(*MainTable, QStringLiteral("序号"), QString::number(++n));
        SetReportText(*MainTable, QStringLiteral("部门"), RowText(*rows, "DEPT"));
        MainTable->SetValue(QStringLiteral("金额"), RowNumber(*rows, "TOTAL"));
        MainTable->Post();
    }
}

// ---- registration ----

namespace {
// Registration picks these names by index and withdrawal loops over them, so the order must match
// the classes in RegisterTransferFlowReports.
const char *const kClasses[] = {"TRptAllocationDetailReceipt", "TRptStockSumReceipt", "TRptOutLibDepartReceipt"};
}

void RegisterTransferFlowReports()
{
    RegisterReportClass<TRptAllocationDetailReceipt>(kClasses[0]);
    RegisterReportClass<TRptStockSumReceipt>(kClasses[1]);
    RegisterReportClass<TRptOutLibDepartReceipt>(kClasses[2]);
}

// A name added to kClasses is withdrawn here without further change, but its registration needs a
// line of its own above.
void UnregisterTransferFlowReports()
{
    for (const char *name : kClasses)
        UnregisterSumReportClass(QString::fromLatin1(name));
}

} // namespace senvara::rptsum
