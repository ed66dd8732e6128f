/*
 * Reads, saves, deletes, approves and repairs payments, receipts and advances, each a header in
 * tbPayRec whose lines in tbPayRecDetail name the documents they pay. Saving, deleting and
 * withdrawing an approval share one path inside RunGuarded: lock the stored header and compare it
 * with the copy in memory, collect the paid documents in a TPaidTargets, lock them, write the
 * rows, then call WriteBackPaidAmounts. Checks in that work refuse by throwing TRefusal; database
 * failures throw EDatabaseError. The header and line tables are created on first use and kept,
 * with m_scopeStale marking the header table for reopening. m_lastError holds the text of the last
 * failure or refusal.
 */
#include "finance/PayRecMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "DB/Engine/RowLock.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceForms.h"
#include "finance/FinanceMan.h"
#include "finance/GuardedWork.h"
#include "finance/PayAmounts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "settlement/CostAnalysisMan.h"
#include "toolkit/DocRoutines.h"

#include <QHash>
#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;
using senvara::shell::TPaidTargets;

namespace senvara::finance {

namespace {

// Where the total of a paid document is read, to check what is paid against it.
struct TTotalSpec {
    TPaidGroup group;
    const char *table;
    // Also the column whose presence is tested before the table is read, so a database without
    // that table or column skips the group instead of failing.
    const char *keyColumn;
    const char *totalExpr; // signed as the lines carry it
    // Further SQL condition joined to the key test with AND. An empty text adds nothing; users
    // test its first character.
    const char *kindCondition;
};

// The order of the rows matters twice: AddPaymentRequest takes the first table that holds the
// number, and LockTargets locks the tables in this order for every writer. Stock-ins and returns
// share TBINLIB and are told apart by KIND. The sign follows the lines: a return stored with 500
// counts as -500, an advance of 1000 as -1000.
const TTotalSpec kTotals[] = {
    {TPaidGroup::StockIn, "TBINLIB", "INLIBNO", "TOTALMONEY", "KIND=1"},
    {TPaidGroup::Return, "TBINLIB", "INLIBNO", "-TOTALMONEY", "KIND=2"},
    {TPaidGroup::OtherFee, "TBOTHERFEE", "RECNO", "TOTAL", ""},
    {TPaidGroup::Advance, "TBPAYREC", "PAYRECNO", "-TOTALAMOUNT", "KIND=3"},
    {TPaidGroup::Opening, "TBSUPPLIERBOOKSREG", "RECNO", "TOTAL", ""},
    {TPaidGroup::Labour, "TBLABORCOSTS", "ID", "ACTUALTOTAL", ""},
    {TPaidGroup::Voucher, "TBPROOFREC", "RECNO", "AMOUNT", ""},
};

// The paid document a line names: its group and key (a labour line: the labour item's ID). A line whose kind
// names no group has no key: it names nothing.
struct TTargetKey {
    TPaidGroup group;
    // Trimmed by TargetOf. Keys read from the database must be trimmed the same way before they
    // are looked up, or the hash misses them.
    QString key;
    bool operator==(const TTargetKey &o) const { return group == o.group && key == o.key; }
};
// Gives the key under which lines are summed and matched to stored documents. For a kind without a
// group the Voucher in the result is a mere filler, so test the key for emptiness before relying
// on the group.
TTargetKey TargetOf(const TPayLine &line)
{
    const auto group = PaidGroupOfKind(line.RelationRecKind);
    if (!group)
        return {TPaidGroup::Voucher, {}};
    return {*group, *group == TPaidGroup::Labour ? line.LaborCostsID.trimmed() : line.RelationNo.trimmed()};
}
// Lets QHash use the pair as its key. It has to agree with operator==: whatever that operator
// compares may go in here, and nothing else. Mixing in the group spreads equal numbers of
// different groups over different hash values.
size_t qHash(const TTargetKey &k, size_t seed = 0)
{
    return ::qHash(k.key, seed) ^ size_t(k.group);
}

// What a locked target holds: its total (signed as the lines) and whether it is reconciled.
struct TTargetRow {
    double total = 0;
    // Read from DZFLAG for stock-ins and returns; stays false for the other groups, where nothing
    // tests it.
    bool reconciled = false;
};

} // namespace

// The module code and title under which a document is sent for approval. Payments take the default
// branch, and so would a kind not listed here.
TPayRecApproval PayRecApproval(int kind)
{
    switch (kind) {
    case prkReceipt: return {QStringLiteral("12000"), QStringLiteral("送审【收款单】")};
    case prkAdvance: return {QStringLiteral("11900"), QStringLiteral("送审【预付款单】")};
    default: return {QStringLiteral("11800"), QStringLiteral("送审【付款单】")};
    }
}

// Opens no table; DocumentTable and DetailTable do that on first use. The hub may be null: the
// methods test it and fall back to the values of SetUser, to built-in prefixes, or to doing
// nothing.
TPayRecMan::TPayRecMan(TFinanceMan *hub, TIntfDbOp &db, QObject *parent) : QObject(parent), m_hub(hub), m_db(db) {}

TPayRecMan::~TPayRecMan() = default;

// ---- the user --------------------------------------------------------------------------------------------------

void TPayRecMan::SetUser(const QString &userName, const QString &rights)
{
    // Name and rights count while the hub is missing or has no user; otherwise UserName and Rights
    // answer from the hub.
    m_userName = userName;
    m_rights = rights;
    m_scopeStale = true; // the header table is read again over the new scope
}

// The hub is asked at each call instead of keeping its answer, so a user logged in there takes
// precedence over the name given to SetUser.
QString TPayRecMan::UserName() const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return user ? user->SysUserName : m_userName;
}

// Chosen like UserName, so name and rights come from the same source and are not mixed between the
// hub's user and SetUser.
QString TPayRecMan::Rights() const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return user ? user->Permission : m_rights;
}

bool TPayRecMan::HoldsRight(const QString &code) const
{
    return organisation::IsRightHeld(Rights(), code);
}

// ---- tables ----------------------------------------------------------------------------------------------------

bool TPayRecMan::SeesAllProjects() const
{
    return settlement::SeesAllProjects({UserName(), Rights()});
}

// The project numbers the user may see, as ScopeCondition binds them. Throws EDatabaseError when
// the project list cannot be read.
QStringList TPayRecMan::VisibleProjects() const
{
    // the lists' one rule; a viewer of every project gets every stored number
    if (const std::optional<QStringList> listed = settlement::ListedProjectNumbers(&m_db, {UserName(), Rights()}))
        return *listed;
    QStringList numbers;
    auto rows = m_db.OpenQuery(QStringLiteral("SELECT PRONO FROM TBPROJECTINFO ORDER BY PRONO"));
    // A failed read must not pass as an empty list: ScopeCondition turns an empty list into a
    // condition that admits nothing, and the user would see no documents and no error.
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取项目列表失败"));
    for (rows->First(); !rows->Eof(); rows->Next())
        if (const QString proNo = rows->Value(0).toString().trimmed(); !proNo.isEmpty())
            numbers << proNo;
    return numbers;
}

// Gives the SQL text and appends its values to params, one per project. Existing entries of params
// stay in front, so in a larger statement this condition must stand after the marks those entries
// belong to.
QString TPayRecMan::ScopeCondition(const QString &proNoColumn, QVariantList &params) const
{
    if (SeesAllProjects())
        return QStringLiteral("1=1");
    const QStringList projects = VisibleProjects();
    // An IN with an empty list is not valid SQL in common databases, so a user without projects
    // gets a condition that is false for each row.
    if (projects.isEmpty())
        return QStringLiteral("1=0");
    for (const QString &p : projects)
        params << p;
    return QStringLiteral("%1 IN (%2)").arg(proNoColumn, BindMarks(int(projects.size())));
}

// Created on a condition that matches nothing, then opened over the user's scope by
// ReopenDocumentTable. Later calls return the same table and reopen it when SetUser or Recalculate
// has marked the scope stale.
TPayRecTable &TPayRecMan::DocumentTable()
{
    if (!m_headers) {
        m_headers = TIoTable::Create<TPayRecTable>(&m_db, QStringLiteral("1=0"));
        m_scopeStale = true;
    }
    if (m_scopeStale)
        ReopenDocumentTable();
    return *m_headers;
}

void TPayRecMan::ReopenDocumentTable()
{
    // Without a table, DocumentTable creates one, marks the scope stale and calls back here; that
    // second entry finds the table and goes on below, so the two methods do not recurse further.
    if (!m_headers) {
        DocumentTable();
        return;
    }
    // the records handed out stay valid: closing drops the rows read, not the records
    m_scopeStale = false;
    // The condition and its bindings are built before the table is closed, so a project list that
    // cannot be read throws while the table is still open as it was.
    QVariantList params;
    const QString where = ScopeCondition(QStringLiteral("PRONO"), params);
    m_headers->Close();
    m_headers->Open(where, params);
}

// Created empty; StoreLines opens it on the lines of the document being saved. EnsureSchema runs
// once, at creation, which is why UnAudit calls this method without using its result.
TPayRecDetailTable &TPayRecMan::DetailTable()
{
    if (!m_lines) {
        m_lines = TIoTable::Create<TPayRecDetailTable>(&m_db, QStringLiteral("1=0"));
        m_lines->EnsureSchema();
    }
    return *m_lines;
}

// Looks up the identifier by number in the database, fetches the record through the table, then
// reads the row over it, so that a record held in memory since earlier shows what is stored now.
// Null for a blank or unknown number.
TPayRec *TPayRecMan::FindDocument(const QString &payRecNo)
{
    if (payRecNo.trimmed().isEmpty())
        return nullptr;
    TPayRecTable &table = DocumentTable();
    const QString id =
        m_db.QueryValue(QStringLiteral("SELECT ID FROM tbPayRec WHERE PAYRECNO=?"), {payRecNo.trimmed()}).toString();
    if (id.isEmpty())
        return nullptr;
    auto *record = qobject_cast<TPayRec *>(table.FetchByID(id));
    if (record)
        ReadStored(*record);
    return record;
}

// Reads the row into the object given instead of making a new one, so pointers held to the header
// keep working. False, with the header untouched, when the query fails or the row no longer
// exists.
bool TPayRecMan::ReadStored(TPayRec &header)
{
    auto row = m_db.OpenQuery(QStringLiteral("SELECT * FROM tbPayRec WHERE ID=?"), {header.ID});
    if (!row || row->IsEmpty())
        return false;
    row->First();
    return DocumentTable().ReadRecord(*row, &header, false);
}

// Reads straight from the database, past the line table, in the order StoreLines gives the lines
// by their OPERATDATE; the ID settles equal times. Null amounts read as 0. PaidGiven is not
// stored, so it keeps its default here. A failed read gives an empty list, as does a document
// without lines.
QList<TPayLine> TPayRecMan::LinesOf(const QString &payRecNo)
{
    EnsurePayRecTables(m_db);
    QList<TPayLine> lines;
    auto rows =
        m_db.OpenQuery(QStringLiteral("SELECT ID,RELATIONNO,RELATIONRECKIND,PAYTOTAL,PAIDRECV,DISCOUNT,PAYUNPAID,"
                                      "REMARK,LABORCOSTSID FROM tbPayRecDetail WHERE PAYRECNO=? ORDER BY "
                                      "OPERATDATE,ID"),
                       {payRecNo.trimmed()});
    if (!rows)
        return lines;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TPayLine l;
        l.ID = rows->Value(QStringLiteral("ID")).toString();
        l.RelationNo = rows->Value(QStringLiteral("RELATIONNO")).toString();
        l.RelationRecKind = rows->Value(QStringLiteral("RELATIONRECKIND")).toString();
        l.PayTotal = rows->Value(QStringLiteral("PAYTOTAL")).toDouble();
        l.PaidRecv = rows->Value(QStringLiteral("PAIDRECV")).toDouble();
        l.Discount = rows->Value(QStringLiteral("DISCOUNT")).toDouble();
        l.PayUnpaid = rows->Value(QStringLiteral("PAYUNPAID")).toDouble();
        l.Remark = rows->Value(QStringLiteral("REMARK")).toString();
        l.LaborCostsID = rows->Value(QStringLiteral("LABORCOSTSID")).toString();
        lines << l;
    }
    return lines;
}

// ---- numbers ---------------------------------------------------------------------------------------------------

QString TPayRecMan::NumberPrefix(int kind) const
{
    // The hub's prefixes take precedence; those below serve a manager without a hub. An unknown
    // kind gives an empty text there, which NewNumber refuses.
    if (m_hub)
        return m_hub->GetNumberPrefix(kind);
    switch (kind) {
    case prkPayment: return QStringLiteral("ZF");
    case prkReceipt: return QStringLiteral("SK");
    case prkAdvance: return QStringLiteral("YFK");
    default: return {};
    }
}

// Reserves a pending number for the stem. SaveDocument later confirms it through ConfirmRecNo, and
// ReleaseNumber frees one that was not used. Database errors are shown here and end in an empty
// result, so callers need test just for that.
QString TPayRecMan::NewSerialNumber(const QString &stem)
{
    m_lastError.clear();
    try {
        EnsureRecNoTable(m_db);
        return ReservePendingRecNo(m_db, stem);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        ErrorBox(m_lastError);
        return {};
    }
}

// Stem is the prefix of the kind followed by the server's date stamp, so the clock of the client
// has no part in the number.
QString TPayRecMan::NewNumber(int kind)
{
    const QString prefix = NumberPrefix(kind);
    if (prefix.isEmpty()) {
        Refuse(QStringLiteral("单据类型不正确！"));
        return {};
    }
    return NewSerialNumber(prefix + toolkit::GetServerDateStamp(&m_db));
}

// For a number whose document may never have been saved. True means there is nothing left to
// release: a stored document keeps its number, an unstored one had it freed.
bool TPayRecMan::ReleaseNumber(const QString &payRecNo)
{
    const QString no = payRecNo.trimmed();
    if (no.isEmpty())
        return false;
    try {
        const bool stored =
            m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {no}).toInt() > 0;
        if (m_hub)
            m_hub->DeleteAuditInfo(no);
        // The short circuit matters: FreeRecNo must not run for a stored document, or its number
        // could be given out a second time.
        return stored || FreeRecNo(m_db, no);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message();
        return false;
    }
}

// Reserves the number first and then makes a record in memory; no row is written to tbPayRec
// before SaveDocument. Null when no number could be had or no record made.
TPayRec *TPayRecMan::NewDocument(int kind)
{
    const QString no = NewNumber(kind);
    if (no.isEmpty())
        return nullptr;
    auto *record = DocumentTable().NewRecordAs<TPayRec>();
    if (!record)
        return nullptr;
    record->PayRecNo = no;
    record->Kind = kind;
    // Cut to 20 characters, as AddPaymentRequest does with the user of a request.
    record->Handled = UserName().left(20);
    // The preset type passes the payment type test in CheckHeader, but it also makes a supplier
    // compulsory there until another type is chosen.
    if (kind == prkPayment)
        record->RecType = pay_text::MaterialPayment;
    const QDateTime now = toolkit::GetServerDateTime(&m_db, true);
    record->PayDate = record->OperatDate = record->LastDate = now;
    return record;
}

// ---- payment requests ------------------------------------------------------------------------------------------

bool TPayRecMan::AddPaymentRequest(const TPayInfoRec &request)
{
    // Turns a request into a saved document: a payment or receipt gets one line naming the related
    // document, an advance gets its amount in the header and no line. Project, supplier and
    // related number must all be filled; a blank one returns false without a message.
    m_lastError.clear();
    const QString proNo = request.ProNo.trimmed();
    const QString supplierId = request.SupplierID.trimmed();
    const QString relationNo = request.RelationNo.trimmed();
    if (proNo.isEmpty() || supplierId.isEmpty() || relationNo.isEmpty())
        return false;
    const QString kindText = request.Kind.trimmed();
    // Any text other than the two named here, a blank one included, makes an advance.
    const int kind = kindText == QStringLiteral("付款")   ? prkPayment
                     : kindText == QStringLiteral("收款") ? prkReceipt
                                                          : prkAdvance;
    QList<TPayLine> lines;
    if (kind != prkAdvance) {
        // the related document's kind, as its line must name it
        QString lineKind;
        // Tries the tables in the order of kTotals and stops at the first that holds the number.
        // Labour is passed over because its key is the ID of the labour item, not a document
        // number.
        for (const TTotalSpec &t : kTotals) {
            if (t.group == TPaidGroup::Labour)
                continue;
            const QString table = QString::fromLatin1(t.table);
            if (!TableHasColumns(m_db, table, {QString::fromLatin1(t.keyColumn)}))
                continue;
            QString sql =
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(table, QString::fromLatin1(t.keyColumn));
            // Without the kind condition a number in TBINLIB would match as a stock-in even when
            // it belongs to a return.
            if (*t.kindCondition)
                sql += QStringLiteral(" AND ") + QString::fromLatin1(t.kindCondition);
            if (m_db.QueryValue(sql, {relationNo}).toInt() > 0) {
                lineKind = KindTextOfGroup(t.group);
                break;
            }
        }
        if (lineKind.isEmpty())
            return Refuse(pay_text::NoRelatedDocument + QStringLiteral("：") + relationNo);
        // The total is rebuilt from its two parts: 300 paid and 700 unpaid give a line of 300
        // against a total of 1000. PayUnpaid is left to StoreLines.
        TPayLine line;
        line.RelationNo = relationNo;
        line.RelationRecKind = lineKind;
        line.PaidRecv = request.Paid;
        line.PayTotal = request.Paid + request.Unpaid;
        lines << line;
    }
    TPayRec *header = NewDocument(kind);
    if (!header)
        return false;
    header->ProNo = proNo;
    header->SupplierID = supplierId;
    header->SupplierName = GetSupplierName(supplierId);
    header->OpUser = request.OpUser.trimmed().left(20);
    // a request handed in where nobody is logged in is handled by whoever made it
    if (header->Handled.trimmed().isEmpty())
        header->Handled = header->OpUser;
    // SaveDocument does not sum lines for an advance, so its amounts must be set here. With
    // nothing used yet the remaining PayAmount equals the total; the related number has no line to
    // stand in and goes to OrgPayRecNo.
    if (kind == prkAdvance) {
        header->TotalAmount = request.Paid + request.Unpaid;
        header->PayAmount = header->TotalAmount;
        header->OrgPayRecNo = relationNo;
    }
    // Kept aside so that a refused or failed save can give the reserved number back.
    const QString no = header->PayRecNo;
    if (!SaveDocument(*header, lines)) {
        ReleaseNumber(no);
        return false;
    }
    return true;
}

// ---- save ------------------------------------------------------------------------------------------------------

bool TPayRecMan::Refuse(const QString &text)
{
    // Returns false in each case, so that callers can leave with "return Refuse(...)". RunGuarded
    // uses it as well to report refusals, and the text left in m_lastError is what
    // ReloadAfterRefusal compares.
    m_lastError = text;
    HintBox(text);
    return false;
}

// Call it inside a transaction, since row locks end with it, and before reading totals or paid
// sums. Going through kTotals in its fixed order makes all writers lock the tables in the same
// sequence, which lessens the chance of two clients waiting for each other.
void TPayRecMan::LockTargets(const TPaidTargets &targets)
{
    // What the save reads of its targets (their totals, what other documents paid) must hold until it commits:
    // a second client paying the same document waits here and then sees this payment.
    for (const TTotalSpec &t : kTotals) {
        const QStringList keys = targets.Keys(t.group);
        const QString table = QString::fromLatin1(t.table);
        if (keys.isEmpty() || !TableHasColumns(m_db, table, {QString::fromLatin1(t.keyColumn)}))
            continue;
        QVariantList params;
        for (const QString &k : keys)
            params << k;
        // Run for its locks alone; the result is dropped. The kind condition is left out, so a
        // number in TBINLIB is locked whatever its KIND.
        m_db.OpenQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
                               .arg(QString::fromLatin1(t.keyColumn), table, BindMarks(int(keys.size()))) +
                           RowLockClause(m_db, TRowLock::Exclusive),
                       params);
    }
}

// Refuses, by TRefusal, lines that name missing or unreconciled documents or that pay a document
// past its bounds. LockTargets must have run on the same targets, or the totals read here could
// change before the commit. The document's own stored lines are looked up by payRecNo, so they
// must not be rewritten yet.
void TPayRecMan::CheckTargets(const QList<TPayLine> &lines, const QString &payRecNo)
{
    // The paid documents as they are stored: total and reconciliation flag.
    QHash<TTargetKey, TTargetRow> rows;
    // Tells a missing document from a missing table: where the group's table was not read, a key
    // without a row proves nothing and does not refuse the line.
    QSet<int> queried; // the groups whose table was read
    for (const TTotalSpec &t : kTotals) {
        QStringList keys;
        for (const TPayLine &l : lines)
            if (const TTargetKey k = TargetOf(l); k.group == t.group && !k.key.isEmpty())
                keys << k.key;
        keys.removeDuplicates();
        const QString table = QString::fromLatin1(t.table);
        // DZFLAG is asked for in these two groups alone. It counts among the columns that must
        // exist, so without it the group is not read at all.
        const bool reconcilable = t.group == TPaidGroup::StockIn || t.group == TPaidGroup::Return;
        QStringList columns{QString::fromLatin1(t.keyColumn)};
        if (reconcilable)
            columns << QStringLiteral("DZFLAG");
        if (keys.isEmpty() || !TableHasColumns(m_db, table, columns))
            continue;
        QVariantList params;
        for (const QString &k : keys)
            params << k;
        // The total expression carries the sign, and COALESCE makes a null total 0. Key and total
        // get aliases so that the reading loop is the same for all tables.
        QString sql =
            QStringLiteral("SELECT %1 AS TKEY,COALESCE(%2,0) AS TTOTAL%3 FROM %4 WHERE %1 IN (%5)")
                .arg(QString::fromLatin1(t.keyColumn), QString::fromLatin1(t.totalExpr),
                     reconcilable ? QStringLiteral(",DZFLAG") : QString(), table, BindMarks(int(keys.size())));
        if (*t.kindCondition)
            sql += QStringLiteral(" AND ") + QString::fromLatin1(t.kindCondition);
        auto ds = m_db.OpenQuery(sql, params);
        if (!ds)
            throw EDatabaseError(QStringLiteral("读取付款单据失败！"), sql);
        queried.insert(int(t.group));
        // The key is trimmed as in TargetOf, so padded database values still match the lines.
        for (ds->First(); !ds->Eof(); ds->Next())
            rows.insert({t.group, ds->Value(QStringLiteral("TKEY")).toString().trimmed()},
                        {ds->Value(QStringLiteral("TTOTAL")).toDouble(),
                         reconcilable && ds->Value(QStringLiteral("DZFLAG")).toInt() == 1});
    }
    // The lines this document stored before: a reconciliation check only for lines new to it.
    QSet<QString> storedIds;
    for (const TPayLine &l : LinesOf(payRecNo))
        storedIds.insert(l.ID);
    QHash<TTargetKey, double> paidHere;
    for (const TPayLine &l : lines) {
        const TTargetKey key = TargetOf(l);
        if (key.key.isEmpty())
            continue;
        const auto row = rows.constFind(key);
        // an advance offset by a new line must still be there (read under its lock): one deleted by another client
        // meanwhile is not offset
        if ((key.group == TPaidGroup::Advance || key.group == TPaidGroup::Opening ||
             key.group == TPaidGroup::Voucher) &&
            queried.contains(int(key.group)) && row == rows.cend() && !storedIds.contains(l.ID) &&
            std::abs(l.PaidRecv + l.Discount) >= 1e-9)
            throw TRefusal{(key.group == TPaidGroup::Advance   ? pay_text::AdvanceGone
                            : key.group == TPaidGroup::Opening ? pay_text::OpeningGone
                                                               : pay_text::VoucherGone) +
                           QStringLiteral("：") + key.key};
        // a stock-in or return deleted meanwhile gives its number back: a new line never names it, whatever its
        // amount, or it would pay the next document that gets the number
        if ((key.group == TPaidGroup::StockIn || key.group == TPaidGroup::Return) && queried.contains(int(key.group)) &&
            row == rows.cend() && !storedIds.contains(l.ID))
            throw TRefusal{pay_text::NoRelatedDocument + QStringLiteral("：") + key.key};
        // Binds users who hold CW-03. A line stored earlier passes even if its document is not
        // reconciled, so an existing payment can still be edited.
        if ((key.group == TPaidGroup::StockIn || key.group == TPaidGroup::Return) && !storedIds.contains(l.ID) &&
            HoldsRight(QStringLiteral("CW-03")) && row != rows.cend() && !row->reconciled)
            throw TRefusal{pay_text::NotReconciled};
        // A discount settles the debt like money. Several lines on one document are judged
        // together: 300 with a discount of 20, and a second line of 180, count as 500.
        paidHere[key] += l.PaidRecv + l.Discount;
    }
    // Nothing may be paid beyond its total (what other documents paid counted from their stored lines).
    for (auto it = paidHere.cbegin(); it != paidHere.cend(); ++it) {
        // No row means no known total and therefore no bound, as for an older line whose document
        // has gone. Lines that cancel out to nothing are passed over too.
        const auto row = rows.constFind(it.key());
        if (row == rows.cend() || std::abs(it.value()) < 1e-9)
            continue;
        // This document's stored lines are left out of the sum and its new ones added, so saving
        // it again does not count them twice. With a total of 1000, 800 paid elsewhere and 300
        // here, paid is 1100 and goes on to the checks below.
        const double paid = shell::PaidByLines(m_db, it.key().group, it.key().key, payRecNo) + it.value();
        // what a document has been paid goes the way of its total: a stock-in is not paid below 0, a return not
        // above it (a total of 0 has no way; the bound below keeps it at 0)
        const double way = row->total > 0 ? 1.0 : (row->total < 0 ? -1.0 : 0.0);
        // For a return of -500, a paid sum of 50 gives -1 * 50 = -50 and is opposite; -200 gives
        // 200 and is not. With a total of 0 this stays false, and the size test decides.
        const bool opposite = way * paid < -kPayTolerance;
        if (!opposite && std::abs(paid) <= std::abs(row->total) + kPayTolerance)
            continue;
        // a document paid beyond its bounds already (its total lowered since) may still be brought back towards
        // them, never further away
        const double paidBefore = shell::PaidByLines(m_db, it.key().group, it.key().key);
        if (opposite && way * paid < way * paidBefore - 1e-9)
            throw TRefusal{pay_text::OppositeWay + QStringLiteral("：") + it.key().key};
        if (!opposite && std::abs(paid) > std::abs(paidBefore) + 1e-9)
            throw TRefusal{pay_text::OverPaid + QStringLiteral("：") + it.key().key};
    }
}

// Makes the stored lines equal to the list: drops the missing ones, updates the known ones, adds
// the rest. It also writes PayUnpaid and the ID back into the caller's lines, which SaveDocument
// undoes when the save fails. Runs inside the guarded work; a failure throws, so the result is not
// what reports it.
bool TPayRecMan::StoreLines(TPayRec &header, QList<TPayLine> &lines)
{
    TPayRecDetailTable &table = DetailTable();
    const QString no = header.PayRecNo;
    const QDateTime now = toolkit::GetServerDateTime(&m_db, true);
    // stored lines that are no longer among the lines go
    QSet<QString> kept;
    // A line without an ID is new and has nothing stored to keep.
    for (const TPayLine &l : lines)
        if (!l.ID.isEmpty())
            kept.insert(l.ID);
    for (const TPayLine &old : LinesOf(no))
        if (!kept.contains(old.ID) && !table.DeleteWhere(QStringLiteral("ID=?"), {old.ID}))
            throw EDatabaseError(QStringLiteral("删除付款明细失败！"));
    // Reopened after the deletions, so that FindByID below searches just the rows of this document
    // that remain.
    table.Close();
    table.Open(QStringLiteral("PAYRECNO=?"), {no});
    // paid before by other documents, per paid document, then this document's lines in their order
    QHash<TTargetKey, double> paidBefore;
    int entered = 0;
    table.SetBatchFlag(true);
    for (TPayLine &l : lines) {
        const TTargetKey key = TargetOf(l);
        // The starting sum leaves out this document's own stored lines; its lines are added one by
        // one from the list. A line that names nothing starts at 0 without a query.
        if (!paidBefore.contains(key))
            paidBefore.insert(key, key.key.isEmpty() ? 0.0 : shell::PaidByLines(m_db, key.group, key.key, no));
        // A reference into the hash, so the sum runs on to the next line of the same document.
        // With a total of 1000 and 300 paid elsewhere, a first line of 200 leaves 500 unpaid and a
        // second of 100 leaves 400.
        double &before = paidBefore[key];
        before += l.PaidRecv + l.Discount;
        l.PayUnpaid = l.PayTotal - before;
        // A line whose ID is not found among the opened rows is stored as a new record, and its ID
        // in the list is replaced further down.
        TPayRecDetail *r = l.ID.isEmpty() ? nullptr : qobject_cast<TPayRecDetail *>(table.FindByID(l.ID));
        if (!r) {
            r = table.NewRecordAs<TPayRecDetail>();
            // lines keep the order they were entered in: each a moment after the one before
            r->OperatDate = now.addMSecs(++entered);
        }
        r->PayRecNo = no;
        r->RelationNo = l.RelationNo.trimmed();
        r->RelationRecKind = l.RelationRecKind.trimmed();
        r->PayTotal = l.PayTotal;
        r->PaidRecv = l.PaidRecv;
        r->Discount = l.Discount;
        r->PayUnpaid = l.PayUnpaid;
        r->Remark = l.Remark;
        r->LaborCostsID = l.LaborCostsID;
        r->LastDate = now;
        r->SetObjState(2);
        // The batch flag must be taken off before throwing: the table outlives this call and would
        // carry the flag into its next use.
        if (!r->Save()) {
            table.SetBatchFlag(false);
            throw EDatabaseError(pay_text::SaveFailed);
        }
        // Hands the stored ID to the caller; the next save then updates this row instead of adding
        // the line again.
        l.ID = r->ID;
    }
    table.SetBatchFlag(false);
    return true;
}

// Runs the work through RunGuardedWork with this manager's database, refusal message and error
// text. The work reports failure by throwing, not by a result; changes made in memory are the
// caller's to undo when this returns false.
bool TPayRecMan::RunGuarded(const QString &failure, const std::function<void()> &work)
{
    return RunGuardedWork(m_db, {failure, [this](const QString &text) { return Refuse(text); }}, m_lastError, work);
}

// Locks the header row and gives its audit state, -1 when there is no value. The lock holds until
// the transaction ends, so it needs one around it.
int TPayRecMan::LockStoredAudit(const TPayRec &header)
{
    const QVariant stored = m_db.QueryValue(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE ID=?") +
                                                RowLockClause(m_db, TRowLock::Exclusive),
                                            {header.ID});
    return stored.isValid() ? stored.toInt() : -1;
}

// Locks the header row and makes sure it is still the one the user saw: the change stamp must
// match and, with audit at 0 or more, the state too. Returns the stored state, or -1 for a
// document not stored yet; throws TRefusal with the stale text otherwise. Call it first in the
// transaction, so that what follows rests on a row nobody else can alter.
int TPayRecMan::LockStoredCopy(const TPayRec &header, const QVariant &stamp, int audit, QVariant *storedStamp)
{
    auto row = m_db.OpenQuery(QStringLiteral("SELECT COALESCE(AUDIT,0) AS A,LASTDATE FROM tbPayRec WHERE ID=?") +
                                  RowLockClause(m_db, TRowLock::Exclusive),
                              {header.ID});
    if (!row)
        throw EDatabaseError(pay_text::SaveFailed);
    if (row->IsEmpty()) {
        // a copy read from the table whose row another client deleted since: it is not taken as new
        auto *owner = dynamic_cast<TIoDataTable *>(header.Owner());
        if (owner && owner->IsStored(&header))
            throw TRefusal{pay_text::Stale};
        return -1;
    }
    row->First();
    const int stored = row->Value(QStringLiteral("A")).toInt();
    // Both stamps go through ChangeStampText, so the value from the database and the one in memory
    // are compared in the same form. A negative audit accepts any state and leaves the judgement
    // to the caller.
    if ((audit >= 0 && stored != audit) ||
        toolkit::ChangeStampText(row->Value(QStringLiteral("LASTDATE"))) != toolkit::ChangeStampText(stamp))
        throw TRefusal{pay_text::Stale};
    // SaveDocument passes this stamp on to NextChangeStamp for the new LASTDATE.
    if (storedStamp)
        *storedStamp = row->Value(QStringLiteral("LASTDATE"));
    return stored;
}

// Recognises the refusal by its exact text, so a stale copy must be refused with pay_text::Stale
// and nothing appended. After other refusals the header keeps what the user typed.
void TPayRecMan::ReloadAfterRefusal(TPayRec &header)
{
    if (m_lastError == pay_text::Stale)
        ReadStored(header);
}

void TPayRecMan::CheckHeader(const TPayRec &header)
{
    // the project is held while its document is written: one deleted meanwhile is not paid for
    const QString proNo = header.ProNo.trimmed();
    if (proNo.isEmpty() || !m_db.QueryValue(QStringLiteral("SELECT PRONO FROM TBPROJECTINFO WHERE PRONO=?") +
                                                RowLockClause(m_db, TRowLock::KeyShare),
                                            {proNo})
                                .isValid())
        throw TRefusal{pay_text::NoProject};
    // A payment needs a party just for the material type; a receipt or an advance cannot do
    // without one. The advance has its own message.
    const bool noParty = header.SupplierID.trimmed().isEmpty();
    if (header.Kind == prkPayment) {
        if (header.RecType.trimmed().isEmpty())
            throw TRefusal{pay_text::NoPaymentType};
        if (header.RecType == pay_text::MaterialPayment && noParty)
            throw TRefusal{pay_text::NoParty};
    } else if (noParty) {
        throw TRefusal{header.Kind == prkAdvance ? pay_text::NoAdvanceParty : pay_text::NoParty};
    }
    if (header.Handled.trimmed().isEmpty())
        throw TRefusal{pay_text::NoHandler};
}

// Checks and stores header and lines in one transaction. On success the header holds the new stamp
// and sums and the lines their IDs and balances; on failure both return to what was given, or the
// header is read again if it was stale. The header must belong to a table, since Save works
// through its owner.
bool TPayRecMan::SaveDocument(TPayRec &header, QList<TPayLine> &lines)
{
    m_lastError.clear();
    EnsurePayRecTables(m_db);
    if (!header.Owner())
        return Refuse(pay_text::SaveFailed);
    // A number reserved here stays in the header when the save fails, because the copy to restore
    // is taken after it; another try uses it again.
    if (header.PayRecNo.trimmed().isEmpty()) {
        header.PayRecNo = NewNumber(header.Kind);
        if (header.PayRecNo.isEmpty())
            return false;
    }
    header.PayRecNo = header.PayRecNo.trimmed();
    const QList<TPayLine> given = lines;
    const std::unique_ptr<TIoObject> before = header.Clone();
    // Taken before the work overwrites LastDate, as the stale check needs the stamp the copy was
    // opened with.
    const QVariant opened = header.LastDate;
    const bool saved = RunGuarded(pay_text::SaveFailed, [&] {
        // the stored state decides, not the copy in memory: the copy opened is what is stored (nobody saved or
        // deleted it since), and its state lets it be altered
        QVariant storedStamp;
        const int stored = LockStoredCopy(header, opened, -1, &storedStamp);
        // A returned document may be saved again; one under way or approved must first be taken
        // back by UnAudit.
        if (stored == praInApproval || stored == praApproved)
            throw TRefusal{pay_text::Approved};
        CheckHeader(header);
        // a payment says what it pays on every document it names
        if (header.Kind == prkPayment)
            for (const TPayLine &l : lines)
                if (!l.RelationNo.trimmed().isEmpty() && !l.PaidGiven)
                    throw TRefusal{pay_text::NoPaidAmount};
        // a line with an amount must name a kind of paid document
        for (const TPayLine &l : lines)
            if (!PaidGroupOfKind(l.RelationRecKind) && std::abs(l.PaidRecv + l.Discount) >= 1e-9)
                throw TRefusal{pay_text::UnknownKind + l.RelationRecKind.trimmed()};
        TPaidTargets targets;
        // The stored lines count as well as the new ones: a document dropped from the list in this
        // save must also be locked and have its paid amount written back.
        targets.AddLinesOf(m_db, header.PayRecNo);
        for (const TPayLine &l : lines)
            targets.Add(l.RelationRecKind, l.RelationNo, l.LaborCostsID);
        // The advance is a target itself, which keeps payments from using it while it is saved.
        // Its size is tested against the negative lines that use it: with -400 used, a total of
        // 1000 leaves 600, whereas 300 gives -100 and is refused.
        if (header.Kind == prkAdvance)
            targets.Add(TPaidGroup::Advance, header.PayRecNo);
        LockTargets(targets);
        CheckTargets(lines, header.PayRecNo);
        // an advance cannot become smaller than what payments used of it already
        if (header.Kind == prkAdvance &&
            header.TotalAmount + shell::PaidByLines(m_db, TPaidGroup::Advance, header.PayRecNo) < -kPayTolerance)
            throw TRefusal{pay_text::AdvanceBelowUsed};
        // Applies to a first save alone; a stored document already owns its number. A number taken
        // in the meantime refuses the save before anything is written.
        if (stored < 0 && !ConfirmRecNo(m_db, header.PayRecNo))
            throw TRefusal{QStringLiteral("单据编号已被占用：") + header.PayRecNo};
        // written from here on: a failure rolls back
        if (header.Kind != prkAdvance) {
            // Payments and receipts carry no amounts of their own: lines of 1000 and 500 with 300
            // and 200 paid give a total of 1500 and 500 paid. An advance has its total entered and
            // skips this.
            double total = 0, paid = 0, discount = 0;
            for (const TPayLine &l : lines) {
                total += l.PayTotal;
                paid += l.PaidRecv;
                discount += l.Discount;
            }
            header.TotalAmount = total;
            header.PayAmount = paid;
            header.DiscountTotal = discount;
        }
        // The new stamp makes copies opened by other clients stale, so their next save is refused
        // instead of overwriting this one.
        header.LastDate = toolkit::NextChangeStamp(&m_db, storedStamp);
        header.SetObjState(2);
        if (!header.Save())
            throw EDatabaseError(pay_text::SaveFailed);
        StoreLines(header, lines);
        // Has to follow StoreLines, because paid sums are taken from the stored lines.
        shell::WriteBackPaidAmounts(m_db, targets);
        // An advance's remaining amount lives in its own row, which the write-back has just dealt
        // with, so the value is read back into the header.
        if (header.Kind == prkAdvance)
            header.PayAmount =
                m_db.QueryValue(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE ID=?"), {header.ID}).toDouble();
    });
    if (!saved) {
        // what the user typed stays as it was typed; a copy another client changed is read again
        lines = given;
        // Brings back the amounts and the old LastDate together. With the new stamp left in place,
        // the next try would look stale against the row that was never changed.
        header.CopyFrom(*before);
        ReloadAfterRefusal(header);
        return false;
    }
    // Log entry and signal come after the guarded work has succeeded, so listeners that read the
    // document again find what was saved.
    WriteLog(header.PayRecNo, QStringLiteral("保存单据"));
    emit DocumentChanged(header.PayRecNo);
    return true;
}

// Writes the one column directly, without LASTDATE, so copies of the document opened elsewhere do
// not become stale by it. The list is kept as one text with a line break between the names.
bool TPayRecMan::StoreFileList(TPayRec &header, const QStringList &files)
{
    m_lastError.clear();
    EnsurePayRecTables(m_db);
    const QString list = files.join(QLatin1Char('\n'));
    if (!RunGuarded(pay_text::SaveFailed, [&] {
            const int rows =
                m_db.ExecSQLRows(QStringLiteral("UPDATE tbPayRec SET FILELIST=? WHERE ID=?"), {list, header.ID});
            // A negative count is a database failure; 0 means no row with this ID, as for a
            // document not saved yet, and is refused with its own message.
            if (rows < 0)
                throw EDatabaseError(pay_text::SaveFailed);
            if (rows != 1)
                throw TRefusal{pay_text::FileListFailed};
        }))
        return false;
    header.FileList = list;
    return true;
}

// ---- delete ----------------------------------------------------------------------------------------------------

QString TPayRecMan::DeleteRefusal(const TPayRec &header)
{
    EnsurePayRecTables(m_db);
    const QVariant audit =
        m_db.QueryValue(QStringLiteral("SELECT COALESCE(AUDIT,0) FROM tbPayRec WHERE ID=?"), {header.ID});
    // An early answer without a lock, empty when nothing speaks against deleting. DeleteDocument
    // repeats both tests under the lock, as the state may change in between. A document not stored
    // has no audit value and passes this one.
    if (audit.isValid() && audit.toInt() > praNone)
        return pay_text::InApproval;
    if (AdvanceInUse(header))
        return pay_text::AdvanceInUse;
    return {};
}

// Counts lines that name the advance, but just those whose own document still exists, so leftover
// lines do not block it.
bool TPayRecMan::AdvanceInUse(const TPayRec &header)
{
    return header.Kind == prkAdvance &&
           m_db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail D WHERE D.RELATIONNO=? AND EXISTS "
                                          "(SELECT 1 FROM tbPayRec P WHERE P.PAYRECNO=D.PAYRECNO)"),
                           {header.PayRecNo.trimmed()})
                   .toInt() > 0;
}

// Deletes lines and header, writes back what the paid documents have been paid and frees the
// number, all in one guarded work. The header is not to be used after a success, since its record
// leaves the table's cache.
bool TPayRecMan::DeleteDocument(TPayRec &header)
{
    m_lastError.clear();
    EnsurePayRecTables(m_db);
    const QString no = header.PayRecNo.trimmed();
    if (no.isEmpty())
        return false;
    const bool deleted = RunGuarded(pay_text::DeleteFailed, [&] {
        // the copy shown is what is stored; a document that took part in an approval (returned ones too) is taken
        // back first
        const int stored = LockStoredCopy(header, header.LastDate);
        // Here -1 means there is no row to delete. It is refused as stale, unlike in SaveDocument,
        // where it marks a new document.
        if (stored < 0)
            throw TRefusal{pay_text::Stale};
        if (stored > praNone)
            throw TRefusal{pay_text::InApproval};
        if (AdvanceInUse(header))
            throw TRefusal{pay_text::AdvanceInUse};
        TPaidTargets targets;
        // Must come before the deletion: the targets are read from the stored lines, and
        // afterwards there would be nothing to tell which documents need their paid amounts
        // written back.
        targets.AddLinesOf(m_db, no);
        LockTargets(targets); // a concurrent payment of the same documents commits first or waits
        if (!m_db.ExecSQL(QStringLiteral("DELETE FROM tbPayRecDetail WHERE PAYRECNO=?"), {no}) ||
            !m_db.ExecSQL(QStringLiteral("DELETE FROM tbPayRec WHERE ID=?"), {header.ID}))
            throw EDatabaseError(pay_text::DeleteFailed);
        shell::WriteBackPaidAmounts(m_db, targets);
        // Freed inside the work, so a deletion that fails keeps its number.
        EnsureRecNoTable(m_db);
        FreeRecNo(m_db, no);
        if (m_hub)
            m_hub->DeleteAuditInfo(no);
    });
    if (!deleted) {
        ReloadAfterRefusal(header);
        return false;
    }
    WriteLog(no, QStringLiteral("删除单据"));
    if (TIoTable *owner = header.Owner())
        owner->Uncache(&header); // the row is gone: the record goes with it
    // Uses the copied number, since the header may be gone once it has left the cache.
    emit DocumentChanged(no);
    HintBox(pay_text::Deleted);
    return true;
}

// ---- approval --------------------------------------------------------------------------------------------------

bool TPayRecMan::StoreAuditState(TPayRec &header, int state)
{
    // Joins a transaction already open or starts its own. Just the one who started it commits or
    // rolls back.
    const bool own = !m_db.InTransaction();
    try {
        if (own)
            m_db.BeginTrans();
        // Anything but one changed row, a missing document included, counts as a failure. LASTDATE
        // is left alone, so the copy in memory does not turn stale through its own approval.
        if (m_db.ExecSQLRows(QStringLiteral("UPDATE tbPayRec SET AUDIT=? WHERE ID=?"), {state, header.ID}) != 1)
            throw EDatabaseError(pay_text::SaveFailed);
        TPaidTargets targets;
        targets.AddLinesOf(m_db, header.PayRecNo);
        LockTargets(targets);
        shell::WriteBackPaidAmounts(m_db, targets);
        if (own && !m_db.CommitTrans())
            throw EDatabaseError(pay_text::SaveFailed);
    } catch (const EDatabaseError &e) {
        if (own && m_db.InTransaction())
            m_db.RollbackTrans();
        m_lastError = e.message().isEmpty() ? pay_text::SaveFailed : e.message();
        // In a joined transaction the error is passed on, because the outer owner has to roll
        // back; a plain false could let it commit half of the work.
        if (!own)
            throw;
        return false;
    }
    header.Audit = state;
    emit DocumentChanged(header.PayRecNo);
    return true;
}

// Checks the stored document, then hands the approval to the hub, which reports the outcome
// through OnConfirm; the new state is stored there. An approved document returns true at once.
// Without a hub nothing is sent.
bool TPayRecMan::SubmitForAudit(TPayRec &header)
{
    m_lastError.clear();
    const int stored = m_db.QueryValue(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE ID=?"), {header.ID}).toInt();
    if (stored == praApproved) {
        header.Audit = praApproved;
        return true;
    }
    // a payment is approved with an amount on every line; a receipt's lines are taken as they stand
    if (header.Kind == prkPayment) {
        const QList<TPayLine> storedLines = LinesOf(header.PayRecNo);
        // Starts as true for a payment without lines, and one line with nothing paid is enough to
        // refuse. A discount does not make up for a missing amount here.
        bool zero = storedLines.isEmpty();
        for (const TPayLine &l : storedLines)
            zero = zero || std::abs(l.PaidRecv) < 1e-9;
        if (zero)
            return Refuse(TPayAmounts::ZeroAmounts());
    }
    if (!m_hub)
        return false;
    const TPayRecApproval approval = PayRecApproval(header.Kind);
    toolkit::TRecAuditRec rec;
    rec.ProjectNo = header.ProNo;
    rec.ModId = approval.ModId;
    rec.Title = approval.Title;
    rec.RecID = header.ID;
    rec.DocNo = header.PayRecNo;
    rec.AuditStatus = stored;
    bool stale = false;
    // Captures the header and the local stale flag by reference, so the hub may call it just while
    // SubmitForAudit below is running. Returning false tells the hub that the outcome was not
    // stored.
    rec.OnConfirm = [this, &header, approval, stored, &stale](const toolkit::TRecAuditRec &outcome) {
        // Returned is tested first and outweighs Complete; with neither set the document stays in
        // approval.
        const int state = outcome.Returned ? praReturned : (outcome.Complete ? praApproved : praInApproval);
        // what is approved is the copy shown: nobody changed, deleted or sent it since
        try {
            // Passing the state read at the start also catches a document sent by someone else
            // meanwhile. The refusal is caught here so that it does not travel through the hub's
            // code.
            if (LockStoredCopy(header, header.LastDate, stored) < 0)
                throw TRefusal{pay_text::Stale};
        } catch (const TRefusal &) {
            stale = true;
            return false;
        }
        if (!StoreAuditState(header, state))
            return false;
        // A step is posted when there is a next user and the outcome is in progress or complete,
        // so a returned document with neither set posts none. It comes after the state was stored.
        if (!outcome.NextUser.isEmpty() && (outcome.InProgress || outcome.Complete)) {
            shell::TStepInfo step;
            step.ProNo = header.ProNo;
            step.RecID = header.ID;
            step.RecNo = header.PayRecNo;
            step.RecType = PayRecKindName(header.Kind);
            step.ModID = approval.ModId;
            step.SendFlag = outcome.Complete ? 0 : 1;
            step.NextApprover = outcome.NextUser;
            m_hub->PostFlowStep(step);
        }
        return true;
    };
    const bool confirmed = m_hub->SubmitForAudit(rec);
    // Puts back the state read at the start if the hub did not confirm.
    if (!confirmed)
        header.Audit = stored;
    if (stale) {
        // The order counts: Refuse puts the stale text into m_lastError, and ReloadAfterRefusal
        // reads the row again just when it finds that text there.
        Refuse(pay_text::Stale);
        ReloadAfterRefusal(header);
    }
    return confirmed;
}

// Takes a document back to the unsent state. Payments and receipts also lose the paid amounts and
// discounts of header and lines; an advance keeps its amounts. False covers a refusal, a failure
// and the user's own no.
bool TPayRecMan::UnAudit(TPayRec &header)
{
    m_lastError.clear();
    // Lets the caller tell a declined question from a failure, as both return false.
    m_unauditDeclined = false;
    EnsurePayRecTables(m_db);
    const QVariant storedValue = m_db.QueryValue(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE ID=?"), {header.ID});
    if (!storedValue.isValid())
        return false;
    const int stored = storedValue.toInt();
    if (stored == praNone) {
        // an advance never sent may still carry an approval history of an earlier round: it goes
        if (header.Kind == prkAdvance && m_hub)
            m_hub->ResetAuditInfo(header.PayRecNo.trimmed());
        return Refuse(pay_text::NothingToUnaudit);
    }
    // an advance has no lines whose amounts would go: nothing to ask
    if (stored == praApproved && header.Kind != prkAdvance && AskBox(pay_text::AskUnaudit) != mrYes) {
        m_unauditDeclined = true;
        return false;
    }
    const QString no = header.PayRecNo.trimmed();
    if (!RunGuarded(pay_text::SaveFailed, [&] {
            // the copy shown, in the state it was asked about
            if (LockStoredCopy(header, header.LastDate, stored) < 0)
                throw TRefusal{pay_text::Stale};
            // The state is tested once more in the statement itself, and one row must change;
            // otherwise the document is treated as stale.
            if (m_db.ExecSQLRows(QStringLiteral("UPDATE tbPayRec SET AUDIT=0 WHERE ID=? AND AUDIT=?"),
                                 {header.ID, stored}) != 1)
                throw TRefusal{pay_text::Stale};
            if (header.Kind != prkAdvance &&
                !m_db.ExecSQL(QStringLiteral("UPDATE tbPayRec SET PAYAMOUNT=0,DISCOUNTTOTAL=0 WHERE ID=?"),
                              {header.ID}))
                throw EDatabaseError(pay_text::SaveFailed);
            TPaidTargets targets;
            targets.AddLinesOf(m_db, no);
            // The advance's own row is locked and written back along with the documents its lines
            // name.
            if (header.Kind == prkAdvance)
                targets.Add(TPaidGroup::Advance, no);
            LockTargets(targets);
            // the amounts of the lines go; what each leaves unpaid grows by them
            DetailTable();
            // PAYUNPAID is computed from the amounts before they are cleared, so it stands first
            // in the statement. A line with total 1000, 300 paid and a discount of 20 has 680
            // unpaid; adding 300 and 20 gives 1000 again.
            if (!m_db.ExecSQL(
                    QStringLiteral("UPDATE tbPayRecDetail SET PAYUNPAID=COALESCE(PAYUNPAID,0)+COALESCE(PAIDRECV,0)"
                                   "+COALESCE(DISCOUNT,0),PAIDRECV=0,DISCOUNT=0 WHERE PAYRECNO=?"),
                    {no}))
                throw EDatabaseError(pay_text::SaveFailed);
            shell::WriteBackPaidAmounts(m_db, targets);
            if (m_hub)
                m_hub->ResetAuditInfo(no);
        })) {
        ReloadAfterRefusal(header);
        return false;
    }
    // The statements above went past the record, so the header is read again to show the new state
    // and amounts.
    ReadStored(header);
    WriteLog(no, QStringLiteral("反审核"));
    emit DocumentChanged(no);
    return true;
}

// ---- the repair ------------------------------------------------------------------------------------------------

void TPayRecMan::NumberFeesWithoutNumber()
{
    // an other fee stored without a number gets "QTF-" + its project's number prefix + the day it was entered +
    // the first free serial
    if (!TableHasColumns(
            m_db, QStringLiteral("TBOTHERFEE"),
            {QStringLiteral("ID"), QStringLiteral("RECNO"), QStringLiteral("PRONO"), QStringLiteral("EDITDATE")}) ||
        !TableHasColumns(m_db, QStringLiteral("TBPROJECTINFO"), {QStringLiteral("PRONO"), QStringLiteral("RECNO")}))
        return;
    // Joined to the project because its RECNO is part of the number; a fee without a matching
    // project is left as it is. The order by entry day gives earlier fees the earlier serials.
    auto fees =
        m_db.OpenQuery(QStringLiteral("SELECT A.ID,A.EDITDATE,B.RECNO AS PREFIX FROM TBOTHERFEE A,TBPROJECTINFO "
                                      "B WHERE (A.RECNO='' OR A.RECNO IS NULL) AND A.PRONO=B.PRONO ORDER BY "
                                      "A.EDITDATE,A.ID"));
    if (!fees)
        throw EDatabaseError(pay_text::SaveFailed);
    EnsureRecNoTable(m_db);
    for (fees->First(); !fees->Eof(); fees->Next()) {
        // A fee without a readable entry day takes the server's date.
        const QDateTime day = TSqlDialect::DateTimeFromValue(fees->Value(QStringLiteral("EDITDATE")));
        const QString stem = QStringLiteral("QTF-") + fees->Value(QStringLiteral("PREFIX")).toString().trimmed() +
                             (day.isValid() ? day : toolkit::GetServerDate(&m_db)).toString(QStringLiteral("yyyyMMdd"));
        const QString no = ReserveNextRecNo(m_db, stem);
        if (m_db.ExecSQLRows(QStringLiteral("UPDATE TBOTHERFEE SET RECNO=? WHERE ID=?"),
                             {no, fees->Value(QStringLiteral("ID"))}) != 1)
            throw EDatabaseError(pay_text::SaveFailed);
    }
}

// Rebuilds derived values over all documents in one guarded work, and the order is fixed: fee
// numbers, kind texts and line totals, unpaid amounts, header sums, paid amounts of the targets.
// Each stage reads what the earlier ones wrote. With ask set, a declined question returns false
// without an error text.
bool TPayRecMan::Recalculate(bool ask)
{
    m_lastError.clear();
    if (ask && AskBox(pay_text::AskRecalculate) != mrYes)
        return false;
    WriteLog(QString(), QStringLiteral("付款单重算开始"));
    EnsurePayRecTables(m_db);
    if (!RunGuarded(pay_text::SaveFailed, [&] {
            NumberFeesWithoutNumber();
            QList<TSqlStatement> steps;
            const bool inLib =
                TableHasColumns(m_db, QStringLiteral("TBINLIB"),
                                {QStringLiteral("INLIBNO"), QStringLiteral("KIND"), QStringLiteral("TOTALMONEY")});
            // the kind texts of the lines from the documents they name
            steps << TSqlStatement{QStringLiteral("UPDATE tbPayRecDetail SET RELATIONRECKIND=? WHERE RELATIONNO IN "
                                                  "(SELECT PAYRECNO FROM tbPayRec WHERE KIND=3)"),
                                   {kind_text::Advance}};
            if (inLib) {
                // KIND 1 marks a stock-in and 2 a return, as in kTotals.
                for (int kind : {1, 2})
                    steps << TSqlStatement{
                        QStringLiteral("UPDATE tbPayRecDetail SET RELATIONRECKIND=? WHERE RELATIONNO IN "
                                       "(SELECT INLIBNO FROM TBINLIB WHERE KIND=?)"),
                        {kind == 1 ? kind_text::StockIn : kind_text::Return, kind}};
                // the totals of stock-in and return lines from their documents (returns negative)
                steps << TSqlStatement{
                    QStringLiteral(
                        "UPDATE tbPayRecDetail SET PAYTOTAL=(SELECT CASE WHEN B.KIND=1 THEN B.TOTALMONEY ELSE "
                        "-B.TOTALMONEY END FROM TBINLIB B WHERE B.INLIBNO=tbPayRecDetail.RELATIONNO AND B.KIND IN "
                        "(1,2)) WHERE EXISTS (SELECT 1 FROM TBINLIB B WHERE B.INLIBNO=tbPayRecDetail.RELATIONNO "
                        "AND B.KIND IN (1,2) AND ABS(ABS(COALESCE(tbPayRecDetail.PAYTOTAL,0))-"
                        "ABS(COALESCE(B.TOTALMONEY,0)))>0.001)"),
                    {}};
            }
            if (TableHasColumns(m_db, QStringLiteral("TBOTHERFEE"),
                                {QStringLiteral("RECNO"), QStringLiteral("TOTAL")})) {
                // Must stand before the next step, which picks its lines by this kind text. Blank
                // numbers are left out, or lines that name nothing would become fee lines.
                steps << TSqlStatement{QStringLiteral("UPDATE tbPayRecDetail SET RELATIONRECKIND=? WHERE RELATIONNO IN "
                                                      "(SELECT RECNO FROM TBOTHERFEE WHERE RECNO<>'')"),
                                       {kind_text::OtherFee}};
                // Writes just the lines whose total differs by more than 0.001, so rounding noise
                // causes no update.
                steps << TSqlStatement{
                    QStringLiteral(
                        "UPDATE tbPayRecDetail SET PAYTOTAL=(SELECT B.TOTAL FROM TBOTHERFEE B WHERE "
                        "B.RECNO=tbPayRecDetail.RELATIONNO) WHERE RELATIONRECKIND=? AND EXISTS (SELECT 1 FROM "
                        "TBOTHERFEE B WHERE B.RECNO=tbPayRecDetail.RELATIONNO AND "
                        "ABS(COALESCE(tbPayRecDetail.PAYTOTAL,0)-COALESCE(B.TOTAL,0))>0.001)"),
                    {kind_text::OtherFee}};
            }
            // header texts
            steps << TSqlStatement{QStringLiteral("UPDATE tbPayRec SET RECTYPE=? WHERE (RECTYPE='' OR RECTYPE IS NULL) "
                                                  "AND SUPPLIERID<>'' AND SUPPLIERNAME<>''"),
                                   {QStringLiteral("材料付款")}};
            // Fills blank names alone; a name already stored with the document is kept even if the
            // supplier is called differently now.
            if (TableHasColumns(m_db, QStringLiteral("TBSUPPLIERS"),
                                {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")}))
                steps << TSqlStatement{
                    QStringLiteral("UPDATE tbPayRec SET SUPPLIERNAME=(SELECT B.COMPANYNAME FROM TBSUPPLIERS "
                                   "B WHERE B.ID=tbPayRec.SUPPLIERID) WHERE SUPPLIERID<>'' AND "
                                   "(SUPPLIERNAME='' OR SUPPLIERNAME IS NULL) AND EXISTS (SELECT 1 FROM "
                                   "TBSUPPLIERS B WHERE B.ID=tbPayRec.SUPPLIERID)"),
                    {}};
            // Run in the order they were added. A negative row count is an error and ends the
            // whole repair; 0 rows is a normal result.
            for (const TSqlStatement &s : steps)
                if (m_db.ExecSQLRows(s.Sql, s.Params) < 0)
                    throw EDatabaseError(pay_text::SaveFailed, s.Sql);

            // what each line leaves unpaid, in entry order per paid document: the total less everything paid up to
            // and including the line
            auto rows =
                m_db.OpenQuery(QStringLiteral("SELECT D.ID,D.RELATIONNO,D.LABORCOSTSID,D.RELATIONRECKIND,D.PAYTOTAL,"
                                              "D.PAIDRECV,D.DISCOUNT,D.PAYUNPAID FROM tbPayRecDetail D ORDER BY "
                                              "D.RELATIONNO,D.OPERATDATE,D.ID"));
            if (!rows)
                throw EDatabaseError(pay_text::SaveFailed);
            // One sum per paid document, kept in a hash because labour lines are keyed by
            // LABORCOSTSID while the rows come sorted by RELATIONNO, so lines of one key need not
            // be neighbours.
            QHash<TTargetKey, double> running;
            for (rows->First(); !rows->Eof(); rows->Next()) {
                TPayLine l;
                l.RelationNo = rows->Value(QStringLiteral("RELATIONNO")).toString();
                l.RelationRecKind = rows->Value(QStringLiteral("RELATIONRECKIND")).toString();
                l.LaborCostsID = rows->Value(QStringLiteral("LABORCOSTSID")).toString();
                const TTargetKey key = TargetOf(l);
                if (key.key.isEmpty())
                    continue;
                // For a total of 1000 and payments of 300 and then 200, the first line leaves 700
                // and the second 500.
                double &c = running[key];
                c += rows->Value(QStringLiteral("PAIDRECV")).toDouble() +
                     rows->Value(QStringLiteral("DISCOUNT")).toDouble();
                const double unpaid = rows->Value(QStringLiteral("PAYTOTAL")).toDouble() - c;
                const QVariant stored = rows->Value(QStringLiteral("PAYUNPAID"));
                // Rows that already hold the right value are not written; a null is replaced even
                // when the result is 0.
                if (stored.isNull() || std::abs(stored.toDouble() - unpaid) > 1e-6)
                    if (m_db.ExecSQLRows(QStringLiteral("UPDATE tbPayRecDetail SET PAYUNPAID=? WHERE ID=?"),
                                         {unpaid, rows->Value(QStringLiteral("ID"))}) < 0)
                        throw EDatabaseError(pay_text::SaveFailed);
            }
            // the totals of payments and receipts from their lines
            if (m_db.ExecSQLRows(QStringLiteral(
                    "UPDATE tbPayRec SET TOTALAMOUNT=(SELECT COALESCE(SUM(D.PAYTOTAL),0) FROM tbPayRecDetail "
                    "D WHERE D.PAYRECNO=tbPayRec.PAYRECNO),PAYAMOUNT=(SELECT COALESCE(SUM(D.PAIDRECV),0) FROM "
                    "tbPayRecDetail D WHERE D.PAYRECNO=tbPayRec.PAYRECNO),DISCOUNTTOTAL=(SELECT "
                    "COALESCE(SUM(D.DISCOUNT),0) FROM tbPayRecDetail D WHERE D.PAYRECNO=tbPayRec.PAYRECNO) "
                    "WHERE (KIND=1 OR KIND=2) AND EXISTS (SELECT 1 FROM tbPayRecDetail D WHERE "
                    "D.PAYRECNO=tbPayRec.PAYRECNO)")) < 0)
                throw EDatabaseError(pay_text::SaveFailed);
            // Last, since it works from the lines and headers just put right.
            shell::WriteBackAllPaidAmounts(m_db);
        }))
        return false;
    // The statements changed rows behind the header table, so the next DocumentTable call reopens
    // it.
    m_scopeStale = true;
    WriteLog(QString(), QStringLiteral("付款单重算结束"));
    return true;
}

// ---- editors ---------------------------------------------------------------------------------------------------

bool TPayRecMan::OpenEditor(int kind, int mode, TPayRec *record)
{
    // The editor comes from PayEditor by kind, so the manager does not depend on a form. False
    // when there is none for that kind.
    const TPayEditorOpener open = PayEditor(kind);
    if (!open)
        return false;
    open(*this, mode, record);
    return true;
}

bool TPayRecMan::OpenPayment(int mode, TPayRec *record)
{
    return OpenEditor(prkPayment, mode, record);
}

bool TPayRecMan::OpenReceipt(int mode, TPayRec *record)
{
    return OpenEditor(prkReceipt, mode, record);
}

bool TPayRecMan::OpenAdvance(int mode, TPayRec *record)
{
    return OpenEditor(prkAdvance, mode, record);
}

void TPayRecMan::SetLineSources(QObject *sources)
{
    m_lineSources = sources;
}

QObject *TPayRecMan::LineSources() const
{
    return m_lineSources.data();
}

// ---- lookups ---------------------------------------------------------------------------------------------------

QString TPayRecMan::GetSupplierName(const QString &supplierId)
{
    // Empty for a blank identifier, a missing supplier table or an unknown supplier; callers
    // cannot tell these apart.
    if (supplierId.trimmed().isEmpty() ||
        !TableHasColumns(m_db, QStringLiteral("TBSUPPLIERS"), {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")}))
        return {};
    return m_db.QueryValue(QStringLiteral("SELECT COMPANYNAME FROM TBSUPPLIERS WHERE ID=?"), {supplierId.trimmed()})
        .toString();
}

bool TPayRecMan::GetSupplierBankInfo(const QString &supplierId, const QString &name, QString &bankNo, QString &bankName,
                                     QString &taxNo, QString &fax)
{
    // Without a hub the result is false and the four output texts are left as they came in.
    return m_hub && m_hub->GetSupplierBankInfo(supplierId, name, bankNo, bankName, taxNo, fax);
}

// Works for numbers found in TBINLIB, that is stock-ins and returns. A line naming another kind of
// document returns false unless its number occurs there too.
bool TPayRecMan::OpenSourceDocument(const TPayLine &line)
{
    if (!m_hub || line.RelationNo.trimmed().isEmpty())
        return false;
    auto ds = m_db.OpenQuery(QStringLiteral("SELECT ID,PRONO,INLIBNO,KIND FROM TBINLIB WHERE INLIBNO=?"),
                             {line.RelationNo.trimmed()});
    if (!ds || ds->IsEmpty())
        return false;
    ds->First();
    m_hub->OpenDocument(ds->Value(QStringLiteral("KIND")).toInt() == 1 ? 2 : 3, line.RelationNo.trimmed(),
                        ds->Value(QStringLiteral("ID")).toString(), ds->Value(QStringLiteral("PRONO")).toString());
    return true;
}

bool TPayRecMan::PrintReport(int code, const QString &variables)
{
    return m_hub && m_hub->RunReport(code, variables);
}

// Silent without a hub or with blank content. The number may be empty, as in the entries of
// Recalculate, which concern no single document.
void TPayRecMan::WriteLog(const QString &payRecNo, const QString &content)
{
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(payRecNo, pay_text::LogType, content);
}

} // namespace senvara::finance
