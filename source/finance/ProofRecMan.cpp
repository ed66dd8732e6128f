/*
 * Keeps the fee vouchers of tbProofRec: reads them by filter or number, reserves their numbers,
 * stores and deletes them, and opens the voucher editor. Save and Delete follow one pattern: check
 * the right, then in one guarded step lock the stored row, test it against approval and payment
 * lines, and write; only on success is DocumentChanged emitted. Payment lines refer to a voucher
 * by its number, which is why a number in use must not change or vanish. The editor is one
 * function shared by all managers and must be installed through SetEditor before Edit or
 * EditRequest can open anything.
 */
#include "finance/ProofRecMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "shell/ModuleInterfaces.h"
#include "shell/PaidAmounts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

namespace {

const QString kTable = QStringLiteral("tbProofRec");

// A function-local static is built at first use, so SetEditor may run at any point of start-up. It
// begins empty, and callers test it before calling it.
TProofRecMan::TEditor &Editor()
{
    static TProofRecMan::TEditor editor;
    return editor;
}

} // namespace

TProofRec::TProofRec(TIoTable *owner)
    : TIoObject(owner), ReqDate(QDate::currentDate().startOfDay()), PayDate(QDate::currentDate().startOfDay())
{}

void TProofRecTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // Serves the lookups by number made in FindByNumber, FreeNumber and Save.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPROOFREC_RECNO"), {QStringLiteral("RECNO")}, false};
}

TProofRecMan::TProofRecMan(TFinanceMan *hub, TIntfDbOp &db, QObject *parent)
    : THeaderDocMan(hub, db, kTable, QStringLiteral("12600"), QStringLiteral("送审【拨款单】"), KindName, parent)
{}

TProofRecMan::~TProofRecMan() = default;

void TProofRecMan::SetEditor(TEditor editor)
{
    Editor() = std::move(editor);
}

std::unique_ptr<TIoDataTable> TProofRecMan::MakeTable()
{
    // The condition "1=0" matches no row, so the table object comes without records.
    return TIoTable::Create<TProofRecTable>(&DbOp(), QStringLiteral("1=0"));
}

std::vector<std::unique_ptr<TProofRec>> TProofRecMan::List(const TProofRecFilter &f)
{
    // "1=1" gives the helpers a valid condition to extend. Conditions and params grow together, so
    // the values stay in the order of their question marks.
    QString where = QStringLiteral("1=1");
    QVariantList params;
    AddEqual(where, params, "PRONO", f.ProNo);
    AddEqual(where, params, "FEEKIND", f.FeeKind);
    AddEqual(where, params, "UNT", f.Unt);
    AddEqual(where, params, "HANDLED", f.Handled);
    AddEqual(where, params, "RECNO", f.RecNo);
    AddEqual(where, params, "RECNAME", f.RecName);
    // the same range for either date ticked
    if (f.ByReqDate)
        AddDayRange(where, params, QStringLiteral("REQDATE"), f.From, f.To);
    if (f.ByPayDate)
        AddDayRange(where, params, QStringLiteral("PAYDATE"), f.From, f.To);
    // Added whatever the filter holds, so an empty filter still lists only what the scope on PRONO
    // admits.
    AddScope(where, params, QStringLiteral("PRONO"));
    // Vouchers with the same payment date come with the higher number first, such as
    // FYPZ20240305002 before FYPZ20240305001.
    return ReadRecords<TProofRec>(where, params, QStringLiteral("PAYDATE DESC,RECNO DESC"));
}

std::unique_ptr<TProofRec> TProofRecMan::FindByNumber(const QString &recNo)
{
    if (recNo.trimmed().isEmpty())
        return nullptr;
    auto found = ReadRecords<TProofRec>(QStringLiteral("RECNO=?"), {recNo.trimmed()}, {});
    return found.empty() ? nullptr : std::move(found.front());
}

bool TProofRecMan::Reload(TProofRec &rec)
{
    return ReadStored(rec);
}

// The stem and the server's date form the prefix, for example FYPZ20240305, and
// ReservePendingRecNo completes it with a serial. A database error is shown here and gives an
// empty string, so callers such as Save only need to stop on an empty result.
QString TProofRecMan::NewNumber()
{
    m_lastError.clear();
    try {
        EnsureRecNoTable(DbOp());
        return ReservePendingRecNo(DbOp(), NumberStem + toolkit::GetServerDateStamp(&DbOp()));
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        ErrorBox(m_lastError);
        return {};
    }
}

// The stored vouchers are asked first: a number that one of them carries stays taken. A database
// error is kept in m_lastError without a message box, unlike in NewNumber.
bool TProofRecMan::FreeNumber(const QString &recNo)
{
    const QString no = recNo.trimmed();
    if (no.isEmpty())
        return false;
    try {
        EnsureTable();
        if (DbOp().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE RECNO=?"), {no}).toInt() > 0)
            return false;
        EnsureRecNoTable(DbOp());
        return FreeRecNo(DbOp(), no);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        return false;
    }
}

double TProofRecMan::PaidByPayments(const QString &recNo)
{
    EnsurePayRecTables(DbOp());
    return shell::PaidByLines(DbOp(), shell::TPaidGroup::Voucher, recNo);
}

QStringList TProofRecMan::OthersColumns() const
{
    // Extends the base class's list instead of replacing it, so the columns named there stay in
    // force.
    return THeaderDocMan::OthersColumns() << QStringLiteral("PAIDAMOUNT") << QStringLiteral("PAYDATE");
}

// With opened null the voucher is inserted, otherwise the row of opened is updated. rec is
// trimmed, numbered and rounded in place before the transaction, so it keeps these changes even
// when the save is refused.
bool TProofRecMan::Save(TProofRec &rec, const TProofRec *opened)
{
    const bool isNew = opened == nullptr;
    m_lastError.clear();
    if (!CheckRight(isNew ? QStringLiteral("FYPZ-1") : QStringLiteral("FYPZ-2")))
        return false;
    rec.RecNo = rec.RecNo.trimmed();
    rec.ProNo = rec.ProNo.trimmed();
    rec.Unt = rec.Unt.trimmed();
    if (rec.ProNo.isEmpty())
        return Refuse(QStringLiteral("请选择项目名称！"));
    if (rec.Unt.isEmpty())
        return Refuse(QStringLiteral("请选择经办单位！"));
    // Only a new voucher without a number gets one here. If the save is refused later, rec still
    // carries the number and the ID, so a second try uses them again rather than reserving
    // another.
    if (isNew && rec.RecNo.isEmpty()) {
        rec.RecNo = NewNumber();
        if (rec.RecNo.isEmpty())
            return false;
    }
    // an altered voucher is the one opened
    rec.ID = opened ? opened->ID : rec.ID.trimmed().isEmpty() ? NewObjectID() : rec.ID;
    // Rounded before the comparison with the paid sum and before storing, so both use the same
    // figure: 1200.456 becomes 1200.46.
    rec.Amount = toolkit::RoundValue(2, rec.Amount);
    // The checks below query the payment tables, which therefore have to exist first.
    EnsurePayRecTables(DbOp());
    const bool saved = Guarded(header_text::SaveFailed, [&] {
        if (!isNew) {
            // the row the payment manager locks when it pays the voucher: a payment waits or has committed; the
            // voucher is still the one opened
            if (!HeaderDocEditable(LockStoredCopy(*opened)))
                RefuseWith(header_text::InApproval);
            // Payment lines carry the number as it was stored, so they are looked up by the opened
            // number, not by the one the clerk may have typed since.
            const QString oldNo = opened->RecNo.trimmed();
            const double paid = shell::PaidByLines(DbOp(), shell::TPaidGroup::Voucher, oldNo);
            // A sum alone is not enough: lines of 50 and -50 add up to 0 yet still name the
            // voucher. So the lines are counted when the sum is zero, with 1e-9 absorbing
            // floating-point residue.
            const bool referenced =
                std::abs(paid) > 1e-9 ||
                DbOp().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {oldNo})
                        .toInt() > 0;
            if (referenced && oldNo != rec.RecNo)
                RefuseWith(QStringLiteral("该凭证已有付款记录，不能修改凭证单号！"));
            // With 300.00 paid, an amount of 300.00 passes; one lower by more than kPayTolerance
            // is refused.
            if (paid > 0 && rec.Amount < paid - kPayTolerance)
                RefuseWith(QStringLiteral("总金额不能小于已付金额（") + toolkit::RoundValueToStr(2, paid) +
                           QStringLiteral("）！"));
        }
        // The voucher's own ID is left out of the count, so keeping its number is no duplicate.
        if (DbOp()
                .QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE RECNO=? AND ID<>?"),
                            {rec.RecNo, rec.ID})
                .toInt() > 0)
            RefuseWith(QStringLiteral("凭证单号重复：") + rec.RecNo);
        // The reservation is confirmed in the same transaction as the insert. An altered voucher
        // skips this step and relies on the duplicate count above.
        if (isNew && !ConfirmRecNo(DbOp(), rec.RecNo))
            RefuseWith(QStringLiteral("单据编号已被占用：") + rec.RecNo);
        bool ok;
        // A new voucher starts with PAIDAMOUNT, AUDIT and DZFLAG at 0 whatever rec holds. UNTID
        // and OPUSER are written only by the insert; the update leaves them as stored.
        if (isNew)
            ok = DbOp().ExecSQL(
                QStringLiteral("INSERT INTO tbProofRec (ID,RECNO,RECNAME,FEEKIND,PRONO,UNT,UNTID,HANDLED,AMOUNT,"
                               "PAIDAMOUNT,REQDATE,PAYDATE,REMARK,OPUSER,AUDIT,DZFLAG) "
                               "VALUES (?,?,?,?,?,?,?,?,?,0,?,?,?,?,0,0)"),
                {rec.ID, rec.RecNo, rec.RecName.trimmed(), rec.FeeKind.trimmed(), rec.ProNo, rec.Unt, rec.UntID,
                 rec.Handled.trimmed(), rec.Amount, StoredDate(rec.ReqDate), StoredDate(rec.PayDate), rec.Remark,
                 rec.OpUser});
        else
            // PAIDAMOUNT is the payments', AUDIT the approval's: neither is written from this copy
            ok =
                DbOp().ExecSQLRows(
                    QStringLiteral("UPDATE tbProofRec SET RECNO=?,RECNAME=?,FEEKIND=?,PRONO=?,UNT=?,HANDLED=?,"
                                   "AMOUNT=?,REQDATE=?,PAYDATE=?,REMARK=? WHERE ID=?"),
                    {rec.RecNo, rec.RecName.trimmed(), rec.FeeKind.trimmed(), rec.ProNo, rec.Unt, rec.Handled.trimmed(),
                     rec.Amount, StoredDate(rec.ReqDate), StoredDate(rec.PayDate), rec.Remark, rec.ID}) == 1;
        // An update that does not hit exactly one row counts as a failure, and throwing takes it
        // out through the same path as a database error.
        if (!ok)
            throw EDatabaseError(header_text::SaveFailed);
    });
    if (!saved)
        return false;
    // Brings the stored PAIDAMOUNT and AUDIT into rec before listeners hear of the change.
    Reload(rec);
    emit DocumentChanged(rec.ID);
    return true;
}

// Removes the row and releases its number in one transaction, so the number does not become free
// while the voucher still exists.
bool TProofRecMan::Delete(const TProofRec &rec)
{
    if (!CheckRight(QStringLiteral("FYPZ-3")))
        return false;
    const QString no = rec.RecNo.trimmed();
    EnsurePayRecTables(DbOp());
    const bool deleted = Guarded(header_text::DeleteFailed, [&] {
        if (!HeaderDocEditable(LockStoredCopy(rec)))
            RefuseWith(header_text::InApproval);
        // Counts lines rather than their sum, so payments that cancel out still keep the voucher.
        if (DbOp().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {no}).toInt() >
            0)
            RefuseWith(QStringLiteral("该凭证已有付款记录，不允许删除！"));
        if (DbOp().ExecSQLRows(QStringLiteral("DELETE FROM tbProofRec WHERE ID=?"), {rec.ID}) != 1)
            throw EDatabaseError(header_text::DeleteFailed);
        EnsureRecNoTable(DbOp());
        FreeRecNo(DbOp(), no);
    });
    if (!deleted)
        return false;
    // Done only after a successful delete. The approval entries are keyed by number, and a freed
    // number can be given to a new voucher, which must not find the old entries. A manager without
    // a hub skips this.
    if (Hub())
        Hub()->DeleteAuditInfo(no);
    emit DocumentChanged(rec.ID);
    return true;
}

// The first text of a pair is the field name the print template asks for, so renaming one here
// needs the same change in the template. Amounts have two decimals, 1234.5 giving "1234.50", and
// an invalid date prints blank.
QList<QPair<QString, QString>> TProofRecMan::PrintTexts(const TProofRec &rec)
{
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    const auto day = [](const QDateTime &d) {
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    };
    return {{QStringLiteral("凭证单号"), rec.RecNo},
            {QStringLiteral("凭证摘要"), rec.RecName},
            {QStringLiteral("费用类型"), rec.FeeKind},
            {QStringLiteral("工程名称"), ProjectName(rec.ProNo)},
            {QStringLiteral("往来单位"), rec.Unt},
            {QStringLiteral("经办人"), rec.Handled},
            {QStringLiteral("总金额"), money(rec.Amount)},
            {QStringLiteral("已付金额"), money(rec.PaidAmount)},
            {QStringLiteral("未付金额"), money(rec.Unpaid())},
            {QStringLiteral("申请日期"), day(rec.ReqDate)},
            {QStringLiteral("付款日期"), day(rec.PayDate)},
            {QStringLiteral("备注"), rec.Remark},
            {QStringLiteral("状态"), toolkit::AuditStatusName(rec.Audit)},
            {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(ModId(), rec.RecNo, &DbOp())}};
}

bool TProofRecMan::Submit(TProofRec &rec)
{
    return SubmitRecord(rec, rec.RecNo);
}

bool TProofRecMan::TakeBackApproval(TProofRec &rec)
{
    return TakeBackRecord(rec, rec.RecNo);
}

QStringList TProofRecMan::FeeKinds()
{
    return DistinctTexts(QStringLiteral("SELECT DISTINCT FEEKIND FROM tbProofRec"));
}

QStringList TProofRecMan::Payees(const QString &feeKind)
{
    const QString kind = feeKind.trimmed();
    return kind.isEmpty()
               ? DistinctTexts(QStringLiteral("SELECT DISTINCT UNT FROM tbProofRec"))
               : DistinctTexts(QStringLiteral("SELECT DISTINCT UNT FROM tbProofRec WHERE FEEKIND=?"), {kind});
}

bool TProofRecMan::Edit(TProofRec *rec)
{
    return Editor() && Editor()(*this, rec, nullptr);
}

// A blank or unknown request number finds no voucher, and the editor then gets a null record with
// the request to fill a new one. Both pointers are lent for the call: found is destroyed once the
// editor returns, so the editor must not keep it.
bool TProofRecMan::EditRequest(const shell::TProofRecord &request)
{
    // a request without a payee is dropped on its way here; one that still comes opens nothing
    if (request.Unt.trimmed().isEmpty() || !Editor())
        return false;
    // an existing voucher opens as it is stored: nothing of the request, no approval state set in memory
    if (std::unique_ptr<TProofRec> found = FindByNumber(request.RecNo))
        return Editor()(*this, found.get(), nullptr);
    return Editor()(*this, nullptr, &request);
}

} // namespace senvara::finance
