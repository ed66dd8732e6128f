#pragma once
// A project whose purchasing queries have something to show, stored straight into the program's database (the
// queries read stored lines; the stock ledger is not posted, so a test of these windows does not check it):
//   XM-01 一号楼 and below it XM-01-1 一号楼地下室; XM-02 二号楼 beside them with lines that must never count.
//   budgets     YS-01 (XM-01, 2026-03-01): GJ-001 100 @ 4000 (tender 110 @ 3900), SN-001 200 @ 450 (tender 180 @ 460),
//                                          a removed material 5 @ 1
//               YS-02 (XM-01, supplementary, compiled 2026-03-31 23:59:59.5): GJ-001 20 @ 4100, GJ-002 0 @ 3900
//               YS-03 (XM-01-1, 2026-04-02): SN-001 50 @ 440
//   requisitions SQ-01 (XM-01): GJ-001 120, SN-001 100;  SQ-02 (XM-01-1): SN-001 30
//   purchase plans CG-01 (XM-01, 2026-03-05): GJ-001 15 @ 4000, SN-001 150 @ 450, the removed material 1 @ 1;
//                  CG-02 (XM-01-1, 2026-03-31 23:59:59.5): SN-001 40 @ 445
//   contracts   HT-01 (XM-01, 华东建材有限公司, 2026-03-10): GJ-001 14 @ 3950, the removed material 1 @ 1;
//               HT-02 (XM-01, no supplier, 2026-03-31 23:59:59.5): SN-001 100 @ 450
//   stock-in    RK-01 (XM-01, 华东建材有限公司): GJ-001 12 @ 3980 at a 0.95 discount, SN-001 100 @ 450
//               TH-01 (XM-01, return to 华东建材有限公司): GJ-001 2 @ 3900
//               RK-02 (XM-01-1, 江南水泥厂): SN-001 60 @ 440;  TH-02 (XM-01, return to 江南水泥厂): SN-001 20 @ 450
//   transfers   into XM-01: GJ-001 30 @ 4000 received, GJ-001 7 pending; out of XM-01: GJ-001 10 @ 4000 received,
//               SN-001 5 refused
//   issues      CK-01 (XM-01): SN-001 250 @ 450; back to the store FL-01 (XM-01): SN-001 4 @ 450;
//               CK-02 (XM-01-1): GJ-001 3 @ 4000
//   XM-02       RK-09 GJ-001 1000 @ 1, CG-09 GJ-001 999 @ 1, YS-09 GJ-001 999 @ 1, SQ-09 GJ-001 999
#include "purchase/MaterialSums.h"
#include "support/ProgramFixture.h"

#include <QString>
#include <QStringList>

namespace testenv {

struct PurchaseQuerySeed {
    static inline const QString SubProNo = QStringLiteral("XM-01-1");
    static inline const QString SubProName = QStringLiteral("一号楼地下室");
    // the identifier budget, plan and contract lines carry for a material no longer in the library
    static inline const QString RemovedResId = QStringLiteral("GONE00000000001");
    static inline const QStringList BudgetPlans = {QStringLiteral("YS-01"), QStringLiteral("YS-02"),
                                                   QStringLiteral("YS-03")};
    static inline const QStringList PurchasePlans = {QStringLiteral("CG-01"), QStringLiteral("CG-02")};
    static inline const QStringList Contracts = {QStringLiteral("HT-01"), QStringLiteral("HT-02")};
};

// Stores the documents above (and the sub-project); false with a gtest failure when a statement failed.
bool SeedPurchaseQueries(TestProgram &app);

// What narrows an independent sum.
struct IndependentScope {
    QStringList ProNos;   // the projects counted (XM-01 and XM-01-1 when empty)
    QString BudgetPlanNo; // budget kinds of this plan only
    QString SupplierName; // received of stock-ins of this supplier name only
};

// The sum of a material's stored lines of the kind, computed here from every stored header and line (all rows
// read, joined and summed in C++, the rules of senvara::purchase::TSumKind), never through the shared reader.
senvara::purchase::TSum IndependentSum(TestProgram &app, senvara::purchase::TSumKind kind, const QString &resId,
                                       const IndependentScope &scope = {});

} // namespace testenv
