/*
 * Prints one stored document by reading its header and lines from the database into two target
 * tables for a template. A table of eight kinds holds what differs between the documents, and the
 * same code runs over whichever row the constructor picked. PrepareData resolves the template,
 * lets FillData query and copy, then registers both tables. FillData first builds the tables from
 * the kind's field lists, copies the lines while adding up their amounts, and writes the master
 * row last because it can show that sum. DocumentPrintSource reads the same table to describe the
 * fields without opening a query.
 */
#include "reports/RptDocumentReceipt.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/report/ReportExpression.h"
#include "reports/PrintFields.h"
#include "toolkit/DocRoutines.h"

#include <QRegularExpression>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::reports {

// Where a field of a print table takes its value: a column of the header or line row, or
//   "#" the line's position from 1, "=QP" quantity times price, "=QPD" quantity times price times the line's
//   discount (none: 1), "@" the document number of the master row,
//   "$RESNO", "$NAME", "$SPEC", "$UNT", "$RESTYPE" the line's material, "" nothing;
//   in the master also "$PRONAME" the project's name, "$LIBNAME" the name of the document's depot, "$KEEPER"
//   the keeper of the project's depot, "$TOTAL" the sum of the lines' 金额 as "0.00", "$AUDIT" the document's
//   approval history and "$OPERATOR" the user who prints.
struct TPrintField {
    // The column name the template sees. FillData also compares it with "金额" to find the amounts
    // to add up, so renaming that field would turn the printed total into 0.00.
    const char *name;
    int size;
    int type;
    const char *source;
};

// One row of Kinds(). The rows are filled by position, so a new member has to be added at the same
// place in each row; two neighbouring strings swapped would still compile.
struct TDocumentPrintKind {
    int kind;
    const char *templateKey;
    const char *headerTable;
    const char *headerFilter; // "" or a fixed condition ("KIND=2")
    const char *lineTable;
    const char *numberColumn; // the document number in the header
    bool linesByNumber;       // lines found by the master's number instead of the condition
    const char *masterName;
    const char *detailName;
    const char *logKey;
    const char *approvalId; // the approval module of the document's history ("" none)
    std::vector<TPrintField> master;
    std::vector<TPrintField> detail;
};

namespace {

const int S = rftString, F = rftFloat, I = rftInteger;

// 仓库号 has an empty source: the column is there for a template that names it, but FillData leaves
// it unset.
std::vector<TPrintField> StockInLines()
{
    return {{"序号", 50, S, "#"},       {"编号", 50, S, "$RESNO"}, {"名称", 50, S, "$NAME"},
            {"规格", 50, S, "$SPEC"},   {"单位", 50, S, "$UNT"},   {"材料类别", 50, S, "$RESTYPE"},
            {"品牌", 50, S, "BRAND"},   {"仓库号", 50, S, ""},     {"单价", 0, F, "PRICE"},
            {"数量", 0, F, "QUANTITY"}, {"金额", 0, F, "=QP"}};
}

std::vector<TPrintField> PlainLines() // stock-in lines without the depot
{
    return {{"序号", 50, S, "#"},
            {"编号", 50, S, "$RESNO"},
            {"名称", 50, S, "$NAME"},
            {"规格", 50, S, "$SPEC"},
            {"单位", 50, S, "$UNT"},
            {"品牌", 50, S, "BRAND"},
            {"材料类别", 50, S, "$RESTYPE"},
            {"单价", 0, F, "PRICE"},
            {"数量", 0, F, "QUANTITY"},
            {"金额", 0, F, "=QP"}};
}

// The header of a stock document as its print shows it: number, paper number, counterpart, date, maker,
// handler, remark.
std::vector<TPrintField> StockMaster(const char *number, const char *numberColumn, const char *paperColumn,
                                     const char *party, const char *partyColumn, const char *date,
                                     const char *dateColumn)
{
    return {{number, 50, S, numberColumn}, {"原始单号", 50, S, paperColumn}, {party, 50, S, partyColumn},
            {date, 50, S, dateColumn},     {"制单人", 50, S, "OPUSER"},      {"经办人", 50, S, "HANDLED"},
            {"备注", 500, S, "REMARK"}};
}

// What the forms' prints of the same document send besides the fields above, so that one template serves
// the form's print and this one: the document's name, maker, project, depot and its keeper, the total, the
// approval history and the user who prints.
std::vector<TPrintField> WithFormFields(std::vector<TPrintField> fields, const char *nameColumn)
{
    // An empty name column means that the caller's list already has 单据名称, as the direct in-out
    // does; adding it here would define the same column twice.
    if (*nameColumn)
        fields.push_back({"单据名称", 255, S, nameColumn});
    // 制单员 repeats the OPUSER value that the list already shows as 制单人, so either wording finds it.
    // MasterSpecial works out the $ sources, except $TOTAL, which FillData supplies.
    const std::vector<TPrintField> extras = {
        {"制单员", 50, S, "OPUSER"},   {"工程编号", 50, S, "PRONO"},    {"工程名称", 200, S, "$PRONAME"},
        {"仓库号", 50, S, "LIBNO"},    {"仓库名", 100, S, "$LIBNAME"},  {"仓库负责人", 50, S, "$KEEPER"},
        {"材料金额", 50, S, "$TOTAL"}, {"审批信息", 4000, S, "$AUDIT"}, {"操作员", 50, S, "$OPERATOR"}};
    fields.insert(fields.end(), extras.begin(), extras.end());
    return fields;
}

// The site and the department of a stock-out document.
std::vector<TPrintField> WithSite(std::vector<TPrintField> fields)
{
    fields.push_back({"施工部位", 50, S, "SITE"});
    fields.push_back({"领料部门", 50, S, "DEPARTMENT"});
    return fields;
}

// The material number and name under the names the forms' line grids give them.
std::vector<TPrintField> WithGridNames(std::vector<TPrintField> fields)
{
    fields.push_back({"材料编号", 50, S, "$RESNO"});
    fields.push_back({"材料名称", 50, S, "$NAME"});
    return fields;
}

// The line's remark, as the forms' line grids give it.
std::vector<TPrintField> WithRemark(std::vector<TPrintField> fields)
{
    fields.push_back({"备注", 500, S, "REMARK"});
    return fields;
}

const std::vector<TDocumentPrintKind> &Kinds()
{
    // Built once on the first call and never changed afterwards, which lets a report keep a plain
    // pointer to its row. Rows are picked by index, so the row at position n must be kind n; one
    // inserted in the middle would make each later number print the wrong document.
    static const std::vector<TDocumentPrintKind> kinds = {
        {0,
         "PurChase",
         "TBPURCHASEPLAN",
         "",
         "TBPURCHASEPLANDETAIL",
         "PLANNO",
         true,
         "采购计划",
         "采购计划明细",
         "计划单号",
         "",
         {{"ParentID", 0, I, ""},
          {"计划单号", 20, S, "PLANNO"},
          {"制单日期", 20, S, "OPERATORDATE"},
          {"到货日期", 20, S, "ARRIVALDATE"},
          {"序号", 0, I, ""},
          {"数量", 0, F, ""},
          {"单价", 0, F, ""},
          {"金额", 0, F, ""},
          {"备注", 100, S, ""},
          {"编号", 20, S, ""},
          {"材料名称", 60, S, ""},
          {"规格", 60, S, ""},
          {"单位", 60, S, ""}},
         {{"计划单号", 20, S, "@"},
          {"序号", 0, I, "#"},
          {"数量", 0, F, "QUANTITY"},
          {"单价", 0, F, "PRICE"},
          {"金额", 0, F, "AMOUNT"},
          {"备注", 100, S, "REMARK"},
          {"编号", 20, S, "$RESNO"},
          {"材料名称", 60, S, "$NAME"},
          {"规格", 60, S, "$SPEC"},
          {"单位", 60, S, "$UNT"}}},
        {1, "入库表", "TBINLIB", "", "TBINLIBDETAIL", "INLIBNO", false, "入库表", "入库明细表", "入库单号", "10500",
         WithFormFields(
             StockMaster("入库单号", "INLIBNO", "ORIGINALNO", "供应商", "SUPPLIERSNAME", "入库日期", "INLIBDATE"),
             "INLIBNAME"),
         WithRemark(WithGridNames(StockInLines()))},
        {2,
         "领料出库表",
         "TBOUTLIB",
         "",
         "TBOUTLIBDETAIL",
         "OUTLIBNO",
         false,
         "领料出库表",
         "领料出库明细表",
         "领料单号",
         "10700",
         WithFormFields(WithSite(StockMaster("领料单号", "OUTLIBNO", "ORGOUTLIBNO", "领料人", "MATSTAFF", "出库日期",
                                             "OUTLIBDATE")),
                        "RECNAME"),
         {{"序号", 50, S, "#"},
          {"材料编号", 50, S, "$RESNO"},
          {"材料名称", 50, S, "$NAME"},
          {"规格", 50, S, "$SPEC"},
          {"单位", 50, S, "$UNT"},
          {"品牌", 50, S, "BRAND"},
          {"材料类别", 50, S, "$RESTYPE"},
          {"数量", 0, F, "QUANTITY"},
          {"单价", 0, F, "PRICE"},
          {"金额", 0, F, "=QP"},
          {"领出数量", 0, F, "QUANTITY"},
          {"备注", 500, S, "REMARK"}}},
        {3, "退货表", "TBINLIB", "KIND=2", "TBINLIBDETAIL", "INLIBNO", false, "退货表", "退货明细表", "退货单号",
         "10600",
         WithFormFields(
             StockMaster("退货单号", "INLIBNO", "ORIGINALNO", "供应商", "SUPPLIERSNAME", "退货日期", "INLIBDATE"),
             "INLIBNAME"),
         [] {
             // a returned line is worth its quantity at its price times its discount
             auto lines = WithGridNames(PlainLines());
             // Changes this copy of the list only; the direct in-out uses PlainLines too and keeps
             // its plain amount. With 10 pieces at 5.00 and a discount of 0.9 the line shows 45
             // instead of 50, and the document's total follows because it adds up the same value.
             for (auto &f : lines)
                 if (qstrcmp(f.name, "金额") == 0)
                     f.source = "=QPD";
             lines.push_back({"折扣", 0, F, "DISCOUNT"});
             return WithRemark(lines);
         }()},
        {4,
         "返料表",
         "TBOUTLIB",
         "KIND=2",
         "TBOUTLIBDETAIL",
         "OUTLIBNO",
         false,
         "返料表",
         "返料明细表",
         "返料单号",
         "10800",
         [] {
             auto fields = WithFormFields(WithSite(StockMaster("返料单号", "OUTLIBNO", "ORGOUTLIBNO", "返料人",
                                                               "MATSTAFF", "返库日期", "OUTLIBDATE")),
                                          "RECNAME");
             fields.push_back({"返料日期", 50, S, "OUTLIBDATE"}); // the date as the return form names it
             return fields;
         }(),
         {{"序号", 50, S, "#"},
          {"材料编号", 50, S, "$RESNO"},
          {"材料名称", 50, S, "$NAME"},
          {"规格", 50, S, "$SPEC"},
          {"单位", 50, S, "$UNT"},
          {"领料数量", 0, F, "GETQUANTITY"},
          {"返回数量", 0, F, "QUANTITY"},
          {"品牌", 50, S, "BRAND"},
          {"材料类别", 50, S, "$RESTYPE"},
          {"返库数量", 0, F, "QUANTITY"},
          {"单价", 0, F, "PRICE"},
          {"金额", 0, F, "=QP"},
          {"备注", 500, S, "REMARK"}}},
        {5,
         "预算表",
         "TBBUDGETPLAN",
         "",
         "TBBUDGETPLANDETAIL",
         "PLANNO",
         false,
         "材料预算计划单",
         "材料预算计划明细单",
         "预算单号",
         "",
         {{"预算单号", 50, S, "PLANNO"},
          {"原始单号", 50, S, "ORGRECNO"},
          {"预算单名称", 50, S, "PLANNAME"},
          {"编制日期", 50, S, "OPERATORDATE"},
          {"预算编制人", 50, S, "OPUSER"},
          {"经办人", 50, S, "HANDLED"},
          {"备注", 500, S, "REMARK"}},
         {{"序号", 50, S, "#"},
          {"编号", 50, S, "$RESNO"},
          {"名称", 50, S, "$NAME"},
          {"规格", 50, S, "$SPEC"},
          {"单位", 50, S, "$UNT"},
          {"材料类别", 50, S, "$RESTYPE"},
          {"品牌", 50, S, "BRAND"},
          {"计划单价", 0, F, "PRICE"},
          {"计划数量", 0, F, "QUANTITY"},
          {"金额", 0, F, "=QP"}}},
        {6,
         "采购计划表",
         "TBPURCHASEPLAN",
         "",
         "TBPURCHASEPLANDETAIL",
         "PLANNO",
         false,
         "材料采购计划单",
         "材料采购计划明细",
         "采购单号",
         "",
         {{"采购单号", 50, S, "PLANNO"},
          {"原始单号", 50, S, "ORIGINALNO"},
          {"采购单名称", 50, S, "PLANNAME"},
          {"编制日期", 50, S, "OPERATORDATE"},
          {"到货日期", 50, S, "ARRIVALDATE"},
          {"制单人", 50, S, "OPUSER"},
          {"经办人", 50, S, "HANDLED"},
          {"备注", 500, S, "REMARK"}},
         {{"序号", 50, S, "#"},
          {"编号", 50, S, "$RESNO"},
          {"名称", 50, S, "$NAME"},
          {"规格", 50, S, "$SPEC"},
          {"单位", 50, S, "$UNT"},
          {"品牌", 50, S, "BRAND"},
          {"材料类别", 50, S, "$RESTYPE"},
          {"计划单价", 0, F, "PRICE"},
          {"计划数量", 0, F, "QUANTITY"},
          {"金额", 0, F, "=QP"},
          {"主要供应商", 50, S, "SUPPLIER"}}},
        {7, "直进直出表", "TBDIRECTINOUT", "", "TBDIRECTINOUTDETAIL", "INOUTNO", false, "直进直出单", "直进直出明细",
         "直进直出单号", "11100",
         [] {
             auto fields = WithFormFields({{"RECNO", 50, S, "INOUTNO"},
                                           {"直进直出单号", 50, S, "INOUTNO"},
                                           {"原始单号", 50, S, "ORGRECNO"},
                                           {"单据名称", 255, S, "RECNAME"},
                                           {"入库单号", 50, S, "INLIBNO"},
                                           {"领料单号", 50, S, "OUTLIBNO"},
                                           {"领料人", 50, S, "MATSTAFF"},
                                           {"供应商", 50, S, "SUPPLIERNAME"},
                                           {"开单日期", 50, S, "EDITDATE"},
                                           {"制单人", 50, S, "OPUSER"},
                                           {"经办人", 50, S, "HANDLED"},
                                           {"施工部位", 50, S, "SITE"}},
                                          "");
             fields.push_back({"备注", 500, S, "REMARK"});
             fields.push_back({"领料部门", 50, S, "DEPARTMENT"});
             return fields;
         }(),
         [] {
             // The document number goes in front as RECNO, so each detail row repeats it. The
             // depot is read per line here, since PlainLines leaves it out.
             auto lines = WithRemark(WithGridNames(PlainLines()));
             lines.insert(lines.begin(), {"RECNO", 50, S, "@"});
             lines.push_back({"仓库号", 50, S, "LIBNO"});
             return lines;
         }()},
    };
    return kinds;
}

// Gives an invalid QVariant when the row lacks the column, so one field list can be used on tables
// that differ without a check by the caller.
QVariant ColumnValue(TDataSet &row, const QString &column)
{
    const int index = row.FindField(column);
    return index >= 0 ? row.Value(index) : QVariant();
}

void SetField(TDataSet &target, const TPrintField &f, const QVariant &value)
{
    const QString name = QString::fromUtf8(f.name);
    if (f.type == rftString) {
        SetReportText(target, name, ReportText(value));
        return;
    }
    // A missing number stays unset instead of turning into a printed 0; text that does not read as
    // a number is treated the same below. Integer fields are rounded, 2.6 giving 3.
    if (!value.isValid() || value.isNull())
        return;
    bool ok = false;
    const double d = ReportValueNumber(value, &ok);
    if (ok)
        target.SetValue(name, f.type == rftInteger ? QVariant(int(qRound64(d))) : QVariant(d));
}

// A line's amount: quantity times price, times its discount when asked (a line without one counts 1).
double LineAmount(TDataSet &line, bool discounted)
{
    // A null or missing quantity or price converts to 0, which makes the amount 0 and not null.
    double amount = ColumnValue(line, QStringLiteral("QUANTITY")).toDouble() *
                    ColumnValue(line, QStringLiteral("PRICE")).toDouble();
    if (discounted) {
        const QVariant d = ColumnValue(line, QStringLiteral("DISCOUNT"));
        // Only a missing discount counts as 1; a stored 0 is taken as it is and makes the line
        // worth 0.
        amount *= d.isNull() || !d.isValid() ? 1.0 : d.toDouble();
    }
    return amount;
}

} // namespace

// The column name becomes part of the SQL text, so the patterns admit only letters, digits and
// underscores there, while the value is kept apart as a parameter. For example planno='A''1'
// becomes PLANNO=? with A'1. On failure the filter is left as it was.
bool ParsePrintCondition(const QString &text, TSqlFilter &filter)
{
    // A quote inside the value matches only when doubled, and both patterns cover the whole text,
    // so A='x' OR B='y' is rejected and not cut down to its first part.
    static const QRegularExpression quoted(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
    static const QRegularExpression number(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(-?\\d+(?:\\.\\d+)?)\\s*$"));
    // The quoted form keeps its value as text: INLIBNO='001' is bound with its zeros, while
    // INLIBNO=001 goes on to the number pattern and is bound as 1.
    QRegularExpressionMatch m = quoted.match(text);
    if (m.hasMatch()) {
        filter = {m.captured(1).toUpper() + QStringLiteral("=?"),
                  {m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"))}};
        return true;
    }
    m = number.match(text);
    if (m.hasMatch()) {
        filter = {m.captured(1).toUpper() + QStringLiteral("=?"), {m.captured(2).toDouble()}};
        return true;
    }
    return false;
}

bool ReportFilter(const TRptData &report, TSqlFilter &filter)
{
    if (!report.Filter.IsEmpty()) {
        filter = report.Filter;
        return true;
    }
    return ParsePrintCondition(report.Condition, filter);
}

// Lists the fields in the order in which DefineMasterFields and DefineDetailFields create them, ID
// first. These places must change together, or the description no longer matches the printed
// tables.
TPrintSource DocumentPrintSource(int kind)
{
    // An unknown kind falls back to 1, the same choice the constructor makes, so the description
    // and the report agree.
    const TDocumentPrintKind &k = Kinds()[size_t(TRptDocumentReceipt::IsKind(kind) ? kind : 1)];
    TPrintSource s;
    s.caller = QStringLiteral("单据打印 ") + QString::number(k.kind);
    s.dataKind = k.kind;
    s.templateKey = QString::fromUtf8(k.templateKey);
    s.masterName = QString::fromUtf8(k.masterName);
    s.detailName = QString::fromUtf8(k.detailName);
    s.master << QStringLiteral("ID");
    for (const auto &f : k.master)
        s.master << QString::fromUtf8(f.name);
    s.detail << QStringLiteral("ID");
    for (const auto &f : k.detail)
        s.detail << QString::fromUtf8(f.name);
    return s;
}

// The bounds mirror the rows of Kinds(), where a kind that passed here is used directly as an
// index. A new kind needs both a row there and a wider range here.
bool TRptDocumentReceipt::IsKind(int kind)
{
    return kind >= 0 && kind <= 7;
}

// The first target becomes the master and the second the detail. With fewer targets the missing
// pointer stays null, and FillData then returns false before it touches anything.
TRptDocumentReceipt::TRptDocumentReceipt(int kind, const TDataSetArray &targets)
    : TRptData(targets), m_kind(&Kinds()[size_t(IsKind(kind) ? kind : 1)])
{
    MasterTable = targets.size() > 0 ? targets[0] : nullptr;
    DetailTable = targets.size() > 1 ? targets[1] : nullptr;
    LogKeyField = QString::fromUtf8(m_kind->logKey);
    Title = MasterName();
}

TRptDocumentReceipt::~TRptDocumentReceipt() = default;

QString TRptDocumentReceipt::MasterName() const
{
    return QString::fromUtf8(m_kind->masterName);
}
QString TRptDocumentReceipt::DetailName() const
{
    return QString::fromUtf8(m_kind->detailName);
}

// FieldList is one working list for both tables, so it is emptied first, and BuildDataSet must run
// before the fields of the other table are gathered.
void TRptDocumentReceipt::DefineMasterFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const auto &f : m_kind->master)
        FieldList.Add(QString::fromUtf8(f.name), f.size, f.type);
    BuildDataSet(QStringLiteral("ID"), MasterTable);
}

void TRptDocumentReceipt::DefineDetailFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const auto &f : m_kind->detail)
        FieldList.Add(QString::fromUtf8(f.name), f.size, f.type);
    BuildDataSet(QStringLiteral("ID"), DetailTable);
}

bool TRptDocumentReceipt::PrepareData()
{
    TemplatePath = TemplatePathOfKey(QString::fromUtf8(m_kind->templateKey));
    const bool result = FillData();
    // The older purchase plan stops here when filling fails, with no dataset registered. The other
    // kinds register both tables all the same and pass the failure on in the return value.
    if (m_kind->kind == 0 && !result)
        return false;
    AddDataSet(MasterTable, MasterName());
    AddDataSet(DetailTable, DetailName());
    return result;
}

// Works out the master's $ sources. It reads the current row of MasterQuery, so FillData must have
// opened the query and moved to its first record. An unknown mark gives an invalid value.
QVariant TRptDocumentReceipt::MasterSpecial(const QString &source, const QString &number)
{
    const QString proNo = ReportText(ColumnValue(*MasterQuery, QStringLiteral("PRONO"))).trimmed();
    // one value of a master-data table, when this database has the table
    auto lookup = [this](const char *table, const QString &sql, const QString &key) -> QVariant {
        // An empty key skips the query, so a document without a project or depot stays blank
        // instead of picking up a row whose number is empty too.
        if (key.isEmpty() || !DbOp->TableExists(QLatin1String(table)))
            return {};
        auto ds = DbOp->OpenQuery(sql, {key});
        return ds && !ds->IsEmpty() ? ds->Value(0) : QVariant();
    };
    // Only the first row found is used, so the sort decides between projects of the same number:
    // one whose DISABLE is null or 0 comes before one with a higher value.
    if (source == QLatin1String("$PRONAME"))
        return lookup("tbProjectInfo",
                      QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=? ORDER BY COALESCE(DISABLE,0)"),
                      proNo);
    if (source == QLatin1String("$LIBNAME"))
        return lookup("tbLibInfo", QStringLiteral("SELECT NAME FROM tbLibInfo WHERE LIBNO=?"),
                      ReportText(ColumnValue(*MasterQuery, QStringLiteral("LIBNO"))).trimmed());
    // Follows the project to its depot and ignores the document's own LIBNO. The join needs two
    // tables: tbLibInfo is checked here, tbProjectInfo inside lookup.
    if (source == QLatin1String("$KEEPER"))
        return DbOp->TableExists(QStringLiteral("tbLibInfo"))
                   ? lookup("tbProjectInfo",
                            QStringLiteral("SELECT L.WORKERS FROM tbProjectInfo P JOIN tbLibInfo L ON L.LIBNO=P.LIBNO "
                                           "WHERE P.PRONO=? ORDER BY COALESCE(P.DISABLE,0)"),
                            proNo)
                   : QVariant();
    if (source == QLatin1String("$AUDIT"))
        return *m_kind->approvalId ? GetAuditInfoText(QString::fromLatin1(m_kind->approvalId), number, DbOp)
                                   : QString();
    if (source == QLatin1String("$OPERATOR"))
        return OwnerForm ? OwnerForm->UserName() : QString();
    return {};
}

// False when the database, a target table or a usable filter is missing, when a query cannot be
// opened, or when kind 0 finds no header. In the first three cases the target tables are left
// untouched, because their fields are defined only after those checks.
bool TRptDocumentReceipt::FillData()
{
    if (!DbOp || !MasterTable || !DetailTable)
        return false;
    TSqlFilter filter;
    if (!ReportFilter(*this, filter))
        return false;
    DefineMasterFields();
    DefineDetailFields();

    QString headerSql = QStringLiteral("SELECT * FROM %1 WHERE ").arg(QLatin1String(m_kind->headerTable));
    // The brackets put around the filter below keep an OR inside it from escaping this fixed
    // condition, as in KIND=2 AND (INLIBNO=?).
    if (*m_kind->headerFilter)
        headerSql += QLatin1String(m_kind->headerFilter) + QStringLiteral(" AND ");
    // The filter is our own code's SQL; its values are bound.
    MasterQuery = DbOp->OpenQuery(headerSql + QLatin1Char('(') + filter.Sql + QLatin1Char(')'), filter.Params);
    if (!MasterQuery)
        return false;
    // For kinds other than 0 a missing header is no failure: the lines are still copied, with an
    // empty document number, and the master table gets no row.
    const bool hasHeader = MasterQuery->RecordCount() > 0;
    const QString number =
        hasHeader ? ReportText(ColumnValue(*MasterQuery, QLatin1String(m_kind->numberColumn))) : QString();

    // Normally the same condition finds the lines too, so its column must exist in the line table
    // and must not also be a column of TBRESOURCE, which would make the name ambiguous in the
    // join.
    TSqlFilter lines = filter;
    if (m_kind->linesByNumber) {
        if (!hasHeader)
            return false;
        // Here the condition has to fit the header alone; the lines are found by the number read
        // from that header.
        lines = {QStringLiteral("D.") + QLatin1String(m_kind->numberColumn) + QStringLiteral("=?"), {number}};
    }
    // The left join keeps a line whose material is not in TBRESOURCE, with its material fields
    // null. The RPT_ aliases hold the material's columns apart from columns of the same name in
    // D.*. One arg call fills both placeholders, so a percent sign in the filter is not taken for
    // another placeholder.
    DetailQuery = DbOp->OpenQuery(
        QStringLiteral("SELECT D.*, R.RESNO AS RPT_RESNO, R.NAME AS RPT_NAME, R.SPEC AS RPT_SPEC, R.UNT AS RPT_UNT, "
                       "R.RESTYPE AS RPT_RESTYPE FROM %1 D LEFT JOIN TBRESOURCE R ON R.ID = D.RESID WHERE (%2) "
                       "ORDER BY D.SEQ")
            .arg(QLatin1String(m_kind->lineTable), lines.Sql),
        lines.Params);
    if (!DetailQuery)
        return false;

    // Counts the records in SEQ order and does not print SEQ itself: lines with SEQ 1, 3 and 7 are
    // numbered 1, 2 and 3.
    int position = 0;
    double total = 0;
    for (DetailQuery->First(); !DetailQuery->Eof(); DetailQuery->Next()) {
        ++position;
        AppendReportRow(*DetailTable);
        for (const auto &f : m_kind->detail) {
            const QString source = QString::fromUtf8(f.source);
            QVariant v;
            if (source.isEmpty())
                continue;
            if (source == QLatin1String("#"))
                v = f.type == rftString ? QVariant(QString::number(position)) : QVariant(position);
            else if (source == QLatin1String("@"))
                v = number;
            else if (source.startsWith(QLatin1String("=QP")))
                v = LineAmount(*DetailQuery, source == QLatin1String("=QPD"));
            else if (source.startsWith(QLatin1Char('$')))
                v = ColumnValue(*DetailQuery, QStringLiteral("RPT_") + source.mid(1));
            else
                v = ColumnValue(*DetailQuery, source);
            SetField(*DetailTable, f, v);
            // Each kind's line list has one 金额 field; a second would count the lines twice. The
            // unrounded value is added, so rounding happens once, when the total is printed.
            if (qstrcmp(f.name, "金额") == 0)
                total += v.toDouble();
        }
        DetailTable->Post();
    }
    if (hasHeader) {
        MasterQuery->First();
        AppendReportRow(*MasterTable);
        for (const auto &f : m_kind->master) {
            const QString source = QString::fromUtf8(f.source);
            // Has to be tested before the general $ branch, because MasterSpecial does not know
            // this mark and would return nothing. Lines of 45 and 7.5 give the text 52.50.
            if (source == QLatin1String("$TOTAL"))
                SetField(*MasterTable, f, QString::number(total, 'f', 2));
            else if (source.startsWith(QLatin1Char('$')))
                SetField(*MasterTable, f, MasterSpecial(source, number));
            else if (!source.isEmpty())
                SetField(*MasterTable, f, ColumnValue(*MasterQuery, source));
        }
        MasterTable->Post();
    }
    MasterTable->First();
    DetailTable->First();
    return true;
}

} // namespace senvara::reports
