#pragma once
// The four lease managers of the program (the workspace's TLeaseMan of lease in, lease-in return, lease out and
// lease-out return) driven the way their forms drive them: a document list and a line grid of the lease layout bound
// to each manager, a header filled by the test (number, lessor, handler, dates, calculation kind) and the manager's
// save, approval state, un-audit and deletion with the answers the test gives. Stock to lease out comes from the
// core fixture's receipts, so the ledger check replays everything.
#include "DocCoreFixture.h"
#include "document/DocResult.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeaseMan.h"
#include "support/StockReplay.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>

// Texts in the failures of the lease tests as they read.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace leasetest {

using senvara::document::TDocAnswers;
using senvara::document::TDocModule;
using senvara::document::TDocResult;

// A lease line: material number, depot, batch (the returns' and the lease-out's), quantity, daily rent, unit value,
// compensated quantity (a lease-in return's), source document (a return's), repair fee and repaired quantity.
struct LeaseLine {
    QString resNo;
    QString libNo;
    QString batchNo;
    double qty = 0;
    double daily = 0;
    double value = 0;
    double compensated = 0;
    QString source;
    double repair = 0;
    double repaired = 0;
};

class LeaseFixture : public doccoretest::DocCoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    senvara::lease::TLeaseMan *Lease(TDocModule module) const;
    senvara::platform::TdxTreeList &Lines(TDocModule module) const;
    // The other fees of a module that keeps them (lease in, lease-in return): the manager's fee editor on a grid of
    // the fee page's layout.
    senvara::lease::TLeaseFeeLines &Fees(TDocModule module) const { return Lease(module)->Fees(); }

    // A new document of the module with these lines; its number, empty when the save was refused, asked or failed
    // (result tells which).
    QString New(TDocModule module, const QList<LeaseLine> &lines, const TDocAnswers &answers = {},
                TDocResult *result = nullptr);
    // Shows the stored document, lets edit change its lines and saves; the save's result.
    TDocResult Alter(TDocModule module, const QString &docNo,
                     const std::function<void(senvara::platform::TdxTreeList &lines,
                                              const senvara::lease::TLeaseLineColumns &c)> &edit,
                     const TDocAnswers &answers = {});
    bool Show(TDocModule module, const QString &docNo);
    TDocResult Delete(TDocModule module, const QString &docNo, const TDocAnswers &answers = {});
    // The document's approval state set as the approval leaves it (2 approved), and taken back (un-audit).
    bool SetApproved(TDocModule module, const QString &docNo, int status = 2);
    bool Unaudit(TDocModule module, const QString &docNo);
    // A row of the lease layout holding the line.
    void FillLeaseRow(TDocModule module, senvara::platform::TdxTreeListNode *row, const LeaseLine &line);

    // ---- the group documents (stop, other fees, depreciation, tools) through their forms' managers ----
    senvara::lease::TLeaseGroupMan *Group(TDocModule module);
    senvara::platform::TdxTreeList &GroupLines(TDocModule module);
    // A new group document whose rows fill sets; its number, empty when refused (result says why).
    QString
    NewGroup(TDocModule module,
             const std::function<void(senvara::lease::TLeaseGroupMan &, senvara::platform::TdxTreeList &)> &fill,
             TDocResult *result = nullptr);
    // The stored document shown, its rows changed by edit and saved.
    TDocResult
    AlterGroup(TDocModule module, const QString &docNo,
               const std::function<void(senvara::lease::TLeaseGroupMan &, senvara::platform::TdxTreeList &)> &edit,
               const TDocAnswers &answers = {});
    // A line of a group document: a tool's batch, or a depreciation's source batch with its price and coefficient.
    senvara::platform::TdxTreeListNode *GroupRow(senvara::lease::TLeaseGroupMan &man, const QString &resNo,
                                                 const QString &libNo, double qty, const QString &batch,
                                                 double price = 0, double coeff = 0);

    // A new group document of one line (GroupRow); its number, empty when refused (result says why).
    QString NewGroupLine(TDocModule module, const QString &resNo, const QString &libNo, double qty,
                         const QString &batch, double price = 0, double coeff = 0, TDocResult *result = nullptr);

    // The batch of a stored lease-in (its lines' batch).
    QString BatchOf(const QString &leaseInNo);
    // A material's project stock in a depot (0 when none).
    double ProjectStock(const QString &libNo, const QString &resNo);

    QString m_supplierId;
    QString m_docNo;
    QDate m_leaseDate{2026, 12, 1};
    QDate m_backDate{2026, 12, 10};
    int m_calcKind = 0;

private:
    std::unique_ptr<senvara::platform::TdxTreeList> m_list[4];
    std::unique_ptr<senvara::platform::TdxTreeList> m_lines[4];
    std::unique_ptr<senvara::platform::TdxTreeList> m_fees[4];
};

// The hand-written stock of the lease documents: lease-ins and lease-out returns into stock, lease-outs and lease-in
// returns (with what they compensate) out of it, tool borrows out and tool returns in (a depreciation moves stock
// between batches only).
QList<testenv::ExpectedStockTerm> LeaseStockTerms();

} // namespace leasetest
