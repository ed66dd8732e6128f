/*
 * Stores the rent bills in tbRentalSingle and their lines in tbRentalSingleDetail, joined by
 * RECNO, and guards what may be billed. A new bill takes its number from NewRecNo and its lines
 * from SettledLines, and Save then checks and writes header and lines in one transaction. Two
 * pieces of state link the calls: m_queried, the last settlement query with its result, and
 * m_pending, the stored lines to delete at the next save; a successful Save clears both. Bills
 * hands out a change stamp with each bill, and Save and Delete refuse when the stored stamp no
 * longer matches it. A refusal leaves its text in m_lastError.
 */
#include "lease/RentalSingleMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SysUserMan.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseSettlement.h"
#include "lease/LeaseTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <functional>

namespace senvara::lease {

using db::EDatabaseError;
using db::TIntfDbOp;

namespace {

// Midnight of this machine's date, so that the default dates carry no time of day and compare
// equal within a day.
QDateTime Today()
{
    return QDate::currentDate().startOfDay();
}

// For example 5 March 2024 gives "20240305"; an invalid date gives an empty text.
QString Day8(const QDateTime &at)
{
    return at.isValid() ? at.date().toString(QStringLiteral("yyyyMMdd")) : QString();
}

// Describes the bill header to the schema check: table name, record class and indexes. The manager
// reads and writes the rows with its own SQL, so a new column of the record has to be added to
// those statements too.
class TRentalSingleTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbRentalSingle"); }
    const QMetaObject *RecordClass() const override { return &TRentalSingle::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override { HeaderIndexes(GetTableName(), indexes); }
};

// The same for the bill's lines. They belong to their bill by its number (RECNO), not by its ID.
class TRentalSingleDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbRentalSingleDetail"); }
    const QMetaObject *RecordClass() const override { return &TRentalSingleDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override { LineIndexes(GetTableName(), indexes); }
};

// Turns a query that gives no data set into an exception, so callers use the result without
// testing it. The set stands on its first row, which lets the loops start with Eof().
std::unique_ptr<platform::TDataSet> Query(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        throw EDatabaseError(QStringLiteral("租费单查询失败！"));
    ds->First();
    return ds;
}

// The first column of the first row (null when there is none); a read that cannot run raises, so that no check
// passes on a failed read.
QVariant Value(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = Query(db, sql, params);
    // A null result reads as 0 through toInt() and as an empty text through toString(). The
    // callers rely on this: MIN(RECNO) over no matching bill becomes an empty number, meaning that
    // nothing was found.
    return ds->Eof() ? QVariant() : ds->Value(0);
}

} // namespace

TRentalSingle::TRentalSingle(db::TIoTable *owner) : TIoObject(owner)
{
    // A fresh record covers the single day on which it is made.
    BeginDate = EndDate = OpDate = Today();
}

// For example "20240301-20240331". The dash stays even when a date is invalid and its side is
// empty.
QString TRentalSingle::PeriodText() const
{
    return Day8(BeginDate) + QLatin1Char('-') + Day8(EndDate);
}

TRentalSingleDetail::TRentalSingleDetail(db::TIoTable *owner) : TIoObject(owner)
{
    InDate = Today();
}

// Quantity times days times rent, rounded line by line: 12 pieces for 30 days at 0.015 come to
// 5.4. Save adds up these rounded amounts, so the bill's total agrees with the sum of its lines
// and not with a sum rounded at the end.
double TRentalLine::Amount() const
{
    return toolkit::RoundValue(3, qty * days * price);
}

namespace {

// Whether two fillings of a bill charge the same: line by line, the same lease document, material, lease date, kind,
// quantity, days and rent.
bool SameLines(const std::vector<TRentalLine> &a, const std::vector<TRentalLine> &b)
{
    // Doubles computed in different ways can differ in their last digits (0.1 + 0.2 is not exactly
    // 0.3), so a difference below 1e-9 counts as none.
    const auto same = [](double x, double y) { return std::abs(x - y) < 1e-9; };
    // With both ends given, lists of different length are unequal and neither is read past its
    // end. The order counts as well: the same lines in another order are a different filling.
    // Name, specification and unit are left out, so a renamed material does not count as a change
    // of the charge.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const TRentalLine &l, const TRentalLine &r) {
        return l.leaseNo == r.leaseNo && l.resId == r.resId && l.inDate == r.inDate && l.rentKind == r.rentKind &&
               same(l.qty, r.qty) && same(l.days, r.days) && same(l.price, r.price);
    });
}

// The rights text with every right of the bills added (each once).
QString WithBillRights(const QString &rights)
{
    // Codes already held are skipped, so a text that has all of them comes back unchanged apart
    // from outer spaces.
    QString out = rights.trimmed();
    for (const QString &code : TRentalSingleMan::TRight::All())
        if (!organisation::IsRightHeld(out, code)) {
            // Closes the last code before another is added: "A;B" with C becomes "A;B;C;". An
            // empty text gets no leading semicolon.
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
                out += QLatin1Char(';');
            out += code + QLatin1Char(';');
        }
    return out;
}

// The bills' rights for every role and user holding the rent bill tab's right, and for the administrator's role and
// its users: the rights came after the bills, so an upgraded site would otherwise lose the bills' commands.
void GrantBillRights(TIntfDbOp &db)
{
    using Right = TRentalSingleMan::TRight;
    const QString administrator = QString::fromUtf8(organisation::kAdministratorRoleName);
    // Upgrades one table, whose select must return ID and the rights column. The changed rows are
    // collected first and written after the reading loop, so no update runs on the table while its
    // rows are still being stepped through.
    const auto grant = [&](const QString &table, const QString &rightsColumn, const QString &select,
                           const std::function<bool(platform::TDataSet &)> &isAdministrator) {
        if (!db.TableExists(table))
            return;
        std::vector<std::pair<QString, QString>> granted;
        auto ds = Query(db, select, {});
        for (; !ds->Eof(); ds->Next()) {
            const QString rights = ds->Value(rightsColumn).toString();
            // The administrator test has to come first. For roles it also records the role's ID,
            // and with the operands swapped an administrator's role that already holds the tab's
            // right would never be recorded, so its users would be missed.
            if (!isAdministrator(*ds) && !organisation::IsRightHeld(rights.trimmed(), Right::Tab))
                continue;
            // Rows whose text does not change are not written, which keeps the number of updates
            // small.
            const QString more = WithBillRights(rights);
            if (more != rights)
                granted.emplace_back(ds->Value(QStringLiteral("ID")).toString(), more);
        }
        // One failed update raises and ends the whole grant, instead of leaving some holders with
        // the rights and others without.
        for (const auto &[id, rights] : granted)
            if (!db.ExecSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + rightsColumn +
                                QStringLiteral("=? WHERE ID=?"),
                            {rights, id}))
                throw EDatabaseError(QStringLiteral("租费单权限升级失败！"));
    };
    // Roles and users are upgraded in one transaction, so that they change together.
    db::RunInTransaction(db, [&] {
        // Filled while the roles are read and used while the users are read, so the two grants
        // must stay in this order. IDs are trimmed on both sides before they are compared.
        QSet<QString> administratorRoles;
        grant(QStringLiteral("tbUserType"), QStringLiteral("COMPETENCE"),
              QStringLiteral("SELECT ID, NAME, COMPETENCE FROM tbUserType"), [&](platform::TDataSet &role) {
                  if (role.Value(QStringLiteral("NAME")).toString().trimmed() != administrator)
                      return false;
                  administratorRoles.insert(role.Value(QStringLiteral("ID")).toString().trimmed());
                  return true;
              });
        grant(QStringLiteral("tbSysUser"), QStringLiteral("PERMISSION"),
              QStringLiteral("SELECT ID, SYSUSERTYPEID, PERMISSION FROM tbSysUser"), [&](platform::TDataSet &user) {
                  return administratorRoles.contains(user.Value(QStringLiteral("SYSUSERTYPEID")).toString().trimmed());
              });
        return true;
    });
}

} // namespace

void EnsureRentalSingleTables(TIntfDbOp &db)
{
    // the line's 计租方式 came with the bills' rights: a table without it is upgraded, and the rights granted, once
    const QString lines = QStringLiteral("tbRentalSingleDetail");
    // Has to be worked out before EnsureSchema runs: that call brings the table up to the record,
    // and afterwards a missing RENTKIND could no longer be noticed.
    const bool upgrade = !db.SchemaChecked(lines) && db.CanDescribeSchema() && db.IsConnected() &&
                         !db::TableHasColumns(db, lines, {QStringLiteral("RENTKIND")});
    db::TIoTable::Create<TRentalSingleTable>(&db)->EnsureSchema();
    db::TIoTable::Create<TRentalSingleDetailTable>(&db)->EnsureSchema();
    // Asks again after the schema step, so the rights are granted only when the column has really
    // arrived.
    if (upgrade && db::TableHasColumns(db, lines, {QStringLiteral("RENTKIND")})) {
        // A failed grant must not keep the bill tables from being used. It is not repeated by a
        // later call either, because the column now exists and the upgrade test is false from then
        // on.
        try {
            GrantBillRights(db);
        } catch (const EDatabaseError &) {
            // the roles could not be read or written: an administrator grants the rights by hand
        }
    }
}

TRentalSingleMan::TRentalSingleMan(shell::TDocumentMan &workspace, QObject *parent)
    : shell::TWorkspaceManager(workspace, parent)
{}

TRentalSingleMan::~TRentalSingleMan() = default;

// Without a database connection object there is nothing to prepare, and the call does nothing.
void TRentalSingleMan::EnsureTables()
{
    if (TIntfDbOp *db = Workspace().DbOp())
        EnsureRentalSingleTables(*db);
}

// The open project's bills, latest period first and, within the same begin date, the last entered
// first. Without a database or project the list is empty, while a read that fails raises, so an
// empty list does not hide an error.
std::vector<TRentalBill> TRentalSingleMan::Bills()
{
    std::vector<TRentalBill> bills;
    TIntfDbOp *db = Workspace().DbOp();
    if (!db || !Project())
        return bills;
    auto ds = Query(
        *db,
        QStringLiteral("SELECT ID,RECNO,ORGRECNO,RECNAME,SUPPLIER,SUPPLIERID,HANDLED,BEGINDATE,ENDDATE,"
                       "REMARK,TOTAL,LASTDATE FROM tbRentalSingle WHERE PRONO=? ORDER BY BEGINDATE DESC, OPDATE DESC"),
        {Project()->ProNo});
    for (; !ds->Eof(); ds->Next()) {
        TRentalBill b;
        b.id = ds->Value(QStringLiteral("ID")).toString().trimmed();
        b.recNo = ds->Value(QStringLiteral("RECNO")).toString().trimmed();
        b.orgRecNo = ds->Value(QStringLiteral("ORGRECNO")).toString();
        b.recName = ds->Value(QStringLiteral("RECNAME")).toString();
        b.supplier = ds->Value(QStringLiteral("SUPPLIER")).toString();
        b.supplierId = ds->Value(QStringLiteral("SUPPLIERID")).toString().trimmed();
        b.handled = ds->Value(QStringLiteral("HANDLED")).toString();
        b.beginDate = ds->FieldByName(QStringLiteral("BEGINDATE")).AsDateTime().date();
        b.endDate = ds->FieldByName(QStringLiteral("ENDDATE")).AsDateTime().date();
        b.remark = ds->Value(QStringLiteral("REMARK")).toString();
        b.total = ds->Value(QStringLiteral("TOTAL")).toDouble();
        // Kept just as read. Save and Delete compare it with the stored stamp to notice that
        // another clerk changed the bill in between.
        b.stamp = ds->Value(QStringLiteral("LASTDATE"));
        bills.push_back(std::move(b));
    }
    return bills;
}

std::vector<TRentalLine> TRentalSingleMan::Lines(const QString &recNo)
{
    std::vector<TRentalLine> lines;
    TIntfDbOp *db = Workspace().DbOp();
    if (!db || recNo.trimmed().isEmpty())
        return lines;
    // SEQ is the order of the last save, where lines are numbered from 1; ID settles the order of
    // lines with equal numbers.
    auto ds = Query(*db,
                    QStringLiteral("SELECT ID,RESID,LEASENO,INDATE,RESNO,NAME,SPEC,UNT,QTY,DAYS,PRICE,RENTKIND FROM "
                                   "tbRentalSingleDetail WHERE RECNO=? ORDER BY SEQ, ID"),
                    {recNo.trimmed()});
    for (; !ds->Eof(); ds->Next()) {
        TRentalLine l;
        // The ID marks a line as stored: Save updates lines that carry one and inserts those that
        // do not.
        l.id = ds->Value(QStringLiteral("ID")).toString().trimmed();
        l.resId = ds->Value(QStringLiteral("RESID")).toString().trimmed();
        l.leaseNo = ds->Value(QStringLiteral("LEASENO")).toString().trimmed();
        l.inDate = ds->FieldByName(QStringLiteral("INDATE")).AsDateTime().date();
        l.resNo = ds->Value(QStringLiteral("RESNO")).toString();
        l.name = ds->Value(QStringLiteral("NAME")).toString();
        l.spec = ds->Value(QStringLiteral("SPEC")).toString();
        l.unt = ds->Value(QStringLiteral("UNT")).toString();
        l.qty = ds->Value(QStringLiteral("QTY")).toDouble();
        l.days = ds->Value(QStringLiteral("DAYS")).toDouble();
        l.price = ds->Value(QStringLiteral("PRICE")).toDouble();
        l.rentKind = ds->Value(QStringLiteral("RENTKIND")).toString().trimmed();
        lines.push_back(std::move(l));
    }
    return lines;
}

// Computes the lines and remembers the query together with its result. The copy is needed because
// the caller may drop or change lines before saving, while Save has to compare the lease data of
// then and now. Each call replaces the query remembered before, even when it finds no lines.
std::vector<TRentalLine> TRentalSingleMan::SettledLines(const QDate &from, const QDate &to, const QString &supplierId,
                                                        const QString &supplierName)
{
    std::vector<TRentalLine> lines = ComputeSettledLines(from, to, supplierId, supplierName);
    m_queried = {from, to, supplierId.trimmed(), supplierName.trimmed(), lines, true};
    return lines;
}

// Leaves m_queried alone, so Save can compute the settlement a second time and compare it with the
// remembered one. Without a database or project, or with an invalid period, the result is empty.
std::vector<TRentalLine> TRentalSingleMan::ComputeSettledLines(const QDate &from, const QDate &to,
                                                               const QString &supplierId, const QString &supplierName)
{
    std::vector<TRentalLine> lines;
    TIntfDbOp *db = Workspace().DbOp();
    const TSettlementPeriod period{from, to};
    if (!db || !Project() || !period.IsValid())
        return lines;
    // The name decides: a blank name means every lessor of the project, even if an identifier is
    // given.
    const std::vector<TSettlementLine> settled =
        supplierName.trimmed().isEmpty()
            ? TLeaseSettlement::ProjectLines(*db, period, Project()->ProNo)
            : TLeaseSettlement::LessorLines(*db, period, Project()->ProNo, supplierId, supplierName);
    for (const TSettlementLine &s : settled) {
        // A line that charges nothing has no place on the bill.
        if (s.amount == 0)
            continue;
        TRentalLine l;
        l.leaseNo = s.recNo;
        // A stop line carries no lease date. Save stores a null date for it.
        l.inDate = s.kind == TSettlementLine::Stop ? QDate() : s.leaseDate;
        l.resId = s.resId;
        l.resNo = s.resNo;
        l.name = s.name;
        l.spec = s.spec;
        l.unt = s.unt;
        if (s.kind == TSettlementLine::Stop) {
            // the stopped days at the daily rent, the quantity what they take back per day
            l.rentKind = rental_text::Stopped;
            // A stop is charged through its own rate, split into quantity, days and price so that
            // the line's Amount() works for it as for a rent line.
            const TSettlementLine::TRate rate = s.StopRate();
            l.qty = rate.quantity;
            l.days = rate.days;
            l.price = rate.price;
        } else {
            // For rent the days field holds the number of charged periods, whatever their length:
            // 10 pieces for 2 periods at 30 make 600. The kind tells the reader of the bill which
            // period is meant.
            l.rentKind = s.byMonth ? rental_text::RentByMonth : rental_text::RentByDay;
            l.qty = s.quantity;
            l.days = s.periods;
            l.price = s.price;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// With nobody logged in no right is held.
bool TRentalSingleMan::HoldsRight(const QString &code) const
{
    const organisation::TSysUser *user = Workspace().LoggedInUser();
    return user && organisation::IsRightHeld(user->Permission, code);
}

// Returns an empty text when no number could be had. Only the missing right is told to the user
// here; the other causes stay silent, so the caller has to test the result.
QString TRentalSingleMan::NewRecNo()
{
    TIntfDbOp *db = Workspace().DbOp();
    if (!db || !Project())
        return {};
    if (!HoldsRight(TRight::Add)) {
        platform::HintBox(rental_text::NoRight);
        return {};
    }
    // The stem is the project's number, the prefix of this kind of document and the server's date,
    // so that machines with different clocks build the same stem. The serial 001 is a starting
    // point: when 001 and 002 are held, the number returned ends in 003.
    QString number = Project()->RecNo.trimmed() + KindPrefix + toolkit::GetServerDateStamp(db) + QStringLiteral("001");
    // the first serial of the stem no document holds; given back when the program ends before the bill is saved
    if (!Workspace().ReserveNumber(number, true))
        return {};
    return number;
}

// Gives a number back when no saved bill uses it, and tells whether it was freed.
bool TRentalSingleMan::ReleaseRecNo(const QString &recNo)
{
    const QString no = recNo.trimmed();
    TIntfDbOp *db = Workspace().DbOp();
    if (no.isEmpty() || !db)
        return false;
    try {
        bool freed = false;
        db::RunInTransaction(*db, [&] {
            // Counts the stored lines under the number. Save refuses a bill without lines, so a
            // saved bill gives at least 1 here and keeps its number.
            const int held = Value(*db,
                                   QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle A JOIN tbRentalSingleDetail B "
                                                  "ON B.RECNO=A.RECNO WHERE A.RECNO=?"),
                                   {no})
                                 .toInt();
            if (held == 0) {
                db::EnsureRecNoTable(*db);
                freed = db::FreeRecNo(*db, no);
            }
            return true;
        });
        // Done after the transaction, and only for a freed number, so the audit data of a bill
        // that keeps its number is left in place.
        if (freed)
            Workspace().DeleteAuditInfo(no);
        return freed;
    } catch (const EDatabaseError &) {
        // A database error counts as not freed; the caller gets false and no exception.
        return false;
    }
}

// Only notes the removal; the row stays in the database until Save deletes it. A line without an
// ID was never stored, so there is nothing to note.
void TRentalSingleMan::RemoveStoredLine(const QString &recNo, const QString &lineId)
{
    if (lineId.trimmed().isEmpty() || recNo.trimmed().isEmpty())
        return;
    // Removals are kept for one bill at a time. Noting one for another bill drops the earlier
    // ones, so they cannot be applied to the wrong bill.
    if (m_pendingBill != recNo.trimmed()) {
        m_pending.clear();
        m_pendingBill = recNo.trimmed();
    }
    m_pending.insert(lineId.trimmed());
}

// Forgets the noted removals and leaves the stored lines as they are.
void TRentalSingleMan::DropPendingRemovals()
{
    m_pending.clear();
    m_pendingBill.clear();
}

// Deletes the bill with its lines and frees its number, provided it is still as the caller read
// it. On false, a refusal or a failed deletion has its text in m_lastError; without a database,
// project or bill ID there is no text.
bool TRentalSingleMan::Delete(const TRentalBill &bill)
{
    m_lastError.clear();
    TIntfDbOp *db = Workspace().DbOp();
    if (!db || !Project() || bill.id.isEmpty())
        return false;
    if (!HoldsRight(TRight::Delete))
        return Refuse(rental_text::NoRight);
    const QString recNo = bill.recNo.trimmed();
    bool deleted = false;
    QString refusal; // decided before anything is deleted: told alone
    try {
        // The lambda has three outcomes: true with a refusal set means that nothing was deleted,
        // true without one that the bill is gone, and false that the deletion failed and its steps
        // are to be undone.
        deleted = db::RunInTransaction(*db, [&] {
            // the stored bill as the clerk read it, locked until the deletion ends
            auto stored =
                Query(*db,
                      QStringLiteral("SELECT LASTDATE FROM tbRentalSingle WHERE ID=? AND RECNO=? AND PRONO=?") +
                          db::RowLockClause(*db, db::TRowLock::Exclusive),
                      {bill.id, recNo, Project()->ProNo});
            if (stored->Eof())
                refusal = rental_text::Gone;
            else if (toolkit::ChangeStampText(stored->Value(QStringLiteral("LASTDATE"))) !=
                     toolkit::ChangeStampText(bill.stamp))
                refusal = rental_text::Stale;
            if (!refusal.isEmpty())
                return true;
            // The lines go first, by the bill's number. Only a failed statement stops here;
            // finding no lines is no error.
            if (!db->ExecSQL(QStringLiteral("DELETE FROM tbRentalSingleDetail WHERE RECNO=?"), {recNo}))
                return false;
            // Exactly one header must go. Any other count fails the transaction, so the lines are
            // not lost while their header stays.
            if (db->ExecSQLRows(QStringLiteral("DELETE FROM tbRentalSingle WHERE ID=? AND RECNO=?"),
                                {bill.id, recNo}) != 1)
                return false;
            db::EnsureRecNoTable(*db);
            db::FreeRecNo(*db, recNo);
            return true;
        });
    } catch (const EDatabaseError &) {
        deleted = false;
    }
    // The transaction also ends with true for a refusal, so this test has to stand before the
    // steps that follow a real deletion.
    if (deleted && !refusal.isEmpty())
        return Refuse(refusal);
    if (!deleted)
        return Refuse(rental_text::DeleteFailed);
    // Comes after the transaction, so a deletion that failed or was refused keeps the audit data.
    Workspace().DeleteAuditInfo(recNo);
    // The removals noted for the deleted bill have no rows left to act on; those of another bill
    // stay.
    if (m_pendingBill == recNo)
        DropPendingRemovals();
    return true;
}

// Returns false so that Delete can return the call directly. Save uses it in front of a comma and
// returns its own result.
bool TRentalSingleMan::Refuse(const QString &text)
{
    m_lastError = text;
    return false;
}

// Checks the input first, then the stored data under locks, and writes last. Refused leaves the
// reason in m_lastError, AskZeroLines asks for a second call with zeroLinesConfirmed set, and
// Failed means that nothing was stored. Until the save succeeds the caller's data stays as it was,
// except for the trimmed number.
TRentalSingleMan::TSaveResult TRentalSingleMan::Save(TRentalBill &bill, std::vector<TRentalLine> &lines,
                                                     bool zeroLinesConfirmed)
{
    m_lastError.clear();
    m_flagged.clear();
    TIntfDbOp *db = Workspace().DbOp();
    if (!db || !Project())
        return TSaveResult::Failed;
    // Two rights are needed: the one to save, and the one to add or to alter, depending on whether
    // the bill already has an ID.
    if (!HoldsRight(TRight::Save) || !HoldsRight(bill.id.isEmpty() ? TRight::Add : TRight::Alter))
        return Refuse(rental_text::NoRight), TSaveResult::Refused;
    bill.recNo = bill.recNo.trimmed();
    if (bill.recNo.isEmpty())
        return Refuse(rental_text::NoNumber), TSaveResult::Refused;
    if (bill.handled.trimmed().isEmpty())
        return Refuse(rental_text::NoHandler), TSaveResult::Refused;
    if (bill.supplier.trimmed().isEmpty())
        return Refuse(rental_text::NoSupplier), TSaveResult::Refused;
    if (!bill.beginDate.isValid() || !bill.endDate.isValid())
        return Refuse(rental_text::NoDate), TSaveResult::Refused;
    if (bill.endDate < bill.beginDate)
        return Refuse(rental_text::PeriodReversed), TSaveResult::Refused;
    if (lines.empty())
        return Refuse(rental_text::NoLines), TSaveResult::Refused;
    // All incomplete lines are gathered before refusing, so the caller can mark them together. The
    // indexes count from 0 in the order of the given lines.
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[size_t(i)].resNo.trimmed().isEmpty() || lines[size_t(i)].name.trimmed().isEmpty())
            m_flagged << i;
    if (!m_flagged.isEmpty())
        return Refuse(rental_text::IncompleteLines), TSaveResult::Refused;
    // A zero quantity or rent is allowed once it has been confirmed. With AskZeroLines the flagged
    // indexes stay set for the caller.
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[size_t(i)].qty == 0 || lines[size_t(i)].price == 0)
            m_flagged << i;
    if (!m_flagged.isEmpty() && !zeroLinesConfirmed)
        return TSaveResult::AskZeroLines;
    m_flagged.clear();

    const bool isNew = bill.id.isEmpty();
    double total = 0;
    for (const TRentalLine &l : lines)
        total += l.Amount();
    // The ID of a new bill is made before the checks because they exclude the bill itself by ID. A
    // fresh ID matches no stored row, so for a new bill nothing is excluded.
    QString billId = isNew ? db::NewObjectID() : bill.id;
    const QString supplier = bill.supplier.trimmed(), supplierId = bill.supplierId.trimmed();
    // New IDs are collected here and reach the caller's lines only after success. Otherwise a
    // failed save would leave lines that look stored, and the next try would update rows that do
    // not exist.
    std::vector<QString> lineIds;
    QDateTime stamp;
    // Removals noted for another bill are left out. A removed line must not also be among the
    // given lines: it is deleted first, its update would then find no row, and the save would
    // fail.
    const QSet<QString> pending = m_pendingBill == bill.recNo ? m_pending : QSet<QString>();
    // new lines of the period and lessor the last query was for came from it
    const bool fromQuery = m_queried.valid && m_queried.from == bill.beginDate && m_queried.to == bill.endDate &&
                           m_queried.supplierId == supplierId && m_queried.supplierName == supplier &&
                           std::any_of(lines.begin(), lines.end(), [](const TRentalLine &l) { return l.id.isEmpty(); });
    // a refusal is decided before anything is written: the transaction then ends with nothing to undo, and the clerk
    // hears the reason alone
    QString refusal;
    const bool saved = db::RunInTransaction(*db, [&] {
        // Returning true ends the transaction normally with nothing written; the refusal is turned
        // into the result after it.
        const auto refuse = [&](const QString &text) {
            refusal = text;
            return true;
        };
        // one save at a time per project and lessor, so that two clerks cannot bill the same days at once: the
        // lessor's identifier first, then its name (every save takes them in this order), so that a save under
        // another spelling of the identifier, and one of a bill stored without an identifier, wait here too
        if (!supplierId.isEmpty())
            db::LockForTransaction(*db, db::TTransactionLock::RentBills,
                                   Project()->ProNo + QChar(0x1f) + QStringLiteral("ID") + QChar(0x1f) + supplierId);
        // The separator character keeps the parts of the key apart, so project "A1" with "2"
        // cannot give the same key as project "A" with "12". The words ID and NAME keep an
        // identifier from meeting an equal name.
        db::LockForTransaction(*db, db::TTransactionLock::RentBills,
                               Project()->ProNo + QChar(0x1f) + QStringLiteral("NAME") + QChar(0x1f) + supplier);
        // Stays null for a new bill, which has no earlier stamp to follow.
        QVariant storedStamp;
        if (!isNew) {
            // the stored bill as the clerk read it, locked until the save ends
            auto stored = Query(*db,
                                QStringLiteral("SELECT SUPPLIER,SUPPLIERID,BEGINDATE,ENDDATE,LASTDATE FROM "
                                               "tbRentalSingle WHERE ID=? AND RECNO=?") +
                                    db::RowLockClause(*db, db::TRowLock::Exclusive),
                                {billId, bill.recNo});
            if (stored->Eof())
                return refuse(rental_text::Gone);
            storedStamp = stored->Value(QStringLiteral("LASTDATE"));
            // Both stamps are turned into text by the same routine before they are compared, since
            // the caller's stamp may come from a read or from an earlier save.
            if (toolkit::ChangeStampText(storedStamp) != toolkit::ChangeStampText(bill.stamp))
                return refuse(rental_text::Stale);
            // its lines were charged for its period and lessor
            const bool moved = stored->Value(QStringLiteral("SUPPLIER")).toString().trimmed() != supplier ||
                               stored->Value(QStringLiteral("SUPPLIERID")).toString().trimmed() != supplierId ||
                               stored->FieldByName(QStringLiteral("BEGINDATE")).AsDateTime().date() != bill.beginDate ||
                               stored->FieldByName(QStringLiteral("ENDDATE")).AsDateTime().date() != bill.endDate;
            // A bill with stored lines keeps its period and lessor: one saved for March cannot be
            // turned into one for April. Removals still pending count as stored here, because they
            // are deleted further down.
            if (moved &&
                Value(*db, QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail WHERE RECNO=?"), {bill.recNo})
                        .toInt() > 0)
                return refuse(rental_text::PeriodFixed);
            // a line of it another client deleted is not brought back
            QStringList kept;
            QVariantList keptParams{bill.recNo};
            for (const TRentalLine &l : lines)
                if (!l.id.isEmpty()) {
                    kept << QStringLiteral("?");
                    keptParams << l.id;
                }
            // Each given line with an ID must still be in the table under this bill. With three
            // such lines and a count of two, one was deleted elsewhere and the bill has to be read
            // again.
            if (!kept.isEmpty() &&
                Value(*db,
                      QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail WHERE RECNO=? AND ID IN (") +
                          kept.join(QLatin1Char(',')) + QLatin1Char(')'),
                      keptParams)
                        .toInt() != kept.size())
                return refuse(rental_text::Stale);
        }
        // the same lessor: the same identifier where both bills carry one, else the same name; a bill without an
        // identifier is not the bill of an identified lessor of its name (the lease documents both would charge are
        // held once by the check below)
        QVariantList billedParams{Project()->ProNo};
        // LessorCondition appends its own values to billedParams, so the dates and the ID may be
        // added only after it, in the order of the question marks.
        const QString billedSql = QStringLiteral("SELECT MIN(RECNO) FROM tbRentalSingle WHERE PRONO=? AND ") +
                                  LessorCondition(QStringLiteral("SUPPLIERID"), QStringLiteral("SUPPLIER"), supplierId,
                                                  supplier, billedParams, TUnidentifiedLessor::WithoutIdentifier);
        // Two periods overlap when each begins no later than the other ends, both ends included. A
        // stored bill for 1 to 31 March blocks a new one from 31 March, but not one from 1 April.
        billedParams << bill.endDate.startOfDay() << bill.beginDate.startOfDay() << billId;
        const QString billedBy =
            Value(*db, billedSql + QStringLiteral(" AND BEGINDATE<=? AND ENDDATE>=? AND ID<>?"), billedParams)
                .toString()
                .trimmed();
        if (!billedBy.isEmpty())
            return refuse(rental_text::Billed.arg(billedBy));
        // every line from a lease-in of the project and the lessor, or from a return of one (the lease-in it
        // returns is the lessor's, as the settlement charges it): the lessor's identifier where the lease-in carries
        // one, else its name (as "查询" fills the bill)
        QSet<QString> leases;
        // Several lines often come from one lease document; the set has each document checked
        // once.
        for (const TRentalLine &l : lines)
            leases.insert(l.leaseNo.trimmed());
        for (const QString &leaseNo : leases) {
            // The number is given twice, once to match the lease-in itself and once to find the
            // lease-in behind a return. The lessor's values are appended after these five by
            // LessorCondition.
            QVariantList params{Project()->ProNo, int(lkLeaseIn), leaseNo, leaseNo, int(lkLeaseInReturn)};
            const QString sql =
                QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE PRONO=? AND RECKIND=? AND (RECNO=? OR RECNO IN "
                               "(SELECT D.SOURCENO FROM tbLeaseDetail D JOIN tbLease R ON R.RECNO=D.RECNO WHERE "
                               "R.RECNO=? AND R.RECKIND=?)) AND ") +
                LessorCondition(QStringLiteral("SUPPLIERSID"), QStringLiteral("SUPPLIERSNAME"), supplierId, supplier,
                                params);
            // A line without a lease number cannot be traced to a document and is refused as
            // foreign.
            if (leaseNo.isEmpty() || Value(*db, sql, params).toInt() == 0)
                return refuse(rental_text::ForeignLine.arg(leaseNo));
        }
        // a lease document is billed once for a day, whoever's bill carries it: a lease-in stored without a lessor
        // identifier is a lease-in of every lessor of its name, and two such lessors' bills would both take it (their
        // saves wait for each other above, on the name they share).
        for (const QString &leaseNo : leases) {
            // Unlike the overlap test above, this one does not look at the lessor. The same
            // document may appear on bills of separate periods, as when it is charged month after
            // month, and the bill being altered is excluded by its ID.
            const QString billedIn =
                Value(*db,
                      QStringLiteral("SELECT MIN(B.RECNO) FROM tbRentalSingle B JOIN tbRentalSingleDetail L ON "
                                     "L.RECNO=B.RECNO WHERE B.PRONO=? AND L.LEASENO=? AND B.BEGINDATE<=? AND "
                                     "B.ENDDATE>=? AND B.ID<>?"),
                      {Project()->ProNo, leaseNo, bill.endDate.startOfDay(), bill.beginDate.startOfDay(), billId})
                    .toString()
                    .trimmed();
            if (!billedIn.isEmpty())
                return refuse(rental_text::LeaseBilled.arg(leaseNo, billedIn));
        }
        // lines the query filled are charged as the lease data stands now: a return, stop or lease-in another clerk
        // saved since the query changes what the period settles to, and the clerk queries again
        if (fromQuery &&
            !SameLines(ComputeSettledLines(bill.beginDate, bill.endDate, supplierId, supplier), m_queried.lines))
            return refuse(rental_text::LeaseDataChanged);
        // Looks through all projects, because the number alone ties the lines to their bill.
        if (isNew &&
            Value(*db, QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle WHERE RECNO=?"), {bill.recNo}).toInt() > 0)
            return refuse(rental_text::NumberTaken.arg(bill.recNo));
        stamp = toolkit::NextChangeStamp(db, storedStamp);
        // The order of these ten values matches the columns from ORGRECNO to LASTDATE in both the
        // insert and the update, so a change here has to be made in both statements.
        const QVariantList header{
            bill.orgRecNo.trimmed(),     bill.recName.trimmed(),    supplier, supplierId,  bill.handled.trimmed(),
            bill.beginDate.startOfDay(), bill.endDate.startOfDay(), total,    bill.remark, stamp};
        if (isNew) {
            db::EnsureRecNoTable(*db);
            // Confirmed in the transaction that stores the bill, and only after all checks, so a
            // refused bill does not get this far.
            db::ConfirmRecNo(*db, bill.recNo);
            QVariantList params{billId, bill.recNo, Project()->ProNo};
            // Adding one list to another appends its elements: 3 values, 10 header values and the
            // entry time fill the 14 question marks, and PAID starts as a literal 0.
            params << header << toolkit::GetServerDateTime(db, true); // the server's day, this machine's time
            if (!db->ExecSQL(QStringLiteral("INSERT INTO tbRentalSingle (ID,RECNO,PRONO,ORGRECNO,RECNAME,SUPPLIER,"
                                            "SUPPLIERID,HANDLED,BEGINDATE,ENDDATE,TOTAL,REMARK,LASTDATE,OPDATE,"
                                            "PAID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"),
                             params))
                return false;
        } else {
            // The update leaves PRONO, OPDATE and PAID alone, so altering a bill keeps its
            // project, its time of entry and what was paid.
            QVariantList params = header;
            params << billId << bill.recNo;
            if (db->ExecSQLRows(QStringLiteral("UPDATE tbRentalSingle SET ORGRECNO=?,RECNAME=?,SUPPLIER=?,"
                                               "SUPPLIERID=?,HANDLED=?,BEGINDATE=?,ENDDATE=?,TOTAL=?,REMARK=?,"
                                               "LASTDATE=? WHERE ID=? AND RECNO=?"),
                                params) != 1)
                return false;
        }
        // the removed lines of this bill, and of no other
        for (const QString &id : pending)
            if (!db->ExecSQL(QStringLiteral("DELETE FROM tbRentalSingleDetail WHERE ID=? AND RECNO=?"),
                             {id, bill.recNo}))
                return false;
        // Lines are numbered afresh in the given order, which closes gaps: when the second of
        // three lines is removed, the other two become 1 and 2.
        int seq = 0;
        for (const TRentalLine &l : lines) {
            ++seq;
            // These twelve values serve both statements. The update puts the ID and bill number
            // after them, the insert puts the two in front, as the question marks stand.
            const QVariantList values{l.leaseNo, seq,     l.inDate.isValid() ? l.inDate.startOfDay() : QVariant(),
                                      l.resId,   l.resNo, l.name,
                                      l.spec,    l.unt,   l.qty,
                                      l.days,    l.price, l.rentKind};
            QString id = l.id;
            if (!id.isEmpty()) {
                QVariantList params = values;
                params << id << bill.recNo;
                const int written = db->ExecSQLRows(
                    QStringLiteral("UPDATE tbRentalSingleDetail SET LEASENO=?,SEQ=?,INDATE=?,RESID=?,RESNO=?,"
                                   "NAME=?,SPEC=?,UNT=?,QTY=?,DAYS=?,PRICE=?,RENTKIND=? WHERE ID=? AND RECNO=?"),
                    params);
                if (written != 1)
                    return false; // the line was there when the save began, and stays locked by its bill
            } else {
                id = db::NewObjectID();
                QVariantList params{id, bill.recNo};
                params << values;
                if (!db->ExecSQL(QStringLiteral("INSERT INTO tbRentalSingleDetail (ID,RECNO,LEASENO,SEQ,INDATE,"
                                                "RESID,RESNO,NAME,SPEC,UNT,QTY,DAYS,PRICE,RENTKIND,RESTYPE,REMARK) "
                                                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'','')"),
                                 params))
                    return false;
            }
            // One ID per line, stored or new, so the indexes match the given lines when the IDs
            // are handed back.
            lineIds.push_back(id);
        }
        return true;
    });
    if (saved && !refusal.isEmpty())
        return Refuse(refusal), TSaveResult::Refused;
    if (!saved) {
        m_lastError = rental_text::SaveFailed;
        return TSaveResult::Failed;
    }
    // From here the caller holds the bill as stored. The ID makes the next save an update, and the
    // new stamp lets it pass the check for changes by others. After a failure the ID of a new bill
    // is still empty, so a retry inserts it again.
    bill.id = billId;
    bill.total = total;
    bill.stamp = stamp;
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].id = lineIds[i];
    DropPendingRemovals();
    // The remembered query is used up. Lines added to the bill later are compared with the lease
    // data only after another call of SettledLines.
    m_queried = {};
    return TSaveResult::Saved;
}

} // namespace senvara::lease
