#pragma once
// Base of the summary reports that the catalogue window ("报表汇总") runs, and the user SQL report.
//
// TRptSearchInfo is the window's condition panel as one record, read again before every run. TRptSumBase hands
// every report the one-row condition table "条件", the project numbers of the chosen project's subtree and the
// statements of user reports with their "!" placeholders bound. TRptSumSQL is the report of every entry of kind
// "SQL数据模板": its master and detail statements (or a master value list "名称=值\名称=值") give "主表" and "明细表".
//
// A user statement never receives a condition as SQL text: a placeholder inside the statement's own quotes
// ("A.PRONO IN ('!PRONO')", "'%!RESNAME%'") makes that whole literal one bound value, and a placeholder standing
// alone ("!BEGINDATE") becomes a bound value of its own. Catalogue reports only read: a statement must be one
// SELECT (or WITH ... SELECT) and runs in a transaction that cannot write.
#include "DB/Engine/ReadOnlyQuery.h"
#include "document/DocModules.h"
#include "document/FigureRights.h"
#include "reports/RptData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class QWidget;

namespace senvara::rptsum {

class TRunCancel;

struct TRptSearchInfo {
    QString ProID;   // the picked project's identifier (empty when none was picked or the name was typed over)
    QString ProName; // the project name box
    QString ProNo;   // the picked project's number
    QString LibNo;
    QDateTime BeginDate;
    QDateTime EndDate;
    bool DateChecked = false; // "时间过滤"
    QString BeginDateSQL;     // the start date "yyyy-mm-dd 00:00:00.000" in quotes (as the template shows it)
    QString EndDateSQL;       // the end date "yyyy-mm-dd 23:59:59.000" in quotes
    QString RecNo;
    QString ResNo;
    QString ResName;
    QString ResType;
    QString SupplierName;
    QString SupplierID;
    QString Handled;
    QString MatStaff;
    QString Site;
    QString Department;
    int TypeLevel = -1; // 1 to 5, -1 for none

    // Fills the two date fields and their quoted texts.
    void SetDates(const QDate &begin, const QDate &end);
};

// A statement with its values bound in place of the placeholders.
struct TBoundStatement {
    QString Sql;
    QVariantList Params;
};

// The twelve placeholders, found in any letter case.
const QStringList &Placeholders();
// Whether the text names the placeholder (any letter case).
bool NamesPlaceholder(const QString &text, const QString &placeholder);
// The statement with every placeholder bound: a string literal holding placeholders becomes one bound value (its
// text with the placeholders replaced by their values), a placeholder outside quotes a bound value of its own (the
// dates as date-times: the start of the start day, the last moment of the end day). Nothing else of the statement
// changes, its letter case included.
TBoundStatement BindPlaceholders(const QString &statement, const TRptSearchInfo &info);
// A value list or other text with the placeholders replaced by their values as text.
QString ReplacePlaceholderText(const QString &text, const TRptSearchInfo &info);

// Catalogue statements only read (DB/Engine/ReadOnlyQuery.h).
using db::IsRowStatement;
using db::OpenReadOnly;

// The template file of a catalogue entry: its name with no path in it (separators, drive colons, wildcard and
// control characters become "_", leading dots go) plus the template extension; empty when nothing of the name is
// left. Running an entry and copying a template for it both use this name, so the copy is the file the run reads
// and neither ever leaves the report folder.
QString TemplateFileName(const QString &entryName);

// The project numbers of the project and every project below it that is not disabled, depth first with the
// project last; every project that is not disabled when proId is empty.
QStringList ProjectSubtree(db::TIntfDbOp &db, const QString &proId, const QString &proNo);

// A material category met by TRptSumBase::WalkCategories: the category, its depth (1 at the top) and the category
// its materials group under.
struct TCategoryVisit {
    QString Id, Name;
    int Depth = 0;
    bool Grouped = false; // false above the grouping depth
    QString GroupId, GroupName;
};

class TRptSumBase : public reports::TRptData {
public:
    explicit TRptSumBase(const reports::TDataSetArray &dataSets);
    ~TRptSumBase() override;

    // Called before every run with the window's conditions just read; a report refuses conditions it cannot work
    // with by a hint and false.
    virtual bool CheckConditions(const TRptSearchInfo &info);
    // The document kinds whose lines the report lists: while the user's rights withhold any of those kinds' price or
    // amount, the report's price or amount fields are blank in its every print (none: the report's figures are no
    // one kind's, and follow the catalogue's rights of the entry alone).
    virtual QList<document::TDocModule> FigureKinds() const { return {}; }
    // The fields of a report that sets several kinds' sums side by side, or whose figure field the bare captions
    // 单价 / 金额 do not name, each blank in every print while the user's rights withhold its kinds' figure (none:
    // FigureKinds alone).
    virtual QList<document::TFigureField> FigureFields() const { return {}; }
    // The one-row condition table "条件" from the conditions.
    void FillConditionData();
    // The numbers of the chosen project's subtree (every project without one).
    QStringList GetProjectList();
    // "请选择项目！" and false when the conditions name no project.
    static bool RequireProject(const TRptSearchInfo &info);
    // A statement of this report, read-only and run so that the window's "取消" stops it; EDatabaseError without a
    // database.
    std::unique_ptr<platform::TDataSet> OpenRows(const QString &sql, const QVariantList &params);
    // The first moment of the period's start day and of the day after its end day, as bound values: a document
    // dated at midnight of the start day is in the period.
    QVariant PeriodStart() const;
    QVariant PeriodEnd() const;
    // " AND column >= ? AND column < ?" over the same whole days, the bounds appended to params.
    QString BindPeriod(const QString &column, QVariantList &params) const;
    // Walks the material categories (tbResIndex) depth first from the top, children in the categories' order, each
    // category once (one met again through a cycle of parents is not walked again). A category groups its
    // materials under itself at groupDepth (at every depth when it is -1), under its parent's group below that
    // depth and under none above it.
    void WalkCategories(int groupDepth, const std::function<void(const TCategoryVisit &)> &visit);

    std::unique_ptr<platform::TDataSet> CondTable;
    QWidget *SumForm = nullptr;
    const TRptSearchInfo *SearchInfo = nullptr;
    QString TemplateFile; // the entry's name + the template extension
    // The window's stop request: the report's reads run so that "取消" stops them (OpenReadOnlyCancellable);
    // without one they run to their end.
    TRunCancel *Cancel = nullptr;
};

class TRptSumSQL : public TRptSumBase {
public:
    explicit TRptSumSQL(const reports::TDataSetArray &dataSets);
    ~TRptSumSQL() override;

    bool CheckConditions(const TRptSearchInfo &info) override;
    bool PrepareData() override;
    // Fills the condition, master and detail tables from the two texts (placeholders still in them).
    bool FillData(const QString &master, const QString &detail);

    std::unique_ptr<platform::TDataSet> MasterTable;
    std::unique_ptr<platform::TDataSet> DetailTable;
    QString MasterSQL;
    QString DetailSQL;

private:
    void FillFromQuery(platform::TDataSet &table, const QString &statement);
    void FillFromValueList(platform::TDataSet &table, const QString &text);
};

// ---- the report classes the catalogue runs by name ----

using TRptSumFactory = std::function<std::unique_ptr<TRptSumBase>(const reports::TDataSetArray &dataSets)>;
// Registers a report class under its name (a later registration under the same name replaces it).
void RegisterSumReportClass(const QString &className, TRptSumFactory factory);
void UnregisterSumReportClass(const QString &className);
// The factory of the class (empty when none is registered).
TRptSumFactory SumReportClass(const QString &className);
// The classes the built-in catalogue names, in the window's order.
const QStringList &CatalogueReportClasses();

} // namespace senvara::rptsum
