#pragma once
// The proofs of the paid amounts: a fresh database of either backend with the payment tables and the tables of
// every kind of paid document (stock-ins and returns, other fees, supplier opening balances, fee vouchers,
// advances), the payment manager on it, and the documents a case pays. What a target has been paid is read back
// from its own column and compared with what the test itself worked out from the payments it made.
#include "DB/Engine/InstAdoOp.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessagePresenter.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

namespace financetest {

// A document a payment line pays.
enum class TargetKind { StockIn, Return, OtherFee, Opening, Voucher, Advance };
const char *TargetKindName(TargetKind kind);

struct Target {
    TargetKind kind;
    QString no;
    double total = 0; // the document's own total, positive
};

// One line of a payment as the test writes it: the paid document and this payment's amount and discount, both as
// the user types them for that kind (negative for returns and advances).
struct Pay {
    QString no;
    double amount = 0;
    double discount = 0;
};

class PaymentProof {
public:
    explicit PaymentProof(testenv::Backend backend);
    ~PaymentProof();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    testenv::TestDatabase &database() { return m_database; }
    senvara::db::TIntfDbOp &db() { return *m_op; }
    senvara::finance::TPayRecMan &man() { return *m_man; }
    senvara::platform::TScriptedPresenter &presenter() { return m_presenter->presenter(); }

    // ---- paid documents ----
    // Stores a paid document of that kind and total (an advance: a stored advance payment of that amount).
    Target Add(TargetKind kind, const QString &no, double total);
    const Target *Find(const QString &no) const;
    // A document stored by other means (a manager of its own) that payments may pay from here on.
    void Track(const Target &target) { m_targets << target; }
    // Forgets a document deleted meanwhile.
    void Forget(const QString &no);
    // The document's total changed (an advance or opening balance altered).
    void SetTotal(const QString &no, double total);
    const QList<Target> &Targets() const { return m_targets; }
    // What the document's own column says it has been paid (a return: positive; an advance: the part used).
    double Paid(const QString &no);
    // What the stored lines of stored payment documents pay on it (PAIDRECV + DISCOUNT, a return's positive).
    double PaidByLines(const QString &no);

    // ---- payments through the manager ----
    // A new payment document (kind 1 unless given) with these lines, saved; its number, empty when refused.
    QString NewPayment(const QList<Pay> &lines, int kind = senvara::finance::prkPayment);
    // The stored lines of a payment, replaced by these (stored lines keep their IDs), saved; false when refused.
    bool SavePayment(const QString &payRecNo, const QList<Pay> &lines);
    // The stored lines of a payment as the editor would show them.
    QList<senvara::finance::TPayLine> Lines(const QString &payRecNo);
    bool Approve(const QString &payRecNo);
    // Takes approval back, answering the question with Yes.
    bool Unaudit(const QString &payRecNo);
    bool Delete(const QString &payRecNo);

    // A line of a payment for a target, signed by its kind.
    senvara::finance::TPayLine LineFor(const Pay &pay) const;
    QVariant Value(const QString &sql, const QVariantList &params = {});

private:
    testenv::TestDatabase m_database;
    std::unique_ptr<senvara::platform::TScriptedPresenterScope> m_presenter;
    std::unique_ptr<senvara::db::TInstAdoOp> m_op;
    std::unique_ptr<senvara::finance::TPayRecMan> m_man;
    QList<Target> m_targets;
    bool m_ok = false;
    QString m_error;
};

} // namespace financetest
