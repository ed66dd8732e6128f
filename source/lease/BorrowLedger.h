#pragma once
// The tool borrow ledger ("工具借用归还往来帐"): what the tool borrows (tbMatBorrow KIND 1) lent out and the tool
// returns (KIND 2) brought back, for a project with every enabled project below it (a disabled sub-project and what
// lies below it are left out). Per material the quantities and values borrowed and returned, a value being the
// quantity at the price of the stock batch the line names (0 when that batch has no stock row); and per material
// its borrow and return lines. Both read the same lines under the same filter, so a material's lines always add up
// to its totals. The batch a line names is the batch of that number in the line's project and depot (tbBatchStock's
// key), never another project's batch of the same number.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::lease {

struct TBorrowLedgerFilter {
    QString proNo; // the project (blank: nothing is read)
    bool byDate = false;
    QDate from; // the lines' EDITDATE, both days whole, while byDate
    QDate to;
    QString resName;  // part of the material's name
    QString resType;  // part of its category
    QString borrower; // the line's borrower ("经手人")
    QString remark;   // the line's remark
    QString handled;  // the document's handler ("经办人")
    // the projects the user may see (nullopt: every project); the documents of the others are left out
    std::optional<QStringList> visibleProjects;
};

struct TBorrowLedgerRow {
    QString resId, resNo, name, spec, unt, resType;
    double qty = 0, total = 0;         // borrowed
    double backQty = 0, backTotal = 0; // returned
    // the average prices (0 without a quantity)
    double Price() const { return qty != 0 ? total / qty : 0; }
    double BackPrice() const { return backQty != 0 ? backTotal / backQty : 0; }
};

struct TBorrowLedgerLine {
    QString proName;
    QString kind; // "借用单" or "归还单"
    QDate date;   // the document's date
    QString recNo, orgRecNo, recName;
    double qty = 0, price = 0;
    QString handled, borrower, remark;
    double Total() const { return qty * price; }
};

// Per material, by material number. Raises db::EDatabaseError when the read fails.
std::vector<TBorrowLedgerRow> ReadBorrowLedger(db::TIntfDbOp &db, const TBorrowLedgerFilter &filter);
// The lines of one material, by date and number.
std::vector<TBorrowLedgerLine> ReadBorrowLedgerLines(db::TIntfDbOp &db, const TBorrowLedgerFilter &filter,
                                                     const QString &resId);

} // namespace senvara::lease
