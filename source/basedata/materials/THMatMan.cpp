/*
 * Manages tender materials as grid rows, each mapped to one standard material with a conversion
 * coefficient. Adding, copying, picking and matching change only the grid and set m_modified;
 * SaveMaterials checks the mapping and then writes all rows in one transaction. The grid ties the
 * steps together: an empty thID marks a row not yet saved, and thBZResID holds the mapping that
 * the check and the save read. After a successful save the rows are filled again from their
 * records, which gives new rows their IDs.
 */
#include "basedata/materials/THMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

#include <QHash>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

TTHMatMan::TTHMatMan(QObject *parent) : TLibraryMan(parent) {}
TTHMatMan::~TTHMatMan() = default;

// The condition 1=1 holds for every row, so the text loads the whole table and serves to carry the
// order.
std::unique_ptr<TResourceTable> TTHMatMan::CreateResourceTable() const
{
    return TIoTable::Create<TTHResourceTable>(m_dbOp, QStringLiteral("1=1 ORDER BY ID"));
}

// The condition 1=0 matches no row, so the first call sets up the schema without loading any
// materials.
std::unique_ptr<TResIndexTable> TTHMatMan::CreateIndexTable() const
{
    // The tender materials' table is made with the categories' (the first open of the window).
    TIoTable::Create<TTHResourceTable>(m_dbOp, QStringLiteral("1=0"))->EnsureSchema();
    return TIoTable::Create<TTHResIndexTable>(m_dbOp, QStringLiteral("1=1 ORDER BY SEQ"));
}

void TTHMatMan::SetupMaterialGrid(TdxTreeList &grid) const
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("标书材料"));
    grid.addBand(QStringLiteral("标准材料"));
    const struct {
        const char *caption;
        int band;
        bool shown;
        bool editable;
    } columns[] = {{"ID", 0, false, false},       {"编号", 0, true, true},         {"类别", 0, true, false},
                   {"名称", 0, true, true},       {"规格", 0, true, true},         {"单位", 0, true, true},
                   {"参考价", 0, false, false},   {"备注", 0, false, false},       {"State", 0, false, false},
                   {"不受监控", 0, false, false}, {"单位换算系数", 1, true, true}, {"编号", 1, true, true},
                   {"类别", 1, true, false},      {"名称", 1, true, true},         {"规格", 1, true, true},
                   {"单位", 1, true, false},      {"BZResID", 0, false, false}};
    // Columns are added in TTHColumn order, since the rest of the class addresses cells through
    // that enum. A new column needs its place in both lists.
    for (const auto &c : columns) {
        // Comparing through string_view compares the characters; two plain char pointers would be
        // compared by address.
        TdxTreeListColumn *col = grid.addColumn(QString::fromUtf8(c.caption),
                                                c.caption == std::string_view("单位换算系数") ? TdxColumnKind::Currency
                                                                                              : TdxColumnKind::Text);
        col->setBandIndex(c.band);
        col->setVisible(c.shown);
        col->setReadOnly(!c.editable);
    }
    grid.column(thCoeff)->setTag(1);
    grid.setShowBands(true);
    grid.setOption(aoMultiSelect, true);
    grid.setOption(aoEditing, true);
}

// Writes the standard's cells and its ID together, so the visible texts and the stored mapping
// agree. A null standard empties them all, which removes the mapping.
void TTHMatMan::ShowStandard(TdxTreeListNode *row, const TResRec *s) const
{
    row->setValue(thStdResNo, s ? s->ResNo : QString());
    row->setValue(thStdResType, s ? s->ResType : QString());
    row->setValue(thStdName, s ? s->Name : QString());
    row->setValue(thStdSpec, s ? s->Spec : QString());
    row->setValue(thStdUnt, s ? s->Unt : QString());
    row->setValue(thBZResID, s ? s->ID : QString());
}

// Fills a row from its saved record and attaches the record to it. Does nothing when the material
// is not a TTHResource.
void TTHMatMan::FillMaterialNode(TdxTreeListNode *node, TResource *material) const
{
    auto *m = qobject_cast<TTHResource *>(material);
    if (!node || !m)
        return;
    node->setValue(thID, m->ID);
    node->setValue(thResNo, m->ResNo);
    node->setValue(thResType, m->ResType);
    node->setValue(thName, m->Name);
    node->setValue(thSpec, m->Spec);
    node->setValue(thUnt, m->Unt);
    node->setValue(thPrice, m->Price);
    node->setValue(thRemark, m->Remark);
    node->setValue(thMonitor, MonitorKindText(m->BSKKind));
    node->setValue(thBZResID, m->BZResID);
    TResource *standard = m->BZResID.isEmpty() || !m_standard ? nullptr : m_standard(m->BZResID);
    if (standard) {
        TResRec s;
        ResourceToResRec(*standard, s);
        node->setValue(thCoeff, m->Coeff);
        ShowStandard(node, &s);
    } else {
        // Reached when there is no mapping or its standard cannot be looked up. An unmapped row
        // shows no coefficient; a mapped one keeps its stored coefficient and ID, so a failed
        // lookup does not lose the mapping.
        node->setValue(thCoeff, m->BZResID.isEmpty() ? QVariant() : QVariant(m->Coeff));
    }
    node->setRecord(m);
}

QStringList TTHMatMan::ImportColumns() const
{
    return TLibraryMan::ImportColumns().mid(0, 5);
}

TdxTreeListNode *TTHMatMan::AddRow()
{
    if (!MayRun(QStringLiteral("406")))
        return nullptr;
    if (!m_grid)
        return nullptr;
    if (!FocusedIndex()) {
        HintBox(QStringLiteral("请先选择一个左边的分类！"));
        return nullptr;
    }
    TdxTreeListNode *row = m_grid->add();
    // Only the category name is filled in. The ID stays empty, which tells SaveMaterials to create
    // a record for this row.
    row->setValue(thResType, FocusedIndex()->NodeName);
    m_grid->setFocusedNode(row);
    m_modified = true;
    return row;
}

TdxTreeListNode *TTHMatMan::CopyAddRow()
{
    if (!MayRun(QStringLiteral("406")))
        return nullptr;
    TdxTreeListNode *source = m_grid ? m_grid->focusedNode() : nullptr;
    if (!source)
        return nullptr;
    TdxTreeListNode *row = m_grid->insertBefore(source);
    // thID and thBZResID are left out on purpose: the copy must become a record of its own, and
    // with the ID of the same standard both rows would count as sharing it. Until a standard is
    // picked for the copy, the save check marks it and stops the save.
    for (int c :
         {thResNo, thResType, thName, thSpec, thUnt, thCoeff, thStdResNo, thStdResType, thStdName, thStdSpec, thStdUnt})
        row->setValue(c, source->value(c));
    m_grid->setFocusedNode(row);
    m_modified = true;
    return row;
}

bool TTHMatMan::PickStandard(const TResRec &standard)
{
    TdxTreeListNode *row = m_grid ? m_grid->focusedNode() : nullptr;
    if (!row)
        return false;
    // A coefficient already entered is kept: a row with 2.5 stays at 2.5, while an empty one
    // becomes 1.
    if (row->text(thCoeff).trimmed().isEmpty())
        row->setValue(thCoeff, 1.0);
    ShowStandard(row, &standard);
    m_grid->makeNodeVisible(row);
    m_modified = true;
    return true;
}

void TTHMatMan::AutoMatch(const TStandardFinder &find)
{
    if (!m_grid || !find || m_grid->count() == 0)
        return;
    m_grid->beginUpdate();
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        TResRec s;
        // The finder gets trimmed texts, so stray blanks typed into the grid do not prevent a
        // match. Its result counts only when it returns true; otherwise the row's mapping is
        // cleared.
        const bool found =
            find(row->text(thName).trimmed(), row->text(thSpec).trimmed(), row->text(thUnt).trimmed(), s);
        row->setValue(thCoeff, 1.0);
        ShowStandard(row, found ? &s : nullptr);
    }
    m_grid->endUpdate();
    m_modified = true;
}

bool TTHMatMan::CheckStandardMaterials()
{
    if (!m_grid)
        return false;
    bool clean = true;
    // Remembers the first row seen for each standard ID, so that a later duplicate can mark that
    // row too. With three rows on the same standard, the second marks the first and itself, and
    // the third marks itself and the first again.
    QHash<QString, TdxTreeListNode *> first;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        // Marks of an earlier check are dropped first, so a corrected row loses its colour.
        row->setValue(thState, QString());
        const QString standard = row->text(thBZResID).trimmed();
        if (standard.isEmpty()) {
            row->setValue(thState, NoStandardMark());
            clean = false;
        } else if (TdxTreeListNode *earlier = first.value(standard)) {
            row->setValue(thState, SharedStandardMark());
            earlier->setValue(thState, SharedStandardMark());
            clean = false;
        } else {
            first.insert(standard, row);
        }
    }
    m_grid->refresh();
    return clean;
}

bool TTHMatMan::SaveMaterials()
{
    if (!m_grid || !m_modified)
        return false;
    TResIndex *index = FocusedIndex();
    if (!index) {
        HintBox(QStringLiteral("请选中一个材料类别,再保存！"));
        return false;
    }
    if (!CheckStandardMaterials()) {
        HintBox(QStringLiteral("标记为红色的材料没有对应标准材料\n标记为黄色的材料标准材料重复"));
        return false;
    }
    TResourceTable *table = GetResourceTable();
    if (!table)
        return false;
    // New rows continue after the highest Seq in the focused category: if that is 7, two new rows
    // get 8 and 9.
    int seq = 0;
    for (TResource *m : IndexMaterials(index->ID))
        seq = std::max(seq, m->Seq);
    struct TRowRecord {
        TdxTreeListNode *row;
        TTHResource *record;
    };
    QList<TRowRecord> rows;
    // A failed save keeps the rows as typed: only the records are read again.
    const bool ok = RunInTransaction(*m_dbOp, [&] {
        table->SetBatchFlag(true);
        for (int i = 0; i < m_grid->count(); ++i) {
            TdxTreeListNode *row = m_grid->item(i);
            const QString id = row->text(thID).trimmed();
            // A row whose ID is no longer found in the table is handled like a new one and gets a
            // new record.
            auto *m = id.isEmpty() ? nullptr : qobject_cast<TTHResource *>(table->FindByID(id));
            if (m) {
                // The snapshot must be taken before the typed values are assigned, because
                // CheckModified further down relies on it to tell whether anything changed.
                // Unchanged records are then not saved.
                m->TakeSnapshot();
            } else {
                m = qobject_cast<TTHResource *>(NewMaterial());
                if (!m)
                    return false;
                m->ResIndexID = index->ID;
                m->ResType = index->NodeName;
                m->Seq = ++seq;
            }
            m->PID = QStringLiteral("-1");
            m->ResNo = row->text(thResNo).trimmed();
            m->Name = row->text(thName).trimmed();
            m->Spec = row->text(thSpec).trimmed();
            m->Unt = row->text(thUnt).trimmed();
            bool number = false;
            const double coeff = row->text(thCoeff).trimmed().toDouble(&number);
            // Text that is not a number, an empty cell included, is stored as 0.
            m->Coeff = number ? coeff : 0;
            m->BZResID = row->text(thBZResID).trimmed();
            if (m->SnapshotTaken())
                m->CheckModified();
            if (m->ObjState() != osUnchanged && !m->Save())
                return false;
            // Only collected here. The grid is refilled after the transaction has succeeded, so a
            // rollback leaves no row with the ID of a record that was never stored.
            rows.append({row, m});
        }
        table->SetBatchFlag(false);
        return true;
    });
    if (!ok) {
        // The records may already hold typed values that were rolled back. The rows let go of them
        // before the table is replaced by one read afresh, and m_modified stays set so the save
        // can be tried again.
        for (int i = 0; i < m_grid->count(); ++i)
            m_grid->item(i)->setRecord(nullptr);
        m_resources = CreateResourceTable();
        m_resources->Open();
        HintBox(QStringLiteral("保存失败！"));
        return false;
    }
    NoteOwnSave();
    for (const TRowRecord &r : rows)
        FillMaterialNode(r.row, r.record);
    m_grid->refresh();
    m_modified = false;
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

bool TTHMatMan::DeleteRows()
{
    if (!MayRun(QStringLiteral("407-1")))
        return false;
    const QList<TdxTreeListNode *> rows = ActedRows();
    if (rows.isEmpty() || AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return false;
    QList<TResource *> saved;
    for (TdxTreeListNode *row : rows) {
        // Rows without a material exist only in the grid and are removed at once; the saved ones
        // are collected and deleted together. If there were only unsaved rows, the result is true
        // without touching the database.
        if (TResource *m = MaterialOf(row))
            saved << m;
        else
            m_grid->deleteNode(row);
    }
    return saved.isEmpty() || DeleteMaterialRecords(saved);
}

} // namespace senvara::materials
