/*
 * Reads and writes the supply history of materials and builds the queries behind the supply and
 * supplier lists. The queries combine the supply records with purchase lines read from the
 * stock-in tables, and they check which tables and columns exist so that absent ones are left out
 * or read as empty text. Query results are null when there is no usable key or connection or the
 * query fails, and the row builders turn that into an empty list. A table of one material's
 * records is cached for lookups by ID and is dropped when the connection changes or records are
 * deleted. Supplier names, picking, rights and logging are passed on to the hub, which may be
 * absent.
 */
#include "basedata/materials/MatSupplyRelationMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialsHub.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::materials {

namespace {

// The retry question of a remote operation stays off while the supply queries run.
class TNoRetry {
public:
    // Remembers the former setting so that the destructor puts back that value, not simply true. A
    // null connection is accepted and ignored.
    explicit TNoRetry(TIntfDbOp *db) : m_db(db), m_was(db ? db->AskRetry : false)
    {
        if (m_db)
            m_db->AskRetry = false;
    }
    // Runs on an exception as well, so a failed query does not leave the question switched off.
    ~TNoRetry()
    {
        if (m_db)
            m_db->AskRetry = m_was;
    }
    // A copy would restore the setting a second time, possibly after someone else had changed it.
    TNoRetry(const TNoRetry &) = delete;
    TNoRetry &operator=(const TNoRetry &) = delete;

private:
    TIntfDbOp *m_db;
    bool m_was;
};

// A column the result does not have reads as empty text; Number and Date below likewise give 0 and
// an invalid date. The row builders can therefore name columns that a database may lack.
QString Text(const TDataSet &ds, const char *field)
{
    const int c = ds.FindField(QString::fromLatin1(field));
    return c < 0 ? QString() : ds.Fields(c).AsString();
}

double Number(const TDataSet &ds, const char *field)
{
    const int c = ds.FindField(QString::fromLatin1(field));
    return c < 0 ? 0 : ds.Fields(c).AsFloat();
}

QDateTime Date(const TDataSet &ds, const char *field)
{
    const int c = ds.FindField(QString::fromLatin1(field));
    return c < 0 ? QDateTime() : TSqlDialect::DateTimeFromValue(ds.Fields(c).AsVariant());
}

} // namespace

// A hub passed here is not owned and must outlive the manager; AdoptHub is the way to hand one
// over for good.
TMatSupplyRelationMan::TMatSupplyRelationMan(TMaterialsHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}
TMatSupplyRelationMan::~TMatSupplyRelationMan() = default;

void TMatSupplyRelationMan::AdoptHub(std::unique_ptr<TMaterialsHub> hub)
{
    m_ownHub = std::move(hub);
    // Taken from the member, since the parameter is empty after the move.
    m_hub = m_ownHub.get();
}

// The cached table was read through the previous connection, so it goes together with the material
// ID it was read for.
void TMatSupplyRelationMan::SetDbOp(TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    m_table.reset();
    m_tableResId.clear();
}

// Reads the records of one material and replaces the cached table, so records obtained from the
// earlier table must not be used afterwards.
TMatSupplyDetailTable *TMatSupplyRelationMan::OpenTable(const QString &resId)
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    m_table = TIoTable::Create<TMatSupplyDetailTable>(m_dbOp, QStringLiteral("RESID=?"), QVariantList{resId});
    m_table->Open();
    m_tableResId = resId;
    return m_table.get();
}

// Looks in the cached table first and reads again at most once. With R1 cached, asking for a
// record of R1 that was entered later misses, rereads R1 and finds it; asking for R2 reads R2 once
// and does not repeat on a miss. Treat the returned record as valid only until the next lookup,
// deletion or change of connection.
TMatSupplyDetail *TMatSupplyRelationMan::FindRecord(const QString &resId, const QString &detailId)
{
    if (detailId.trimmed().isEmpty() || resId.trimmed().isEmpty())
        return nullptr;
    // True when the table has to be read now anyway, in which case a miss is final.
    const bool fresh = !m_table || !m_table->Active() || m_tableResId != resId;
    if (fresh && !OpenTable(resId))
        return nullptr;
    auto *record = qobject_cast<TMatSupplyDetail *>(m_table->FindByID(detailId));
    if (!record && !fresh && OpenTable(resId)) // entered since the table was read
        record = qobject_cast<TMatSupplyDetail *>(m_table->FindByID(detailId));
    return record;
}

bool TMatSupplyRelationMan::Exists(const QString &table) const
{
    return m_dbOp && m_dbOp->TableExists(table);
}

// The table is checked before its columns are asked for. Names are compared without regard to
// case, because databases differ in how they report them.
bool TMatSupplyRelationMan::HasColumns(const QString &table, const QStringList &columns) const
{
    if (!Exists(table))
        return false;
    const QStringList have = m_dbOp->TableColumns(table);
    for (const QString &c : columns)
        if (!have.contains(c, Qt::CaseInsensitive))
            return false;
    return true;
}

// Lists the stock-in columns that the joined queries below name directly. A further column used
// there must be added here, or be read through StockInDetailColumn if it is optional.
bool TMatSupplyRelationMan::StockInReadable() const
{
    return HasColumns(QStringLiteral("TBINLIB"),
                      {QStringLiteral("INLIBNO"), QStringLiteral("KIND"), QStringLiteral("INLIBDATE"),
                       QStringLiteral("SUPPLIERSID"), QStringLiteral("PRONO")}) &&
           HasColumns(QStringLiteral("TBINLIBDETAIL"),
                      {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("RESID"),
                       QStringLiteral("PRICE"), QStringLiteral("QUANTITY")});
}

// For BRAND this gives B.BRAND where the column exists and '' where it does not, so both halves of
// a UNION keep the same number of columns. The calling query must give TBINLIBDETAIL the alias B.
QString TMatSupplyRelationMan::StockInDetailColumn(const char *name) const
{
    // Columns of the stock-in lines that not every version of that table has are read as empty texts.
    const QString column = QString::fromLatin1(name);
    return HasColumns(QStringLiteral("TBINLIBDETAIL"), {column}) ? QStringLiteral("B.") + column : QStringLiteral("''");
}

// Callers check m_dbOp first, since it is used here without a test. Just database errors become a
// null result; other exceptions pass through.
std::unique_ptr<TDataSet> TMatSupplyRelationMan::Run(const QString &sql, const QVariantList &params) const
{
    TNoRetry noRetry(m_dbOp);
    try {
        return m_dbOp->OpenQuery(sql, params);
    } catch (const EDatabaseError &) {
        return nullptr; // the pane shows an empty list
    }
}

// Gathers the supply records of one material, adds the uncovered purchase lines where the stock-in
// tables are usable, and wraps both in an outer query that adds project and supplier names.
std::unique_ptr<TDataSet> TMatSupplyRelationMan::QueryMaterialRecords(const QString &resId)
{
    const QString id = resId.trimmed();
    if (id.isEmpty() || !m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    TMatSupplyDetailTable(m_dbOp).EnsureSchema();
    QString inner = QStringLiteral("SELECT A.PLACE,A.ID,A.RESID,A.PRICE,A.QUANTITY,A.LASTDATE,A.LEVELINFO,A.REMARK,"
                                   "A.BRAND,A.SUPPLYID,A.PRONO FROM tbMatSupplyDetail A WHERE A.RESID=?");
    // The values must follow the order of the question marks: one for the supply records, and with
    // the stock-in half two more, for the line's material and for the NOT EXISTS test.
    QVariantList params{id};
    if (StockInReadable()) {
        // Bought stock-in lines that no supply record names yet.
        inner += QStringLiteral(" UNION SELECT '' AS PLACE,'' AS ID,B.RESID,B.PRICE,B.QUANTITY,A.INLIBDATE AS LASTDATE,"
                                "'' AS LEVELINFO,") +
                 StockInDetailColumn("REMARK") + QStringLiteral(" AS REMARK,") + StockInDetailColumn("BRAND") +
                 QStringLiteral(" AS BRAND,A.SUPPLIERSID AS SUPPLYID,A.PRONO FROM TBINLIB A,TBINLIBDETAIL B "
                                "WHERE A.KIND=1 AND B.RESID=? AND A.INLIBNO=B.INLIBNO AND NOT EXISTS (SELECT 1 FROM "
                                "tbMatSupplyDetail S WHERE S.RESID=? AND S.RECDETAILID=B.ID)");
        params << id << id;
    }
    // A lookup table that does not exist is not joined and its name column becomes empty text, so
    // the result has the same columns either way. The LEFT JOINs keep records whose project or
    // supplier is not found.
    const bool projects = Exists(QStringLiteral("tbProjectInfo"));
    const bool suppliers = Exists(QStringLiteral("tbSuppliers"));
    QString sql = QStringLiteral("SELECT A.*,") + (projects ? QStringLiteral("C.NAME") : QStringLiteral("''")) +
                  QStringLiteral(" AS PRONAME,") +
                  (suppliers ? QStringLiteral("D.COMPANYNAME") : QStringLiteral("''")) +
                  QStringLiteral(" AS SUPPLYNAME FROM (") + inner + QStringLiteral(") A");
    if (projects)
        sql += QStringLiteral(" LEFT JOIN tbProjectInfo C ON (A.PRONO=C.PRONO)");
    if (suppliers)
        sql += QStringLiteral(" LEFT JOIN tbSuppliers D ON (A.SUPPLYID=D.ID)");
    sql += QStringLiteral(" ORDER BY A.LASTDATE DESC");
    return Run(sql, params);
}

// Takes the opposite split to QueryMaterialRecords: there a recorded stock-in line is shown
// through its supply record, here the supply records tied to a line are left out and the line
// itself is read. Either way a line is not listed twice.
std::unique_ptr<TDataSet> TMatSupplyRelationMan::QuerySupplierRecords(const QString &supplierId)
{
    const QString id = supplierId.trimmed();
    if (id.isEmpty() || !m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    TMatSupplyDetailTable(m_dbOp).EnsureSchema();
    const bool projects = Exists(QStringLiteral("tbProjectInfo"));
    const bool suppliers = Exists(QStringLiteral("tbSuppliers"));
    QString sql = QStringLiteral("SELECT * FROM (SELECT A.PLACE,A.ID,A.RESID,A.PRICE,A.QUANTITY,A.LASTDATE,A.LEVELINFO,"
                                 "A.REMARK,A.BRAND,") +
                  (projects ? QStringLiteral("B.NAME") : QStringLiteral("''")) + QStringLiteral(" AS PRONAME,") +
                  (suppliers ? QStringLiteral("C.COMPANYNAME") : QStringLiteral("''")) +
                  QStringLiteral(" AS SUPPLYNAME FROM tbMatSupplyDetail A");
    if (projects)
        sql += QStringLiteral(" LEFT JOIN tbProjectInfo B ON (A.PRONO=B.PRONO)");
    if (suppliers)
        sql += QStringLiteral(" LEFT JOIN tbSuppliers C ON (A.SUPPLYID=C.ID)");
    // Records entered by hand only: the stock-in lines come from the stock-in tables themselves.
    sql += QStringLiteral(" WHERE A.SUPPLYID=? AND (A.RECDETAILID IS NULL OR A.RECDETAILID='')");
    QVariantList params{id};
    // The stock-in half joins the project and supplier tables directly, so both must exist, and a
    // line whose project or supplier is not found is not listed.
    if (projects && suppliers && StockInReadable()) {
        sql += QStringLiteral(" UNION SELECT '' AS PLACE,'' AS ID,B.RESID,B.PRICE,B.QUANTITY,A.INLIBDATE AS LASTDATE,"
                              "'' AS LEVELINFO,") +
               StockInDetailColumn("REMARK") + QStringLiteral(" AS REMARK,") + StockInDetailColumn("BRAND") +
               QStringLiteral(" AS BRAND,C.NAME AS PRONAME,D.COMPANYNAME AS SUPPLYNAME FROM TBINLIB A,TBINLIBDETAIL B,"
                              "tbProjectInfo C,tbSuppliers D WHERE A.KIND=1 AND A.INLIBNO=B.INLIBNO AND "
                              "A.SUPPLIERSID=? AND A.PRONO=C.PRONO AND A.SUPPLIERSID=D.ID");
        params << id;
    }
    sql += QStringLiteral(") A ORDER BY LASTDATE DESC");
    return Run(sql, params);
}

// Merges the materials of the supply records, including those tied to stock-in lines, with the
// materials of the supplier's purchase lines. A material found in both halves comes out once,
// because of the DISTINCT around the UNION.
std::unique_ptr<TDataSet> TMatSupplyRelationMan::QuerySupplierMaterials(const QString &supplierId)
{
    const QString id = supplierId.trimmed();
    if (id.isEmpty() || !m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    TMatSupplyDetailTable(m_dbOp).EnsureSchema();
    QString sql = QStringLiteral("SELECT DISTINCT RESID FROM (SELECT A.RESID FROM tbMatSupplyDetail A WHERE "
                                 "A.SUPPLYID=?");
    QVariantList params{id};
    if (Exists(QStringLiteral("tbProjectInfo")) && Exists(QStringLiteral("tbSuppliers")) && StockInReadable()) {
        sql += QStringLiteral(" UNION SELECT B.RESID FROM TBINLIB A,TBINLIBDETAIL B,tbProjectInfo C,tbSuppliers D "
                              "WHERE A.KIND=1 AND A.INLIBNO=B.INLIBNO AND A.SUPPLIERSID=? AND A.PRONO=C.PRONO AND "
                              "A.SUPPLIERSID=D.ID");
        params << id;
    }
    sql += QStringLiteral(") A ORDER BY RESID");
    return Run(sql, params);
}

// Copies the query into plain rows, so the result does not depend on the dataset. A row with an
// empty DetailID comes from a stock-in line without a supply record, and FindRecord returns null
// for it.
TSupplyRows TMatSupplyRelationMan::MaterialRows(const QString &resId)
{
    TSupplyRows rows;
    std::unique_ptr<TDataSet> ds = QueryMaterialRecords(resId);
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TSupplyRow r;
        r.DetailID = Text(*ds, "ID");
        r.SupplyID = Text(*ds, "SUPPLYID");
        r.SupplyName = Text(*ds, "SUPPLYNAME");
        r.Price = Number(*ds, "PRICE");
        r.Date = Date(*ds, "LASTDATE");
        r.LevelInfo = Text(*ds, "LEVELINFO");
        r.Remark = Text(*ds, "REMARK");
        r.Brand = Text(*ds, "BRAND");
        r.ProName = Text(*ds, "PRONAME");
        r.Place = Text(*ds, "PLACE");
        rows << r;
    }
    return rows;
}

QVector<TQuoteRow> TMatSupplyRelationMan::QuoteRows(const QString &resId)
{
    QVector<TQuoteRow> rows;
    const QString id = resId.trimmed();
    // Exists also answers false without a connection object, which keeps Run from being reached
    // with a null one.
    if (id.isEmpty() || !Exists(QStringLiteral("tbSupplyQuotes")))
        return rows;
    const bool suppliers = Exists(QStringLiteral("tbSuppliers"));
    QString sql = QStringLiteral("SELECT A.*,") + (suppliers ? QStringLiteral("B.COMPANYNAME") : QStringLiteral("''")) +
                  QStringLiteral(" AS COMPANYNAME FROM tbSupplyQuotes A");
    // The LEFT JOIN keeps quotes whose supplier is not found; their SupplyName is then empty.
    if (suppliers)
        sql += QStringLiteral(" LEFT JOIN tbSuppliers B ON (A.SUPPLYID=B.ID)");
    sql += QStringLiteral(" WHERE A.RESID=?");
    std::unique_ptr<TDataSet> ds = Run(sql, {id});
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TQuoteRow q;
        q.SupplyID = Text(*ds, "SUPPLYID");
        q.SupplyName = Text(*ds, "COMPANYNAME");
        q.Brand = Text(*ds, "BRAND");
        q.QuoteTime = Date(*ds, "QUOTETIME");
        q.DebtPrice = Number(*ds, "DEBTPRICE");
        q.TaxPrice = Number(*ds, "TAXPRICE");
        q.QuotedPrice = Number(*ds, "QUOTEDPRICE");
        rows << q;
    }
    return rows;
}

// Stores the supply record of a document line. RecDetailID is required because it ties the record
// to its line: QueryMaterialRecords uses it to suppress the raw stock-in line,
// QuerySupplierRecords to leave the record out, and DeleteLineRecords to find it. The cached table
// is not refreshed here; FindRecord rereads when it misses.
bool TMatSupplyRelationMan::SaveLineRecord(const TMatSupplyRec &rec)
{
    if (!m_dbOp || rec.ResID.trimmed().isEmpty() || rec.RecDetailID.trimmed().isEmpty())
        return false;
    TMatSupplyDetailTable(m_dbOp).EnsureSchema();
    TMatSupplyDetail d;
    // A new ID is made on each call, and no earlier record of the same line is looked for.
    d.ID = NewObjectID();
    d.RESID = rec.ResID;
    d.SUPPLYID = rec.SupplyID;
    d.RecDetailID = rec.RecDetailID;
    d.Price = rec.Price;
    d.Quantity = rec.Quantity;
    // A line without a valid date is recorded under the current day.
    d.LASTDATE = rec.SupplyDate.isValid() ? rec.SupplyDate : QDate::currentDate().startOfDay();
    d.LEVELINFO = rec.LevelInfo;
    d.REMARK = rec.LevelRemark;
    d.Brand = rec.Brand;
    d.ProNo = rec.ProNo;
    QString sql;
    QVariantList params;
    d.GetSaveSQL(sql, params);
    return m_dbOp->ExecSQL(sql, params);
}

int TMatSupplyRelationMan::DeleteLineRecords(const TMatSupplyRec &rec)
{
    // A record that names no line names nothing: records entered by hand are never deleted this way.
    if (!m_dbOp || rec.RecDetailID.trimmed().isEmpty())
        return 0;
    TMatSupplyDetailTable(m_dbOp).EnsureSchema();
    // The line's ID alone selects the rows; the material and supplier in rec play no part.
    const int rows =
        m_dbOp->ExecSQLRows(QStringLiteral("DELETE FROM tbMatSupplyDetail WHERE RECDETAILID=?"), {rec.RecDetailID});
    if (rows > 0)
        m_table.reset(); // its rows may be gone
    // A negative result counts as no rows, so it cannot lower the total in DeleteLinesRecords:
    // results of 2, -1 and 3 add up to 5.
    return std::max(rows, 0);
}

// Goes through the whole list even if one record deletes nothing. No transaction is opened here,
// so a caller that needs all or nothing has to provide one.
int TMatSupplyRelationMan::DeleteLinesRecords(const TMatSupplyRecArray &recs)
{
    int deleted = 0;
    for (const TMatSupplyRec &rec : recs)
        deleted += DeleteLineRecords(rec);
    return deleted;
}

// Without a hub or with a blank ID the name is empty, which the supply dialog treats as no
// supplier chosen.
QString TMatSupplyRelationMan::LookupSupplierName(const QString &supplierId) const
{
    return m_hub && !supplierId.trimmed().isEmpty() ? m_hub->SupplierName(supplierId) : QString();
}

// Without a hub this returns false and leaves both arguments unchanged, just as callers expect
// after a cancelled pick.
bool TMatSupplyRelationMan::PickSupplier(QString &supplierId, QString &name) const
{
    return m_hub && m_hub->PickSupplier(supplierId, name);
}

QString TMatSupplyRelationMan::GetUserRights() const
{
    return m_hub ? m_hub->UserRights() : QString();
}

// Without a hub the entry is dropped silently.
void TMatSupplyRelationMan::WriteSupplyLog(const QString &recordId, const QString &content) const
{
    if (m_hub)
        m_hub->WriteLog(recordId, QStringLiteral("材料库供应明细"), content);
}

namespace {
// Holds the one rule shared by the whole program. As a static inside the function it is created on
// first use, so SetSupplyPriceRule can be called even during static initialisation.
std::function<bool(const QString &)> &SupplyPriceRule()
{
    static std::function<bool(const QString &)> rule;
    return rule;
}
} // namespace

// Replaces any earlier rule; passing an empty function removes it.
void SetSupplyPriceRule(std::function<bool(const QString &rights)> withheld)
{
    SupplyPriceRule() = std::move(withheld);
}

// Until a rule is set the answer is false, meaning prices are shown. The emptiness test must come
// first, because calling an empty std::function throws.
bool SupplyPriceWithheld(const QString &rights)
{
    return SupplyPriceRule() && SupplyPriceRule()(rights);
}

} // namespace senvara::materials
