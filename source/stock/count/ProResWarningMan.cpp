/*
 * Lists a project's stock per material beside its lower and upper limit, colours rows by their
 * warning state and stores edited limits. Free functions do the work on a database and a grid
 * passed in; TProResWarningMan adds the open project, the material library, the user's messages
 * and the search position. Rows carry the hidden ID of their stored level, which LoadWarningList
 * fills and SaveWarningLevels uses to find the record again. SetListGrid must bind a grid before
 * loading, saving or searching has an effect.
 */
#include "stock/count/ProResWarningMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/count/CountRules.h"
#include "stock/count/WarningTables.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::count {

void SetupWarningGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    const char *captions[wcCount] = {"序号",     "材料编号", "材料名称", "规格",  "单位",  "剩余数量",
                                     "下限数量", "上限数量", "应补数量", "RESID", "WarnID"};
    // By caption order the numeric columns are 5 to 7 (stock, lower and upper limit). Those before
    // 6 are read-only, which matches the rule in OnEditing.
    for (int c = 0; c < wcCount; ++c) {
        // 应补数量 is blank for a material that needs nothing: a text column
        const bool numeric = c >= wcResQty && c < wcAddQty;
        TdxTreeListColumn *col =
            grid.addColumn(QString::fromUtf8(captions[c]), numeric ? TdxColumnKind::Currency : TdxColumnKind::Text);
        if (numeric) {
            col->setDecimalPlaces(3);
            col->setTag(1);
        }
        col->setReadOnly(c < wcWarnQty);
    }
    grid.column(wcAddQty)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid.column(wcAddQty)->setTag(1);
    grid.column(wcResID)->setVisible(false);
    grid.column(wcWarnID)->setVisible(false);
    grid.OnEditing = [](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) { allow = column > wcResQty; };
    // A warning colour goes over the selection too; the shading of every second row is left off a
    // selected one.
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        const QColor colour =
            WarnColour(WarnStateOf(node->number(wcResQty), node->number(wcWarnQty), node->number(wcLimitQty)));
        if (colour.isValid())
            style.background = colour;
        else if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

bool LoadWarningList(TIntfDbOp &db, const QString &proNo, bool onlyWithLevels, TdxTreeList &grid,
                     const TMaterialLookup &lookup)
{
    if (!db.TableExists(QStringLiteral("tbProStock")))
        return false;
    // The join below needs the level table, which a database may not have yet.
    TIoTable::Create<TProStockWarningTable>(&db)->EnsureSchema();
    // Stock is summed to one row per material, so stock rows of 30 and 12 show as 42. The project
    // test for levels stands in the join condition: in a WHERE clause it would drop materials
    // without a stored level, which here come through with null limits, read as 0, and an empty
    // ID.
    auto rows = db.OpenQuery(
        QStringLiteral("SELECT A.RESID,A.QUANTITY,B.ID AS WARNID,B.WARNQTY,B.HQTY FROM "
                       "(SELECT RESID,SUM(QUANTITY) AS QUANTITY FROM tbProStock WHERE PRONO=? GROUP BY RESID) A "
                       "LEFT JOIN tbProStockWarning B ON A.RESID=B.RESID AND B.PRONO=? ORDER BY A.RESID"),
        {proNo, proNo});
    if (!rows)
        return false;
    // Rows are cleared after the query has succeeded, so a failed one leaves the old list on show.
    grid.beginUpdate();
    grid.clearNodes();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const double lower = rows->Value(QStringLiteral("WARNQTY")).toDouble();
        // The filter looks at the lower limit alone; a material with just an upper limit is left
        // out.
        if (onlyWithLevels && IsZeroQuantity(lower))
            continue;
        const QString resId = rows->Value(QStringLiteral("RESID")).toString();
        const double remaining = rows->Value(QStringLiteral("QUANTITY")).toDouble();
        TdxTreeListNode *node = grid.add();
        node->setValue(wcResID, resId);
        node->setValue(wcResQty, remaining);
        node->setValue(wcWarnQty, lower);
        node->setValue(wcLimitQty, rows->Value(QStringLiteral("HQTY")).toDouble());
        const auto need = ReplenishQuantity(remaining, lower);
        node->setValue(wcAddQty, need ? QString::number(*need, 'f', 3) : QString());
        node->setValue(wcWarnID, rows->Value(QStringLiteral("WARNID")).toString());
        const TMaterialTexts m = lookup ? lookup(resId) : TMaterialTexts{};
        node->setValue(wcResCode, m.ResNo);
        node->setValue(wcName, m.Name);
        node->setValue(wcSpec, m.Spec);
        node->setValue(wcUnt, m.Unt);
        // The count includes the row just added, so numbers run 1, 2, 3 without gaps for filtered
        // materials.
        node->setValue(wcSeq, grid.count());
    }
    grid.endUpdate();
    toolkit::PrepareTreeList(&grid);
    return true;
}

// Stores the grid's rows in one transaction, also those whose limits are 0; materials the filter
// left out of the grid are not touched.
bool SaveWarningLevels(TIntfDbOp &db, const QString &proNo, TdxTreeList &grid)
{
    if (proNo.trimmed().isEmpty())
        return false;
    auto table = TIoTable::Create<TProStockWarningTable>(&db, QStringLiteral("PRONO=?"), QVariantList{proNo});
    table->Open();
    const QDateTime today(toolkit::GetServerDateTime(&db, false));
    // New IDs wait here until the commit. Put into the grid at once, they would after a rollback
    // name records that do not exist.
    QStringList newIds(grid.count());
    try {
        db.BeginTrans();
        for (int i = 0; i < grid.count(); ++i) {
            TdxTreeListNode *node = grid.item(i);
            const QString resId = node->text(wcResID).trimmed();
            // When the ID finds no record, the search goes on by material and then to a new
            // record, so a level stored already is not doubled.
            auto *rec = qobject_cast<TProStockWarning *>(table->FindByID(node->text(wcWarnID).trimmed()));
            // A level another client stored meanwhile is the material's row too.
            if (!rec && table->Locate(QStringLiteral("RESID"), resId))
                rec = qobject_cast<TProStockWarning *>(table->CurrentRecord());
            if (!rec) {
                rec = table->NewRecordAs<TProStockWarning>();
                newIds[i] = rec->ID;
            }
            rec->ProNo = proNo;
            rec->ResID = resId;
            rec->WarnQty = node->number(wcWarnQty);
            rec->HQty = node->number(wcLimitQty);
            rec->PrepareAddQty = node->number(wcAddQty);
            rec->LastDate = today;
            if (!rec->Save())
                throw EAbort{};
        }
        if (!db.CommitTrans())
            return false;
    } catch (const EAbort &) {
        if (db.InTransaction())
            db.RollbackTrans();
        return false;
    } catch (const EDatabaseError &e) {
        if (db.InTransaction())
            db.RollbackTrans();
        else
            ErrorBox(e.message());
        return false;
    }
    for (int i = 0; i < grid.count(); ++i)
        if (!newIds[i].isEmpty())
            grid.item(i)->setValue(wcWarnID, newIds[i]);
    return true;
}

// Searches the text columns from number to unit, case-sensitive, and returns the first matching
// row at or after from, or -1. column is written only on a match.
int FindWarningRow(const TdxTreeList &grid, const QString &text, int from, int *column)
{
    if (text.isEmpty())
        return -1;
    for (int i = std::max(from, 0); i < grid.count(); ++i) {
        for (int c = wcSeq; c <= wcUnt; ++c) {
            if (grid.item(i)->text(c).contains(text)) {
                if (column)
                    *column = c;
                return i;
            }
        }
    }
    return -1;
}

TProResWarningMan::TProResWarningMan(shell::TDocumentMan &workspace, QObject *parent)
    : TWorkspaceManager(workspace, parent)
{}

void TProResWarningMan::SetListGrid(TdxTreeList *grid)
{
    m_grid = grid;
    if (grid)
        SetupWarningGrid(*grid);
}

QString TProResWarningMan::ProjectNo() const
{
    return Project() ? Project()->ProNo : QString();
}

bool TProResWarningMan::LoadList(bool onlyWithLevels)
{
    // A new list makes the old position meaningless, so the search starts at the top again.
    m_lastFound = -1;
    if (!m_grid || !Workspace().DbOp() || ProjectNo().isEmpty())
        return false;
    shell::TDocumentMan &ws = Workspace();
    // Capturing by reference is enough because LoadWarningList calls the lookup only while it
    // runs.
    return LoadWarningList(*ws.DbOp(), ProjectNo(), onlyWithLevels, *m_grid, [&ws](const QString &resId) {
        TMaterialTexts t;
        if (const materials::TResource *r = ws.FindMaterial(resId))
            t = TMaterialTexts{r->ResNo, r->Name, r->Spec, r->Unt};
        return t;
    });
}

bool TProResWarningMan::SaveLevels()
{
    if (!m_grid || !Workspace().DbOp())
        return false;
    if (ProjectNo().isEmpty()) {
        HintBox(QStringLiteral("请先打开工程！"));
        return false;
    }
    if (!SaveWarningLevels(*Workspace().DbOp(), ProjectNo(), *m_grid)) {
        HintBox(QStringLiteral("保存失败！"));
        return false;
    }
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

void TProResWarningMan::SearchNext(const QString &text)
{
    if (!m_grid || text.isEmpty())
        return;
    int column = 0;
    // With matches in rows 2 and 7, successive calls start at 0, 3 and 8 and find 2, 7 and
    // nothing. The miss stores -1, so the call after it starts at 0 again.
    const int row = FindWarningRow(*m_grid, text, m_lastFound + 1, &column);
    m_lastFound = row;
    if (row < 0)
        return;
    m_grid->clearSelection();
    TdxTreeListNode *node = m_grid->item(row);
    node->setSelected(true);
    m_grid->setFocusedNode(node);
    m_grid->setFocusedColumn(column);
    m_grid->makeNodeVisible(node);
}

} // namespace senvara::count
