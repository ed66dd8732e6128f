/*
 * Finds documents whose lines can be taken over into another one, and turns the chosen lines into
 * material records. The mode and the party pick one constant source description, from which the
 * list, the line query and the recheck all build their SQL, so the three agree on which documents
 * qualify. Listing and reading lines report database errors in a message box and give an empty
 * result. Copying reads the stored lines again inside a transaction, because the document may have
 * changed since it was shown, and reports its outcome in the returned structure.
 */
#include "sales/SaleImport.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"

#include <QSet>
#include <memory>

namespace senvara::sales {

using platform::TDataSet;

// One source: its tables, the columns of its list (number, paper number, name, party, handler, date, real supplier)
// and the condition on its headers (A) that the open project and the party fill.
struct TSaleImportMan::TSource {
    const char *header;
    // Must carry the number column under the same name as the header table, since ReadLines joins
    // the two through one key name.
    const char *lines;
    const char *key;
    // Documents reads these by position, so a source without a real supplier still has to select
    // '' as its seventh column.
    const char *columns;
    // The question marks must match ConditionParams in number and order.
    const char *condition;
    const char *date;
};

namespace {

// The rows of a query; a database error is told with the database's words and gives none.
std::unique_ptr<TDataSet> Read(db::TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    try {
        return db.OpenQuery(sql, params);
    } catch (const db::EDatabaseError &e) {
        platform::ErrorBox(QStringLiteral("读取单据失败：") + e.message());
        return nullptr;
    }
}

// The source's tables with what its condition reads (an older database's registers may lack PRONO until they are
// opened by the program).
bool TablesExist(db::TIntfDbOp &db, const TSaleImportMan::TSource &s)
{
    // Both registers are checked for PRONO whatever the source, although the conditions on own
    // stock-ins do not read them.
    const QStringList project{QStringLiteral("PRONO")};
    return db::TableHasColumns(db, QString::fromLatin1(s.header)) &&
           db::TableHasColumns(db, QString::fromLatin1(s.lines)) &&
           db::TableHasColumns(db, QStringLiteral("tbBuyer"), project) &&
           db::TableHasColumns(db, QStringLiteral("tbSuppliers"), project);
}

QString Trimmed(const TDataSet &rows, int column)
{
    return rows.Value(column).toString().trimmed();
}

} // namespace

TSaleImportMan::TSaleImportMan(db::TIntfDbOp &db, TSaleImportMode mode, const QString &proNo, const QString &partyId)
    : m_db(db), m_mode(mode), m_proNo(proNo.trimmed()), m_partyId(partyId.trimmed())
{}

// Gives the text to show when the import cannot start, or an empty string when it can. The party
// is checked before the project, so with both missing the user is asked for the party first. Own
// stock-ins need no party; there it is just a filter.
QString TSaleImportMan::OpenRefusal(TSaleImportMode mode, const QString &proNo, const QString &partyId)
{
    if (mode == TSaleImportMode::BuyerStockIns && partyId.trimmed().isEmpty())
        return QStringLiteral("请先选择买家！");
    if (mode == TSaleImportMode::SupplierSales && partyId.trimmed().isEmpty())
        return QStringLiteral("请先选择供应商！");
    if (proNo.trimmed().isEmpty())
        return QStringLiteral("请先打开项目！");
    return QString();
}

// The tables are static, so the returned reference stays valid after the call. For the two party
// modes the condition works both ways: the document belongs to the project the party stands for,
// and its own supplier or buyer stands for the open project.
const TSaleImportMan::TSource &TSaleImportMan::Source() const
{
    // A party that stands for no project (a blank PRONO) names no documents.
    static const TSource buyerStockIns = {
        "tbInLib",
        "tbInLibDetail",
        "INLIBNO",
        "A.INLIBNO, A.ORIGINALNO, A.INLIBNAME, A.SUPPLIERSNAME, A.HANDLED, A.INLIBDATE, ''",
        "A.KIND=1 AND A.PRONO IN (SELECT PRONO FROM tbBuyer WHERE ID=? AND TRIM(PRONO)<>'') "
        "AND A.SUPPLIERSID IN (SELECT ID FROM tbSuppliers WHERE PRONO=?)",
        "A.INLIBDATE"};
    static const TSource supplierSales = {
        "tbSale",
        "tbSaleDetail",
        "RECNO",
        "A.RECNO, A.ORGRECNO, A.RECNAME, A.BUYERNAME, A.HANDLED, A.SALEDATE, A.REALSUPPNAME",
        "A.KIND=1 AND A.PRONO IN (SELECT PRONO FROM tbSuppliers WHERE ID=? AND TRIM(PRONO)<>'') "
        "AND A.BUYERID IN (SELECT ID FROM tbBuyer WHERE PRONO=?)",
        "A.SALEDATE"};
    static const TSource ownStockIns = {
        "tbInLib",
        "tbInLibDetail",
        "INLIBNO",
        "A.INLIBNO, A.ORIGINALNO, A.INLIBNAME, A.SUPPLIERSNAME, A.HANDLED, A.INLIBDATE, ''",
        "A.KIND=1 AND A.PRONO=?",
        "A.INLIBDATE"};
    static const TSource ownStockInsOfSupplier = {
        "tbInLib",
        "tbInLibDetail",
        "INLIBNO",
        "A.INLIBNO, A.ORIGINALNO, A.INLIBNAME, A.SUPPLIERSNAME, A.HANDLED, A.INLIBDATE, ''",
        "A.KIND=1 AND A.PRONO=? AND A.SUPPLIERSID=?",
        "A.INLIBDATE"};
    switch (m_mode) {
    case TSaleImportMode::BuyerStockIns: return buyerStockIns;
    case TSaleImportMode::SupplierSales: return supplierSales;
    case TSaleImportMode::OwnStockIns: break;
    }
    // A party of blanks was trimmed to empty by the constructor, so it selects the unfiltered
    // source here and the single parameter in ConditionParams.
    return m_partyId.isEmpty() ? ownStockIns : ownStockInsOfSupplier;
}

// Values in the order of the placeholders in Source(). With project P1 and party S7, own stock-ins
// bind P1, S7, while the other two modes bind S7, P1 because their party subquery comes first.
QVariantList TSaleImportMan::ConditionParams() const
{
    if (m_mode == TSaleImportMode::OwnStockIns)
        return m_partyId.isEmpty() ? QVariantList{m_proNo} : QVariantList{m_proNo, m_partyId};
    return {m_partyId, m_proNo};
}

QList<TSaleImportDoc> TSaleImportMan::Documents() const
{
    QList<TSaleImportDoc> docs;
    if (!OpenRefusal(m_mode, m_proNo, m_partyId).isEmpty())
        return docs;
    const TSource &s = Source();
    // a source whose tables were never made has no documents yet
    if (!TablesExist(m_db, s))
        return docs;
    // Newest first; documents of the same date follow by number, descending. Only constants from
    // the source are put into the text, and the user's values are bound.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 A WHERE %3 ORDER BY %4 DESC, A.%5 DESC")
                            .arg(QLatin1String(s.columns), QLatin1String(s.header), QLatin1String(s.condition),
                                 QLatin1String(s.date), QLatin1String(s.key));
    std::unique_ptr<TDataSet> rows = Read(m_db, sql, ConditionParams());
    // Read gives null after a database error, so each part of the loop tests the pointer and the
    // list stays empty.
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
        TSaleImportDoc d;
        d.No = Trimmed(*rows, 0);
        d.OrgNo = Trimmed(*rows, 1);
        d.Name = Trimmed(*rows, 2);
        d.Party = Trimmed(*rows, 3);
        d.Handled = Trimmed(*rows, 4);
        d.Date = rows->Value(5).toDateTime().date();
        d.RealSupplier = Trimmed(*rows, 6);
        docs << d;
    }
    return docs;
}

// Lets database errors pass to the caller: Lines shows them, while in Copy they must reach the
// transaction.
QList<TSaleImportLine> TSaleImportMan::ReadLines(const QString &number) const
{
    QList<TSaleImportLine> lines;
    const TSource &s = Source();
    if (!TablesExist(m_db, s) || !db::TableHasColumns(m_db, QStringLiteral("tbResource")))
        return lines;
    // the lines only while their document is one of the source's
    const QString sql =
        QStringLiteral("SELECT B.ID, B.RESID, R.RESNO, R.NAME, R.SPEC, R.UNT, R.RESTYPE, B.QUANTITY, B.PRICE, "
                       "B.REMARK, R.ID, R.PRICE FROM %1 B LEFT JOIN tbResource R ON R.ID=B.RESID "
                       "WHERE B.%2=? AND EXISTS (SELECT 1 FROM %3 A WHERE A.%2=B.%2 AND %4) ORDER BY B.SEQ, B.ID")
            .arg(QLatin1String(s.lines), QLatin1String(s.key), QLatin1String(s.header), QLatin1String(s.condition));
    // The number is bound first because B.key=? stands before the source's condition in the text.
    std::unique_ptr<TDataSet> rows = m_db.OpenQuery(sql, QVariantList{number} + ConditionParams());
    for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
        TSaleImportLine l;
        l.ID = Trimmed(*rows, 0);
        l.ResID = Trimmed(*rows, 1);
        l.ResNo = Trimmed(*rows, 2);
        l.Name = Trimmed(*rows, 3);
        l.Spec = Trimmed(*rows, 4);
        l.Unit = Trimmed(*rows, 5);
        l.ResType = Trimmed(*rows, 6);
        l.Quantity = rows->Value(7).toDouble();
        l.Price = rows->Value(8).toDouble();
        l.Remark = rows->Value(9).toString();
        // The left join keeps a line whose material is gone from tbResource, with R.ID null; Copy
        // refuses such lines.
        l.Known = !rows->Value(10).isNull() && !Trimmed(*rows, 10).isEmpty();
        l.ReferencePrice = rows->Value(11).toDouble();
        lines << l;
    }
    return lines;
}

// Tells a document that has no lines from one that has left the source, as ReadLines returns an
// empty list for both.
bool TSaleImportMan::StillListed(const QString &number) const
{
    const TSource &s = Source();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 A WHERE A.%2=? AND %3")
                            .arg(QLatin1String(s.header), QLatin1String(s.key), QLatin1String(s.condition));
    return m_db.QueryValue(sql, QVariantList{number} + ConditionParams()).toInt() > 0;
}

QList<TSaleImportLine> TSaleImportMan::Lines(const QString &number) const
{
    if (number.trimmed().isEmpty() || !OpenRefusal(m_mode, m_proNo, m_partyId).isEmpty())
        return {};
    try {
        return ReadLines(number.trimmed());
    } catch (const db::EDatabaseError &e) {
        platform::ErrorBox(QStringLiteral("读取单据失败：") + e.message());
        return {};
    }
}

// An empty lineIds means the whole document. A blank number gives an empty copy without a refusal.
// Failed marks a transaction that did not succeed, whereas Refusal carries a reason to show and
// Stale says that the stored data has moved on.
TSaleImportCopy TSaleImportMan::Copy(const QString &number, const QStringList &lineIds, bool withPrices) const
{
    TSaleImportCopy copy;
    copy.Refusal = OpenRefusal(m_mode, m_proNo, m_partyId);
    if (!copy.Refusal.isEmpty() || number.trimmed().isEmpty())
        return copy;
    const QString no = number.trimmed();
    const bool done = db::RunInTransaction(m_db, [&] {
        const QList<TSaleImportLine> stored = ReadLines(no);
        // a document deleted meanwhile or no longer of the source (its supplier, buyer or project changed)
        if (stored.isEmpty() && !StillListed(no)) {
            copy.Refusal = QStringLiteral("单据已被他人修改，请刷新后查看！");
            copy.Stale = true;
            // Refusals also return true: nothing was written, and false would end up as Failed
            // below.
            return true;
        }
        QList<TSaleImportLine> chosen;
        if (lineIds.isEmpty()) {
            chosen = stored;
        } else {
            QSet<QString> wanted(lineIds.begin(), lineIds.end());
            for (const TSaleImportLine &l : stored)
                if (wanted.remove(l.ID))
                    chosen << l;
            if (!wanted.isEmpty()) { // a line removed from the document meanwhile
                copy.Refusal = QStringLiteral("单据已被他人修改，请刷新后查看！");
                copy.Stale = true;
                return true;
            }
        }
        // All unknown materials are gathered first, so one message names them together and no
        // partial copy is made.
        QStringList unknown;
        for (const TSaleImportLine &l : std::as_const(chosen))
            if (!l.Known)
                unknown << l.ResID;
        if (!unknown.isEmpty()) {
            copy.Refusal =
                QStringLiteral("单据中的材料在材料库中不存在，不能导入：") + unknown.join(QStringLiteral("、"));
            return true;
        }
        for (const TSaleImportLine &l : std::as_const(chosen)) {
            materials::TResRec rec;
            rec.ID = l.ResID;
            rec.ResNo = l.ResNo;
            rec.Name = l.Name;
            rec.Spec = l.Spec;
            rec.Unt = l.Unit;
            rec.ResType = l.ResType;
            rec.Quantity = l.Quantity;
            // Without the document's prices the line takes the material's price from tbResource.
            rec.Price = withPrices ? l.Price : l.ReferencePrice;
            rec.Remark = l.Remark;
            copy.Lines << rec;
        }
        return true;
    });
    if (!done) {
        copy.Failed = true;
        // The lines may already be filled when the transaction fails, so they are dropped to keep
        // a failed copy from being used.
        copy.Lines.clear();
    }
    return copy;
}

} // namespace senvara::sales
