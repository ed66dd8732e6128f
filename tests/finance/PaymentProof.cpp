/*
 * Builds a database with the payment tables and the tables of the documents payments can settle,
 * then drives the real payment manager against it. Paid documents are mostly inserted by plain SQL
 * and remembered in a list of targets, which later supplies the kind and total for each payment
 * line. Payments are created, changed, approved and deleted through the manager, so its write-back
 * fills the paid columns. Two independent readings, the document's own column and the sum of the
 * stored lines, can then be compared. A caller has to check ok() before using anything else,
 * because a failed setup leaves the connection or the manager unset.
 */
#include "PaymentProof.h"

#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/ProofRecMan.h"
#include "platform/core/MessageBoxes.h"
#include "projectcost/OtherFeeTables.h"
#include "stock/in/InLibTable.h"

#include <QUuid>

using namespace senvara;
using namespace senvara::finance;

namespace financetest {

namespace {

// Paid documents and payments made here share this one project and, where they name one, this
// supplier, so they belong together.
const QString kProNo = QStringLiteral("P1");
const QString kSupplier = QStringLiteral("S1");

// The Id128 form is 32 hex digits without braces or dashes; the first 16 are kept so that the
// value fits a 16-character ID column.
QString NewId()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
}

// The kind text of a payment line for the target.
QString KindText(TargetKind kind)
{
    switch (kind) {
    case TargetKind::StockIn: return kind_text::StockIn;
    case TargetKind::Return: return kind_text::Return;
    case TargetKind::OtherFee: return kind_text::OtherFee;
    case TargetKind::Opening: return kind_text::Opening;
    case TargetKind::Voucher: return kind_text::Voucher;
    case TargetKind::Advance: return kind_text::Advance;
    }
    return {};
}

// States the sign rule without calling the program's IsNegativeKind, so the expected amounts do
// not depend on the code being tested.
bool Negative(TargetKind kind)
{
    return kind == TargetKind::Return || kind == TargetKind::Advance;
}

} // namespace

const char *TargetKindName(TargetKind kind)
{
    switch (kind) {
    case TargetKind::StockIn: return "stock-in";
    case TargetKind::Return: return "return";
    case TargetKind::OtherFee: return "other fee";
    case TargetKind::Opening: return "opening balance";
    case TargetKind::Voucher: return "voucher";
    case TargetKind::Advance: return "advance";
    }
    return "?";
}

// Every early return leaves m_ok false and a text in m_error; only the last statement sets m_ok.
PaymentProof::PaymentProof(testenv::Backend backend) : m_database(backend)
{
    if (!m_database.ok()) {
        m_error = m_database.error();
        return;
    }
    m_presenter = std::make_unique<platform::TScriptedPresenterScope>();
    m_op = std::make_unique<db::TInstAdoOp>();
    if (!m_op->ConnectTo(m_database.connectionString())) {
        m_error = QStringLiteral("no connection");
        return;
    }
    try {
        EnsurePayRecTables(*m_op);
        db::EnsureRecNoTable(*m_op);
        // the tables of the paid documents: ours where the modules have their table classes, the others as the
        // finance write-back expects them
        db::TIoTable::Create<stockin::TInLibTable>(m_op.get())->EnsureSchema();
        db::TIoTable::Create<projectcost::TOtherFeeTable>(m_op.get())->EnsureSchema();
        auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(m_op.get());
        projects->EnsureSchema();
        // the project table makes the opening balances' table; fee vouchers have no module yet: their table as
        // the write-back expects it
        // the vouchers' own table, as their manager makes it
        db::TIoTable::Create<finance::TProofRecTable>(m_op.get(), QStringLiteral("1=0"))->EnsureSchema();
        // The project row that kProNo refers to.
        if (!m_op->ExecSQL(QStringLiteral("INSERT INTO TBPROJECTINFO (ID,PRONO,NAME,RECNO,PARENTID) "
                                          "VALUES (?,?,?,?,?)"),
                           {NewId(), kProNo, QStringLiteral("一号楼"), QStringLiteral("A1"), QStringLiteral("-1")})) {
            m_error = QStringLiteral("no project");
            return;
        }
    } catch (const db::EDatabaseError &e) {
        // A schema step that throws ends up as an error text, so the test can report it instead of
        // being cut off by an exception.
        m_error = e.message();
        return;
    }
    m_man = std::make_unique<TPayRecMan>(nullptr, *m_op);
    m_man->SetUser(QStringLiteral("财务"), QStringLiteral("1695;"));
    m_ok = true;
}

// The manager was given the connection by reference, so it goes first. The database is a member
// and outlives this body, which means the connection is closed before it is destroyed.
PaymentProof::~PaymentProof()
{
    m_man.reset();
    m_op.reset();
}

QVariant PaymentProof::Value(const QString &sql, const QVariantList &params)
{
    return m_op->QueryValue(sql, params);
}

// Callers should go on with the returned number: for an advance the no passed in is ignored and
// replaced by the one the manager assigned. A failure is reported as a non-fatal expectation, so
// the target is returned even then, but it is not tracked.
Target PaymentProof::Add(TargetKind kind, const QString &no, double total)
{
    Target t{kind, no, total};
    bool stored = false;
    switch (kind) {
    case TargetKind::StockIn:
    case TargetKind::Return:
        // Stock-ins and returns share one table and differ by KIND, 1 or 2. The total is stored
        // positive for both; the minus sign of a return appears only on payment lines.
        stored = m_op->ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,SUPPLIERSID,TOTALMONEY,"
                                              "PAIDMONEY,DZFLAG) VALUES (?,?,?,?,?,?,0,1)"),
                               {NewId(), kProNo, no, kind == TargetKind::StockIn ? 1 : 2, kSupplier, total});
        break;
    case TargetKind::OtherFee:
        stored = m_op->ExecSQL(QStringLiteral("INSERT INTO tbOtherFee (ID,RECNO,PRONO,FEENAME,TOTAL,PAYABLE) "
                                              "VALUES (?,?,?,?,?,0)"),
                               {NewId(), no, kProNo, QStringLiteral("运费"), total});
        break;
    case TargetKind::Opening:
        stored =
            m_op->ExecSQL(QStringLiteral("INSERT INTO tbSupplierBooksReg (ID,RECNO,PRONO,SUPPLIERID,"
                                         "SUPPLIERNAME,HANDLED,TOTAL,PAYABLE) VALUES (?,?,?,?,?,?,?,0)"),
                          {NewId(), no, kProNo, kSupplier, QStringLiteral("供应商甲"), QStringLiteral("王五"), total});
        break;
    case TargetKind::Voucher:
        stored = m_op->ExecSQL(QStringLiteral("INSERT INTO tbProofRec (ID,RECNO,PRONO,UNT,AMOUNT,PAIDAMOUNT) "
                                              "VALUES (?,?,?,?,?,0)"),
                               {NewId(), no, kProNo, QStringLiteral("顺达物流"), total});
        break;
    case TargetKind::Advance: {
        // an advance payment is a payment document of its own: its amount, nothing of it used yet
        TPayRec *header = m_man->NewDocument(prkAdvance);
        // Leaving the switch here keeps stored false, so the expectation below reports the
        // failure.
        if (!header)
            break;
        header->ProNo = kProNo;
        header->SupplierID = kSupplier;
        header->SupplierName = QStringLiteral("供应商甲");
        header->TotalAmount = total;
        // PayAmount holds what is left of the advance. Starting it at the full total makes Paid()
        // give 0 until a payment offsets some of it.
        header->PayAmount = total;
        QList<TPayLine> none;
        stored = m_man->SaveDocument(*header, none);
        if (stored)
            t.no = header->PayRecNo;
        break;
    }
    }
    EXPECT_TRUE(stored) << "could not store the " << TargetKindName(kind) << " " << no.toStdString() << ": "
                        << m_man->LastError().toStdString();
    if (stored)
        m_targets << t;
    return t;
}

// The pointer leads into m_targets, so it must not be kept across Add, Track or Forget. If two
// kinds share a number, the first one tracked is found.
const Target *PaymentProof::Find(const QString &no) const
{
    for (const Target &t : m_targets)
        if (t.no == no)
            return &t;
    return nullptr;
}

// Only the test's own list changes; the stored row has to be deleted separately.
void PaymentProof::Forget(const QString &no)
{
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [&](const Target &t) { return t.no == no; }),
                    m_targets.end());
}

// Changes the total that LineFor puts on later lines, not the stored document. An unknown number
// is ignored.
void PaymentProof::SetTotal(const QString &no, double total)
{
    for (Target &t : m_targets)
        if (t.no == no)
            t.total = total;
}

// An untracked number gives -1e9, a value no expected amount will match, so a mistyped number
// cannot pass as "nothing paid".
double PaymentProof::Paid(const QString &no)
{
    const Target *t = Find(no);
    if (!t)
        return -1e9;
    switch (t->kind) {
    case TargetKind::StockIn:
    case TargetKind::Return:
        return Value(QStringLiteral("SELECT COALESCE(PAIDMONEY,0) FROM tbInLib WHERE INLIBNO=?"), {no}).toDouble();
    case TargetKind::OtherFee:
        return Value(QStringLiteral("SELECT COALESCE(PAYABLE,0) FROM tbOtherFee WHERE RECNO=?"), {no}).toDouble();
    case TargetKind::Opening:
        return Value(QStringLiteral("SELECT COALESCE(PAYABLE,0) FROM tbSupplierBooksReg WHERE RECNO=?"), {no})
            .toDouble();
    case TargetKind::Voucher:
        return Value(QStringLiteral("SELECT COALESCE(PAIDAMOUNT,0) FROM tbProofRec WHERE RECNO=?"), {no}).toDouble();
    case TargetKind::Advance:
        // the part used: the amount less what is left
        return Value(QStringLiteral("SELECT COALESCE(TOTALAMOUNT,0)-COALESCE(PAYAMOUNT,0) FROM tbPayRec "
                                    "WHERE PAYRECNO=?"),
                     {no})
            .toDouble();
    }
    return -1e9;
}

// Lines whose payment header is gone are left out by the EXISTS test, and with no lines at all the
// outer COALESCE gives 0. For a return paid with -30 and a discount of -5 the sum is -35, turned
// into 35 to compare with Paid(). Approval plays no part in the sum.
double PaymentProof::PaidByLines(const QString &no)
{
    const Target *t = Find(no);
    const double sum = Value(QStringLiteral("SELECT COALESCE(SUM(COALESCE(D.PAIDRECV,0)+COALESCE(D.DISCOUNT,0)),0) "
                                            "FROM tbPayRecDetail D WHERE D.RELATIONNO=? AND EXISTS "
                                            "(SELECT 1 FROM tbPayRec P WHERE P.PAYRECNO=D.PAYRECNO)"),
                             {no})
                           .toDouble();
    return t && Negative(t->kind) ? -sum : sum;
}

// An untracked number yields a line with an empty kind and a total of 0 instead of an error.
TPayLine PaymentProof::LineFor(const Pay &pay) const
{
    TPayLine line;
    const Target *t = Find(pay.no);
    line.RelationNo = pay.no;
    line.RelationRecKind = t ? KindText(t->kind) : QString();
    const double total = t ? t->total : 0;
    // Only the total is signed here: a return of 100 becomes -100. Amount and discount are passed
    // on as given, so the caller writes them negative for returns and advances.
    line.PayTotal = t && Negative(t->kind) ? -total : total;
    line.PaidRecv = pay.amount;
    line.Discount = pay.discount;
    return line;
}

QString PaymentProof::NewPayment(const QList<Pay> &lines, int kind)
{
    TPayRec *header = m_man->NewDocument(kind);
    if (!header)
        return {};
    header->ProNo = kProNo;
    header->SupplierID = kSupplier;
    header->SupplierName = QStringLiteral("供应商甲");
    header->Handled = QStringLiteral("王五");
    header->RecType = QStringLiteral("材料付款");
    QList<TPayLine> rows;
    for (const Pay &p : lines)
        rows << LineFor(p);
    // Copied before the save because it is needed afterwards in either case, to return it or to
    // release it.
    const QString no = header->PayRecNo;
    if (!m_man->SaveDocument(*header, rows)) {
        // NewDocument reserved the number, so a refused payment has to give it back.
        m_man->ReleaseNumber(no);
        return {};
    }
    return no;
}

QList<TPayLine> PaymentProof::Lines(const QString &payRecNo)
{
    return m_man->LinesOf(payRecNo);
}

// The list is the complete new set of lines, not a change to the old one; a stored line whose
// document is not in it is not handed to the manager.
bool PaymentProof::SavePayment(const QString &payRecNo, const QList<Pay> &lines)
{
    TPayRec *header = m_man->FindDocument(payRecNo);
    if (!header)
        return false;
    const QList<TPayLine> stored = m_man->LinesOf(payRecNo);
    QList<TPayLine> rows;
    for (const Pay &p : lines) {
        TPayLine line = LineFor(p);
        // Lines are matched by the document they pay. One without a match keeps its blank ID and
        // so counts as new; if several stored lines pay the same document, the last one's ID is
        // taken.
        for (const TPayLine &s : stored)
            if (s.RelationNo == p.no)
                line.ID = s.ID; // the stored line changes
        rows << line;
    }
    return m_man->SaveDocument(*header, rows);
}

bool PaymentProof::Approve(const QString &payRecNo)
{
    TPayRec *header = m_man->FindDocument(payRecNo);
    return header && m_man->StoreAuditState(*header, praApproved);
}

bool PaymentProof::Unaudit(const QString &payRecNo)
{
    TPayRec *header = m_man->FindDocument(payRecNo);
    if (!header)
        return false;
    // The Yes is queued only when the payment is approved. Any other payment still goes to
    // UnAudit, but with no answer waiting that a later question could pick up.
    if (header->Audit == praApproved)
        m_presenter->presenter().QueueButton(platform::mrYes);
    return m_man->UnAudit(*header);
}

// Deleting an advance this way leaves it in the list of targets, so the test also has to call
// Forget.
bool PaymentProof::Delete(const QString &payRecNo)
{
    TPayRec *header = m_man->FindDocument(payRecNo);
    return header && m_man->DeleteDocument(*header);
}

} // namespace financetest
