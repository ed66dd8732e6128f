/*
 * Answers a material browser's questions without touching any widget: which rows its list shows,
 * which panes a document kind uses, and what record a typed or picked material turns into. Listing
 * goes through RowsOf, which filters, sorts and caps any data set, whether it came from a query or
 * from the cache. Typed lookups ask the cached rows first and fall back to the database through
 * FindInTable, while the default list and a picked material ask the database first and use the
 * cache as the reserve. SetDbOp has to supply a connection before any database path can answer;
 * until then the cache alone serves.
 */
#include "basedata/materials/ResInfoMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "util/Pinyin.h"

#include <QSet>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::materials {

namespace {

// The text columns of the material table: the only field names a search puts into a statement.
bool IsMaterialTextColumn(const QString &field)
{
    // Built once, on the first call, from the table's own field list, so a new text column becomes
    // searchable without a change here. No connection is needed to read that list, hence the null
    // argument.
    static const QSet<QString> columns = [] {
        QSet<QString> names;
        TResourceTable catalogue(nullptr);
        for (const TIoFieldInfo &f : catalogue.Fields())
            if (f.FieldType == ckString)
                names.insert(f.Name);
        return names;
    }();
    return columns.contains(field.trimmed().toUpper());
}

// Digits, spaces and punctuation count as plain too, and an empty text passes; one character from
// 0x80 up, such as a Chinese one, makes the answer false.
bool IsPlainText(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

// FillRec reads these by position, so the order here, the SELECT in FindInTable and the indexes in
// FillRec must change together.
const QString kRecFields = QStringLiteral("ID;RESINDEXID;RESNO;NAME;SPEC;UNT;PRICE;RESTYPE");

// A list from the cache has only the eight values of kRecFields. Reading positions 8 and 9 past
// its end yields an invalid QVariant, so Seq and Kind become 0 there, and only a row from
// FindInTable fills them.
void FillRec(const QVariantList &v, TResRec &rec)
{
    rec.ID = v.value(0).toString();
    rec.ResIndexID = v.value(1).toString();
    rec.ResNo = v.value(2).toString();
    rec.Name = v.value(3).toString();
    rec.Spec = v.value(4).toString();
    rec.Unt = v.value(5).toString();
    rec.Price = v.value(6).toDouble();
    rec.ResType = v.value(7).toString();
    rec.Seq = v.value(8).toInt(); // the table's row only
    rec.Kind = v.value(9).toInt();
}

bool IsOneOf(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Gives null both for a kind that is absent from the map and for one stored with a null pointer,
// so callers test a single condition.
TResHistoryPane *PaneOf(const std::map<TResPaneKind, TResHistoryPane *> &panes, TResPaneKind kind)
{
    const auto it = panes.find(kind);
    return it == panes.end() ? nullptr : it->second;
}

} // namespace

// The column flags and the pane choice are worked out separately, so a kind can have one without
// the other. Kind 12 gets setsColumns and stockVisible false, yet undocks Supply and shows
// BatchStock; kind 3 has both flags true and takes the default panes.
TResLayout LayoutForKind(int kind)
{
    TResLayout l;
    l.setsColumns = kind >= 1 && kind <= 11;
    l.stockVisible = IsOneOf(kind, {3, 4, 5, 6, 7, 8, 10, 11});
    switch (kind) {
    case 5:
    case 4:
    case 7:
    case 8:
    case 11:
    case 12:
        l.undock = {TResPaneKind::Supply};
        l.show = TResPaneKind::BatchStock;
        break;
    case 13:
        l.undock = {TResPaneKind::BatchStock, TResPaneKind::Supply};
        l.show = TResPaneKind::SalePrice;
        break;
    case 6:
        l.undock = {TResPaneKind::BatchStock, TResPaneKind::Supply};
        l.show = TResPaneKind::OutLibPrice;
        break;
    // With the panel hidden, undock stays empty and show stays unset, so a caller must test show
    // before using it.
    case 9: l.panelVisible = false; break;
    default:
        l.undock = {TResPaneKind::BatchStock};
        l.show = TResPaneKind::Supply;
        break;
    }
    return l;
}

// The tests run from the most specific pane to the general one, and the first match wins. Kind 5
// with a project gets BatchStock if that pane is held, otherwise InLibPrice, otherwise Supply;
// without a project it goes straight to Supply. The result is empty only when no earlier test
// matched and no supply pane is held.
std::optional<TResPaneKind> FocusPane(int kind, const std::map<TResPaneKind, TResHistoryPane *> &panes, bool hasProject)
{
    if (IsOneOf(kind, {4, 5, 7, 8, 11, 12}) && PaneOf(panes, TResPaneKind::BatchStock) && hasProject)
        return TResPaneKind::BatchStock;
    if (kind == 13 && PaneOf(panes, TResPaneKind::SalePrice) && hasProject)
        return TResPaneKind::SalePrice;
    if (kind == 5 && PaneOf(panes, TResPaneKind::InLibPrice) && hasProject)
        return TResPaneKind::InLibPrice;
    if (kind == 6 && PaneOf(panes, TResPaneKind::OutLibPrice) && hasProject)
        return TResPaneKind::OutLibPrice;
    if (PaneOf(panes, TResPaneKind::Supply))
        return TResPaneKind::Supply;
    return std::nullopt;
}

// The caller must pass the text already in upper case: only the value is converted here, so a
// lower-case letter in the text could not be found by the containment test.
bool MaterialMatches(const QString &field, const QString &value, const QString &upperText)
{
    if (field.trimmed().isEmpty() || upperText.trimmed().isEmpty())
        return true;
    // Names typed in letters and digits match their pinyin initials from the start ("GJ" finds 钢筋); everything
    // else matches where the value contains the text (text holds whole characters, so a match never starts
    // inside a double-byte character).
    if (field.trimmed().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 && IsPlainText(upperText))
        return util::MatchesTypedInitials(value, upperText, false);
    return value.toUpper().contains(upperText);
}

TResInfoMan::TResInfoMan() = default;

// The cache gets the same connection, so that its reads and the direct queries here address one
// database. The pointer is not owned and must stay valid while it is set.
void TResInfoMan::SetDbOp(TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    m_cache.SetDbOp(dbOp);
}

// Collects every matching row before sorting and capping, so the cap keeps the lowest numbers
// among the matches and not the first rows met. A cap of 0 means no limit. An inactive data set,
// or one without fields, gives an empty list.
void TResInfoMan::RowsOf(TDataSet &ds, const QString &field, const QString &upperText, int cap, TResListRows &rows)
{
    rows.clear();
    if (!ds.Active() || ds.FieldCount() == 0)
        return;
    const int cId = ds.FindField(QStringLiteral("ID"));
    const int cNo = ds.FindField(QStringLiteral("RESNO"));
    const int cType = ds.FindField(QStringLiteral("RESTYPE"));
    const int cName = ds.FindField(QStringLiteral("NAME"));
    const int cSpec = ds.FindField(QStringLiteral("SPEC"));
    const int cUnt = ds.FindField(QStringLiteral("UNT"));
    const int cPrice = ds.FindField(QStringLiteral("PRICE"));
    const int cRemark = ds.FindField(QStringLiteral("REMARK"));
    // An empty or unknown field gives -1, which switches the filter off and lets every row
    // through; ListMaterials therefore rejects unknown fields before calling.
    const int cField = field.isEmpty() ? -1 : ds.FindField(field);
    const auto text = [&ds](int c) { return c < 0 ? QString() : ds.Fields(c).AsString(); };
    // The data set may be the shared cache, whose cursor the loop moves to the end. The bookmark
    // puts it back for whoever else is walking those rows.
    const TBookmark here = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (cField >= 0 && !MaterialMatches(field, text(cField), upperText))
            continue;
        TResListRow r;
        r.ID = text(cId);
        r.ResNo = text(cNo);
        r.ResType = text(cType);
        r.Name = text(cName);
        r.Spec = text(cSpec);
        r.Unt = text(cUnt);
        r.Remark = text(cRemark);
        r.Price = cPrice < 0 ? 0 : ds.Fields(cPrice).AsFloat();
        rows << r;
    }
    if (here != kNoBookmark)
        ds.GotoBookmark(here);
    // in the order of their numbers (the identifiers only order materials of one number), the first cap of them
    const auto before = [](const TResListRow &a, const TResListRow &b) {
        // Numbers compare as text by character code, so "10" comes before "9".
        const int byNo = QString::compare(a.ResNo, b.ResNo);
        return byNo != 0 ? byNo < 0 : a.ID < b.ID;
    };
    // Only the part that is kept needs sorting: with 120 matches and a cap of 50, the 50 lowest
    // are put in order and the other 70 are dropped.
    if (cap > 0 && rows.size() > cap) {
        std::partial_sort(rows.begin(), rows.begin() + cap, rows.end(), before);
        rows.resize(cap);
    } else {
        std::sort(rows.begin(), rows.end(), before);
    }
}

// An open connection is not enough to settle the source: when the query yields no data set,
// control falls through to the cache, and then to the material table if the cache has no rows.
TResListRows TResInfoMan::DefaultRows()
{
    TResListRows rows;
    // From the database while it is there: materials added or changed since the cache was read (here or by
    // another clerk) are listed as they are now.
    if (m_dbOp && m_dbOp->IsConnected()) {
        TResourceTable(m_dbOp).EnsureSchema();
        std::unique_ptr<TDataSet> ds = m_dbOp->OpenQuery(
            QStringLiteral("SELECT ID, RESNO, RESTYPE, NAME, SPEC, UNT, PRICE, REMARK FROM tbResource "
                           "ORDER BY RESNO, ID LIMIT ?"),
            {kResListCap});
        if (ds) {
            // The limit has already been applied by the query. RowsOf sorts again so that the
            // order follows its own comparison, whatever collation the database used.
            RowsOf(*ds, {}, {}, kResListCap, rows);
            return rows;
        }
    }
    if (TDataSet *cached = m_cache.MemTable().HasRows() ? m_cache.MemTable().DataSet() : nullptr)
        RowsOf(*cached, {}, {}, kResListCap, rows);
    else if (TResourceTable *table = m_cache.Table(false); table && table->DataSet())
        RowsOf(*table->DataSet(), {}, {}, kResListCap, rows);
    return rows;
}

// A false result means the search could not be run, while true with no rows means nothing was
// listed. A blank field or text drops the condition in both modes.
bool TResInfoMan::ListMaterials(int mode, const QString &field, const QString &text, TResListRows &rows)
{
    const bool everything = field.trimmed().isEmpty() || text.trimmed().isEmpty();
    if (mode == 0) {
        if (!m_dbOp || !m_dbOp->IsConnected())
            return false;
        // The column name is joined into the statement as text and cannot be bound as a parameter,
        // so it has to be a known column. Without a condition no name is used and the test is
        // skipped.
        if (!everything && !IsMaterialTextColumn(field))
            return false;
        TResourceTable(m_dbOp).EnsureSchema();
        QString sql = QStringLiteral("SELECT ID, RESNO, RESTYPE, NAME, SPEC, UNT, PRICE, REMARK FROM tbResource");
        QVariantList params;
        if (!everything) {
            // The typed text is a bound pattern; "%", "_" and "\" in it are taken literally.
            sql += QStringLiteral(" WHERE ") + m_dbOp->Dialect().ILikeExpr(field.trimmed().toUpper());
            params << TSqlDialect::LikePattern(text);
        }
        std::unique_ptr<TDataSet> ds = m_dbOp->OpenQuery(sql, params);
        rows.clear();
        if (ds)
            RowsOf(*ds, {}, {}, 0, rows);
        return true;
    }
    if (mode != 1)
        return false;
    TDataSet *ds = m_cache.MemTable().HasRows() ? m_cache.MemTable().DataSet() : nullptr;
    if (!ds)
        if (TResourceTable *table = m_cache.Table(false))
            ds = table->DataSet();
    rows.clear();
    if (!ds)
        return true;
    const QString f = everything ? QString() : field.trimmed().toUpper();
    // The check has to come first, because RowsOf would treat a missing column as no filter and
    // list everything.
    if (!f.isEmpty() && ds->FindField(f) < 0)
        return false;
    RowsOf(*ds, f, text.trimmed().toUpper(), kResListCap, rows);
    // A typed text that nothing here matches may name materials another clerk added since the cache was read.
    if (rows.isEmpty() && !everything && IsMaterialTextColumn(f))
        ListMaterials(0, field, text, rows);
    // The result of the database search is ignored on purpose of this return: without a connection
    // it gives false and leaves rows empty, and the cache search still counts as done.
    return true;
}

// The condition becomes part of the statement, so callers pass fixed text with placeholders and
// put the values in params. When several rows match, the lowest ID wins, which keeps the answer
// repeatable. On failure rec is left untouched, so callers clear it beforehand.
bool TResInfoMan::FindInTable(const QString &where, const QVariantList &params, TResRec &rec)
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return false;
    TResourceTable(m_dbOp).EnsureSchema();
    std::unique_ptr<TDataSet> ds = m_dbOp->OpenQuery(
        QStringLiteral(
            "SELECT ID, RESINDEXID, RESNO, NAME, SPEC, UNT, PRICE, RESTYPE, SEQ, KIND FROM tbResource WHERE ") +
            where + QStringLiteral(" ORDER BY ID LIMIT 1"),
        params);
    if (!ds || ds->IsEmpty())
        return false;
    QVariantList v;
    for (int c = 0; c < ds->FieldCount(); ++c)
        v << ds->Value(c);
    FillRec(v, rec);
    return true;
}

// A hit in the cache ends the search without a query, and its Seq and Kind are then 0; an ID the
// cache lacks, such as one added later, is still found in the table.
bool TResInfoMan::FindResRecByID(const QString &id, TResRec &rec)
{
    rec.Clear();
    if (id.trimmed().isEmpty())
        return false;
    TResMemTable &mem = m_cache.MemTable();
    if (mem.HasRows()) {
        const QVariant v = mem.DataSet()->Lookup(QStringLiteral("ID"), id, kRecFields);
        if (v.isValid()) {
            FillRec(v.toList(), rec);
            return true;
        }
    }
    return FindInTable(QStringLiteral("ID=?"), {id}, rec);
}

// Works as FindResRecByID does, keyed by number. If the table holds a number twice, FindInTable
// returns the row with the lowest ID.
bool TResInfoMan::FindResRecByNo(const QString &resNo, TResRec &rec)
{
    rec.Clear();
    if (resNo.trimmed().isEmpty())
        return false;
    TResMemTable &mem = m_cache.MemTable();
    if (mem.HasRows()) {
        const QVariant v = mem.DataSet()->Lookup(QStringLiteral("RESNO"), resNo, kRecFields);
        if (v.isValid()) {
            FillRec(v.toList(), rec);
            return true;
        }
    }
    return FindInTable(QStringLiteral("RESNO=?"), {resNo}, rec);
}

// Tries number, name, spec and unit together, then name, spec and unit without the number. Both
// attempts are made on the cache before the table is asked, so a cached match on three fields ends
// the search. A number alone finds nothing here, since each attempt needs a name; FindResRecByNo
// serves that case.
bool TResInfoMan::FindResRec(const QString &resNo, const QString &name, const QString &spec, const QString &unit,
                             TResRec &rec)
{
    rec.Clear();
    if (resNo.isEmpty() && name.isEmpty() && spec.isEmpty())
        return false;
    const QString no = resNo.trimmed(), n = name.trimmed(), s = spec.trimmed(), u = unit.trimmed();
    // One blank part rules out the four-field match: number "A1", name "Bolt", no spec and unit
    // "kg" goes directly to the three-field match, where the blank spec must equal a blank spec.
    const bool byFour = !no.isEmpty() && !n.isEmpty() && !s.isEmpty() && !u.isEmpty();
    TResMemTable &mem = m_cache.MemTable();
    if (mem.HasRows()) {
        QVariant v;
        if (byFour)
            v = mem.DataSet()->Lookup(QStringLiteral("RESNO;NAME;SPEC;UNT"), QVariantList{no, n, s, u}, kRecFields);
        if (!v.isValid() && !n.isEmpty())
            v = mem.DataSet()->Lookup(QStringLiteral("NAME;SPEC;UNT"), QVariantList{n, s, u}, kRecFields);
        if (v.isValid()) {
            FillRec(v.toList(), rec);
            return true;
        }
    }
    // COALESCE is needed because NULL never equals an empty string in SQL, so a row without a spec
    // would otherwise be missed.
    if (byFour && FindInTable(QStringLiteral("RESNO=? AND NAME=? AND COALESCE(SPEC,'')=? AND COALESCE(UNT,'')=?"),
                              {no, n, s, u}, rec))
        return true;
    return !n.isEmpty() &&
           FindInTable(QStringLiteral("NAME=? AND COALESCE(SPEC,'')=? AND COALESCE(UNT,'')=?"), {n, s, u}, rec);
}

// Fills the material's own values first, then adds what a pane offers. An unknown material fails
// before any pane is consulted, and a missing or unrelated pane still gives true with the pane
// values as Clear left them.
bool TResInfoMan::PickedRecord(const QString &id, int kind, const std::map<TResPaneKind, TResHistoryPane *> &panes,
                               const std::function<bool(TResPaneKind)> &priceGiven, TResRec &rec)
{
    rec.Clear();
    if (id.isEmpty())
        return false;
    // The material as the database holds it now: another clerk may have changed it since the cache was read. The
    // cache (or the table a material added during this run is in) serves when the database cannot answer.
    if (!FindInTable(QStringLiteral("ID=?"), {id}, rec)) {
        TResource *m = m_cache.FindMaterial(id);
        if (!m)
            return false;
        rec.ID = m->ID;
        rec.ResIndexID = m->ResIndexID;
        rec.Seq = m->Seq;
        rec.ResNo = m->ResNo;
        rec.Name = m->Name;
        rec.Spec = m->Spec;
        rec.Unt = m->Unt;
        rec.Price = m->Price;
        rec.Kind = m->Kind;
        rec.ResType = m->ResType;
    }
    std::optional<TResPaneKind> paneKind;
    // Kinds other than 5, 6, 7, 8 and 13 take nothing from a pane. Kind 5 prefers BatchStock and
    // turns to InLibPrice only when no batch pane is held. Each branch has checked its pane for
    // null, which is what allows the dereference below.
    if (IsOneOf(kind, {5, 7, 8}) && PaneOf(panes, TResPaneKind::BatchStock))
        paneKind = TResPaneKind::BatchStock;
    else if (kind == 5 && PaneOf(panes, TResPaneKind::InLibPrice))
        paneKind = TResPaneKind::InLibPrice;
    else if (kind == 6 && PaneOf(panes, TResPaneKind::OutLibPrice))
        paneKind = TResPaneKind::OutLibPrice;
    else if (kind == 13 && PaneOf(panes, TResPaneKind::SalePrice))
        paneKind = TResPaneKind::SalePrice;
    if (paneKind) {
        const TResHistoryPane::TReference ref = PaneOf(panes, *paneKind)->Reference();
        // The pane may still show a material focused earlier; comparing IDs keeps that one's
        // batch, depot and price out of this record.
        if (!ref.ResID.isEmpty() && ref.ResID == rec.ID) {
            // a pane that withholds its price hands out its batch and depot only: the line keeps its own price
            if (!priceGiven || priceGiven(*paneKind))
                rec.PanePrice = ref.Price;
            rec.BatchNo = ref.BatchNo;
            rec.LibNo = ref.LibNo;
        }
    }
    return true;
}

} // namespace senvara::materials
