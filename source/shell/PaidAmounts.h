#pragma once
// The paid amounts of the documents that payment lines pay, rewritten from the stored lines.
//
// A paid document's paid amount is the sum of PAIDRECV + DISCOUNT over the lines of tbPayRecDetail that name it
// (RELATIONNO; a labour item by LABORCOSTSID) and belong to a stored payment document (tbPayRec). Where it goes:
//
//   group            kind text of the line      target
//   stock-in         "入库单"                   tbInLib KIND 1, PAIDMONEY
//   return           "退货单"                   tbInLib KIND 2, PAIDMONEY (kept positive: minus the sum)
//   other fee        "其他费"                   tbOtherFee, PAYABLE
//   advance          "预付款"                   tbPayRec KIND 3, PAYAMOUNT = TOTALAMOUNT + the sum (what is left)
//   opening balance  "期初账"                   tbSupplierBooksReg, PAYABLE (LASTDATE now)
//   labour           "人工费"                   tbLaborCosts by ID = LABORCOSTSID, PAYTOTAL
//   voucher          "凭证"                     tbProofRec, PAIDAMOUNT (PAYDATE now)
//
// A line of any other kind text (blank included) names no paid document: the write-back leaves it out.
//
// One routine serves every caller: the payment manager's save, approval, un-approval and deletion (the documents
// their old and new lines name) and the repairs (every document of every target). It runs inside the caller's
// transaction, one set-based statement per target table, and never reads an amount kept in memory. A target
// table (or its column) this database does not have is left out.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

namespace paid_kind {
inline const QString StockIn = QStringLiteral("入库单");
inline const QString Return = QStringLiteral("退货单");
inline const QString Advance = QStringLiteral("预付款");
inline const QString OtherFee = QStringLiteral("其他费");
inline const QString Opening = QStringLiteral("期初账");
inline const QString Voucher = QStringLiteral("凭证");
inline const QString Labour = QStringLiteral("人工费");
} // namespace paid_kind

enum class TPaidGroup { StockIn, Return, OtherFee, Advance, Opening, Labour, Voucher };
inline constexpr int kPaidGroupCount = 7;

// The group of a line's kind text (trimmed); none for a text that names no group (blank included).
std::optional<TPaidGroup> PaidGroupOfKind(const QString &kindText);
// The kind text of a group (the voucher group: "凭证").
QString KindTextOfGroup(TPaidGroup group);

// The paid documents a piece of work touches, by group.
class TPaidTargets {
public:
    // A line's paid document: its number (a labour line: the labour item's ID). Blank keys and kind texts that
    // name no group are ignored.
    void Add(const QString &kindText, const QString &relationNo, const QString &laborCostsId = {});
    void Add(TPaidGroup group, const QString &key);
    // Every document that the stored lines of a payment document name (read on the caller's transaction).
    void AddLinesOf(db::TIntfDbOp &db, const QString &payRecNo);
    void Merge(const TPaidTargets &other);
    bool IsEmpty() const;
    QStringList Keys(TPaidGroup group) const; // sorted

private:
    QHash<int, QSet<QString>> m_keys;
};

// One statement of the write-back: the target table, its SQL and bound values.
struct TPaidStatement {
    QString Table;
    QString Sql;
    QVariantList Params;
};
// The statements that rewrite the paid amounts of the touched documents (targets nullptr: of every document),
// each writing only the rows whose amount changes. The repair runs them as its steps.
QList<TPaidStatement> PaidAmountStatements(db::TIntfDbOp &db, const TPaidTargets *targets);

// Rewrites the paid amounts of the touched documents; the number of target rows written. Raises
// db::EDatabaseError when a statement fails (the caller's transaction then rolls back).
int WriteBackPaidAmounts(db::TIntfDbOp &db, const TPaidTargets &targets);
// The same for every document of every target table (the repair).
int WriteBackAllPaidAmounts(db::TIntfDbOp &db);

// The one expression of what a paid document has been paid, for SQL of the write-back, the checks and the
// repairs: the sum of PAIDRECV + DISCOUNT over the lines of stored payment documents that name keyExpr (a column of
// the caller's query such as "A.INLIBNO", or "?"), lines of a labour item by LABORCOSTSID; lineCondition (on the
// line alias D) narrows the lines. PaidValueExpr is what the document's own paid column holds for it, signed by
// the group (a return: minus the sum; an advance: what is left of it, TOTALAMOUNT of the caller's row + the sum).
QString PaidSumExpr(db::TIntfDbOp &db, TPaidGroup group, const QString &keyExpr, const QString &lineCondition = {});
QString PaidValueExpr(db::TIntfDbOp &db, TPaidGroup group, const QString &keyExpr);

// The sum of PAIDRECV + DISCOUNT over the stored lines that name the document (0 when none), as the write-back
// computes it. A labour item is named by its ID. Lines of the payment document excludePayRecNo are left out.
double PaidByLines(db::TIntfDbOp &db, TPaidGroup group, const QString &key, const QString &excludePayRecNo = {});

// A deletion of documents that payment lines of the kinds given (RELATIONRECKIND, e.g. paid_kind::StockIn) name by
// number (RELATIONNO): a line of another kind names something else of the same number and is left alone; no kinds,
// no lines. Inside the deletion's transaction. The payment documents of those lines are
// locked first. When one of them is in approval or approved (AUDIT 1 or 2) nothing is deleted and its number is
// returned: the caller refuses. Otherwise the lines go, their payment documents' totals are summed again from the
// lines they keep and their last-change stamp (LASTDATE) moves on, so a copy of them opened before is refused
// when it is saved; "" is returned. Nothing happens while finance's tables do not exist. Raises
// db::EDatabaseError when a statement fails.
QString DropPaymentLinesNaming(db::TIntfDbOp &db, const QStringList &numbers, const QStringList &kinds);
// The number of a payment document in approval or approved (AUDIT 1 or 2) whose lines of those kinds name one of the
// numbers (a deletion of them is refused at once); "" when none, or while finance's tables do not exist. Raises
// db::EDatabaseError when the query cannot run.
QString ApprovedPaymentNaming(db::TIntfDbOp &db, const QStringList &numbers, const QStringList &kinds);
// Whether a payment line names the number (RELATIONNO; false while finance's table does not exist). Raises when
// the query cannot run.
bool PaymentLinesName(db::TIntfDbOp &db, const QString &number);

} // namespace senvara::shell
