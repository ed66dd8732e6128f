#pragma once
// The receive-issue-balance report ("收发存表", and its compact twins "收发存表(简表)" and "月结报表"): for every
// material with a line of its documents in the chosen project and the projects below it up to the end of the period
// (a count line that found what the book held is none: a material only counted so is not listed), the quantity and
// amount of sixteen kinds of movement (the last two what the lease documents, the tools and the depreciations bring in
// and take out), each up to the
// start of the period ("ZSQ") and within it ("BQ"), in lines grouped by material category with a subtotal line per
// group and a total line.
//
// The sums are the stock terms of the settlement (settlement/StockTerms.h) read once for the project list, with
// their owner-supplied parts, so this report, the settlement and the custody ledger count every line alike:
// "ZSQ" is everything dated before the first day's 00:00 (a document dated at midnight of the first day belongs
// to the period only), "BQ" the period's whole days. The kinds count as the stock ledger books them: the opening
// stock is the registrations and the opening entries, a transfer in counts once it is booked (confirmed, or
// refused: the sender's lines come back), every approval state counts, a return to the supplier is valued at what
// left the stock (quantity times price, as every stock figure values it), a sale counts with the issues ("出库")
// and a sales return with the returns to the store ("返料"), both at the purchase price the sale moved; a tool lent
// out counts in "其他发出" and one brought back in "其他收入", and a depreciation's line in both (out of its source
// batch, into its new one), each at its batch's price; so opening + what came in - what went out is the stock at the
// end of the period, in quantity and in value.
//
// Grouping: the category tree (tbResIndex, in its SEQ order) walked from its top; "分类级次" (TypeLevel) n makes the
// categories of depth n the groups (deeper ones report under them, the materials of shallower ones are left out),
// none makes every category its own group; "材料类别" keeps only the groups of exactly that name. The lines are
// sorted on "类别排序" descending, case ignored: a group's material lines before its subtotal line, the total
// line last.
#include "reports/summary/RptSumBase.h"
#include "settlement/StockTerms.h"

namespace senvara::rptsum {

// The opener of the stock-term reads of a summary report: cancellable through the report's Cancel, read-only.
std::function<std::unique_ptr<platform::TDataSet>(const QString &, const QVariantList &)>
SumReportOpener(TRptSumBase &report);

// The sixteen kinds in the order of the report's columns.
const QStringList &StockFlowKinds();
// The sums of one kind for a material (window Before: "ZSQ", In: "BQ").
settlement::TTermSum StockFlowSum(const settlement::TTermSums &sums, const QString &resId, int kind,
                                  settlement::TTermWindow window);

// What the stock reports share: a run that needs a chosen project refuses without one ("请选择项目！"), and the
// fill: the condition table, the tables' fields, their rows.
class TRptStockReport : public TRptSumBase {
public:
    TRptStockReport(const reports::TDataSetArray &dataSets, bool needsProject);

    bool CheckConditions(const TRptSearchInfo &info) override;
    // False at once without a database or the tables handed over.
    bool FillData();

protected:
    virtual bool HasTables() const = 0;
    virtual void DefineFields() = 0;
    virtual void LoadRows() = 0;

private:
    bool m_needsProject;
};

class TRptSFCReceipt : public TRptStockReport {
public:
    explicit TRptSFCReceipt(const reports::TDataSetArray &dataSets);
    ~TRptSFCReceipt() override;

    bool PrepareData() override;

    platform::TDataSet *MainTable = nullptr; // the first table handed over; not owned
    QStringList KindList;

protected:
    bool HasTables() const override { return MainTable; }
    void DefineFields() override;
    void LoadRows() override;
    // Registers "条件" and "收发存表" (once per preparation).
    void RegisterDataSets();
};

// The compact twin: the entry's own template ("收发存表(简表)" when it has none), the same data.
class TRptSFCReceiptEx : public TRptSFCReceipt {
public:
    using TRptSFCReceipt::TRptSFCReceipt;
    bool PrepareData() override;
};

} // namespace senvara::rptsum
