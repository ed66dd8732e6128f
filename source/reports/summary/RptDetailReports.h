#pragma once
// The line reports of the catalogue's group "入出库" (and "对账材料明细表" of "供应对账"): every line of the chosen
// project's stock-in and return documents (tbInLib), or of its issue and return-to-store documents (tbOutLib), one
// row per line, each row also carrying its material's net totals over the same selection, so that one dataset
// serves the line templates ("材料入库明细表") and the per-material ones ("材料入库汇总表").
//
//   class                     documents                           datasets
//   TRptInLibDetailReceipt    stock-in (+) and returns (-)        "条件", "供应商" (empty), "入库单据", "材料汇总"
//   TRptTHDetailReceipt       returns to the supplier only        the same
//   TRptOutLibDetailReceipt   issues (+) and returns to store (-) "条件", "领料班组" (empty), "出库单据", "材料汇总"
//   TRptFLDetailReceipt       returns to store only               the same
//
// The selection: the chosen project with the enabled projects below it (a project must be chosen); with
// "时间过滤" ticked the documents dated from the first day 00:00 to before the day after the last (a document
// dated at midnight of the first day is in); the supplier picked (stock-in side) or the department typed (issue
// side) narrows lines and totals; a material category narrows the lines (a material has one category, so the
// totals of a listed material are those of its listed lines). Every approval state and owner-supplied documents
// count. A return is valued as the stock reports value it: QUANTITY*PRICE, without its discount factor. "未付款"
// is what the document still owes its supplier (its total less what payments paid of it). Rows go by category, date and
// number; "对账材料明细表" lists them by date and number.
//
// "材料汇总" (our addition for the per-material templates): one row per listed material with its totals, in the
// order the materials first appear.
#include "reports/summary/RptSumBase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <utility>

namespace senvara::rptsum {

// Whether every table exists (a database that never stored such a document may not have its tables yet).
bool TablesExist(db::TIntfDbOp &db, const QStringList &tables);
// " IN (?,?,...)" for the values, which are appended to params; " IN (NULL)" (nothing) for none.
QString BindInList(const QStringList &values, QVariantList &params);

// What the list reports of a chosen project share: a project must be chosen ("请选择项目！" otherwise), and a run
// fills the condition table and the report's own tables and hands them to its template under their names, "条件"
// first. The main table is the window's first table (one of the report's own when it gave none).
class TRptProjectListReport : public TRptSumBase {
public:
    explicit TRptProjectListReport(const reports::TDataSetArray &dataSets);
    ~TRptProjectListReport() override;

    bool CheckConditions(const TRptSearchInfo &info) override;
    bool PrepareData() override;
    // False at once without a database; otherwise the tables defined and filled.
    bool FillData();
    virtual void DefineFields() = 0;
    virtual void LoadRows() = 0;

    platform::TDataSet *MainTable = nullptr;

protected:
    // The template's file name.
    virtual QString TemplateName() const = 0;
    // The report's datasets after "条件", in order: name and table.
    virtual QList<std::pair<QString, platform::TDataSet *>> Lists() = 0;
    // The table given the fields that add puts in the field list.
    void Build(platform::TDataSet *table, const std::function<void(reports::TRptFieldList &)> &add);
};

// The file of a template named without its extension.
QString TemplateFileOf(const char *name);

// What a pair of line reports reads.
struct TLineReportSide {
    const char *header;       // header table
    const char *lines;        // line table
    const char *numberColumn; // document number (header and lines)
    const char *dateColumn;   // document date
    const char *partyDataSet; // the empty category dataset ("供应商" / "领料班组")
    const char *lineDataSet;  // "入库单据" / "出库单据"
    const char *plusText;     // "单据类型" of KIND 1
    const char *minusText;    // of any other KIND
    const char *template_;    // default template (without the extension)
    bool inLib;               // stock-in side (supplier, brand, average price, unpaid, return discount)
};

class TRptLineDetailReceipt : public TRptProjectListReport {
public:
    TRptLineDetailReceipt(const reports::TDataSetArray &dataSets, const TLineReportSide &side, bool returnsOnly);
    ~TRptLineDetailReceipt() override;

    void DefineFields() override;
    void LoadRows() override;
    QList<document::TDocModule> FigureKinds() const override;

    std::unique_ptr<platform::TDataSet> CategoryTable;
    std::unique_ptr<platform::TDataSet> SummaryTable;
    const bool ReturnsOnly;

protected:
    QString TemplateName() const override;
    QList<std::pair<QString, platform::TDataSet *>> Lists() override;

private:
    const TLineReportSide &m_side;
};

class TRptInLibDetailReceipt : public TRptLineDetailReceipt {
public:
    explicit TRptInLibDetailReceipt(const reports::TDataSetArray &dataSets, bool returnsOnly = false);
};
class TRptTHDetailReceipt : public TRptInLibDetailReceipt {
public:
    explicit TRptTHDetailReceipt(const reports::TDataSetArray &dataSets) : TRptInLibDetailReceipt(dataSets, true) {}
};
class TRptOutLibDetailReceipt : public TRptLineDetailReceipt {
public:
    explicit TRptOutLibDetailReceipt(const reports::TDataSetArray &dataSets, bool returnsOnly = false);
};
class TRptFLDetailReceipt : public TRptOutLibDetailReceipt {
public:
    explicit TRptFLDetailReceipt(const reports::TDataSetArray &dataSets) : TRptOutLibDetailReceipt(dataSets, true) {}
};

// Registers a report class with the catalogue under its name.
template <class C>
void RegisterReportClass(const char *className)
{
    RegisterSumReportClass(QString::fromLatin1(className),
                           [](const reports::TDataSetArray &d) { return std::make_unique<C>(d); });
}

// Registers the four classes with the catalogue (and takes them out again).
void RegisterDetailReports();
void UnregisterDetailReports();

} // namespace senvara::rptsum
