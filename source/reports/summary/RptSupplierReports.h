#pragma once
// The supplier reconciliation reports of the catalogue heading "供应对账": what the contractor owes each supplier
// on the chosen project and the projects below it.
//
// - TRptGYSWLDZ1Receipt ("供应商往来帐(一)", template "供应商往来对账一"): per supplier its bought stock-ins and
//   returns (owner-supplied documents left out) with payable, paid and unpaid, the supplier's totals over all dates
//   and over the period ("BQ"); the period applies only while "时间过滤" is ticked.
// - TRptGYSWLDZ2Receipt ("供应商往来帐(二)", template "供应商往来对账二"): one row per project and supplier, the
//   stock-in of the period and cumulative, the payments of the period, what was paid and the advances, by the
//   document's date; owner-supplied stock-ins count. TRptGYSWLDZ21Receipt ("供应商往来帐(二)编制时间") dates the
//   stock-in side by the time of entry and counts nothing after the end of the period.
//
// A return counts negative in payable and paid alike. What a document has been paid is what the payments'
// write-back keeps in its own column (shell/PaidAmounts.h): PAIDMONEY of the stock-in or return, and of an advance
// TOTALAMOUNT − PAYAMOUNT is the part used up. Every project and supplier with stock-in or payments has its row,
// also where the supplier has stock-in on another project only. The period is whole days: from the first moment of
// the start day up to (not including) the day after the end day. Every value is bound.
#include "reports/summary/RptSumBase.h"

#include <QVariant>

namespace senvara::rptsum {

// What every report of the two heading's families shares: a chosen project and the project scope of the
// conditions (the cancellable reads and the period bounds are TRptSumBase's).
class TRptSupplierBase : public TRptSumBase {
public:
    using TRptSumBase::TRptSumBase;

    // "请选择项目！" and false without a picked project.
    bool CheckConditions(const TRptSearchInfo &info) override;

protected:
    // The statement of the chosen project's subtree as a WITH table "SCOPE(PRONO)" (put before the statement,
    // its values first among the parameters); empty when no project is in scope.
    struct TScope {
        QString With;
        QVariantList Params;
        bool Empty = true;
    };
    TScope ProjectScopeOf();
    // The amount and the paid amount of a stock-in document (alias A) signed by its kind: a return counts negative.
    static QString SignedTotal();
    static QString SignedPaid();
};

class TRptGYSWLDZ1Receipt : public TRptSupplierBase {
public:
    explicit TRptGYSWLDZ1Receipt(const reports::TDataSetArray &dataSets);
    bool PrepareData() override;

    std::unique_ptr<platform::TDataSet> SupplierTable; // "供应商": one row per supplier
    std::unique_ptr<platform::TDataSet> DocumentTable; // "入库单据": one row per stock-in or return

private:
    // "条件", "供应商" and "入库单据", in this order (also when nothing could be read)
    void RegisterDataSets();
};

class TRptGYSWLDZ2Receipt : public TRptSupplierBase {
public:
    explicit TRptGYSWLDZ2Receipt(const reports::TDataSetArray &dataSets);
    bool PrepareData() override;

    std::unique_ptr<platform::TDataSet> SupplierTable; // "供应商": one row per project and supplier

protected:
    // By the time of entry, nothing after the end of the period (TRptGYSWLDZ21Receipt).
    bool ByEntryTime = false;

private:
    // "条件" and "供应商" (also when nothing could be read)
    void RegisterDataSets();
};

class TRptGYSWLDZ21Receipt : public TRptGYSWLDZ2Receipt {
public:
    explicit TRptGYSWLDZ21Receipt(const reports::TDataSetArray &dataSets);
};

// Registers the three classes with the catalogue.
void RegisterSupplierReports();
void UnregisterSupplierReports();

} // namespace senvara::rptsum
