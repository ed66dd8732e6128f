// Rows from a spreadsheet and the matching of their materials and suppliers (QuickDataMan.h). Every value is
// bound: a name or number with any characters is looked up as it stands.
#include "DB/Engine/IntfDbOp.h"
#include "exchange/QuickDataMan.h"
#include "exchange/QuickRows.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"
#include "util/Variants.h"

#include <QHash>
#include <QSet>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

namespace {

// One material of the library: ID, number, name, specification, unit.
struct Material {
    QString id, resNo, name, spec, unit;
};

// The materials whose column (RESNO or NAME) holds one of the values, bound in chunks.
QList<Material> ReadMaterials(db::TIntfDbOp &db, const QString &column, const QStringList &values)
{
    QList<Material> found;
    // Each statement binds at most 500 values, so 1200 names take three queries of 500, 500 and
    // 200. The ORDER BY sorts within one chunk only; a caller that needs the whole list in ID
    // order has to sort it again.
    constexpr int chunk = 500;
    for (int at = 0; at < values.size(); at += chunk) {
        const QStringList part = values.mid(at, chunk);
        QStringList marks;
        QVariantList params;
        for (const QString &v : part) {
            marks << QStringLiteral("?");
            params << v;
        }
        std::unique_ptr<TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT ID, RESNO, NAME, SPEC, UNT FROM TBRESOURCE WHERE ") + column +
                             QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY ID"),
                         params);
        // A chunk that gives no data set adds nothing, and the remaining chunks are still read.
        if (!ds)
            continue;
        for (ds->First(); !ds->Eof(); ds->Next())
            found << Material{ds->Value(0).toString().trimmed(), ds->Value(1).toString(), ds->Value(2).toString(),
                              ds->Value(3).toString(), ds->Value(4).toString()};
    }
    return found;
}

// Overwrites all five material cells together, so that the texts a row shows belong to the ID it
// keeps. ValidateRows later compares number and name with that ID and refuses a row where they
// differ.
void TakeMaterial(TdxTreeListNode *node, const Material &m)
{
    node->setValue(qcResID, m.id);
    node->setValue(qcResNo, m.resNo);
    node->setValue(qcResName, m.name);
    node->setValue(qcSpec, m.spec);
    node->setValue(qcUnt, m.unit);
}

// The distinct trimmed, non-blank texts of a column.
QStringList Distinct(TdxTreeList *grid, int column)
{
    // The set answers whether a text was seen, while the list keeps the order of first appearance.
    // The comparison is case-sensitive: "ab1" and "AB1" are two values.
    QStringList values;
    QSet<QString> seen;
    for (int i = 0; i < grid->count(); ++i) {
        const QString v = RowText(grid->item(i), column);
        if (!v.isEmpty() && !seen.contains(v)) {
            seen.insert(v);
            values << v;
        }
    }
    return values;
}

} // namespace

// Pairs the table's fields with the grid's columns by caption, appends one row per record and then
// matches materials over the whole grid. Returns the number of rows appended, 0 when there is no
// grid or the table is not open.
int TQuickDataMan::AppendImportedRows(TDataSet &table)
{
    if (!m_rows || !table.Active())
        return 0;
    // the shown columns the table has a field for
    QList<QPair<int, int>> columns; // grid column, field
    // The pairs are worked out once, before the rows are read. Hidden columns are passed over, so
    // a sheet with a field named like a hidden ID column cannot set that ID; IDs come from the
    // matching.
    for (int c = 0; c < m_rows->columnCount(); ++c) {
        if (!m_rows->column(c)->isVisible())
            continue;
        const int field = table.FindField(m_rows->column(c)->caption());
        if (field >= 0)
            columns << QPair<int, int>{c, field};
    }
    int added = 0;
    m_rows->beginUpdate();
    for (table.First(); !table.Eof(); table.Next()) {
        TdxTreeListNode *node = m_rows->add();
        for (const auto &[column, field] : columns) {
            const QString text = table.Value(field).toString();
            switch (m_rows->column(column)->kind()) {
            case TdxColumnKind::Currency: {
                // a number is taken as one; any other text stays as it came, for the checks to show
                double value = 0;
                // A blank cell becomes 0, which QuickRowBlank still counts as empty, so an empty
                // sheet line stays a blank row.
                if (text.trimmed().isEmpty())
                    node->setValue(column, 0.0);
                else if (util::ReadNumber(text, value))
                    node->setValue(column, value);
                else
                    node->setValue(column, text.trimmed());
                break;
            }
            case TdxColumnKind::Check:
                if (!text.trimmed().isEmpty()) {
                    // The text goes into the cell first because RowCheck reads it from there; the
                    // second call replaces it with the resulting bool. "√" ends as true and "0" as
                    // false, while a blank text leaves the cell unset.
                    node->setValue(column, text);
                    node->setValue(column, RowCheck(node, column));
                }
                break;
            default: node->setValue(column, text.trimmed()); break;
            }
        }
        // The numbers of generated documents are shown columns, so the loop above may have filled
        // them from the sheet. A new row must not carry them over.
        for (int column : {qcInOutRecNo, qcInLibNo, qcOutLibNo})
            node->setValue(column, QString());
        // Set after the loop so that it replaces any sequence number the sheet brought: the row at
        // index 0 shows "1".
        node->setValue(qcSeq, QString::number(node->index() + 1));
        ++added;
    }
    m_rows->endUpdate();
    // the materials of every row, old and new, by the chosen rule
    MatchMaterials();
    // The refusal from the matching is not passed on, and the marks it left are cleared, so an
    // import ends by returning its row count even when some materials were not found.
    if (m_rows->count() > 0)
        ClearMarks();
    toolkit::PrepareTreeList(m_rows);
    return added;
}

// Looks up the rows' materials by name and specification or by number, fills the rows that match,
// then marks the non-blank rows still without a material ID and refuses on the first of them. A
// row that finds no match keeps the cells it had.
TDocResult TQuickDataMan::MatchMaterials()
{
    db::TIntfDbOp *db = DbOp();
    if (!m_rows || !db)
        return TDocResult::Ok();
    if (MatchByNameSpec) {
        // name and specification equal as they stand (an empty specification matches an empty one)
        QMultiHash<QString, Material> byName;
        for (const Material &m : ReadMaterials(*db, QStringLiteral("NAME"), Distinct(m_rows, qcResName)))
            byName.insert(m.name.trimmed(), m);
        for (int i = 0; i < m_rows->count(); ++i) {
            TdxTreeListNode *node = m_rows->item(i);
            const QString name = RowText(node, qcResName);
            if (name.isEmpty())
                continue;
            const QString spec = RowText(node, qcSpec);
            QList<Material> candidates = byName.values(name);
            // The hash does not return equal keys in ID order, so the sort makes the choice
            // repeatable: of several materials with equal name and specification the lowest ID
            // wins. IDs compare as text, so "10" comes before "9".
            std::sort(candidates.begin(), candidates.end(),
                      [](const Material &a, const Material &b) { return a.id < b.id; });
            for (const Material &m : candidates)
                if (m.spec.trimmed() == spec) {
                    TakeMaterial(node, m);
                    break;
                }
        }
    } else {
        QHash<QString, Material> byNumber;
        for (const Material &m : ReadMaterials(*db, QStringLiteral("RESNO"), Distinct(m_rows, qcResNo)))
            byNumber.insert(m.resNo.trimmed(), m);
        for (int i = 0; i < m_rows->count(); ++i) {
            TdxTreeListNode *node = m_rows->item(i);
            const auto it = byNumber.constFind(RowText(node, qcResNo));
            if (it != byNumber.constEnd())
                TakeMaterial(node, *it);
        }
    }
    ClearMarks();
    QList<TdxTreeListNode *> marked;
    // Only a missing ID is marked here. A row that already had an ID passes even if this lookup
    // missed it; ValidateRows checks that ID against the library.
    for (int i = 0; i < m_rows->count(); ++i)
        if (RowText(m_rows->item(i), qcResID).isEmpty() && !QuickRowBlank(m_rows->item(i)))
            marked << m_rows->item(i);
    if (marked.isEmpty()) {
        m_rows->refresh();
        return TDocResult::Ok();
    }
    MarkRows(marked);
    return Refuse(QStringLiteral("标记为红色的行，需要重新从材料库选择！"), marked.first(), qcResNo);
}

// Gives each row with a supplier name the ID of the supplier of exactly that name, then refuses if
// a named row still has no ID. Rows without a name are neither changed nor marked, since whether a
// supplier is needed depends on the document kinds ValidateRows looks at.
TDocResult TQuickDataMan::MatchSuppliers()
{
    db::TIntfDbOp *db = DbOp();
    if (!m_rows || !db)
        return TDocResult::Ok();
    QHash<QString, QString> byName;
    if (std::unique_ptr<TDataSet> ds =
            db->OpenQuery(QStringLiteral("SELECT ID, COMPANYNAME FROM TBSUPPLIERS ORDER BY ID"))) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString name = ds->Value(1).toString().trimmed();
            // The query runs in ID order and the first entry stays, so of two suppliers with one
            // name the one that sorts first is used.
            if (!byName.contains(name))
                byName.insert(name, ds->Value(0).toString().trimmed());
        }
    }
    ClearMarks();
    QList<TdxTreeListNode *> marked;
    for (int i = 0; i < m_rows->count(); ++i) {
        TdxTreeListNode *node = m_rows->item(i);
        const QString name = RowText(node, qcSupplier);
        if (name.isEmpty())
            continue;
        const auto it = byName.constFind(name);
        if (it != byName.constEnd())
            node->setValue(qcSupplierID, *it);
        // Tested after the lookup: an unknown name on a row that already holds an ID is not marked
        // here. ValidateRows compares that ID's company name with the shown one.
        if (RowText(node, qcSupplierID).isEmpty())
            marked << node;
    }
    if (marked.isEmpty()) {
        m_rows->refresh();
        return TDocResult::Ok();
    }
    MarkRows(marked);
    return Refuse(QStringLiteral("标记为红色的行，需要重新选择供应商！"), marked.first(), qcSupplier);
}

} // namespace senvara::exchange
