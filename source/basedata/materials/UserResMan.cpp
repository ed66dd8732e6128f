/*
 * Maintains the list of materials under one system material, working on the resource table of the
 * library manager it is given. LoadChildMaterials remembers the system material's ID, number and
 * name, and adding, importing, refilling and the search of the current list depend on them. Grid
 * rows hold pointers to the table's records, so the list is rebuilt whenever the library reports
 * reloaded tables. Import rows are checked and saved one at a time inside the library's RunImport,
 * after which ImportMaterials loads the list again.
 */
#include "basedata/materials/UserResMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MatMan.h"
#include "basedata/materials/NewResDlg.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QSet>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

namespace {

// The separator keeps neighbouring fields apart: "AB" with "C" and "A" with "BC" would otherwise
// give the same key. Case matters, and callers trim the table's values first.
QString Key(const QString &resNo, const QString &name, const QString &spec, const QString &unit)
{
    return resNo + QChar(0x1F) + name + QChar(0x1F) + spec + QChar(0x1F) + unit;
}

} // namespace

void SetupUserResGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    // The hidden first column holds the ID. The columns must be added in the order of
    // TUserResColumn, because FillRow writes the cells by those indexes.
    grid.addColumn(QStringLiteral("ResID"))->setVisible(false);
    for (const char *caption : {"编号", "类别", "名称", "规格", "单位"})
        grid.addColumn(QString::fromUtf8(caption));
    grid.addColumn(QStringLiteral("参考价"), TdxColumnKind::Currency)->setTag(1);
    grid.addColumn(QStringLiteral("备注"));
    // Cells are only copies of the record; changes go through the dialog of AlterChildMaterial,
    // which saves them.
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.column(c)->setReadOnly(true);
    grid.setOption(aoMultiSelect, true);
}

TUserResMan::TUserResMan(TMatMan *library, QObject *parent) : QObject(parent), m_library(library)
{
    if (m_library)
        m_library->OnTablesReloaded = [this] { Refill(); };
}

void TUserResMan::SetGrid(TdxTreeList *grid)
{
    // A grid that already has columns keeps them, and null detaches the manager from its grid.
    m_grid = grid;
    if (grid && grid->columnCount() == 0)
        SetupUserResGrid(*grid);
}

TResourceTable *TUserResMan::GetResourceTable() const
{
    return m_library ? m_library->GetResourceTable() : nullptr;
}

void TUserResMan::FillRow(TdxTreeListNode *row, TResource *m) const
{
    row->setValue(ucResID, m->ID);
    row->setValue(ucResNo, m->ResNo);
    row->setValue(ucResType, m->ResType);
    row->setValue(ucName, m->Name);
    row->setValue(ucSpec, m->Spec);
    row->setValue(ucUnt, m->Unt);
    row->setValue(ucPrice, m->Price);
    row->setValue(ucRemark, m->Remark);
    // Altering and deleting get the material back from this pointer. The cells do not follow the
    // record, so the row has to be filled again after a change.
    row->setRecord(m);
}

void TUserResMan::ClearChildMaterials()
{
    m_sysResId.clear();
    m_sysResNo.clear();
    m_sysResName.clear();
    if (m_grid)
        m_grid->clearNodes();
}

// Rows are cleared first so that none keeps a record from before the reload, even when there is no
// system material to load. A search result on display gives way to the full list of the remembered
// system material.
void TUserResMan::Refill()
{
    if (m_grid)
        m_grid->clearNodes();
    if (!m_sysResId.isEmpty())
        LoadChildMaterials(m_sysResId, m_sysResNo, m_sysResName);
}

bool TUserResMan::LoadChildMaterials(const QString &sysResId, const QString &sysResNo, const QString &sysResName)
{
    TResourceTable *table = GetResourceTable();
    if (!m_grid || sysResId.trimmed().isEmpty() || !table)
        return false;
    // Refill and ImportMaterials pass these same members in by reference, so the arguments may be
    // the members themselves; clearing the members before this point would empty the arguments
    // too.
    m_sysResId = sysResId;
    m_sysResNo = sysResNo;
    m_sysResName = sysResName;
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && m->PID == sysResId)
            FillRow(m_grid->add(), m);
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid, true);
    return m_grid->count() > 0;
}

TResource *TUserResMan::AddChildMaterial()
{
    TResourceTable *table = GetResourceTable();
    if (m_sysResId.isEmpty()) {
        HintBox(QStringLiteral("没有选中对应的系统材料！"));
        return nullptr;
    }
    if (!table || !m_grid)
        return nullptr;
    TNewUserResForm dlg;
    dlg.ResourceTable = table;
    dlg.SetResNo(QString());
    dlg.SetCategoryName(m_sysResName);
    if (RunModal(dlg) != QDialog::Accepted)
        return nullptr;
    // Created only after the dialog is accepted, so cancelling leaves no record behind.
    TResource *m = m_library->NewMaterial();
    if (!m)
        return nullptr;
    dlg.GetResource(*m);
    // Set after the dialog has filled the record, so its values cannot replace these. The child
    // belongs to its parent through PID and therefore carries no category. Seq is taken from the
    // whole table, not from this parent's children: a RecordCount of 120 gives 121.
    m->PID = m_sysResId;
    m->ResIndexID.clear();
    m->Seq = table->RecordCount() + 1;
    if (!m->Save()) {
        // A record that could not be saved must leave the table's cache, or later walks over the
        // table could list it.
        table->Uncache(m);
        return nullptr;
    }
    Q_EMIT m_library->MaterialsChanged();
    m_library->WriteLog(QStringLiteral("新增材料"), m->Name + u',' + m->Spec);
    TdxTreeListNode *row = m_grid->add();
    FillRow(row, m);
    m_grid->setFocusedNode(row);
    return m;
}

bool TUserResMan::AlterChildMaterial()
{
    TdxTreeListNode *row = m_grid ? m_grid->focusedNode() : nullptr;
    TResource *m = row ? row->recordAs<TResource>() : nullptr;
    if (!m)
        return false;
    TNewUserResForm dlg;
    dlg.ResourceTable = GetResourceTable();
    dlg.SetResource(m);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    const int disable = m->Disable; // changing a user material never puts a disabled one back into use
    // The snapshot has to precede the dialog's values, since CheckModified needs the earlier state
    // to tell whether anything changed.
    m->TakeSnapshot();
    dlg.GetResource(*m);
    // Put back before CheckModified, so that the dialog's value for it does not count as a change.
    m->Disable = disable;
    m->CheckModified();
    const bool changed = m->ObjState() != osUnchanged;
    // The record already holds the values that failed to save, so the table is read again and the
    // list rebuilt. Neither row nor m may be used after that, hence the immediate return.
    if (changed && !m->Save()) {
        m_library->ReloadResourceTable();
        Refill();
        return false;
    }
    if (changed)
        Q_EMIT m_library->MaterialsChanged();
    m_library->WriteLog(QStringLiteral("修改材料"), m->Name);
    FillRow(row, m);
    m_grid->setFocusedNode(row);
    return true;
}

bool TUserResMan::DeleteChildMaterials()
{
    if (!m_grid || !GetResourceTable())
        return false;
    // Selected rows come first; the focused row stands in only when nothing is selected.
    QList<TdxTreeListNode *> rows = m_grid->selectedNodes();
    if (rows.isEmpty() && m_grid->focusedNode())
        rows << m_grid->focusedNode();
    QList<TResource *> materials;
    for (TdxTreeListNode *row : rows)
        if (auto *m = row->recordAs<TResource>())
            materials << m;
    // The empty list is tested first, so the question is not asked when there is nothing to
    // delete.
    if (materials.isEmpty() || AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return false;
    const bool ok = m_library->DeleteMaterialRecords(materials);
    if (ok)
        for (TdxTreeListNode *row : rows)
            m_grid->deleteNode(row);
    return ok;
}

void TUserResMan::GetSelectedResRecs(TResRecArray &recs) const
{
    FocusedResRecs(m_grid ? m_grid->focusedNode() : nullptr, recs);
}

// Filters the table into the grid without changing the remembered system material, so a material
// added after a search of everything still goes under that one. Case is ignored, and a blank text
// lists the whole scope.
void TUserResMan::Search(const QString &text, bool all)
{
    TResourceTable *table = GetResourceTable();
    if (!m_grid || !table)
        return;
    const QString t = text.trimmed().toUpper();
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true)) {
        auto *m = qobject_cast<TResource *>(o);
        // The wide search takes materials under whatever parent and leaves out those whose PID is
        // "-1"; the narrow one takes only children of the remembered system material.
        if (!m || (all ? m->PID == QStringLiteral("-1") : m->PID != m_sysResId))
            continue;
        if (t.isEmpty() || m->ResNo.toUpper().contains(t) || m->Name.toUpper().contains(t))
            FillRow(m_grid->add(), m);
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid, true);
}

// The counter goes in as the last number used and comes out as the one just tried. With system
// number S01 and counter 0 the first try is S010001; if that is taken, S010002 is returned and the
// counter is 2. From 10000 on the number simply grows longer.
QString TUserResMan::NextChildNo(int &counter) const
{
    QSet<QString> taken;
    if (TResourceTable *table = GetResourceTable())
        for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
            if (auto *m = qobject_cast<TResource *>(o))
                taken.insert(m->ResNo);
    QString number;
    do {
        ++counter;
        number = m_sysResNo + QString::number(counter).rightJustified(4, QLatin1Char('0'));
    } while (taken.contains(number) && counter < 10000000);
    return number;
}

TImportResult TUserResMan::ImportMaterials()
{
    if (!m_grid || !GetResourceTable())
        return {};
    if (m_sysResId.isEmpty()) {
        HintBox(QStringLiteral("请选中对应的系统材料再导入!"));
        return {};
    }
    // The qualified call takes TLibraryMan's own column list, whatever TMatMan may override.
    auto rows = AskSheetRows(MaterialSheetFields(m_library->TLibraryMan::ImportColumns()),
                             QStringLiteral("导入材料到当前节点下"));
    if (!rows || rows->RecordCount() == 0)
        return {};
    const TImportResult result = ImportRows(*rows);
    LoadChildMaterials(m_sysResId, m_sysResNo, m_sysResName);
    HintBox(TLibraryMan::ImportResultText(result, QStringLiteral("材料")));
    return result;
}

TImportResult TUserResMan::ImportRows(TDataSet &rows)
{
    TResourceTable *table = GetResourceTable();
    if (!table || m_sysResId.isEmpty())
        return {};
    // Duplicates are looked for in the whole library, not just under this system material. The
    // counter starts at the highest Seq among this parent's children: with 3 and 7 the first row
    // without a number tries 8.
    QSet<QString> keys;
    int counter = 0;
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o)) {
            keys.insert(Key(m->ResNo.trimmed(), m->Name.trimmed(), m->Spec.trimmed(), m->Unt.trimmed()));
            if (m->PID == m_sysResId)
                counter = std::max(counter, m->Seq);
        }
    const QString sysResId = m_sysResId, sysResName = m_sysResName;
    using TRowOutcome = TLibraryMan::TRowOutcome;
    return m_library->RunImport(rows, QStringLiteral("材料名称"), table, [&](const TDataSet &row, QString &duplicate) {
        const TSheetMaterial sheet = TSheetMaterial::Read(row);
        if (keys.contains(Key(sheet.ResNo, sheet.Name, sheet.Spec, sheet.Unit))) {
            duplicate = sheet.DuplicateLine();
            return TRowOutcome::Duplicate;
        }
        // The counter moves on for either kind of row, so Seq keeps rising. From 7, a row without
        // a number gets a number ending in 0008 and Seq 8 if that is free; a row with its own
        // number then gets Seq 9.
        const QString number = sheet.ResNo.isEmpty() ? NextChildNo(counter) : sheet.ResNo;
        if (!sheet.ResNo.isEmpty())
            ++counter;
        TResource *m = m_library->NewMaterial();
        if (!m)
            return TRowOutcome::Failed;
        // The sheet's values go in first, so the parent, the type and the number set below take
        // precedence over them.
        sheet.CopyTo(*m);
        m->PID = sysResId;
        m->ResIndexID.clear();
        m->ResType = sysResName;
        m->ResNo = number;
        m->Seq = counter;
        if (!m->Save())
            return TRowOutcome::Failed;
        // Added only after a successful save, so a failed row does not turn a later one into a
        // duplicate. The key uses the number actually given.
        keys.insert(Key(number, sheet.Name, sheet.Spec, sheet.Unit));
        return TRowOutcome::Imported;
    });
}

bool TUserResMan::ExportMaterials()
{
    return m_grid && toolkit::ExportGridToExcel(m_grid);
}

} // namespace senvara::materials
