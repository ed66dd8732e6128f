#pragma once
// The supplier ledger ("供应商往来对账") in two halves: the summary side (SupplierBooksForm: the header filter, the
// project scope and the three summary grids) and the lower pages (SupplierBooksPages: the documents, materials,
// payments, payment lines, opening balances and invoices behind the focused summary row). They meet here: the
// summary side hands the pages the state its last summary query ran with and the key of the focused row.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace senvara::finance {

// What the last summary query ran with; the lower pages use these values, never the current controls.
struct TSupplierBooksQuery {
    QString SupplierID;      // the picked supplier (blank: every supplier)
    QString ProNo;           // the picked project number (blank: none)
    QStringList Scope;       // the project scope: the picked project's subtree with the picked project last, or every
                             // visible project when none is picked (or it is not visible); empty when none is visible
    bool Dated = false;      // 按时间 ticked
    QDateTime Begin, End;    // the first day at 00:00:00.000 and the last at 23:59:59.000 when dated
    bool PerProject = false; // 区分工程汇总

    // A dated query without a whole period (a day missing, or the end before the beginning): it lists nothing.
    bool EmptyPeriod() const { return Dated && (!Begin.isValid() || !End.isValid() || End.date() < Begin.date()); }
};

// The focused row of the active summary grid: its supplier and, when the row carries one, its project.
struct TSupplierBooksKey {
    QString SupplierID;
    QString ProNo;
};

} // namespace senvara::finance
