/*
 * Keeps the supplier opening balances in tbSupplierBooksReg: lists them by filter, reserves and
 * frees their numbers, and saves and deletes them under the user's rights. A new entry usually
 * starts with NewNumber, is stored by Save, which confirms the number, or is given up through
 * FreeNumber. Save and Delete first check the right, then lock the stored rows inside one
 * transaction and test them against the payment lines in tbPayRecDetail before writing. A broken
 * rule is carried out of the transaction as a text and shown only afterwards. The pickers merely
 * pass through to the hub.
 */
#include "finance/SupplierBooksReg.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/HeaderDocMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "shell/PaidAmounts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

using namespace senvara::db;
using senvara::platform::TDataSet;

namespace senvara::finance {

namespace {

// amounts are kept to the cent: less than half a cent apart is the same amount
constexpr double kHalfCent = 0.005;

// The column's text without surrounding blanks; NULL reads as an empty string, so callers need no
// separate null test.
QString RegText(const TDataSet &ds, const char *column)
{
    return ds.Value(QString::fromLatin1(column)).toString().trimmed();
}

// NULL gives an invalid QDateTime, which keeps an unset date apart from a real one.
QDateTime ReadDate(const TDataSet &ds, const char *column)
{
    const QVariant v = ds.Value(QString::fromLatin1(column));
    return v.isNull() ? QDateTime() : platform::TSqlDialect::DateTimeFromValue(v);
}

// A refusal of a rule inside the transaction: nothing written, the transaction ends with its locks.
struct TOpeningRefusal {
    // Must not be empty: after the transaction Save recognises a refusal only by this text, and an
    // empty one would pass as a successful save.
    QString text;
};

} // namespace

TSupplierBooksReg::TSupplierBooksReg(TIoTable *owner) : TIoObject(owner), Seq(0), Total(0), Payable(0)
{
    EditDate = QDate::currentDate().startOfDay();
    LastDate = EditDate;
}

// Save and FreeNumber look entries up by RECNO, which the first index serves.
void TSupplierBooksRegTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSUPPLIERBOOKSREG_RECNO"), {QStringLiteral("RECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBSUPPLIERBOOKSREG_SUPPLIER"), {QStringLiteral("SUPPLIERID")}, false};
}

TSupplierBooksRegMan::TSupplierBooksRegMan(TFinanceMan *hub, TIntfDbOp &db, QObject *parent)
    : QObject(parent), m_hub(hub), m_db(db)
{}

TSupplierBooksRegMan::~TSupplierBooksRegMan() = default;

void TSupplierBooksRegMan::EnsureTable()
{
    if (m_tableReady)
        return;
    // The flag is set only after EnsureSchema returns, so a call that ends in an exception is
    // tried again next time.
    TSupplierBooksRegTable(&m_db).EnsureSchema();
    m_tableReady = true;
}

bool TSupplierBooksRegMan::HoldsRight(const QString &code) const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return !user || organisation::IsRightHeld(user->Permission, code);
}

// Returns false so that a check can end with "return Refuse(...)". It opens a message box, so Save
// and Delete call it only outside their transactions; inside, row locks would be held until the
// user answers.
bool TSupplierBooksRegMan::Refuse(const QString &text)
{
    m_lastError = text;
    platform::HintBox(text);
    return false;
}

std::vector<TListedOpening> TSupplierBooksRegMan::List(const TSupplierBooksRegFilter &filter)
{
    EnsureTable();
    // The left join keeps entries whose project is blank or unknown, with an empty project name.
    // "WHERE 1=1" lets each condition below start with AND; each must add its parameters in the
    // order of its placeholders.
    QString sql = QStringLiteral(
        "SELECT A.ID,A.SEQ,A.RECNO,A.SUPPLIERID,A.SUPPLIERNAME,A.PRONO,A.TOTAL,A.PAYABLE,A.HANDLED,A.REMARK,"
        "A.OPUSER,A.EDITDATE,A.LASTDATE,A.INVOICEKIND,B.NAME AS PRONAME FROM tbSupplierBooksReg A LEFT JOIN "
        "tbProjectInfo B ON (A.PRONO=B.PRONO) WHERE 1=1");
    QVariantList params;
    // The project is compared exactly, unlike the three texts below, because it comes from a
    // picker.
    if (!filter.ProNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << filter.ProNo.trimmed();
    }
    const QList<QPair<QString, QString>> likes = {{QStringLiteral("A.HANDLED"), filter.Handled},
                                                  {QStringLiteral("A.RECNO"), filter.RecNo},
                                                  {QStringLiteral("A.SUPPLIERNAME"), filter.SupplierName}};
    for (const auto &[column, text] : likes) {
        if (text.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" AND ") + m_db.Dialect().ILikeExpr(column);
        params << platform::TSqlDialect::LikePattern(text.trimmed());
    }
    // The upper bound is the midnight after End and is excluded, so times during the last day
    // still match: End 31 March becomes "before 1 April 00:00". Entries with a NULL EDITDATE drop
    // out while this filter is on.
    if (filter.UseDates) {
        sql += QStringLiteral(" AND A.EDITDATE>=? AND A.EDITDATE<?");
        params << TIntfDbOp::DateTimeParam(filter.Begin.startOfDay())
               << TIntfDbOp::DateTimeParam(filter.End.addDays(1).startOfDay());
    }
    // NULL amounts count as 0: TOTAL 100 with PAYABLE NULL leaves 100 and is listed, while an
    // overpaid entry gives a negative rest and is not.
    if (filter.OutstandingOnly)
        sql += QStringLiteral(" AND COALESCE(A.TOTAL,0)-COALESCE(A.PAYABLE,0)>0");
    // Save stores EDITDATE as a whole day, so entries of one day tie and RECNO decides their
    // order.
    sql += QStringLiteral(" ORDER BY A.EDITDATE DESC, A.RECNO DESC");
    std::unique_ptr<TDataSet> ds = m_db.OpenQuery(sql, params);
    if (!ds)
        throw EDatabaseError(QStringLiteral("读取供应商期初帐失败！"), sql);
    std::vector<TListedOpening> out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto e = std::make_unique<TSupplierBooksReg>();
        e->ID = RegText(*ds, "ID");
        e->Seq = ds->Value(QStringLiteral("SEQ")).toInt();
        e->RecNo = RegText(*ds, "RECNO");
        e->SupplierID = RegText(*ds, "SUPPLIERID");
        e->SupplierName = RegText(*ds, "SUPPLIERNAME");
        e->ProNo = RegText(*ds, "PRONO");
        e->Total = ds->Value(QStringLiteral("TOTAL")).toDouble();
        e->Payable = ds->Value(QStringLiteral("PAYABLE")).toDouble();
        e->Handled = RegText(*ds, "HANDLED");
        // The remark alone is read untrimmed, as Save also stores it as typed.
        e->Remark = ds->Value(QStringLiteral("REMARK")).toString();
        e->OpUser = RegText(*ds, "OPUSER");
        e->EditDate = ReadDate(*ds, "EDITDATE");
        e->LastDate = ReadDate(*ds, "LASTDATE");
        e->InvoiceKind = RegText(*ds, "INVOICEKIND");
        out.push_back({std::move(e), RegText(*ds, "PRONAME")});
    }
    return out;
}

// The reservation holds the number until Save confirms it or FreeNumber returns it. A database
// error is caught here, shown and turned into an empty result, so callers test for empty instead
// of catching.
QString TSupplierBooksRegMan::NewNumber()
{
    m_lastError.clear();
    try {
        EnsureRecNoTable(m_db);
        return ReservePendingRecNo(m_db, opening_text::NumberPrefix + toolkit::GetServerDateStamp(&m_db));
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        platform::ErrorBox(m_lastError);
        return {};
    }
}

// Meant for an entry that was abandoned before saving. True also covers a number left alone
// because a stored entry has it; a blank number gives false. A database error is kept in LastError
// without a message box.
bool TSupplierBooksRegMan::FreeNumber(const QString &recNo)
{
    const QString no = recNo.trimmed();
    if (no.isEmpty())
        return false;
    try {
        EnsureTable();
        if (m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toInt() > 0)
            return true; // a stored entry keeps its number
        EnsureRecNoTable(m_db);
        return FreeRecNo(m_db, no);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        return false;
    }
}

// Without a number or a payment line table nothing can have been paid, so the answer is 0 and not
// an error.
double TSupplierBooksRegMan::PaidByPayments(const QString &recNo)
{
    if (recNo.trimmed().isEmpty() || !m_db.TableExists(QStringLiteral("tbPayRecDetail")))
        return 0;
    return shell::PaidByLines(m_db, shell::TPaidGroup::Opening, recNo);
}

// Works in three steps: tidy the texts and check what needs no database, check the stored state
// under lock and write, then copy the results back. The tidying changes the caller's entry even
// when the save is then refused.
bool TSupplierBooksRegMan::Save(TSupplierBooksReg &entry, bool isNew)
{
    m_lastError.clear();
    entry.RecNo = entry.RecNo.trimmed();
    entry.SupplierID = entry.SupplierID.trimmed();
    entry.SupplierName = entry.SupplierName.trimmed();
    entry.Handled = entry.Handled.trimmed();
    entry.InvoiceKind = entry.InvoiceKind.trimmed();
    // Rounded before the comparison with the paid amount, so the value checked is the value
    // stored.
    entry.Total = toolkit::RoundValue(2, entry.Total);
    if (!HoldsRight(isNew ? opening_right::Add : opening_right::Alter))
        return Refuse(opening_text::NoRight);
    if (entry.RecNo.isEmpty())
        return Refuse(opening_text::NoNumber);
    if (entry.SupplierID.isEmpty() || entry.SupplierName.isEmpty())
        return Refuse(opening_text::NoSupplier);
    if (entry.Handled.isEmpty())
        return Refuse(opening_text::NoHandler);
    // a longer remark is refused, never cut
    if (entry.Remark.size() > kOpeningRemarkLength)
        return Refuse(opening_text::RemarkTooLong);
    // A changed entry that arrives without an ID also gets a fresh one here; no row matches it, so
    // the save ends with the "already deleted" refusal.
    if (entry.ID.trimmed().isEmpty())
        entry.ID = NewObjectID();
    const QDateTime today = QDate::currentDate().startOfDay();
    const QDateTime editDate = today;
    const QDateTime lastDate = today;
    EnsureTable();
    QString refusal;
    double payable = 0;
    const bool ran = RunInTransaction(m_db, [&] {
        try {
            if (!isNew) {
                // the row as stored, held until the end: a payment of this entry waits for the save or sees it
                std::unique_ptr<TDataSet> row =
                    m_db.OpenQuery(QStringLiteral("SELECT RECNO,PAYABLE FROM tbSupplierBooksReg WHERE ID=?") +
                                       RowLockClause(m_db, TRowLock::Exclusive),
                                   {entry.ID});
                if (!row)
                    throw EDatabaseError(QStringLiteral("读取供应商期初帐失败！"));
                if (row->IsEmpty())
                    throw TOpeningRefusal{opening_text::Gone};
                row->First();
                // Payment lines name the number as stored, so the paid amount and the line count
                // must use it and not the possibly edited entry.RecNo.
                const QString storedNo = RegText(*row, "RECNO");
                payable = row->Value(QStringLiteral("PAYABLE")).toDouble();
                const double paid = PaidByPayments(storedNo);
                // Counts lines instead of testing the paid amount, so a line that pays 0 still
                // ties the entry to its number.
                const bool named =
                    m_db.TableExists(QStringLiteral("tbPayRecDetail")) &&
                    m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"),
                                    {storedNo})
                            .toInt() > 0;
                if (named && storedNo != entry.RecNo)
                    throw TOpeningRefusal{opening_text::Renumbered};
                // The tolerance absorbs binary rounding residue. With 100.00 paid the limit is
                // 99.995: a total of 100.00 passes, 99.99 is refused.
                if (entry.Total < paid - kHalfCent)
                    throw TOpeningRefusal{opening_text::BelowPaid + QString::number(paid, 'f', 2) +
                                          QStringLiteral("）！")};
            }
            // Excluding the entry's own ID lets a stored entry keep its number without being taken
            // for its own duplicate.
            if (m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg WHERE RECNO=? AND ID<>?"),
                                {entry.RecNo, entry.ID})
                    .toInt() > 0)
                throw TOpeningRefusal{opening_text::Duplicate};
            if (isNew) {
                EnsureRecNoTable(m_db);
                // A number that cannot be confirmed is reported as a duplicate; the user has to
                // take another one.
                if (!ConfirmRecNo(m_db, entry.RecNo))
                    throw TOpeningRefusal{opening_text::Duplicate};
                return m_db.ExecSQL(
                    QStringLiteral("INSERT INTO tbSupplierBooksReg (ID,SEQ,RECNO,SUPPLIERID,SUPPLIERNAME,PRONO,TOTAL,"
                                   "PAYABLE,HANDLED,REMARK,OPUSER,EDITDATE,LASTDATE,INVOICEKIND) VALUES "
                                   "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {entry.ID, 0, entry.RecNo, entry.SupplierID, entry.SupplierName, entry.ProNo.trimmed(), entry.Total,
                     0.0, entry.Handled, entry.Remark, entry.OpUser, StoredDate(editDate), StoredDate(lastDate),
                     entry.InvoiceKind});
            }
            // PAYABLE belongs to the payments: never written from this copy
            return m_db.ExecSQL(
                QStringLiteral("UPDATE tbSupplierBooksReg SET RECNO=?,SUPPLIERID=?,SUPPLIERNAME=?,PRONO=?,TOTAL=?,"
                               "HANDLED=?,REMARK=?,EDITDATE=?,LASTDATE=?,INVOICEKIND=? WHERE ID=?"),
                {entry.RecNo, entry.SupplierID, entry.SupplierName, entry.ProNo.trimmed(), entry.Total, entry.Handled,
                 entry.Remark, StoredDate(editDate), StoredDate(lastDate), entry.InvoiceKind, entry.ID});
        } catch (const TOpeningRefusal &r) {
            // Caught inside the lambda, so RunInTransaction sees a normal end. A database error is
            // not caught here and passes on to it.
            refusal = r.text;
            return true; // nothing was written: the empty transaction ends
        }
    });
    // Tested before ran, because a refusal leaves the transaction with true.
    if (!refusal.isEmpty())
        return Refuse(refusal);
    if (!ran) {
        m_lastError = QStringLiteral("保存失败！");
        return false;
    }
    // The caller's copy gets its amounts and dates only after success; for a stored entry the paid
    // amount is the one read under the lock.
    entry.Payable = isNew ? 0 : payable;
    entry.EditDate = editDate;
    entry.LastDate = lastDate;
    return true;
}

bool TSupplierBooksRegMan::Delete(const QStringList &ids)
{
    m_lastError.clear();
    if (!HoldsRight(opening_right::Delete))
        return Refuse(opening_text::NoRight);
    EnsureTable();
    QString refusal;
    const bool ran = RunInTransaction(m_db, [&] {
        // every entry is checked (and held) before the first one goes: all or none
        QStringList numbers;
        QStringList present;
        for (const QString &id : ids) {
            std::unique_ptr<TDataSet> row =
                m_db.OpenQuery(QStringLiteral("SELECT RECNO FROM tbSupplierBooksReg WHERE ID=?") +
                                   RowLockClause(m_db, TRowLock::Exclusive),
                               {id.trimmed()});
            if (!row)
                throw EDatabaseError(QStringLiteral("读取供应商期初帐失败！"));
            // An entry that is already gone is skipped, so deleting it again counts as success.
            if (row->IsEmpty())
                continue;
            row->First();
            const QString no = RegText(*row, "RECNO");
            if (!no.isEmpty() && m_db.TableExists(QStringLiteral("tbPayRecDetail")) &&
                m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {no})
                        .toInt() > 0) {
                // The first entry in use stops the whole deletion; the message begins with its
                // number so the user can find it.
                refusal = no + opening_text::InUse;
                return true;
            }
            numbers << no;
            present << id.trimmed();
        }
        // Only a negative row count is a failure; returning false fails the transaction for the
        // whole selection.
        for (const QString &id : present)
            if (m_db.ExecSQLRows(QStringLiteral("DELETE FROM tbSupplierBooksReg WHERE ID=?"), {id}) < 0)
                return false;
        EnsureRecNoTable(m_db);
        // The numbers are released in the same transaction as the rows, so a failed release also
        // fails the deletion.
        for (const QString &no : numbers)
            if (!no.isEmpty() && !FreeRecNo(m_db, no))
                return false;
        return true;
    });
    if (!refusal.isEmpty())
        return Refuse(refusal);
    if (!ran)
        m_lastError = QStringLiteral("删除失败！");
    return ran;
}

// Without a hub this and the next two pickers return false and leave both arguments untouched.
bool TSupplierBooksRegMan::PickProject(QString &proNo, QString &name)
{
    return m_hub && m_hub->PickProject(proNo, name);
}

bool TSupplierBooksRegMan::PickSupplier(QString &id, QString &name)
{
    return m_hub && m_hub->PickSupplier(id, name);
}

bool TSupplierBooksRegMan::PickHandler(QString &id, QString &name)
{
    return m_hub && m_hub->PickEmployee(id, name);
}

// A blank number is answered with an empty name without a query.
QString TSupplierBooksRegMan::ProjectName(const QString &proNo)
{
    if (proNo.trimmed().isEmpty())
        return {};
    return m_db.QueryValue(QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=?"), {proNo.trimmed()})
        .toString()
        .trimmed();
}

} // namespace senvara::finance
