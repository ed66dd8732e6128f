/*
 * Prints the line reports of stock-in and issue documents through one shared class, with a
 * constant record per side supplying the table, column and dataset names. A run goes from
 * PrepareData through FillData to DefineFields and LoadRows, and only then are the filled tables
 * handed to the template. LoadRows reads its query result twice, first to sum every material and
 * then to write the lines, because each line also shows its material's totals. The registration
 * functions at the end make the four report classes known by name.
 */
#include "reports/summary/RptDetailReports.h"

#include "DB/Engine/IntfDbOp.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/report/ReportTemplate.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/RptDetailReportsFields.h"

#include <QHash>

namespace senvara::rptsum {

using platform::TDataSet;
using platform::TSqlDialect;
using namespace senvara::reports;

namespace {

// Reports keep a reference to this record, not a copy, so it has to outlive them; as a namespace
// constant it does. The table and column names go straight into the SQL text, so they must be
// plain identifiers and never user input.
const TLineReportSide kInLibSide{"tbInLib",  "tbInLibDetail", "INLIBNO", "INLIBDATE",      "供应商",
                                 "入库单据", "入库单",        "退货单",  "材料入库明细表", true};
const TLineReportSide kOutLibSide{"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE",     "领料班组",
                                  "出库单据", "出库单",         "返料单",   "材料出库明细表", false};

// The entry that reconciles with the suppliers lists its lines by date and number.
const char *const kReconcileEntry = "对账材料明细表";

} // namespace

// ---- TRptProjectListReport ----

TRptProjectListReport::TRptProjectListReport(const TDataSetArray &dataSets) : TRptSumBase(dataSets)
{
    // An empty list and a null first entry are treated alike: the report then creates its own
    // table, which MemTable owns. Otherwise MainTable is the caller's table and is not deleted
    // here.
    if (!dataSets.empty() && dataSets[0]) {
        MainTable = dataSets[0];
    } else {
        MemTable = std::make_unique<TDataSet>();
        MainTable = MemTable.get();
    }
}

TRptProjectListReport::~TRptProjectListReport() = default;

bool TRptProjectListReport::CheckConditions(const TRptSearchInfo &info)
{
    // The result of the base check is not used; whether the run may go on is decided by
    // RequireProject alone.
    TRptSumBase::CheckConditions(info);
    return RequireProject(info);
}

bool TRptProjectListReport::PrepareData()
{
    TemplatePath = TemplatePathOfFile(TemplateName());
    if (!FillData())
        return false;
    // The old datasets are dropped only after a successful fill, so a run that ends above leaves
    // the list as it was. The condition table goes in first, then the report's own in the order of
    // Lists.
    ClearDataSets();
    AddDataSet(CondTable.get(), QStringLiteral("条件"));
    for (const auto &[name, table] : Lists())
        AddDataSet(table, name);
    return true;
}

bool TRptProjectListReport::FillData()
{
    if (!DbOp)
        return false;
    FillConditionData();
    // The fields must exist before LoadRows sets values by field name.
    DefineFields();
    LoadRows();
    return true;
}

void TRptProjectListReport::Build(TDataSet *table, const std::function<void(TRptFieldList &)> &add)
{
    // FieldList is shared by all tables of the report, so it is emptied first; otherwise a table
    // would also get the fields of the one built before it.
    FieldList.Clear();
    add(FieldList);
    BuildDataSet(QStringLiteral("ID"), table);
}

QString TemplateFileOf(const char *name)
{
    return QString::fromUtf8(name) + QLatin1String(platform::kReportTemplateExtension);
}

bool TablesExist(db::TIntfDbOp &db, const QStringList &tables)
{
    // Stops at the first missing table; an empty list counts as present.
    for (const QString &t : tables)
        if (!db.TableExists(t))
            return false;
    return true;
}

QString BindInList(const QStringList &values, QVariantList &params)
{
    // A comparison with NULL is never true, so an empty list selects no rows and the SQL stays
    // valid, which "IN ()" would not be on many databases.
    if (values.isEmpty())
        return QStringLiteral(" IN (NULL)");
    // Values are bound, not written into the text: two projects give " IN (?,?)" and two entries
    // in params. The caller must append the text at the matching place, since the marks are filled
    // by position.
    for (const QString &v : values)
        params << v;
    return QStringLiteral(" IN (") + QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
           QLatin1Char(')');
}

// ---- TRptLineDetailReceipt ----

TRptLineDetailReceipt::TRptLineDetailReceipt(const TDataSetArray &dataSets, const TLineReportSide &side,
                                             bool returnsOnly)
    : TRptProjectListReport(dataSets), CategoryTable(std::make_unique<TDataSet>()),
      SummaryTable(std::make_unique<TDataSet>()), ReturnsOnly(returnsOnly), m_side(side)
{}

TRptLineDetailReceipt::~TRptLineDetailReceipt() = default;

// The kinds have to match what LoadRows selects: ReturnsOnly leaves just the return kinds here and
// adds the KIND=2 condition there, so change both together.
QList<document::TDocModule> TRptLineDetailReceipt::FigureKinds() const
{
    using document::TDocModule;
    // the stock-in side lists the stock-ins and their returns, the issue side the issues and the returns to store,
    // bought and owner-supplied
    if (m_side.inLib)
        return ReturnsOnly ? QList<TDocModule>{TDocModule::ReturnToSupplier, TDocModule::PartyAReturn}
                           : document::ReceivedKinds();
    if (ReturnsOnly)
        return {TDocModule::ReturnToStore, TDocModule::PartyAReturnToStore};
    return {TDocModule::Issue, TDocModule::ReturnToStore, TDocModule::PartyAIssue, TDocModule::PartyAReturnToStore};
}

QString TRptLineDetailReceipt::TemplateName() const
{
    return !TemplateFile.isEmpty() ? TemplateFile : TemplateFileOf(m_side.template_);
}

QList<std::pair<QString, TDataSet *>> TRptLineDetailReceipt::Lists()
{
    return {{QString::fromUtf8(m_side.partyDataSet), CategoryTable.get()},
            {QString::fromUtf8(m_side.lineDataSet), MainTable},
            {QStringLiteral("材料汇总"), SummaryTable.get()}};
}

void TRptLineDetailReceipt::DefineFields()
{
    Build(MainTable,
          [&](TRptFieldList &f) { AddLineFields(f, m_side.inLib ? TLineLayout::InLib : TLineLayout::OutLib); });
    // This table gets its fields but no rows from LoadRows; it is still handed over, so the
    // template finds a dataset of that name.
    Build(CategoryTable.get(), AddCategoryFields);
    Build(SummaryTable.get(), AddMaterialSummaryFields);
}

void TRptLineDetailReceipt::LoadRows()
{
    const TRptSearchInfo none;
    const TRptSearchInfo &info = SearchInfo ? *SearchInfo : none;
    const QString no = QString::fromLatin1(m_side.numberColumn);
    const QString date = QStringLiteral("A.") + QString::fromLatin1(m_side.dateColumn);
    QString sql = QStringLiteral("SELECT A.") + no + QStringLiteral(" AS RECNO,A.KIND,") + date +
                  QStringLiteral(" AS RECDATE,A.HANDLED,B.RESID,B.QUANTITY,B.PRICE,B.REMARK,C.RESNO,C.NAME AS RESNAME,"
                                 "C.SPEC,C.UNT,C.RESINDEXID,C.RESTYPE,D.NAME AS PRONAME,E.NAME AS LIBNAME,");
    // Both sides use the aliases ORGNO and DOCNAME, so the row code below can read them without
    // asking for the side. The other columns exist on one side only and may be read only under the
    // same inLib test.
    sql += m_side.inLib ? QStringLiteral("A.ORIGINALNO AS ORGNO,A.INLIBNAME AS DOCNAME,A.SUPPLIERSID,A.SUPPLIERSNAME,"
                                         "A.TOTALMONEY,A.PAIDMONEY,B.DISCOUNT,B.BRAND")
                        : QStringLiteral("A.ORGOUTLIBNO AS ORGNO,A.RECNAME AS DOCNAME,A.DEPARTMENT,B.LOCATION");
    // The inner join leaves out documents without lines. The left joins keep a line whose
    // material, project or store record is missing, with those columns null.
    sql += QStringLiteral(" FROM ") + QString::fromLatin1(m_side.header) + QStringLiteral(" A INNER JOIN ") +
           QString::fromLatin1(m_side.lines) + QStringLiteral(" B ON A.") + no + QStringLiteral("=B.") + no +
           QStringLiteral(" LEFT JOIN tbResource C ON B.RESID=C.ID LEFT JOIN tbProjectInfo D ON A.PRONO=D.PRONO"
                          " LEFT JOIN tbLibInfo E ON E.LIBNO=B.LIBNO WHERE A.PRONO");
    // From here on each condition adds its text and its parameters together; moving one without
    // the other would bind values to the wrong marks.
    QVariantList params;
    sql += BindInList(GetProjectList(), params);
    if (ReturnsOnly)
        sql += QStringLiteral(" AND A.KIND=2");
    if (info.DateChecked)
        sql += BindPeriod(date, params);
    if (m_side.inLib && !info.SupplierID.isEmpty()) {
        sql += QStringLiteral(" AND A.SUPPLIERSID=?");
        params << info.SupplierID;
    }
    if (!m_side.inLib && !info.Department.isEmpty()) {
        sql += QStringLiteral(" AND A.DEPARTMENT=?");
        params << info.Department;
    }
    // With a category chosen, lines without a material record drop out too, as their RESTYPE is
    // null.
    if (!info.ResType.isEmpty()) {
        sql += QStringLiteral(" AND C.RESTYPE=?");
        params << info.ResType;
    }
    const bool reconcile =
        m_side.inLib && TemplateFile == TemplateFileName(QString::fromUtf8(kReconcileEntry)) && !TemplateFile.isEmpty();
    // SEQ comes last to keep the lines of one document in their own order. The summary follows
    // this order as well, since the totals are gathered row by row.
    sql += reconcile ? QStringLiteral(" ORDER BY ") + date + QStringLiteral(",A.") + no + QStringLiteral(",B.SEQ")
                     : QStringLiteral(" ORDER BY C.RESINDEXID,") + date + QStringLiteral(",A.") + no +
                           QStringLiteral(",B.SEQ");
    // a database that never stored such a document may not have its tables yet: nothing to list
    const bool stored = TablesExist(*DbOp, {QString::fromLatin1(m_side.header), QString::fromLatin1(m_side.lines)});
    std::unique_ptr<TDataSet> rows;
    // Without the tables rows stays null; both loops then end at once, and the report comes out
    // with empty tables instead of an SQL error.
    if (stored)
        rows = OpenRows(sql, params);

    // the lines, valued, and every material's totals over them
    struct TLine {
        double qty = 0, amount = 0;
        QString key;
    };
    std::vector<TLine> lines;
    TMaterialTotals totals;
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
        // Any KIND other than 1 counts as minus: a return of 3 at 10 gives quantity -3 and amount
        // -30.
        const bool plus = rows->Value(QStringLiteral("KIND")).toInt() == 1;
        const double qty = RowNumber(*rows, "QUANTITY"), price = RowNumber(*rows, "PRICE");
        TLine line;
        line.qty = plus ? qty : -qty;
        // a return is valued as the stock reports value it: quantity times price, its discount not applied
        line.amount = plus ? qty * price : -qty * price;
        line.key = totals.Add(*rows, line.qty, line.amount);
        lines.push_back(line);
    }

    MainTable->Open();
    int n = 0;
    // Second pass over the same result, started only when the totals are complete. Entry n of
    // lines belongs to row n, so neither loop may skip a row unless the other does too.
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next(), ++n) {
        const TLine &line = lines[size_t(n)];
        const TMaterialTotals::TTotal &total = totals.Of(line.key);
        AppendReportRow(*MainTable);
        const bool plus = rows->Value(QStringLiteral("KIND")).toInt() == 1;
        const auto set = [&](const char *field, const QString &value) {
            SetReportText(*MainTable, QString::fromUtf8(field), value);
        };
        set("序号", QString::number(n + 1));
        set("日期", TSqlDialect::DateTimeFromValue(rows->Value(QStringLiteral("RECDATE")))
                        .date()
                        .toString(QStringLiteral("yyyy-MM-dd")));
        set("材料编号", RowText(*rows, "RESNO"));
        set("名称", RowText(*rows, "RESNAME"));
        set("规格", RowText(*rows, "SPEC"));
        set("单位", RowText(*rows, "UNT"));
        set("备注", RowText(*rows, "REMARK"));
        set("单据编号", RowText(*rows, "RECNO"));
        set("经办人", RowText(*rows, "HANDLED"));
        set("仓库名称", RowText(*rows, "LIBNAME"));
        set("ResIndexID", RowText(*rows, "RESINDEXID"));
        set("工程名称", RowText(*rows, "PRONAME"));
        set("RESTYPE", RowText(*rows, "RESTYPE"));
        set("原始单号", RowText(*rows, "ORGNO"));
        set("单据名称", RowText(*rows, "DOCNAME"));
        set("单据类型", QString::fromUtf8(plus ? m_side.plusText : m_side.minusText));
        MainTable->SetValue(QStringLiteral("数量"), line.qty);
        // The price keeps its sign on a return; only quantity and amount turn negative, so
        // quantity times price still gives the amount.
        MainTable->SetValue(QStringLiteral("单价"), RowNumber(*rows, "PRICE"));
        MainTable->SetValue(QStringLiteral("金额"), line.amount);
        MainTable->SetValue(QStringLiteral("总数量"), total.qty);
        MainTable->SetValue(QStringLiteral("总金额"), total.amount);
        if (m_side.inLib) {
            set("供应商ID", RowText(*rows, "SUPPLIERSID"));
            set("供应商", RowText(*rows, "SUPPLIERSNAME"));
            set("品牌", RowText(*rows, "BRAND"));
            // what the document still owes: its total less what payments paid of it
            set("未付款", ReportText(RowNumber(*rows, "TOTALMONEY") - RowNumber(*rows, "PAIDMONEY")));
            // The average is weighted and net of returns: 10 at 5 and 10 at 7 less 4 at 5 make 100
            // over 16, so 6.25. When returns cancel the receipts the quantity is 0 and the field
            // is left unset, avoiding a division by zero.
            if (total.qty != 0)
                MainTable->SetValue(QStringLiteral("总平均价"), total.amount / total.qty);
        } else {
            set("领料部门", RowText(*rows, "DEPARTMENT"));
            set("领料人", RowText(*rows, "HANDLED"));
            set("使用部位", RowText(*rows, "LOCATION"));
        }
        MainTable->Post();
    }
    // Runs even when no line was read, so the summary table is handled the same way in every run.
    totals.Fill(*SummaryTable);
}

TRptInLibDetailReceipt::TRptInLibDetailReceipt(const TDataSetArray &dataSets, bool returnsOnly)
    : TRptLineDetailReceipt(dataSets, kInLibSide, returnsOnly)
{}

TRptOutLibDetailReceipt::TRptOutLibDetailReceipt(const TDataSetArray &dataSets, bool returnsOnly)
    : TRptLineDetailReceipt(dataSets, kOutLibSide, returnsOnly)
{}

namespace {
// The order matters: RegisterDetailReports picks the names by index, so a name moved here would be
// tied to another class.
const char *const kClasses[] = {"TRptInLibDetailReceipt", "TRptTHDetailReceipt", "TRptOutLibDetailReceipt",
                                "TRptFLDetailReceipt"};
} // namespace

void RegisterDetailReports()
{
    RegisterReportClass<TRptInLibDetailReceipt>(kClasses[0]);
    RegisterReportClass<TRptTHDetailReceipt>(kClasses[1]);
    RegisterReportClass<TRptOutLibDetailReceipt>(kClasses[2]);
    RegisterReportClass<TRptFLDetailReceipt>(kClasses[3]);
}

void UnregisterDetailReports()
{
    for (const char *name : kClasses)
        UnregisterSumReportClass(QString::fromLatin1(name));
}

} // namespace senvara::rptsum
