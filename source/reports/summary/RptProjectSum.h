#pragma once
// The project material money summary ("项目材料金额"): one line per project with the money of every material
// document kind: budget, purchase plan, contract, opening registration, stock-in with its fees, issue, return to
// the supplier with its discount difference, return to the store, loss, transfers in and out, count result,
// present stock, consumption, supply, payments, advance payments and discounts. Needs no chosen project: without
// one it covers every project that is not disabled; with one, that project and the projects below it, each by
// itself. With "时间过滤" every figure but the present stock is the period's.
//
// The stock and purchasing figures are those of the company project cost summary (settlement/CostProjectSum.h,
// on the stock terms), so the two never disagree: a return to the supplier counts at what left the stock
// (quantity times price) and "退货折扣差" is what its discount gave up, so "本段供货金额" (stock-in less what the
// supplier took back at the discounted value) is stock-in - returns + discount difference; the count result is
// the count lines' surplus less their shortage at their average price, each line once; "入库其他费用" is what the
// stock-in documents total beyond their lines' amounts (the lines at their discount rate): the fees they added, a
// line's discount being no fee (it is not taken off the fees). The payments are summed per project from the payment
// documents (KIND 1 payments, 3 advances; the discounts of every kind), kept for a project without any stock
// document. A project whose figures add up to exactly nothing is left out (one whose only document is a count
// without a difference, say). Every read, the cost summary's too, is stoppable (the report's Cancel): a stopped run
// keeps nothing.
#include "reports/summary/RptStockFlow.h"

namespace senvara::rptsum {

class TRptProjectSum : public TRptStockReport {
public:
    explicit TRptProjectSum(const reports::TDataSetArray &dataSets);
    ~TRptProjectSum() override;

    bool PrepareData() override;
    // The budget's, the purchase plan's, the contract's and the opening registration's sums, each by its kind's
    // amount right; the stock's movements and the payments are the report's own.
    QList<document::TFigureField> FigureFields() const override;

    platform::TDataSet *MainTable = nullptr; // "数据"; not owned

private:
    bool HasTables() const override { return MainTable; }
    void DefineFields() override;
    void LoadRows() override;
};

} // namespace senvara::rptsum
