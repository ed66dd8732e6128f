/*
 * Keeps a project's watched materials in a grid and moves them between it and tbResMonitor. The
 * grid is the working copy: a load fills it from a joined statement and then puts the figures
 * beside each row, adding materials changes the grid alone, and a save writes the rows back. The
 * hidden DetailID cell ties a row to its stored record and decides between update and insert. The
 * records used for saving are cached per project; a load drops them and a failed save reads them
 * again. SetGrid and BuildMonitorColumns must come first, because cells are addressed by their
 * TResMonitorColumn position.
 */
#include "purchase/ResQtyMonitorMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/ResMonitorTable.h"

#include <QSet>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// The sums the monitor shows: the budget and the four kinds whose ratios to it are watched.
// Up to how many materials a read of their sums names them.
constexpr int kListedMaterials = 50;

// MonitorFigures asks the sums for exactly these kinds, so a kind added there has to be listed
// here too, or it is not requested from the reader.
const QList<TSumKind> kMonitorKinds = {TSumKind::Budget, TSumKind::Requisition, TSumKind::PurchasePlan,
                                       TSumKind::Received, TSumKind::Issued};

// A warning cell as a number: 0 when it is empty or no number.
double CellNumber(TdxTreeListNode *node, int column)
{
    bool ok = false;
    const double v = node->value(column).toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

int RatioColumnOf(int warningColumn)
{
    // The two groups of four run in the same order, so a fixed distance links them: rmWarnPur is 9
    // and the distance is 12 - 8 = 4, which gives 13, rmRatioPur. Reordering one group in the enum
    // without the other would pair the wrong cells.
    return warningColumn >= rmWarnReq && warningColumn <= rmWarnOut ? warningColumn + (rmRatioReq - rmWarnReq) : -1;
}

int WarningColumnOf(int ratioColumn)
{
    // The inverse step, 14 (rmRatioIn) back to 10 (rmWarnIn). BuildMonitorColumns also uses a
    // result of 0 or more as its test for a ratio column.
    return ratioColumn >= rmRatioReq && ratioColumn <= rmRatioOut ? ratioColumn - (rmRatioReq - rmWarnReq) : -1;
}

bool IsTypedMonitorColumn(int column)
{
    return (column >= rmWarnReq && column <= rmWarnOut) || column == rmSituation || column == rmRemark;
}

// The entries of the table below stand in the order of TResMonitorColumn, because the loop index
// serves both as the entry and as the column number. A new column needs its enum value and its
// entry at the same place.
void BuildMonitorColumns(TdxTreeList *grid)
{
    grid->setShowBands(true);
    grid->addBand(QStringLiteral("材料信息"));
    grid->addBand(QStringLiteral("数量警戒百分比"));
    grid->addBand(QStringLiteral("实际百分比"));
    // The last band has no caption; it exists so that the countermeasure and the remark have a
    // band of their own, index 3.
    grid->addBand(QString());
    const struct {
        const char *caption, *name;
        int band;
        bool number, visible;
    } columns[rmColumnCount] = {
        {"DetailID", "tlResColDetailID", 0, false, false},
        {"ResID", "tlResColResID", 0, false, false},
        {"序号", "tlResColSeq", 0, false, true},
        {"材料编号", "tlResColResNo", 0, false, true},
        {"名称", "tlResColName", 0, false, true},
        {"规格", "tlResColSpec", 0, false, true},
        {"单位", "tlResColUnt", 0, false, true},
        {"当前预算量", "tlResColBudget", 0, true, true},
        {"申请", "tlResColWarnReq", 1, true, true},
        {"采购", "tlResColWarnPur", 1, true, true},
        {"入库", "tlResColWarnIn", 1, true, true},
        {"出库", "tlResColWarnOut", 1, true, true},
        {"申请", "tlResColReq", 2, true, true},
        {"采购", "tlResColPur", 2, true, true},
        {"入库", "tlResColIn", 2, true, true},
        {"出库", "tlResColOut", 2, true, true},
        {"应对措施", "tlResColSituation", 3, false, true},
        {"备注", "tlResColRemark", 3, false, true},
    };
    for (int i = 0; i < rmColumnCount; ++i) {
        const auto &c = columns[i];
        // the ratios are shown as text "0.00" (empty without budget), sorted as numbers (tag 1)
        const bool ratio = WarningColumnOf(i) >= 0;
        // A ratio column is made as Text although its entry says number: a material without budget
        // must show an empty cell there, not a zero.
        TdxTreeListColumn *col =
            grid->addColumn(QString::fromUtf8(c.caption),
                            c.number && !ratio ? TdxColumnKind::Currency : TdxColumnKind::Text, QLatin1String(c.name));
        col->setBandIndex(c.band);
        col->setVisible(c.visible);
        col->setReadOnly(!IsTypedMonitorColumn(i));
        if (ratio) {
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else if (c.number) {
            // Budgets are quantities and keep three decimals; the warning values keep two, like
            // the ratio texts they are compared with.
            col->setDecimalPlaces(i == rmBudget ? 3 : 2);
            col->setDisplayFormat(i == rmBudget ? QStringLiteral("0.000") : QStringLiteral("0.00"));
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (i == rmSituation || i == rmRemark)
            col->maxLength = 200; // the width of the stored columns
    }
}

// The ratios are plain fractions, not multiplied by 100: a budget of 200 with 150 requisitioned
// gives 0.75. A budget of exactly 0 returns early with HasRatios false, which also avoids the
// division by zero.
TResMonitorFigures MonitorFigures(const TMaterialSums &sums, const QString &resId)
{
    TResMonitorFigures f;
    f.Budget = sums.Qty(resId, TSumKind::Budget);
    if (f.Budget == 0)
        return f;
    f.HasRatios = true;
    f.Requisition = sums.Qty(resId, TSumKind::Requisition) / f.Budget;
    f.PurchasePlan = sums.Qty(resId, TSumKind::PurchasePlan) / f.Budget;
    f.Received = sums.Qty(resId, TSumKind::Received) / f.Budget;
    f.Issued = sums.Qty(resId, TSumKind::Issued) / f.Budget;
    return f;
}

// With 50 identifiers the read names them, with 51 it takes the whole project. The larger result
// does no harm, because callers look figures up by material identifier.
TMaterialSums ReadMonitorSums(db::TIntfDbOp *db, const QString &proNo, const QStringList &resIds)
{
    TMaterialSumsQuery query;
    query.ProNo = proNo;
    query.Kinds = kMonitorKinds;
    // A few materials are read by themselves; for many, one pass over the project's lines without the list of
    // materials costs less than matching every line against it (the sums of the others are read and not used).
    query.LimitToMaterials = resIds.size() <= kListedMaterials;
    query.ResIds = resIds;
    return ReadMaterialSums(db, query);
}

TResQtyMonitorMan::TResQtyMonitorMan(db::TIntfDbOp *db, QObject *parent) : QObject(parent), m_db(db) {}

// Defined here, where TResMonitorTable is complete; the header only declares that class, and the
// unique_ptr member needs the full type to delete it.
TResQtyMonitorMan::~TResQtyMonitorMan() = default;

// The returned pointer belongs to m_table and is valid only until the next OpenTable or LoadRows.
// The project number is kept trimmed, as SaveRows compares it with a trimmed one.
TResMonitorTable *TResQtyMonitorMan::OpenTable(const QString &proNo)
{
    m_table = db::TIoTable::Create<TResMonitorTable>(m_db, QStringLiteral("PRONO=?"), QVariantList{proNo.trimmed()});
    m_tableProNo = proNo.trimmed();
    m_table->Open();
    return m_table.get();
}

void TResQtyMonitorMan::EnsureTables()
{
    // the monitor's own table and the library it is read with exist before the first statement over them
    db::TIoTable::Create<TResMonitorTable>(m_db)->EnsureSchema();
    materials::TResourceTable(m_db).EnsureSchema();
}

// The grid is emptied before the project is checked, so a blank project leaves no rows of the
// previous one behind. The figures are read after the rows, when all material identifiers are
// known.
void TResQtyMonitorMan::LoadRows(const QString &proNo, const TResMonitorFilter &filter)
{
    if (!m_grid)
        return;
    m_grid->beginUpdate();
    m_grid->clearNodes();
    m_grid->endUpdate();
    const QString project = proNo.trimmed();
    if (project.isEmpty() || !m_db)
        return;
    EnsureTables();
    // The LEFT JOIN keeps a watched row whose material is gone from the library; its number and
    // name are then blank. The order of the selected fields matters, because they are read by
    // position below.
    QString sql = QStringLiteral("SELECT A.ID, A.RESID, A.REQQTY, A.PURQTY, A.INLIBQTY, A.OUTLIBQTY, A.SITUATION, "
                                 "A.REMARK, G.RESNO, G.NAME, G.SPEC, G.UNT FROM tbResMonitor A LEFT JOIN tbResource G "
                                 "ON G.ID=A.RESID WHERE A.PRONO=?");
    QVariantList params{project};
    const TSqlDialect &dialect = m_db->Dialect();
    // Only the fixed column names enter the statement text; what the user typed is bound as a
    // parameter. Parameters are appended in the order of their conditions, after the project.
    for (const auto &[column, text] : {std::pair{"G.NAME", filter.ResName}, std::pair{"G.RESTYPE", filter.ResType},
                                       std::pair{"G.RESNO", filter.ResNo}})
        if (!text.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND ") + dialect.ILikeExpr(QLatin1String(column));
            params << TSqlDialect::LikePattern(text.trimmed());
        }
    sql += QStringLiteral(" ORDER BY G.RESNO, A.ID");
    std::unique_ptr<TDataSet> ds = m_db->OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    m_table.reset(); // the records are read again by the next save
    QStringList ids;
    m_grid->beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *node = m_grid->add();
        const auto text = [&](int i) { return ds->Value(i).toString().trimmed(); };
        node->setValue(rmDetailID, text(0));
        node->setValue(rmResID, text(1));
        node->setValue(rmSeq, QString::number(m_grid->count()));
        // Fields 2 to 5 go to the four warning columns in turn, a NULL becoming 0.
        for (int i = 0; i < 4; ++i)
            node->setValue(rmWarnReq + i, ds->Value(2 + i).isNull() ? 0.0 : ds->Value(2 + i).toDouble());
        node->setValue(rmSituation, text(6));
        node->setValue(rmRemark, text(7));
        node->setValue(rmResNo, text(8));
        node->setValue(rmName, text(9));
        node->setValue(rmSpec, text(10));
        node->setValue(rmUnt, text(11));
        ids << text(1);
    }
    const TMaterialSums sums = ReadMonitorSums(m_db, project, ids);
    for (int i = 0; i < m_grid->count(); ++i)
        FillFigures(m_grid->item(i), sums);
    m_grid->endUpdate();
}

// The array follows the order of the ratio columns, starting at rmRatioReq. The text is rounded to
// two decimals, so 0.756 shows as "0.76".
void TResQtyMonitorMan::FillFigures(TdxTreeListNode *node, const TMaterialSums &sums)
{
    const TResMonitorFigures f = MonitorFigures(sums, node->text(rmResID));
    node->setValue(rmBudget, f.Budget);
    const double ratios[] = {f.Requisition, f.PurchasePlan, f.Received, f.Issued};
    for (int i = 0; i < 4; ++i)
        node->setValue(rmRatioReq + i, f.HasRatios ? QString::number(ratios[i], 'f', 2) : QString());
}

// Sequence numbers count from 1 and follow the position in the grid, so they are rewritten after
// rows are added or removed.
void TResQtyMonitorMan::Renumber()
{
    for (int i = 0; i < m_grid->count(); ++i)
        m_grid->item(i)->setValue(rmSeq, QString::number(i + 1));
}

// Materials are matched by identifier, trimmed and without regard to case, while the cell keeps
// the identifier's own case. Nothing is stored here; the new rows get their records at the next
// save.
int TResQtyMonitorMan::AddMaterials(const QString &proNo, const materials::TResRecArray &materials)
{
    if (!m_grid)
        return 0;
    QList<TdxTreeListNode *> added;
    for (const materials::TResRec &m : materials) {
        // a line whose material the library no longer holds has nothing to watch
        const QString key = m.ID.trimmed().toUpper();
        if (key.isEmpty() || key == QLatin1String("-1") || m.Name.trimmed().isEmpty())
            continue;
        TdxTreeListNode *watched = nullptr;
        // The search runs over the live grid for every material, so one that occurs twice in the
        // same list is found the second time as well.
        for (int i = 0; i < m_grid->count() && !watched; ++i)
            if (m_grid->item(i)->text(rmResID).trimmed().toUpper() == key)
                watched = m_grid->item(i);
        if (watched) {
            // already watched: shown and selected, not added again
            m_grid->makeNodeVisible(watched);
            watched->setSelected(true);
            continue;
        }
        // The focused row is taken over only if it has no material identifier and lacks its number
        // or its name. Since each filled row gets the focus below, the next material of the list
        // finds an identifier there and gets a row of its own. A row taken over keeps its DetailID
        // and the warning values already typed.
        TdxTreeListNode *node = m_grid->focusedNode();
        if (!node || !node->text(rmResID).trimmed().isEmpty() ||
            (!node->text(rmResNo).trimmed().isEmpty() && !node->text(rmName).trimmed().isEmpty()))
            node = m_grid->add();
        node->setValue(rmResID, m.ID.trimmed());
        node->setValue(rmResNo, m.ResNo);
        node->setValue(rmName, m.Name);
        node->setValue(rmSpec, m.Spec);
        node->setValue(rmUnt, m.Unt);
        m_grid->makeNodeVisible(node);
        m_grid->setFocusedNode(node);
        added << node;
    }
    Renumber();
    if (added.isEmpty())
        return 0;
    // the added materials' figures, read once for all of them
    QStringList ids;
    for (TdxTreeListNode *node : added)
        ids << node->text(rmResID);
    const TMaterialSums sums = ReadMonitorSums(m_db, proNo, ids);
    for (TdxTreeListNode *node : added)
        FillFigures(node, sums);
    m_grid->refresh();
    return int(added.size());
}

// The steps depend on their order: rows without material are refused before the database is
// touched, then all records are written, and only after success does the grid learn the new
// identifiers.
bool TResQtyMonitorMan::SaveRows(const QString &proNo)
{
    if (!m_grid || !m_db)
        return false;
    const QString project = proNo.trimmed();
    QList<TdxTreeListNode *> missing;
    for (int i = 0; i < m_grid->count(); ++i)
        if (m_grid->item(i)->text(rmResID).trimmed().isEmpty())
            missing << m_grid->item(i);
    if (!missing.isEmpty()) {
        m_grid->clearSelection();
        for (TdxTreeListNode *node : missing)
            node->setSelected(true);
        m_grid->makeNodeVisible(missing.first());
        HintBox(QStringLiteral("选中的行，没有对应材料！"));
        return false;
    }
    EnsureTables();
    // The first save after a load opens the table, as the load dropped it; further saves for the
    // same project go on with the records held.
    TResMonitorTable *table = m_table && m_tableProNo == project ? m_table.get() : OpenTable(project);
    // Rows and the identifiers of their new records, held back until the transaction has
    // succeeded. A refused save thus leaves the new rows with an empty DetailID, still marked as
    // not stored.
    QList<QPair<TdxTreeListNode *, QString>> created;
    const bool ok = db::RunInTransaction(*m_db, [&] {
        table->SetBatchFlag(true);
        for (int i = 0; i < m_grid->count(); ++i) {
            TdxTreeListNode *row = m_grid->item(i);
            const QString id = row->text(rmDetailID).trimmed();
            // A row whose DetailID matches no record of the table is handled like a new one: it
            // gets a fresh record, and the new identifier replaces the old one in the grid.
            auto *record = id.isEmpty() ? nullptr : qobject_cast<TResMonitor *>(table->FindByID(id));
            if (record) {
                // The snapshot has to come before the fields are overwritten, because
                // CheckModified compares against it further down. An existing record that turns
                // out unchanged is not written.
                record->TakeSnapshot();
            } else {
                record = table->NewRecordAs<TResMonitor>(db::NewObjectID());
                if (!record)
                    return false;
                record->SetObjState(db::osNew);
                created.append({row, record->ID});
            }
            record->ProNo = project;
            record->ResID = row->text(rmResID).trimmed();
            // A warning cell that is empty or holds no number is stored as 0.
            record->ReqQty = CellNumber(row, rmWarnReq);
            record->PurQty = CellNumber(row, rmWarnPur);
            record->InLibQty = CellNumber(row, rmWarnIn);
            record->OutLibQty = CellNumber(row, rmWarnOut);
            record->Situation = row->text(rmSituation).trimmed();
            record->Remark = row->text(rmRemark).trimmed();
            if (record->SnapshotTaken())
                record->CheckModified();
            if (record->ObjState() != db::osUnchanged && !record->Save())
                return false;
        }
        table->SetBatchFlag(false);
        return true;
    });
    // The cached records already carry the values from the grid although the database does not. If
    // they were kept, the next save could take them for unchanged and skip them.
    if (!ok) {
        // nothing was stored: the records are read again, the grid keeps what was typed
        OpenTable(project);
        HintBox(QStringLiteral("保存失败!"));
        return false;
    }
    for (const auto &[row, id] : created)
        row->setValue(rmDetailID, id);
    HintBox(QStringLiteral("保存成功!"));
    return true;
}

// Rows never saved have no DetailID and simply leave the grid; the database is needed only when at
// least one row is stored. The grid is changed last, so a failure leaves it as it was.
bool TResQtyMonitorMan::DeleteRows(const QList<TdxTreeListNode *> &rows)
{
    if (!m_grid || rows.isEmpty())
        return false;
    QStringList ids;
    for (TdxTreeListNode *row : rows)
        if (const QString id = row->text(rmDetailID).trimmed(); !id.isEmpty())
            ids << id;
    if (!ids.isEmpty()) {
        if (!m_db)
            return false;
        EnsureTables();
        const bool ok = db::RunInTransaction(*m_db, [&] {
            for (const QString &id : ids)
                if (!m_db->ExecSQL(QStringLiteral("DELETE FROM tbResMonitor WHERE ID=?"), {id}))
                    return false;
            return true;
        });
        if (!ok) {
            // nothing was deleted: every row stays in the grid
            HintBox(QStringLiteral("删除失败！"));
            return false;
        }
        if (m_table)
            OpenTable(m_tableProNo); // the records deleted are read no more
    }
    m_grid->deleteNodes(rows);
    Renumber();
    return true;
}

} // namespace senvara::purchase
