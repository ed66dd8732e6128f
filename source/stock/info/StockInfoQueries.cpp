// The stock information queries: the stock lists of depots and projects, their journals, and where a material
// lies (its depots and projects, its brands and suppliers).
#include "DB/Engine/IntfDbOp.h"
#include "ledger/LedgerTables.h"
#include "platform/data/DataSet.h"
#include "platform/data/SharedTexts.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/info/StockInfoParts.h"
#include "stock/info/StockMatInfoMan.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QHash>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace senvara::stockinfo {

using detail::TBusy;

namespace {

// The journal's first screen: read before the rest, by a statement the database answers without sorting it all.
constexpr int kJournalFirstRows = 100;

// Placeholders(3) gives "?,?,?". A count of 0 gives an empty text.
QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// " AND column IN (?,...)" with the values bound.
QString InList(const QString &column, const QStringList &values, QVariantList &params)
{
    // The values are appended after those already in params. Placeholders are matched by position,
    // so conditions must be built in the order in which they stand in the finished statement. An
    // empty list would produce "IN ()", so the list must be tested before it comes here.
    for (const QString &v : values)
        params << v;
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + Placeholders(int(values.size())) +
           QLatin1Char(')');
}

// The dialect decides what counts as a zero quantity, so the row filters here and the division
// guard of the average price follow the same test.
QString NotZero(const TSqlDialect &dialect, const QString &expr)
{
    return QStringLiteral("NOT ") + dialect.IsZeroQtyExpr(expr);
}

// " AND column LIKE %text%" (without regard to case) for a text that is not blank.
QString LikeTerm(const TSqlDialect &dialect, const QString &column, const QString &text, QVariantList &params)
{
    // A blank filter text adds neither a condition nor a value, which keeps the placeholders and
    // params in step.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    params << TSqlDialect::LikePattern(t, true);
    return QStringLiteral(" AND ") + dialect.ILikeExpr(column);
}

// The material terms over the resource table B.
QString MaterialTerms(const TSqlDialect &dialect, const TMaterialFilter &f, QVariantList &params)
{
    // Number, name, then categories: the values are bound in this order, so the returned text has
    // to go into the statement whole and behind every condition already bound.
    QString sql = LikeTerm(dialect, QStringLiteral("B.RESNO"), f.ResNo, params);
    sql += LikeTerm(dialect, QStringLiteral("B.NAME"), f.ResName, params);
    if (!f.CategoryIds.isEmpty())
        sql += InList(QStringLiteral("B.RESINDEXID"), f.CategoryIds, params);
    return sql;
}

// The journal terms over the journal A and the resource table B.
QString JournalTerms(const TSqlDialect &dialect, const TJournalFilter &f, QVariantList &params)
{
    // The terms are joined by AND, and an empty filter field adds nothing, so an entirely empty
    // filter returns an empty text and leaves params unchanged.
    QString sql = LikeTerm(dialect, QStringLiteral("B.RESNO"), f.ResNo, params);
    sql += LikeTerm(dialect, QStringLiteral("B.NAME"), f.ResName, params);
    sql += LikeTerm(dialect, QStringLiteral("A.RECNO"), f.RecNo, params);
    if (!f.CategoryIds.isEmpty())
        sql += InList(QStringLiteral("B.RESINDEXID"), f.CategoryIds, params);
    sql += LikeTerm(dialect, QStringLiteral("A.OPUSER"), f.OpUser, params);
    // Unlike the text terms above, the project number must match exactly: "12" does not find
    // "112".
    if (!f.ProNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << f.ProNo.trimmed();
    }
    if (!f.Kind.isEmpty()) {
        sql += QStringLiteral(" AND A.RECKIND=?");
        params << f.Kind;
    }
    // From the start of the first day up to, not including, the day after the last one.
    if (f.Begin.isValid()) {
        sql += QStringLiteral(" AND A.OPDATE>=?");
        params << TSqlDialect::DateTimeParam(f.Begin.startOfDay());
    }
    if (f.End.isValid()) {
        sql += QStringLiteral(" AND A.OPDATE<?");
        // With 5 March as the last day the bound is 6 March 00:00, so a movement at 17:30 on the
        // 5th is included and one at midnight on the 6th is not. A comparison with the 5th itself
        // would lose nearly the whole last day.
        params << TSqlDialect::DateTimeParam(f.End.addDays(1).startOfDay());
    }
    return sql;
}

// The average price of the batches the condition selects, per material: "(SELECT RESID, AVGPRICE ...) D".
QString AveragePriceTable(const TSqlDialect &dialect, const QString &where)
{
    // The average is weighted by quantity: 10 at 2 and 30 at 4 give 140/40 = 3.5, not 3. The CASE
    // avoids a division by a quantity that sums to zero. The condition starts with " AND", hence
    // the WHERE 1=1, and its values must be bound at the place this table takes in the outer
    // statement.
    return QStringLiteral("(SELECT RESID, (CASE WHEN ") + dialect.IsZeroQtyExpr(QStringLiteral("SUM(QUANTITY)")) +
           QStringLiteral(
               " THEN 0 ELSE SUM(QUANTITY*PRICE)/SUM(QUANTITY) END) AS AVGPRICE FROM TBBATCHSTOCK WHERE 1=1") +
           where + QStringLiteral(" GROUP BY RESID) D");
}

// MAX(LASTDATE) of a summed list is a date-time (the embedded engine does not type an aggregate).
const TFieldTypeHints kLatestDate{{QStringLiteral("LASTDATE"), TFieldType::DateTime}};

// A grouped list selects these columns and groups by the same ones in kMaterialGroup, so a column
// added here belongs there as well.
const char kMaterialColumns[] = "B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE";
const char kMaterialGroup[] = " GROUP BY A.RESID,B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE";
// The material ID comes last to give materials of equal type and number a fixed order.
const char kMaterialOrder[] = " ORDER BY B.RESTYPE,B.RESNO,A.RESID";

// Active projects only: a deleted project may share its number with a new one.
const char kActiveProjectJoin[] =
    " LEFT JOIN TBPROJECTINFO C ON (A.PRONO=C.PRONO AND (C.DISABLE<>1 OR C.DISABLE IS NULL))";
// Must run after the rows are in the grid, because the serial numbers are taken from the row
// positions.
void PrepareStockGrid(TdxTreeList *grid)
{
    PrepareTreeList(grid);
    NumberRowsByIndex(grid, scNo);
}

struct TStockRow {
    QString ResId, ResNo, Name, Spec, Unit, Type, DepotName, Remark, LastDate;
    double Quantity = 0;
    double Price = 0;
    double Amount = 0;
    // False leaves the price and amount cells empty, so a material without price information looks
    // different from one priced at 0.
    bool Priced = false;
};

} // namespace

// ---- stock lists -----------------------------------------------------------------------------------------------

namespace {

// The rows into the grid's store (a read-only list: no node per row).
bool FillStockRows(TdxTreeList &grid, const QList<TStockRow> &rows)
{
    // The fill goes in three steps: append rows to the store, tell the grid with rowsAppended,
    // then prepare and number them. The result is always true, so a query can end by returning
    // this call.
    TdxRowStore &store = *grid.beginRows();
    for (const TStockRow &r : rows) {
        const qsizetype n = store.appendRow();
        // Pairs each text column with a pointer into the row, so the strings are not copied just
        // to build the table.
        const std::pair<int, const QString *> texts[] = {
            {scResNo, &r.ResNo},   {scName, &r.Name},   {scSpec, &r.Spec},
            {scUnit, &r.Unit},     {scType, &r.Type},   {scDepotName, &r.DepotName},
            {scRemark, &r.Remark}, {scResId, &r.ResId}, {scLastDate, &r.LastDate}};
        for (const auto &[column, text] : texts)
            store.setText(n, column, *text);
        store.setNumber(n, scQuantity, r.Quantity);
        if (r.Priced) {
            store.setNumber(n, scPrice, r.Price);
            store.setNumber(n, scAmount, r.Amount);
        }
    }
    grid.rowsAppended();
    store.squeeze();
    PrepareStockGrid(&grid);
    return true;
}

// A day as the lists show it ("yyyy-MM-dd"), one shared text per day of a fill: a journal repeats its dates.
class TDayTexts {
public:
    // For fields of a data set; the stock lists use this form, while the journal uses the one
    // taking a raw value.
    QString Text(const TField &field)
    {
        // Stored date-times give their day without a local-time conversion.
        return Of(field.DataType() == TFieldType::DateTime ? field.AsDate()
                                                           : TSqlDialect::DateTimeFromValue(field.AsVariant()).date());
    }
    // A date-time as the database gives it (a date-time, or its stored text); rows in date order repeat their day.
    QString Text(const QVariant &value)
    {
        if (value.typeId() != QMetaType::QString)
            return Of(TSqlDialect::DateTimeFromValue(value).date());
        // Fast path for sorted journals: after "2024-03-05 08:10:00", a row with "2024-03-05
        // 09:30:00" begins with the remembered day and gets its text back without being parsed.
        // IsDayOf is tested on every row, since a zone in this one could shift its day.
        const QString s = value.toString();
        const QStringView day = QStringView(s).left(10);
        if (!m_lastDay.isEmpty() && day == m_lastDay && IsDayOf(s))
            return m_lastText;
        // Stored whether or not the shortcut may be used; m_lastDay alone decides whether the next
        // row may reuse it.
        m_lastText = Of(TSqlDialect::DateTimeFromValue(value).date());
        // the stored text starts with its day: the next rows of that day are known by it
        m_lastDay = IsDayOf(s) && day == m_lastText ? m_lastText : QString();
        return m_lastText;
    }

private:
    // An invalid date gives an empty text and no entry in the table.
    QString Of(const QDate &d)
    {
        if (!d.isValid())
            return QString();
        // The lookup creates a null text for a new day, and the null test then tells that it still
        // has to be formatted. Later rows of that day share the same string data.
        QString &text = m_days[d.toJulianDay()];
        if (text.isNull())
            text = d.toString(Qt::ISODate);
        return text;
    }
    // A stored date-time's text whose first ten characters are its day (no zone after it that could move the day).
    static bool IsDayOf(const QString &s)
    {
        // Accepts "2024-03-05" alone or followed by a space or "T"; anything shorter, or with
        // another character in that place, takes the slow path through parsing.
        if (s.size() < 10 || (s.size() > 10 && s[10] != QLatin1Char(' ') && s[10] != QLatin1Char('T')))
            return false;
        // The search starts behind the day because the day itself contains hyphens. A "Z", "+" or
        // "-" in the time part means a zone, and then the first ten characters may not be the day
        // to show.
        for (qsizetype i = 10; i < s.size(); ++i)
            if (s[i] == QLatin1Char('Z') || s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
                return false;
        return true;
    }
    // Keyed by Julian day number, one entry for each distinct day of the fill.
    QHash<qint64, QString> m_days;
    // An empty m_lastDay means there is no day to compare with, so the next text is parsed.
    QString m_lastDay, m_lastText;
};

// Reads the stock rows of a statement: material, quantity, the average price (AVGPRICE) where the statement
// gives one, the depot's name (LIBNAME), remark and date where it does. Fields are looked up once per statement.
class TStockRowReader {
public:
    // Every stock statement must supply the columns fetched by FieldByName. The optional ones may
    // be missing; their fields are then invalid and Read skips them.
    explicit TStockRowReader(const TDataSet &ds)
        : m_resId(ds.FieldByName(QStringLiteral("RESID"))), m_resNo(ds.FieldByName(QStringLiteral("RESNO"))),
          m_name(ds.FieldByName(QStringLiteral("NAME"))), m_spec(ds.FieldByName(QStringLiteral("SPEC"))),
          m_unit(ds.FieldByName(QStringLiteral("UNT"))), m_type(ds.FieldByName(QStringLiteral("RESTYPE"))),
          m_quantity(ds.FieldByName(QStringLiteral("QUANTITY"))), m_price(Optional(ds, "AVGPRICE")),
          m_depot(Optional(ds, "LIBNAME")), m_remark(Optional(ds, "REMARK")), m_date(Optional(ds, "LASTDATE"))
    {}
    // Reads the row the data set stands on and does not move it; the caller's loop does that. The
    // shared texts and days build up from row to row, so one reader should serve the whole data
    // set.
    TStockRow Read()
    {
        TStockRow r;
        r.ResId = m_texts.Text(m_resId);
        r.ResNo = m_texts.Text(m_resNo);
        r.Name = m_texts.Text(m_name);
        r.Spec = m_texts.Text(m_spec);
        r.Unit = m_texts.Text(m_unit);
        r.Type = m_texts.Text(m_type);
        r.Quantity = m_quantity.AsFloat();
        // Only the statements that join the average price table have this field. The depot lists
        // without it get their prices afterwards from PriceFromBatches.
        if (m_price.IsValid()) {
            r.Priced = true;
            r.Price = m_price.AsFloat();
            r.Amount = r.Price * r.Quantity;
        }
        if (m_depot.IsValid())
            r.DepotName = m_texts.Text(m_depot);
        if (m_remark.IsValid())
            r.Remark = m_remark.AsString();
        if (m_date.IsValid())
            r.LastDate = m_days.Text(m_date);
        return r;
    }

private:
    static TField Optional(const TDataSet &ds, const char *name)
    {
        // A negative index means the statement has no such column; the default field returned then
        // answers false to IsValid.
        const int i = ds.FindField(QString::fromLatin1(name));
        return i >= 0 ? ds.Fields(i) : TField();
    }
    TField m_resId, m_resNo, m_name, m_spec, m_unit, m_type, m_quantity, m_price, m_depot, m_remark, m_date;
    TSharedTexts m_texts;
    TDayTexts m_days;
};

// Every row of a stock statement.
QList<TStockRow> ReadStockRows(TDataSet &ds)
{
    // The rows are collected first rather than written straight to the grid, because depot names
    // and batch prices are added to them before FillStockRows.
    QList<TStockRow> rows;
    rows.reserve(ds.RecordCount());
    TStockRowReader reader(ds);
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << reader.Read();
    return rows;
}

// The depots holding stock of each material in the rows of a stock table that the condition selects: their names
// by depot number, "、" between them (a list summed over several depots shows where the material lies).
QHash<QString, QString> DepotNamesByMaterial(TIntfDbOp &db, const QString &table, const QString &where,
                                             const QVariantList &params)
{
    // Grouping by depot comes before the zero test, so a depot whose rows cancel out, such as +5
    // in one project and -5 in another, is not named. The condition must use the alias A for its
    // columns.
    QHash<QString, QString> names;
    auto ds = db.OpenQuery(QStringLiteral("SELECT A.RESID, C.NAME FROM ") + table +
                               QStringLiteral(" A INNER JOIN TBLIBINFO C ON (A.LIBNO=C.LIBNO) WHERE 1=1") + where +
                               QStringLiteral(" GROUP BY A.RESID, A.LIBNO, C.NAME HAVING ") +
                               NotZero(db.Dialect(), QStringLiteral("SUM(A.QUANTITY)")) +
                               QStringLiteral(" ORDER BY A.RESID, A.LIBNO"),
                           params);
    // A failed query gives an empty table, so the stock list still appears, only without depot
    // names.
    if (!ds)
        return names;
    const TField resId = ds->FieldByName(QStringLiteral("RESID")), name = ds->FieldByName(QStringLiteral("NAME"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // The reference creates an empty entry on a material's first row and extends it on later
        // ones: depots 甲 and 乙 become "甲、乙". The statement's order puts them by depot number.
        QString &list = names[resId.AsString()];
        list += (list.isEmpty() ? QString() : QStringLiteral("、")) + name.AsString().trimmed();
    }
    return names;
}

// Names the depots of each summed row.
void NameDepots(QList<TStockRow> &rows, const QHash<QString, QString> &names)
{
    // Replaces whatever name the row had; a material missing from the table ends with an empty
    // one.
    for (TStockRow &r : rows)
        r.DepotName = names.value(r.ResId);
}

// Quantity and amount of the batches per material (per depot and material, "LIBNO\nRESID", when byDepot).
using TBatchTotals = QHash<QString, std::pair<double, double>>;
// The line break in a depot key keeps the two parts apart: without it depot "1" with material "23"
// and depot "12" with material "3" would share the key "123". A lookup has to build the key in the
// same way, with the depot number trimmed.
TBatchTotals ReadBatchTotals(TDataSet &totals, bool byDepot)
{
    TBatchTotals batch;
    for (totals.First(); !totals.Eof(); totals.Next()) {
        const QString resId = totals.FieldByName(QStringLiteral("RESID")).AsString();
        batch.insert(byDepot
                         ? totals.FieldByName(QStringLiteral("LIBNO")).AsString().trimmed() + QLatin1Char('\n') + resId
                         : resId,
                     {totals.FieldByName(QStringLiteral("QUANTITY")).AsFloat(),
                      totals.FieldByName(QStringLiteral("TOTAL")).AsFloat()});
    }
    return batch;
}

// Prices a row from the batch totals of its key, when there are any.
void PriceFromBatches(TStockRow &r, const TBatchTotals &batch, const QString &key)
{
    // Without an entry the row is left as it was, so its price and amount cells stay empty.
    const auto it = batch.constFind(key);
    if (it == batch.constEnd())
        return;
    const auto [qty, total] = it.value();
    r.Priced = true;
    // Batches of 10 at 2 and 30 at 4 have quantity 40 and total 140, which gives a price of 3.5.
    // With a quantity of 0 the price is 0, while the amount still shows the total.
    r.Price = qty != 0 ? total / qty : 0;
    // The amount is the value of the batches themselves, not the price times the row's stock
    // quantity as in TStockRowReader::Read.
    r.Amount = total;
}

} // namespace

// Lists one row per depot and material, for one depot or for all browsable ones. A false result
// leaves the rows already shown in place; having no depot to list is not a failure and returns
// true with an empty grid.
bool TStockMatInfoMan::QueryDepotStock(const QString &libNo, const TMaterialFilter &filter)
{
    if (m_depotBusy || !m_stock)
        return false;
    // Must come after the test of the flag: the destructor clears it unconditionally, so a second
    // holder would release it while the first query was still running.
    TBusy busy(m_depotBusy);
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    const QString d = libNo.trimmed();
    // A blank depot stands for every depot of the list (the depots the user may browse).
    const QStringList depots = d.isEmpty() ? BrowsableDepotNumbers() : QStringList{d};
    // Stops before an empty depot list could reach InList. The old rows are cleared because the
    // right answer here is an empty list.
    if (depots.isEmpty()) {
        m_stock->clearNodes();
        return true;
    }
    QVariantList params;
    QString sql =
        QStringLiteral("SELECT A.RESID,A.LIBNO,A.QUANTITY,A.LASTDATE,A.REMARK,C.NAME AS LIBNAME,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(" FROM TBSTOCK A, TBRESOURCE B, TBLIBINFO C WHERE A.RESID=B.ID AND A.LIBNO=C.LIBNO AND ") +
        NotZero(dialect, QStringLiteral("A.QUANTITY"));
    sql += InList(QStringLiteral("A.LIBNO"), depots, params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QStringLiteral(" ORDER BY B.RESTYPE,B.RESNO,A.LIBNO");
    auto stock = db.OpenQuery(sql, params);
    // Each line is priced from the batches of its own depot.
    QVariantList totalParams;
    // A statement of its own with its own values. It covers the batches of all projects in these
    // depots and ignores the material filter; totals for materials not listed are simply not
    // looked up.
    const QString totalSql = QStringLiteral("SELECT LIBNO, RESID, SUM(QUANTITY) AS QUANTITY, SUM(QUANTITY*PRICE) AS "
                                            "TOTAL FROM TBBATCHSTOCK WHERE 1=1") +
                             InList(QStringLiteral("LIBNO"), depots, totalParams) +
                             QStringLiteral(" GROUP BY LIBNO, RESID");
    auto totals = db.OpenQuery(totalSql, totalParams);
    // Both statements have to succeed, so a list of several depots is not shown with its prices
    // missing.
    if (!stock || !totals)
        return false;
    const TBatchTotals batch = ReadBatchTotals(*totals, true);
    QList<TStockRow> rows;
    rows.reserve(stock->RecordCount());
    TStockRowReader reader(*stock);
    // Read separately because TStockRow carries the depot's name but not its number, which the
    // batch key needs.
    const TField lineDepot = stock->FieldByName(QStringLiteral("LIBNO"));
    for (stock->First(); !stock->Eof(); stock->Next()) {
        rows << reader.Read();
        PriceFromBatches(rows.last(), batch, lineDepot.AsString().trimmed() + QLatin1Char('\n') + rows.last().ResId);
    }
    return FillStockRows(*m_stock, rows);
}

// Lists one row per material, summed over all depots of TBSTOCK. The depots are then named
// together in one cell, since a summed row has no single depot.
bool TStockMatInfoMan::QueryAllDepotStock(const TMaterialFilter &filter)
{
    if (m_depotBusy || !m_stock)
        return false;
    TBusy busy(m_depotBusy);
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    QVariantList params;
    QString sql = QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
                  QString::fromLatin1(kMaterialColumns) +
                  QStringLiteral(" FROM TBSTOCK A, TBRESOURCE B WHERE A.RESID=B.ID");
    sql += MaterialTerms(dialect, filter, params);
    // The zero test is on the sum, so it has to be a HAVING: a material with +5 in one depot and
    // -5 in another drops out, although neither row is zero by itself.
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    auto stock = db.OpenQuery(sql, params, kLatestDate);
    if (!stock)
        return false;
    // Priced from every batch of every project and depot; without the totals the lines have no price.
    TBatchTotals batch;
    // The second query is optional here, unlike in QueryDepotStock: if it fails, the quantities
    // are shown unpriced.
    if (auto totals = db.OpenQuery(QStringLiteral("SELECT RESID, SUM(QUANTITY) AS QUANTITY, SUM(QUANTITY*PRICE) AS "
                                                  "TOTAL FROM TBBATCHSTOCK GROUP BY RESID")))
        batch = ReadBatchTotals(*totals, false);
    QList<TStockRow> rows = ReadStockRows(*stock);
    for (TStockRow &r : rows)
        PriceFromBatches(r, batch, r.ResId);
    // An empty condition names every depot that holds the material, matching the sum above.
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBSTOCK"), QString(), {}));
    return FillStockRows(*m_stock, rows);
}

bool TStockMatInfoMan::QueryCheckedDepotStock(const TMaterialFilter &filter)
{
    if (!m_stock || !m_depotList)
        return false;
    const QStringList depots = CheckedDepots();
    // An empty selection clears the list, so rows of depots no longer ticked do not stay on
    // screen.
    if (depots.isEmpty() || !LedgerReady()) {
        m_stock->clearNodes();
        return false;
    }
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    QVariantList params;
    // Built first because the price table stands before the outer WHERE. With depots 01 and 02 and
    // a name filter the values are bound as 01, 02, 01, 02, name.
    const QString priceWhere = InList(QStringLiteral("LIBNO"), depots, params);
    // The price table has one row per material, so MAX(D.AVGPRICE) only satisfies the grouping and
    // picks that single value. The inner join leaves out materials that have no batch row in the
    // ticked depots.
    QString sql =
        QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(",MAX(D.AVGPRICE) AS AVGPRICE FROM TBSTOCK A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID) "
                       "INNER JOIN ") +
        AveragePriceTable(dialect, priceWhere) + QStringLiteral(" ON (A.RESID=D.RESID) WHERE 1=1");
    sql += InList(QStringLiteral("A.LIBNO"), depots, params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    auto stock = db.OpenQuery(sql, params, kLatestDate);
    if (!stock) {
        m_stock->clearNodes();
        return false;
    }
    QList<TStockRow> rows = ReadStockRows(*stock);
    // A fresh list of values: params already holds those of the stock statement, and this
    // statement binds the depots just once.
    QVariantList depotParams;
    const QString depotWhere = InList(QStringLiteral("A.LIBNO"), depots, depotParams);
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBSTOCK"), depotWhere, depotParams));
    return FillStockRows(*m_stock, rows);
}

namespace {

// The rows of a project stock table (alias A) of a selection: its projects, and its depot when it names one.
QString ProjectRows(const TProjectSelection &s, const QString &alias, QVariantList &params)
{
    // The alias is passed with its dot, "A.", or empty for the price table, whose inner SELECT has
    // no alias. Using one function for both keeps quantities and prices on the same projects and
    // depot.
    QString where = InList(alias + QStringLiteral("PRONO"), s.ProNos, params);
    if (!s.LibNo.isEmpty()) {
        where += QStringLiteral(" AND ") + alias + QStringLiteral("LIBNO=?");
        params << s.LibNo;
    }
    return where;
}

// The project stock of a selection, priced from its batches (in the one depot when the selection names one).
QString ProjectStockSql(const TSqlDialect &dialect, const TProjectSelection &s, const TMaterialFilter &filter,
                        QVariantList &params)
{
    // The price condition is bound before the outer one, following the text. For projects P1 and
    // P2 in depot 01 the values run P1, P2, 01, P1, P2, 01 and then the material filter.
    const QString priceWhere = ProjectRows(s, QString(), params);
    // Sums the selected projects into one row per material. The inner joins leave out stock whose
    // depot is missing from TBLIBINFO and materials without a batch row in the selection.
    QString sql =
        QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(",MAX(D.AVGPRICE) AS AVGPRICE FROM TBPROSTOCK A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID) "
                       "INNER JOIN TBLIBINFO C ON (A.LIBNO=C.LIBNO) INNER JOIN ") +
        AveragePriceTable(dialect, priceWhere) + QStringLiteral(" ON (A.RESID=D.RESID) WHERE 1=1");
    sql += ProjectRows(s, QStringLiteral("A."), params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    return sql;
}

} // namespace

bool TStockMatInfoMan::QueryProjectStock(const TMaterialFilter &filter)
{
    // Without a focused project there is nothing to query, and the list keeps its rows;
    // QueryProjects clears them only once it is reached.
    if (!m_stock || !m_projectTree || !m_projectTree->focusedNode())
        return false;
    return QueryProjects(FocusedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryCheckedProjectStock(const TMaterialFilter &filter)
{
    if (!m_stock || !m_projectTree)
        return false;
    return QueryProjects(CheckedProjectSelection(), filter);
}

// The common path of the focused and the ticked projects. It uses m_stock without a test, so
// callers must have checked it.
bool TStockMatInfoMan::QueryProjects(const TProjectSelection &selection, const TMaterialFilter &filter)
{
    // Cleared before any test, so every false result from here on leaves an empty list and not the
    // stock of the previous project.
    m_stock->clearNodes();
    if (m_depotBusy)
        return false;
    TBusy busy(m_depotBusy);
    // An empty selection must stop here, since the project condition is built from its list of
    // numbers.
    if (selection.IsEmpty() || !LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    QVariantList params;
    auto stock = db.OpenQuery(ProjectStockSql(db.Dialect(), selection, filter, params), params, kLatestDate);
    if (!stock)
        return false;
    QList<TStockRow> rows = ReadStockRows(*stock);
    QVariantList depotParams;
    // The same selection with the alias A, so a row names only depots that contributed to its
    // quantity.
    const QString depotWhere = ProjectRows(selection, QStringLiteral("A."), depotParams);
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBPROSTOCK"), depotWhere, depotParams));
    return FillStockRows(*m_stock, rows);
}

// ---- journals --------------------------------------------------------------------------------------------------

bool TStockMatInfoMan::RunJournal(const QString &where, const QVariantList &whereParams, bool projectJournal,
                                  const TJournalFilter &filter)
{
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    // The caller's condition comes first in the WHERE and its values come first here; JournalTerms
    // then appends its own behind them.
    QVariantList params = whereParams;
    // The project is joined with LEFT JOIN, so a movement without an active project still appears,
    // with an empty project name. The material is an inner join, so a movement whose material is
    // missing from TBRESOURCE does not.
    QString sql = QStringLiteral("SELECT A.OPDATE,A.RECKIND,A.RECNO,A.QUANTITY,A.PRICE,A.OPUSER,A.LIBNO,A.REMARK,"
                                 "C.NAME AS PRONAME,B.RESNO,B.NAME,B.SPEC,B.UNT FROM ") +
                  (projectJournal ? QStringLiteral("TBPROSTOCKRUNACCOUNT") : QStringLiteral("TBSTOCKRUNACCOUNT")) +
                  QStringLiteral(" A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID)") +
                  QString::fromLatin1(kActiveProjectJoin) + QStringLiteral(" WHERE 1=1") + where;
    sql += JournalTerms(db.Dialect(), filter, params);
    // By date, then document; rows equal in both in the order they were written, so that the first screen and the
    // whole journal, read one after the other, agree on every row's place.
    sql += QStringLiteral(" ORDER BY A.OPDATE, A.RECNO, ") + db.Dialect().RowPositionExpr(QStringLiteral("A"));
    // The plan holds the statement twice: whole, and limited to the first screen. The limit is
    // appended to a copy of the values, because the whole statement has no placeholder for it.
    const db::TReadPlan plan{sql, params, sql + QStringLiteral(" LIMIT ?"), QVariantList(params) << kJournalFirstRows,
                             kJournalFirstRows};
    // The journal's columns as the statement reads them.
    enum { rDate, rKind, rRecNo, rQuantity, rPrice, rOpUser, rLibNo, rRemark, rProName, rResNo, rName, rSpec, rUnit };
    struct TColumnOf {
        int read, grid;
    };
    // Pairs each text column read with its grid column. Date, quantity, price and amount are
    // missing because they are converted or calculated row by row.
    static constexpr TColumnOf texts[] = {
        {rKind, jcKind}, {rRecNo, jcRecNo},   {rResNo, jcResNo},     {rName, jcName},   {rSpec, jcSpec},
        {rUnit, jcUnit}, {rOpUser, jcOpUser}, {rProName, jcProName}, {rLibNo, jcLibNo}, {rRemark, jcRemark}};
    // the fill outlives this call (the rows after the first screen come later): it keeps its own day texts
    StreamRowsIntoGrid(*m_journal, db, plan,
                       [day = TDayTexts()](const db::TRowBatch &batch, qsizetype from, qsizetype count,
                                           TdxRowStore &store, qsizetype record) mutable {
                           // The batch keeps its values row after row, so one column is reached by
                           // stepping over a whole row. With 13 columns the document numbers of
                           // successive rows lie at offsets 2, 15 and 28 from here.
                           const QVariant *rows = &batch.Value(from, 0);
                           for (const TColumnOf &c : texts)
                               store.setTexts(record, c.grid, rows + c.read, count, batch.Columns);
                           for (qsizetype i = 0; i < count; ++i) {
                               // Two row counts run side by side: row is the place in the batch,
                               // while record + i is the place in the grid's store. They differ as
                               // soon as a second batch arrives.
                               const qsizetype row = from + i;
                               store.setText(record + i, jcDate, day.Text(batch.Value(row, rDate)));
                               // A null quantity or price becomes 0, so the cells show 0 and the
                               // amount is 0 too.
                               const double qty = batch.Value(row, rQuantity).toDouble();
                               const double price = batch.Value(row, rPrice).toDouble();
                               store.setNumber(record + i, jcQuantity, qty);
                               store.setNumber(record + i, jcPrice, price);
                               // The statement has no amount column; it is worked out here: 4 at
                               // 2.5 gives 10.
                               store.setNumber(record + i, jcAmount, price * qty);
                           }
                       });
    PrepareTreeList(m_journal);
    NumberRowsByIndex(m_journal, jcNo);
    // True means that the reading was set going, not that every row has arrived.
    return true;
}

bool TStockMatInfoMan::QueryDepotJournal(const QString &libNo, const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    // Clears first, so a blank depot or a running query leaves an empty journal. A blank depot
    // does not stand for all depots here, as it does in QueryDepotStock.
    m_journal->clearNodes();
    if (m_journalBusy || libNo.trimmed().isEmpty())
        return false;
    TBusy busy(m_journalBusy);
    return RunJournal(QStringLiteral(" AND A.LIBNO=?"), {libNo.trimmed()}, false, filter);
}

// Has no depot condition. When a journal query is already running it returns with the journal
// unchanged.
bool TStockMatInfoMan::QueryAllDepotJournal(const TJournalFilter &filter)
{
    if (!m_journal || m_journalBusy)
        return false;
    TBusy busy(m_journalBusy);
    return RunJournal(QString(), {}, false, filter);
}

bool TStockMatInfoMan::QueryCheckedDepotJournal(const TJournalFilter &filter)
{
    if (!m_journal || !m_depotList)
        return false;
    const QStringList depots = CheckedDepots();
    if (depots.isEmpty())
        return false; // the journal keeps what it shows
    QVariantList params;
    // The condition and its values are passed on together; RunJournal binds them ahead of those of
    // the filter.
    const QString where = InList(QStringLiteral("A.LIBNO"), depots, params);
    return RunJournal(where, params, false, filter);
}

bool TStockMatInfoMan::QueryProjectJournal(const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    // Cleared before the focus is tested, so with no project focused the journal is empty and does
    // not show another project's movements.
    m_journal->clearNodes();
    if (!m_projectTree || !m_projectTree->focusedNode())
        return false;
    return QueryProjectJournals(FocusedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryCheckedProjectJournal(const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    m_journal->clearNodes();
    if (!m_projectTree)
        return false;
    return QueryProjectJournals(CheckedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryProjectJournals(const TProjectSelection &selection, const TJournalFilter &filter)
{
    // The empty selection is refused before the IN list is built from it; both callers have
    // already cleared the journal by then.
    if (m_journalBusy || selection.IsEmpty())
        return false;
    TBusy busy(m_journalBusy);
    QVariantList params;
    QString where = InList(QStringLiteral("A.PRONO"), selection.ProNos, params);
    if (!selection.LibNo.isEmpty()) {
        where += QStringLiteral(" AND A.LIBNO=?");
        params << selection.LibNo;
    }
    // The true selects the project journal table; the depot queries pass false and read the depot
    // journal.
    return RunJournal(where, params, true, filter);
}

// ---- where a material lies -------------------------------------------------------------------------------------

namespace {

// Adds rows without clearing, so the caller clears the grid first. The statement must return LIBNO
// and QUANTITY.
bool FillDistribution(TdxTreeList &grid, TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    // Leaves before beginUpdate, so a failed query cannot leave the grid locked in an update
    // without its endUpdate.
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(dcLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setValue(dcQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
    }
    grid.endUpdate();
    return true;
}

} // namespace

bool TStockMatInfoMan::ShowDepotDistribution(const QString &resId)
{
    if (!m_distribution)
        return false;
    // Cleared before the tests, so the depots of the previously chosen material do not remain when
    // this one cannot be shown.
    m_distribution->clearNodes();
    if (resId.trimmed().isEmpty() || !LedgerReady())
        return false;
    return FillDistribution(*m_distribution, *DbOp(),
                            QStringLiteral("SELECT LIBNO, QUANTITY FROM TBSTOCK WHERE RESID=? ORDER BY LIBNO"),
                            {resId});
}

// Lists the rows of TBPROSTOCK as they are, without summing: with two projects selected, a depot
// that holds the material for both appears twice, the rows next to each other.
bool TStockMatInfoMan::ShowProjectDistribution(const QString &resId)
{
    if (!m_distribution)
        return false;
    m_distribution->clearNodes();
    // Only the project numbers of the selection are used; its depot is not applied, so all depots
    // of these projects are listed.
    const TProjectSelection s = FocusedProjectSelection();
    if (resId.trimmed().isEmpty() || s.IsEmpty() || !LedgerReady())
        return false;
    QVariantList params;
    const QString where = InList(QStringLiteral("PRONO"), s.ProNos, params);
    // Bound last because the material condition follows the project list in the statement.
    params << resId;
    return FillDistribution(*m_distribution, *DbOp(),
                            QStringLiteral("SELECT LIBNO, QUANTITY FROM TBPROSTOCK WHERE 1=1") + where +
                                QStringLiteral(" AND RESID=? ORDER BY LIBNO, PRONO"),
                            params);
}

// Splits a material's batches by brand. The brand is not in the batch stock itself, so each batch
// is matched by material and batch number to the document lines that carry one. Batches without a
// brand are left out.
bool TStockMatInfoMan::FillBrandSplit(TdxTreeList &grid, const QString &resId, const QStringList &proNos,
                                      const QString &libNo)
{
    grid.clearNodes();
    if (resId.trimmed().isEmpty() || !LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    // The batch lines that carry a brand: bought stock-in lines and opening-stock lines (those tables that exist).
    QStringList sources;
    // The table and the column are both tested, since a statement naming a missing one would fail
    // and take the other source down with it.
    if (db.TableExists(QStringLiteral("TBINLIB")) &&
        db.TableColumns(QStringLiteral("TBINLIBDETAIL")).contains(QStringLiteral("BRAND")))
        sources << QStringLiteral(
            "SELECT D.RESID, D.BATCHNO, D.BRAND FROM TBINLIB H, TBINLIBDETAIL D WHERE H.KIND=1 AND "
            "H.INLIBNO=D.INLIBNO");
    if (db.TableColumns(QStringLiteral("TBMATREGDETAIL")).contains(QStringLiteral("BRAND")))
        sources << QStringLiteral("SELECT D.RESID, D.BATCHNO, D.BRAND FROM TBMATREGDETAIL D");
    // With no source of brands there is nothing to list; this counts as success with an empty
    // grid.
    if (sources.isEmpty())
        return true;
    QStringList parts;
    QVariantList params;
    // Each source becomes a full SELECT with its own copy of the batch condition, so its values
    // are bound again each time. Two sources with one project and one depot bind material,
    // project, depot, material, project, depot.
    for (const QString &source : sources) {
        QString batchWhere = QStringLiteral(" AND RESID=?");
        params << resId;
        // An empty project list or a blank depot sets no limit, so the split covers all projects
        // or all depots.
        if (!proNos.isEmpty())
            batchWhere += InList(QStringLiteral("PRONO"), proNos, params);
        if (!libNo.trimmed().isEmpty()) {
            batchWhere += QStringLiteral(" AND LIBNO=?");
            params << libNo.trimmed();
        }
        parts << QStringLiteral("SELECT A.LIBNO, B.BRAND, A.QUANTITY, A.PRICE, A.QUANTITY*A.PRICE AS TOTAL, C.NAME AS "
                                "PRONAME FROM (SELECT RESID, QUANTITY, PRICE, LIBNO, PRONO, BATCHNO FROM TBBATCHSTOCK "
                                "WHERE QUANTITY>0") +
                     batchWhere + QStringLiteral(") A INNER JOIN (") + source +
                     QStringLiteral(") B ON (A.RESID=B.RESID AND A.BATCHNO=B.BATCHNO)") +
                     QString::fromLatin1(kActiveProjectJoin) +
                     QStringLiteral(" WHERE B.BRAND IS NOT NULL AND TRIM(B.BRAND)<>''");
    }
    // UNION folds rows that are equal in every column, so a batch matched by two lines of the same
    // brand at the same values is listed once. The order is given by position, depot and then
    // brand, because it applies to the combined result.
    auto ds = db.OpenQuery(parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY 1, 2"), params);
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(bcLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setText(bcBrand, ds->FieldByName(QStringLiteral("BRAND")).AsString());
        n->setValue(bcQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
        n->setValue(bcPrice, ds->FieldByName(QStringLiteral("PRICE")).AsFloat());
        n->setValue(bcAmount, ds->FieldByName(QStringLiteral("TOTAL")).AsFloat());
        n->setText(bcProName, ds->FieldByName(QStringLiteral("PRONAME")).AsString());
    }
    grid.endUpdate();
    return true;
}

bool TStockMatInfoMan::FillSupplierSplit(TdxTreeList &grid, const QString &libNo, const QString &resId)
{
    // A blank material returns before the grid is cleared and leaves its rows; the later failures
    // leave it empty.
    if (resId.trimmed().isEmpty())
        return false;
    grid.clearNodes();
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const QString l = libNo.trimmed();
    QVariantList params;
    QString batchWhere = QStringLiteral(" AND RESID=?");
    params << resId;
    if (!l.isEmpty()) {
        batchWhere += QStringLiteral(" AND LIBNO=?");
        params << l;
    }
    QString sql = QStringLiteral("SELECT A.LIBNO, A.QUANTITY, A.PRICE, A.BATCHNO");
    // Decides the shape of the statement and, further down, which fields may be read from its
    // result; the two must agree.
    const bool withStockIns =
        db.TableExists(QStringLiteral("TBINLIB")) && db.TableExists(QStringLiteral("TBINLIBDETAIL"));
    if (withStockIns) {
        // The LEFT JOIN keeps batches that no bought stock-in made. The inner SELECT is grouped by
        // material and batch, so it gives at most one row per batch and the join cannot list a
        // quantity twice.
        sql +=
            QStringLiteral(", B.SUPPLIERSNAME, B.REMARK FROM (SELECT LIBNO, QUANTITY, PRICE, BATCHNO, RESID FROM "
                           "TBBATCHSTOCK WHERE QUANTITY>0") +
            batchWhere +
            QStringLiteral(") A LEFT JOIN (SELECT D.RESID, D.BATCHNO, MAX(H.SUPPLIERSNAME) AS SUPPLIERSNAME, "
                           "MAX(D.REMARK) AS REMARK FROM TBINLIB H, TBINLIBDETAIL D WHERE H.KIND=1 AND "
                           "H.INLIBNO=D.INLIBNO AND D.RESID=? GROUP BY D.RESID, D.BATCHNO) B ON (A.RESID=B.RESID AND "
                           "A.BATCHNO=B.BATCHNO)");
        // The material is bound a second time for the inner SELECT, which stands behind the batch
        // condition: material, depot if given, material.
        params << resId;
    } else {
        sql += QStringLiteral(" FROM TBBATCHSTOCK A WHERE A.QUANTITY>0") + batchWhere;
    }
    sql += QStringLiteral(" ORDER BY A.LIBNO, A.BATCHNO");
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(spLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setValue(spQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
        n->setValue(spPrice, ds->FieldByName(QStringLiteral("PRICE")).AsFloat());
        // The default batch is shown as opening stock whatever the join found. For other batches
        // the supplier is read only if the statement has that column.
        if (ds->FieldByName(QStringLiteral("BATCHNO")).AsString().trimmed() == ledger::DefaultBatchNo())
            n->setText(spSupplier, QStringLiteral("期初登记"));
        else if (withStockIns)
            n->setText(spSupplier, ds->FieldByName(QStringLiteral("SUPPLIERSNAME")).AsString());
        if (withStockIns)
            n->setText(spRemark, ds->FieldByName(QStringLiteral("REMARK")).AsString());
    }
    grid.endUpdate();
    // Runs after endUpdate, when the rows are all in place.
    PrepareTreeList(&grid);
    return true;
}

} // namespace senvara::stockinfo
