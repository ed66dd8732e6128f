#pragma once
// The custody ledger ("保管账", the store keeper's stock card): for every material held in batch stock in the
// chosen project and the projects below it, a card of its movements: with "时间过滤" an opening line
// ("上期汇总": what came in and went out before the first day of the period), then one line per document line
// of the period (of every date without the box) with the running balance, a line per calendar month ("月计") and
// the cumulative line ("累计"). "材料编号" / "材料名称" narrow the cards and their opening to exactly that
// material.
//
// The opening sums and the lines are the stock terms of the settlement (settlement/StockTerms.h): the same
// lines, read as the stock ledger books them, so the last balance of a card over every date is the material's
// stock. What comes in: opening registrations and entries, stock-in, returns to the store, transfers in once
// booked, count surpluses, what the lease documents bring in, sales returns ("销售退货"), tools brought back
// ("工具归还"); what goes out: returns to the supplier, issues, transfers out, losses, count shortages (a count line
// at its average price), what the lease documents take out, sales ("销售", at the purchase price the sale took out of
// stock), tools lent out ("工具借用"); a depreciation's line stands twice as "折旧", out of its source batch and into
// its new one (tools and depreciations at their batches' prices). Every line is valued alike in
// the opening and on the card (a return to the supplier at quantity times price). A document dated at midnight of the
// first day belongs to the period, not to the opening. A day's receipts come before its issues, then the document
// numbers, so a balance never dips below what the stock held. The lines come as the database reads them (the report's
// streamed read), never held whole; a run stopped or failed part-way leaves neither materials nor cards behind.
#include "reports/summary/RptStockFlow.h"

namespace senvara::rptsum {

class TRptBGZReceipt : public TRptStockReport {
public:
    explicit TRptBGZReceipt(const reports::TDataSetArray &dataSets);
    ~TRptBGZReceipt() override;

    bool PrepareData() override;
    // The cards list the lines of every kind that moves stock at their prices: printed blank while the rights
    // withhold them of any such kind, as the material ledger's print.
    QList<document::TDocModule> FigureKinds() const override;

    platform::TDataSet *MaterialTable = nullptr; // "材料信息"; not owned
    platform::TDataSet *CardTable = nullptr;     // "明细"; not owned

private:
    bool HasTables() const override { return MaterialTable && CardTable; }
    void DefineFields() override;
    void LoadRows() override;
};

} // namespace senvara::rptsum
