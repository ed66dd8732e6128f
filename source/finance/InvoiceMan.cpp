/*
 * Reads and changes the rows of tbPayInvoice through one cached table and runs joined queries for
 * what was paid under an invoice number. Lists are made in two steps: SQL picks and orders the
 * IDs, then each ID is turned into the cached record, so callers share the same objects. A change
 * checks the right first, then works inside a transaction, and the change signal goes out only
 * after the commit. The payment, stock-in and material queries bypass the cache and return plain
 * copies.
 */
#include "finance/InvoiceMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/HeaderDocMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "util/Pinyin.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

namespace {

// A NULL column comes back as an empty string, so callers need no separate NULL test.
QString InvoiceText(TDataSet &rows, const char *column)
{
    return rows.Value(QLatin1String(column)).toString().trimmed();
}

// NULL or text that is not a number gives 0, which lets the sums and differences below run without
// checks.
double InvoiceNumber(TDataSet &rows, const char *column)
{
    return rows.Value(QLatin1String(column)).toDouble();
}

} // namespace

// The hub may be nullptr. The database is held by reference and the table is opened on it later,
// so it must outlive this manager.
TInvoiceMan::TInvoiceMan(TFinanceMan *hub, TIntfDbOp &db, QObject *parent) : QObject(parent), m_hub(hub), m_db(db) {}

TInvoiceMan::~TInvoiceMan() = default;

void TInvoiceMan::SetUser(const QString &name, const QString &rights)
{
    m_userName = name;
    m_rights = rights;
}

// The hub's user goes first; the name given to SetUser counts when there is no hub or the hub has
// no user. Rights() falls back the same way, so both describe the same user.
QString TInvoiceMan::UserName() const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return user ? user->SysUserName : m_userName;
}

QString TInvoiceMan::Rights() const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return user ? user->Permission : m_rights;
}

bool TInvoiceMan::HoldsRight(const QString &code) const
{
    return organisation::IsRightHeld(Rights(), code);
}

// Returns false so that a bool method can refuse in one statement; SaveInvoice ignores the result
// and returns nullptr itself.
bool TInvoiceMan::Refuse(const QString &text)
{
    m_lastError = text;
    HintBox(text);
    return false;
}

// ---- the table --------------------------------------------------------------------------------------------------

TPayInvoiceTable &TInvoiceMan::Table()
{
    // Opened at first use, so constructing the manager does not touch the database.
    // EnsureInvoiceTable has to run before the table is opened.
    if (!m_table) {
        EnsureInvoiceTable(m_db);
        m_table = TIoTable::Create<TPayInvoiceTable>(&m_db);
        m_table->Open();
    }
    return *m_table;
}

void TInvoiceMan::Reopen()
{
    TPayInvoiceTable &table = Table();
    // the records handed out stay cached; only the rows are read again
    table.Close();
    table.Open();
    // Makes the next ProjectName call read the projects again as well.
    m_projectsRead = false;
}

TPayInvoice *TInvoiceMan::FindInvoice(const QString &id)
{
    // The cast gives nullptr both for an ID that yields no record and for a record of another
    // class.
    return qobject_cast<TPayInvoice *>(Table().FetchByID(id.trimmed()));
}

QList<TPayInvoice *> TInvoiceMan::List(const TInvoiceFilter &filter)
{
    TPayInvoiceTable &table = Table();
    // Brings in rows added since the last read before the query below returns their IDs.
    table.FetchNewRows();
    QStringList conditions;
    QVariantList params;
    const std::pair<const char *, QString> fields[] = {
        {"CODE", filter.Code}, {"NUM", filter.Num}, {"SUPPLIERNAME", filter.SupplierName}, {"PAYER", filter.Payer}};
    // Column names come from the fixed array and values are bound as parameters. Code "A1" with
    // payer "Li" gives "CODE=? AND PAYER=?" and the two values in that order; with no field filled
    // the condition is 1=1.
    for (const auto &[column, value] : fields) {
        if (value.trimmed().isEmpty())
            continue;
        conditions << QString::fromLatin1(column) + QStringLiteral("=?");
        params << value.trimmed();
    }
    const QString sql = QStringLiteral("SELECT ID FROM tbPayInvoice WHERE ") +
                        (conditions.isEmpty() ? QStringLiteral("1=1") : conditions.join(QStringLiteral(" AND "))) +
                        QStringLiteral(" ORDER BY INVOICEDATE DESC, NUM");
    QList<TPayInvoice *> out;
    auto rows = m_db.OpenQuery(sql, params);
    if (!rows)
        return out;
    // An ID without a record is left out, so the list never holds nullptr.
    for (rows->First(); !rows->Eof(); rows->Next())
        if (TPayInvoice *r = FindInvoice(rows->Value(QStringLiteral("ID")).toString()))
            out << r;
    return out;
}

QList<TPayInvoice *> TInvoiceMan::Search(const QString &typed)
{
    // Remembered as typed apart from the trimming; only the copy used for matching is upper-cased.
    m_searchText = typed.trimmed();
    const QString text = m_searchText.toUpper();
    QList<TPayInvoice *> out;
    for (TPayInvoice *r : List()) {
        // For a supplier whose initials are "HDGT", typing "dg" matches as "DG". Matches keep the
        // order of List().
        if (text.isEmpty() || util::PinyinInitials(r->SupplierName).toUpper().contains(text) ||
            r->Num.toUpper().contains(text))
            out << r;
    }
    return out;
}

// The caller owns the result, which is not in the table's cache. It goes to SaveInvoice as the
// values, with nullptr as the stored record.
std::unique_ptr<TPayInvoice> TInvoiceMan::NewInvoice() const
{
    return std::make_unique<TPayInvoice>();
}

TPayInvoice *TInvoiceMan::SaveInvoice(const TPayInvoice &values, TPayInvoice *stored)
{
    // Cleared first, so after a success LastError() does not show an older failure.
    m_lastError.clear();
    if (!HoldsRight(stored ? invoice_right::Alter : invoice_right::Add)) {
        Refuse(invoice_text::NoRight);
        return nullptr;
    }
    if (values.Code.trimmed().isEmpty()) {
        Refuse(invoice_text::NoCode);
        return nullptr;
    }
    TPayInvoiceTable &table = Table();
    TPayInvoice *record = stored;
    bool added = false;
    try {
        m_db.BeginTrans();
        if (!record) {
            record = table.NewRecordAs<TPayInvoice>();
            added = true;
        }
        // Assign may overwrite the ID with that of the values, so the record's own ID is kept
        // aside and put back; otherwise the save could address a different row.
        const QString id = record->ID;
        record->Assign(values);
        record->ID = id;
        for (QString *text :
             {&record->Code, &record->Num, &record->Unt, &record->Handled, &record->Payer, &record->SupplierID,
              &record->SupplierName, &record->Remark, &record->Kind, &record->ProNo})
            *text = text->trimmed();
        // an invoice without a date is stored without one, never as a zero date
        if (!record->InvoiceDate.isValid())
            record->InvoiceDate = QDateTime();
        // A false result is turned into an exception so that every database failure ends in the
        // one handler below.
        if (!record->Save())
            throw EDatabaseError(invoice_text::SaveFailed);
        if (!m_db.CommitTrans())
            throw EDatabaseError(invoice_text::SaveFailed);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message().isEmpty() ? invoice_text::SaveFailed : e.message();
        // An open transaction is rolled back; when none is open there is nothing to undo and the
        // message is shown here.
        if (m_db.InTransaction())
            m_db.RollbackTrans();
        else
            ErrorBox(m_lastError);
        // The record was changed in memory before the save, so it must not stay as it is: a new
        // one leaves the cache. If the failure came before a new record existed, neither branch
        // applies.
        if (added)
            table.Uncache(record);
        else if (record)
            table.ReloadRecord(record); // the stored values come back
        return nullptr;
    }
    // Sent after the commit, so a listener that reads the invoices again finds the stored values.
    emit InvoiceChanged(record->ID);
    return record;
}

bool TInvoiceMan::DeleteInvoice(TPayInvoice *invoice)
{
    m_lastError.clear();
    if (!invoice)
        return false;
    if (!HoldsRight(invoice_right::Remove))
        return Refuse(invoice_text::NoRight);
    // Copied because the record is gone once it is uncached, while the signal still needs its ID.
    const QString id = invoice->ID;
    try {
        m_db.BeginTrans();
        // Deletes by SQL and not through the record, so a failure leaves the cached invoice
        // untouched.
        if (!m_db.ExecSQL(QStringLiteral("DELETE FROM tbPayInvoice WHERE ID=?"), {id}))
            throw EDatabaseError(invoice_text::DeleteFailed);
        if (!m_db.CommitTrans())
            throw EDatabaseError(invoice_text::DeleteFailed);
    } catch (const EDatabaseError &e) {
        m_lastError = e.message().isEmpty() ? invoice_text::DeleteFailed : e.message();
        if (m_db.InTransaction())
            m_db.RollbackTrans();
        else
            ErrorBox(m_lastError);
        return false;
    }
    Table().Uncache(invoice);
    // the open rows keep the deleted one until they are read again
    Table().Close();
    Table().Open();
    emit InvoiceChanged(id);
    return true;
}

// ---- what was paid with an invoice ---------------------------------------------------------------------------

QList<TInvoicePayLine> TInvoiceMan::PaymentLines(const QString &invoiceNo)
{
    QList<TInvoicePayLine> out;
    if (invoiceNo.trimmed().isEmpty())
        return out;
    // The invoice number stands on the payment document and the amounts on its lines, hence the
    // join over PAYRECNO.
    auto rows = m_db.OpenQuery(
        QStringLiteral(
            "SELECT A.ID,A.RELATIONNO,A.RELATIONRECKIND,A.LABORCOSTSID,A.PAYTOTAL,A.PAYUNPAID,A.PAIDRECV,A.REMARK "
            "FROM tbPayRecDetail A JOIN tbPayRec B ON A.PAYRECNO=B.PAYRECNO "
            "WHERE B.INVOICENO=? ORDER BY B.PAYRECNO,A.ID"),
        {invoiceNo.trimmed()});
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TInvoicePayLine l;
        l.ID = InvoiceText(*rows, "ID");
        l.RelationNo = InvoiceText(*rows, "RELATIONNO");
        l.Remark = InvoiceText(*rows, "REMARK");
        l.RelationRecKind = InvoiceText(*rows, "RELATIONRECKIND");
        l.LaborCostsID = InvoiceText(*rows, "LABORCOSTSID");
        l.PayTotal = InvoiceNumber(*rows, "PAYTOTAL");
        l.Unpaid = InvoiceNumber(*rows, "PAYUNPAID");
        // Derived, not stored: a total of 1000 with 300 unpaid gives 700. ThisAmount is read
        // separately from PAIDRECV.
        l.Paid = l.PayTotal - l.Unpaid;
        l.ThisAmount = InvoiceNumber(*rows, "PAIDRECV");
        out << l;
    }
    return out;
}

QList<TInvoiceStockIn> TInvoiceMan::StockIns(const QString &invoiceNo)
{
    QList<TInvoiceStockIn> out;
    if (invoiceNo.trimmed().isEmpty())
        return out;
    // The inner join drops payment lines whose RELATIONNO is not a stock-in number.
    auto rows = m_db.OpenQuery(
        QStringLiteral("SELECT A.INLIBNO,A.INLIBNAME,A.SUPPLIERSNAME,A.HANDLED,A.INLIBDATE,A.TOTALMONEY,A.PAIDMONEY "
                       "FROM tbInLib A JOIN tbPayRecDetail C ON A.INLIBNO=C.RELATIONNO "
                       "JOIN tbPayRec B ON B.PAYRECNO=C.PAYRECNO WHERE B.INVOICENO=? ORDER BY A.INLIBNO,C.ID"),
        {invoiceNo.trimmed()});
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TInvoiceStockIn s;
        s.InLibNo = InvoiceText(*rows, "INLIBNO");
        s.InLibName = InvoiceText(*rows, "INLIBNAME");
        s.SupplierName = InvoiceText(*rows, "SUPPLIERSNAME");
        s.Handled = InvoiceText(*rows, "HANDLED");
        s.InLibDate = platform::TSqlDialect::DateTimeFromValue(rows->Value(QStringLiteral("INLIBDATE")));
        s.PaidMoney = InvoiceNumber(*rows, "PAIDMONEY");
        // Uses PaidMoney, so that must be set first: a total of 500 with 200 paid leaves 300. Both
        // figures belong to the whole stock-in document, not just to this invoice.
        s.Unpaid = InvoiceNumber(*rows, "TOTALMONEY") - s.PaidMoney;
        out << s;
    }
    return out;
}

QList<TInvoiceMaterial> TInvoiceMan::Materials(const QString &inLibNo)
{
    QList<TInvoiceMaterial> out;
    if (inLibNo.trimmed().isEmpty())
        return out;
    // A missing discount counts as 1: price 10, quantity 5 and discount 0.9 give 45, without a
    // discount 50. Lines whose RESID has no tbResource row are left out.
    auto rows =
        m_db.OpenQuery(QStringLiteral("SELECT B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE,A.BRAND,A.LIBNO,A.PRICE,A.QUANTITY,"
                                      "A.PRICE*A.QUANTITY*COALESCE(A.DISCOUNT,1) AS TOTAL FROM tbInLibDetail A "
                                      "JOIN tbResource B ON A.RESID=B.ID WHERE A.INLIBNO=? ORDER BY A.SEQ,B.RESNO"),
                       {inLibNo.trimmed()});
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TInvoiceMaterial m;
        m.ResNo = InvoiceText(*rows, "RESNO");
        m.Name = InvoiceText(*rows, "NAME");
        m.Spec = InvoiceText(*rows, "SPEC");
        m.Unt = InvoiceText(*rows, "UNT");
        m.ResType = InvoiceText(*rows, "RESTYPE");
        m.Brand = InvoiceText(*rows, "BRAND");
        m.LibNo = InvoiceText(*rows, "LIBNO");
        m.Price = InvoiceNumber(*rows, "PRICE");
        m.Quantity = InvoiceNumber(*rows, "QUANTITY");
        m.Total = InvoiceNumber(*rows, "TOTAL");
        out << m;
    }
    return out;
}

void TInvoiceMan::LoadProjects()
{
    m_projects = EnabledProjectNames(m_db);
    m_projectsRead = true;
}

QString TInvoiceMan::ProjectName(const QString &proNo)
{
    const QString no = proNo.trimmed();
    if (no.isEmpty())
        return {};
    // At most one read per call: a project enabled after the last read is found this way, and a
    // number that is still missing gives an empty name.
    if (!m_projectsRead || !m_projects.contains(no))
        LoadProjects();
    return m_projects.value(no);
}

} // namespace senvara::finance
