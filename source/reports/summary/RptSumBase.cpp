/*
 * Gives the summary reports their common ground and runs the reports that are defined only by SQL
 * text. A run starts with CheckConditions, which keeps a pointer to the search conditions; the
 * condition table, the period bounds, the project list and the placeholder values are all read
 * through that pointer afterwards. Statements have their "!NAME" placeholders turned into bound
 * parameters, are opened read-only, and their rows are copied into the master and detail tables
 * the template prints. A separate registry maps class names to the factories that make reports.
 */
#include "reports/summary/RptSumBase.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/ReadOnlyQuery.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/report/ReportTemplate.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "reports/RptTreeListReceipt.h"
#include "reports/summary/CancellableRead.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;

namespace {

// The names here must agree with PlaceholderText and Placeholders(): one added only here would
// match and be replaced by empty text. No name is the beginning of another, so their order in the
// pattern does not matter. There is no word boundary at the end, so letters following a name stay
// in the text behind the value.
const QRegularExpression &PlaceholderPattern()
{
    static const QRegularExpression re(
        QStringLiteral("!(PROID|PRONO|LIBNO|BEGINDATE|ENDDATE|RECNO|RESNAME|SUPPLIERID|HANDLED|MATSTAFF|SITE|"
                       "DEPARTMENT)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Only the day of d is used, its time of day is dropped. The time text is appended as it stands,
// so it has to bring its own leading space.
QString DayText(const QDateTime &d, const char *time)
{
    return d.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(time);
}

// The value a placeholder stands for, as text (a date as its plain date-time text, without quotes).
QString PlaceholderText(const QString &name, const TRptSearchInfo &info)
{
    // The pattern ignores case and hands over the text as written, so "!ProNo" has to be folded
    // before the comparisons.
    const QString n = name.toUpper();
    if (n == QLatin1String("!PROID"))
        return info.ProID;
    if (n == QLatin1String("!PRONO"))
        return info.ProNo;
    if (n == QLatin1String("!LIBNO"))
        return info.LibNo;
    if (n == QLatin1String("!BEGINDATE"))
        return DayText(info.BeginDate, " 00:00:00.000");
    if (n == QLatin1String("!ENDDATE"))
        return DayText(info.EndDate, " 23:59:59.000");
    if (n == QLatin1String("!RECNO"))
        return info.RecNo;
    if (n == QLatin1String("!RESNAME"))
        return info.ResName;
    if (n == QLatin1String("!SUPPLIERID"))
        return info.SupplierID;
    if (n == QLatin1String("!HANDLED"))
        return info.Handled;
    if (n == QLatin1String("!MATSTAFF"))
        return info.MatStaff;
    if (n == QLatin1String("!SITE"))
        return info.Site;
    if (n == QLatin1String("!DEPARTMENT"))
        return info.Department;
    return QString();
}

// The bound value of a placeholder that stands alone in a statement.
QVariant PlaceholderValue(const QString &name, const TRptSearchInfo &info)
{
    // Dates are bound as date-time values over whole days, whatever time the conditions carry. The
    // end is the day's last millisecond, while the text form above stops at 23:59:59.000.
    const QString n = name.toUpper();
    if (n == QLatin1String("!BEGINDATE"))
        return db::TIntfDbOp::DateTimeParam(QDateTime(info.BeginDate.date(), QTime(0, 0)));
    if (n == QLatin1String("!ENDDATE"))
        return db::TIntfDbOp::DateTimeParam(QDateTime(info.EndDate.date(), QTime(23, 59, 59, 999)));
    return PlaceholderText(name, info);
}

} // namespace

// EndDate holds midnight at the start of the last day, not its end; code that needs the whole day
// has to extend it, as PeriodEnd does. The two SQL texts already carry their quotes.
void TRptSearchInfo::SetDates(const QDate &begin, const QDate &end)
{
    BeginDate = QDateTime(begin, QTime(0, 0));
    EndDate = QDateTime(end, QTime(0, 0));
    BeginDateSQL = QLatin1Char('\'') + DayText(BeginDate, " 00:00:00.000") + QLatin1Char('\'');
    EndDateSQL = QLatin1Char('\'') + DayText(EndDate, " 23:59:59.000") + QLatin1Char('\'');
}

const QStringList &Placeholders()
{
    static const QStringList names = {
        QStringLiteral("!PROID"),     QStringLiteral("!PRONO"),      QStringLiteral("!LIBNO"),
        QStringLiteral("!BEGINDATE"), QStringLiteral("!ENDDATE"),    QStringLiteral("!RECNO"),
        QStringLiteral("!RESNAME"),   QStringLiteral("!SUPPLIERID"), QStringLiteral("!HANDLED"),
        QStringLiteral("!MATSTAFF"),  QStringLiteral("!SITE"),       QStringLiteral("!DEPARTMENT"),
    };
    return names;
}

// A plain search of the raw text: a placeholder inside a quoted literal counts as well, so
// CheckConditions asks for its value too.
bool NamesPlaceholder(const QString &text, const QString &placeholder)
{
    return text.contains(placeholder, Qt::CaseInsensitive);
}

// One pass from left to right, copying the text between matches: with project number 7,
// "A!PRONO-B" becomes "A7-B". Inserted values are not searched again, so a value that itself
// contains "!PRONO" stays as it is. Nothing is quoted or escaped here; for SQL the result has to
// be bound, as BindPlaceholders does.
QString ReplacePlaceholderText(const QString &text, const TRptSearchInfo &info)
{
    QString out;
    int last = 0;
    auto it = PlaceholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += PlaceholderText(m.captured(0), info);
        last = int(m.capturedEnd());
    }
    return out + text.mid(last);
}

// Sql and Params grow together, so the order of the marks is the order of the values. With
// material name "steel" and project number "07", NAME LIKE '%!RESNAME%' AND PRONO=!PRONO becomes
// NAME LIKE ? AND PRONO=? with the values "%steel%" and "07".
TBoundStatement BindPlaceholders(const QString &statement, const TRptSearchInfo &info)
{
    TBoundStatement bound;
    db::WalkStatement(statement, [&](db::TStatementPiece kind, const QString &text, const QString &content) {
        if (kind == db::TStatementPiece::Literal) {
            // A mark inside quotes would be ordinary text to the database, so the whole literal,
            // quotes included, gives way to one mark and its filled-in content becomes the value.
            // A quoted date placeholder is therefore bound as text, a bare one as a date-time.
            if (PlaceholderPattern().match(content).hasMatch()) {
                bound.Sql += QLatin1Char('?');
                bound.Params << ReplacePlaceholderText(content, info);
            } else {
                bound.Sql += text;
            }
            return;
        }
        // Copied untouched: a placeholder in such a piece is not replaced and adds no parameter.
        if (kind == db::TStatementPiece::Other) {
            bound.Sql += text;
            return;
        }
        // Match positions count from the start of this piece, not of the statement, so the copy
        // position starts again at zero.
        int last = 0;
        auto it = PlaceholderPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            bound.Sql += text.mid(last, m.capturedStart() - last);
            bound.Sql += QLatin1Char('?');
            bound.Params << PlaceholderValue(m.captured(0), info);
            last = int(m.capturedEnd());
        }
        bound.Sql += text.mid(last);
    });
    return bound;
}

QString TemplateFileName(const QString &entryName)
{
    QString name = entryName.trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // Done after the replacement, so "../x" first becomes ".._x" and then "_x".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A name of nothing but dots or blanks gives an empty result instead of a bare extension.
    if (name.trimmed().isEmpty())
        return QString();
    return name + QLatin1String(platform::kReportTemplateExtension);
}

// The ID only decides, together with the number, whether a project is chosen; the subtree is found
// by number. If either is blank, the list is every project not disabled, a null DISABLE counting
// as enabled. An empty list also results when the query gives no row set, and the stock flow
// report then writes no lines.
QStringList ProjectSubtree(db::TIntfDbOp &db, const QString &proId, const QString &proNo)
{
    QStringList list;
    std::unique_ptr<TDataSet> rows;
    if (proId.trimmed().isEmpty() || proNo.trimmed().isEmpty()) {
        rows =
            db.OpenQuery(QStringLiteral("SELECT PRONO FROM tbProjectInfo WHERE COALESCE(DISABLE,0)<>1 ORDER BY PRONO"));
    } else {
        const purchase::TProjectScope scope = purchase::ProjectScope(proNo, true);
        rows = db.OpenQuery(scope.With + QStringLiteral("SELECT PRONO FROM SCOPE"), scope.Params);
    }
    if (!rows)
        return list;
    for (rows->First(); !rows->Eof(); rows->Next())
        list << rows->Fields(0).AsString().trimmed();
    // the chosen project last, after the projects below it
    if (!proNo.trimmed().isEmpty() && list.removeAll(proNo.trimmed()) > 0)
        list << proNo.trimmed();
    return list;
}

// ---- TRptSumBase ----

TRptSumBase::TRptSumBase(const TDataSetArray &dataSets) : TRptData(dataSets), CondTable(std::make_unique<TDataSet>()) {}

TRptSumBase::~TRptSumBase() = default;

// Keeps the address, not a copy: info must outlive the checks and the whole preparation that
// follows. The base refuses nothing; derived classes call it first and then add their own
// conditions.
bool TRptSumBase::CheckConditions(const TRptSearchInfo &info)
{
    SearchInfo = &info;
    return true;
}

// FieldList is shared with the report's other tables, which clear it for their own fields, so the
// condition table has to be built before the list is reused.
void TRptSumBase::FillConditionData()
{
    if (!SearchInfo)
        return;
    const TRptSearchInfo &s = *SearchInfo;
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    const std::pair<const char *, int> fields[] = {
        {"工程编号", 50}, {"工程名称", 100}, {"开始时间", 10}, {"结束时间", 10}, {"材料编号", 50},
        {"材料名称", 50}, {"材料类别", 50},  {"供应商", 100},  {"供应商ID", 16}, {"经办人", 50},
        {"领料人", 50},   {"施工部位", 50},  {"部门", 50},
    };
    for (const auto &[name, size] : fields)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    BuildDataSet(QStringLiteral("ID"), CondTable.get());
    AppendReportRow(*CondTable);
    // Ten characters, the size given to the two date fields.
    const auto day = [](const QDateTime &d) { return d.date().toString(QStringLiteral("yyyy-MM-dd")); };
    const QString values[] = {s.ProNo,    s.ProName, day(s.BeginDate), day(s.EndDate), s.ResNo,
                              s.ResName,  s.ResType, s.SupplierName,   s.SupplierID,   s.Handled,
                              s.MatStaff, s.Site,    s.Department};
    // Fields and values are paired by position alone, thirteen of each. The loop counts the
    // fields, so a field added without its value in the same place would shift the pairs or read
    // past the end.
    for (size_t i = 0; i < std::size(fields); ++i)
        SetReportText(*CondTable, QString::fromUtf8(fields[i].first), values[i]);
    CondTable->Post();
}

// Both name and number must be non-blank. The hint is shown here, so a caller only has to pass the
// refusal on.
bool TRptSumBase::RequireProject(const TRptSearchInfo &info)
{
    if (!info.ProName.trimmed().isEmpty() && !info.ProNo.trimmed().isEmpty())
        return true;
    platform::HintBox(QStringLiteral("请选择项目！"));
    return false;
}

// Does not return null: a missing connection or row set is thrown as a database error, which is
// why callers such as WalkCategories use the rows without a test. With Cancel set, the read can be
// broken off through it.
std::unique_ptr<TDataSet> TRptSumBase::OpenRows(const QString &sql, const QVariantList &params)
{
    if (!DbOp)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    std::unique_ptr<TDataSet> rows =
        Cancel ? OpenReadOnlyCancellable(*DbOp, sql, params, *Cancel) : OpenReadOnly(*DbOp, sql, params);
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return rows;
}

QVariant TRptSumBase::PeriodStart() const
{
    const QDate day = SearchInfo ? SearchInfo->BeginDate.date() : QDate();
    return platform::TSqlDialect::DateTimeParam(QDateTime(day, QTime(0, 0)));
}

// The midnight after the last day, so it is an exclusive bound: for a period ending on the 31st it
// is 00:00 on the 1st, and "<" takes in every time on the 31st.
QVariant TRptSumBase::PeriodEnd() const
{
    const QDate day = SearchInfo ? SearchInfo->EndDate.date() : QDate();
    return platform::TSqlDialect::DateTimeParam(QDateTime(day.addDays(1), QTime(0, 0)));
}

// Values go onto the end of params, so the returned condition must stand in the statement after
// whatever the earlier values belong to. Without conditions it is empty and params stay unchanged.
QString TRptSumBase::BindPeriod(const QString &column, QVariantList &params) const
{
    QString sql;
    if (SearchInfo)
        purchase::AddDayBounds(sql, params, column, SearchInfo->BeginDate.date(), SearchInfo->EndDate.date());
    return sql;
}

// Visits parents before their children. A groupDepth of -1 makes each category its own group;
// otherwise those at that depth are groups and deeper ones inherit. With 2, a category at depth 1
// has an empty GroupId, one at depth 2 has its own, and one at depth 3 carries that of its parent.
// The stock flow report skips categories with an empty GroupId.
void TRptSumBase::WalkCategories(int groupDepth, const std::function<void(const TCategoryVisit &)> &visit)
{
    struct TCategory {
        QString id, name;
    };
    QHash<QString, QList<TCategory>> children; // parent -> children in SEQ order
    {
        std::unique_ptr<TDataSet> rows =
            OpenRows(QStringLiteral("SELECT ID,PARENTID,NODENAME FROM tbResIndex ORDER BY SEQ,ID"), {});
        for (rows->First(); !rows->Eof(); rows->Next())
            children[rows->Value(1).toString().trimmed()]
                << TCategory{rows->Value(0).toString().trimmed(), rows->Value(2).toString().trimmed()};
    }
    // Each ID is visited once. Without this a repeated ID would be reported twice, and a row with
    // ID "-1" under parent "-1" would recurse without end.
    QSet<QString> walked;
    std::function<void(const QString &, int, const TCategoryVisit &)> walk = [&](const QString &parentId, int depth,
                                                                                 const TCategoryVisit &parent) {
        for (const TCategory &c : children.value(parentId)) {
            if (walked.contains(c.id))
                continue;
            walked.insert(c.id);
            TCategoryVisit v;
            v.Id = c.id;
            v.Name = c.name;
            v.Depth = depth;
            if (groupDepth == -1 || groupDepth == depth) {
                v.Grouped = true;
                v.GroupId = c.id;
                v.GroupName = c.name;
            } else {
                v.Grouped = parent.Grouped;
                v.GroupId = parent.GroupId;
                v.GroupName = parent.GroupName;
            }
            visit(v);
            // v is handed down as the parent, which is how a group reaches all levels below it.
            walk(c.id, depth + 1, v);
        }
    };
    // Top categories have "-1" as their parent and count as depth 1. A category whose chain of
    // parents does not lead there is not visited.
    walk(QStringLiteral("-1"), 1, TCategoryVisit{});
}

QStringList TRptSumBase::GetProjectList()
{
    if (!DbOp || !SearchInfo)
        return {};
    return ProjectSubtree(*DbOp, SearchInfo->ProID, SearchInfo->ProNo);
}

// ---- TRptSumSQL ----

TRptSumSQL::TRptSumSQL(const TDataSetArray &dataSets)
    : TRptSumBase(dataSets), MasterTable(std::make_unique<TDataSet>()), DetailTable(std::make_unique<TDataSet>())
{}

TRptSumSQL::~TRptSumSQL() = default;

// MasterSQL and DetailSQL must be set before this call. Only conditions that a statement names are
// demanded, and the first one missing shows its hint and ends the check. The remaining
// placeholders may be empty and are then filled with empty text.
bool TRptSumSQL::CheckConditions(const TRptSearchInfo &info)
{
    TRptSumBase::CheckConditions(info);
    for (const QString &text : {MasterSQL, DetailSQL}) {
        if ((NamesPlaceholder(text, QStringLiteral("!PROID")) || NamesPlaceholder(text, QStringLiteral("!PRONO"))) &&
            (info.ProName.trimmed().isEmpty() || info.ProNo.isEmpty())) {
            platform::HintBox(QStringLiteral("请选择项目！"));
            return false;
        }
        if (NamesPlaceholder(text, QStringLiteral("!LIBNO")) && info.LibNo.trimmed().isEmpty()) {
            platform::HintBox(QStringLiteral("请选择仓库！"));
            return false;
        }
        if ((NamesPlaceholder(text, QStringLiteral("!BEGINDATE")) ||
             NamesPlaceholder(text, QStringLiteral("!ENDDATE"))) &&
            !info.DateChecked) {
            platform::HintBox(QStringLiteral("请勾选时间！"));
            return false;
        }
    }
    return true;
}

bool TRptSumSQL::PrepareData()
{
    TemplatePath = TemplatePathOfFile(TemplateFile);
    if (!FillData(MasterSQL, DetailSQL))
        return false;
    // the entry's own statements: what the user's rights withhold of the kinds they read is blank
    if (MasterTable->FieldCount() > 0)
        AddStatementDataSet(MasterTable.get(), QStringLiteral("主表"), MasterSQL);
    // A blank detail statement leaves this table without fields, and it is then not registered for
    // the template.
    if (DetailTable->FieldCount() > 0)
        AddStatementDataSet(DetailTable.get(), QStringLiteral("明细表"), DetailSQL);
    return true;
}

// Trouble with a query arrives as an exception, not as a false result.
bool TRptSumSQL::FillData(const QString &master, const QString &detail)
{
    FillConditionData();
    // nothing of an earlier run stays
    for (TDataSet *t : {MasterTable.get(), DetailTable.get()}) {
        t->Close();
        t->ClearFields();
    }
    if (!master.trimmed().isEmpty()) {
        // The word SELECT anywhere in the master text, in any case, makes it a query; other text
        // is taken as a list of values and needs no database. The detail text has no such choice
        // and is run as a query.
        if (master.contains(QLatin1String("SELECT"), Qt::CaseInsensitive))
            FillFromQuery(*MasterTable, master);
        else
            FillFromValueList(*MasterTable, master);
    }
    if (!detail.trimmed().isEmpty())
        FillFromQuery(*DetailTable, detail);
    return true;
}

void TRptSumSQL::FillFromQuery(TDataSet &table, const QString &statement)
{
    if (!DbOp)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // Stands in when no conditions were set, so placeholders still resolve, to empty values.
    static const TRptSearchInfo none;
    const TBoundStatement bound = BindPlaceholders(statement, SearchInfo ? *SearchInfo : none);
    std::unique_ptr<TDataSet> rows = Cancel ? OpenReadOnlyCancellable(*DbOp, bound.Sql, bound.Params, *Cancel)
                                            : OpenReadOnly(*DbOp, bound.Sql, bound.Params);
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    FillReportTableFromRows(*this, table, *rows);
}

void TRptSumSQL::FillFromValueList(TDataSet &table, const QString &text)
{
    static const TRptSearchInfo none;
    FillReportTableFromHeader(*this, table, ReplacePlaceholderText(text, SearchInfo ? *SearchInfo : none));
}

// ---- the registry of report classes ----

namespace {
// Built on first use, so a class can register during static initialisation whatever the order in
// which source files are initialised.
QHash<QString, TRptSumFactory> &Registry()
{
    static QHash<QString, TRptSumFactory> classes;
    return classes;
}
} // namespace

// Registering a name again replaces its factory. Names are trimmed here and on lookup, but their
// case counts.
void RegisterSumReportClass(const QString &className, TRptSumFactory factory)
{
    Registry().insert(className.trimmed(), std::move(factory));
}

void UnregisterSumReportClass(const QString &className)
{
    Registry().remove(className.trimmed());
}

// An unknown name gives a default-constructed factory, so the result has to be tested before it is
// called.
TRptSumFactory SumReportClass(const QString &className)
{
    return Registry().value(className.trimmed());
}

// A list of names only: being in it does not register a class, and SumReportClass does not consult
// it.
const QStringList &CatalogueReportClasses()
{
    static const QStringList names = {
        QStringLiteral("TRptSFCReceipt"),
        QStringLiteral("TRptSFCReceiptEx"),
        QStringLiteral("TRptGYSWLDZ1Receipt"),
        QStringLiteral("TRptGYSWLDZ2Receipt"),
        QStringLiteral("TRptGYSWLDZ21Receipt"),
        QStringLiteral("TRptInLibDetailReceipt"),
        QStringLiteral("TRptStockSumReceipt"),
        QStringLiteral("TRptAllocationDetailReceipt"),
        QStringLiteral("TRptBGZReceipt"),
        QStringLiteral("TRptOutLibDepartReceipt"),
        QStringLiteral("TRptPayTotal"),
        QStringLiteral("TRptPayTotal1Ex"),
        QStringLiteral("TRptPayTotal1"),
        QStringLiteral("TRptSumSQL"),
        QStringLiteral("TRptOutLibDetailReceipt"),
        QStringLiteral("TRptTHDetailReceipt"),
        QStringLiteral("TRptFLDetailReceipt"),
        QStringLiteral("TRptProjectSum"),
    };
    return names;
}

} // namespace senvara::rptsum
