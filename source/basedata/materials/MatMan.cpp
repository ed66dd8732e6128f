/*
 * Runs the add, copy, alter and lookup work on library materials, their further units and the
 * category for user-supplied materials. The add and alter paths go through RunDialog, which leaves
 * the typed values in a detached TResource, so a library record changes only after the user has
 * accepted. New materials then pass through SaveNew, which makes the record, stores it and emits
 * MaterialsChanged, while AlterMaterial saves by itself against the state it read earlier.
 * Document lines come in by number through SupplementMat, which looks the number up and can fall
 * back to the same dialog.
 */
#include "basedata/materials/MatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/materials/ResUsage.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

TMatMan::TMatMan(QObject *parent) : TLibraryMan(parent) {}
TMatMan::~TMatMan() = default;

void TMatMan::SetupMaterialGrid(TdxTreeList &grid) const
{
    // The columns must be added in the order of TMatColumn, because FillMaterialNode addresses
    // them by those values: the five captions give 0 to 4, the price is 5, the remark 6, and the
    // hidden columns 7 and 8. A caption inserted here without a matching enum entry shifts every
    // later value.
    grid.clearColumns();
    for (const char *caption : {"编号", "类别", "名称", "规格", "单位"})
        grid.addColumn(QString::fromUtf8(caption));
    grid.addColumn(QStringLiteral("参考价"), TdxColumnKind::Currency)->setTag(1);
    grid.addColumn(QStringLiteral("备注"));
    grid.addColumn(QStringLiteral("State"))->setVisible(false);
    grid.addColumn(QStringLiteral("不受监控"))->setVisible(false);
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.column(c)->setReadOnly(true);
    grid.setOption(aoMultiSelect, true);
    grid.setOption(aoRowSelect, true);
}

// Writes every column but mcState, so refilling a row after an edit leaves what that hidden column
// held.
void TMatMan::FillMaterialNode(TdxTreeListNode *node, TResource *m) const
{
    if (!node || !m)
        return;
    node->setValue(mcResNo, m->ResNo);
    node->setValue(mcResType, m->ResType);
    node->setValue(mcName, m->Name);
    node->setValue(mcSpec, m->Spec);
    node->setValue(mcUnt, m->Unt);
    node->setValue(mcPrice, m->Price);
    node->setValue(mcRemark, m->Remark);
    node->setValue(mcMonitor, MonitorKindText(m->BSKKind));
    node->setRecord(m);
}

TResource *TMatMan::FindMaterial(const QString &id)
{
    if (id.trimmed().isEmpty())
        return nullptr;
    // A null answer from the lookup is not final; the search then goes on in the table.
    if (m_cacheLookup)
        if (TResource *m = m_cacheLookup(id))
            return m;
    // a material another clerk added since the table was read is asked of the database
    TResourceTable *table = GetResourceTable();
    return table ? qobject_cast<TResource *>(table->FetchByID(id)) : nullptr;
}

// ---- the material dialog ----------------------------------------------------------------------------------------

bool TMatMan::RunDialog(TResIndex *, const QString &indexId, const QString &indexName, TResource *material,
                        const QString &resNo, const TResRec *fill, TResource &into)
{
    // The material table is required, whereas a missing category table only leaves the dialog's
    // tree without data.
    TResourceTable *table = GetResourceTable();
    TResIndexTable *categories = GetResIndexTable();
    if (!table)
        return false;
    TNewResForm dlg;
    dlg.ResourceTable = table;
    dlg.OfferUnits(UnitsInUse(table)); // what clerks typed before is offered again
    dlg.LoadIndexTree(categories ? categories->DataSet() : nullptr, indexId, indexName);
    // the category a material needs can be made from the dialog, which keeps what was typed meanwhile
    if (MayAddIndex())
        dlg.MakeCategory = [this]() -> std::optional<TNewResForm::TMadeCategory> {
            const TResIndex *c = AddTopIndexWithDialog();
            if (!c)
                return std::nullopt;
            return TNewResForm::TMadeCategory{c->ID, c->NodeName};
        };
    // For an existing material resNo is ignored, since the number comes from the record itself.
    if (material)
        dlg.SetResource(material);
    else
        dlg.SetFixedResNo(resNo);
    // Applied after the number was set. CopyAddMaterial therefore puts the new number into the
    // record as well, so that the source's number cannot come back here.
    if (fill)
        dlg.SetResRec(*fill);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Starting from a full copy matters because AlterMaterial copies the entry back as a whole:
    // fields GetResource does not set would otherwise reach the material blank.
    if (material) // the values go into the material only once the caller agreed
        into.CopyFrom(*material);
    dlg.GetResource(into);
    // Without a category from the dialog the caller's one is used, which may itself be empty when
    // no tree node was given.
    if (into.ResIndexID.isEmpty())
        into.ResIndexID = indexId;
    return true;
}

TResource *TMatMan::SaveNew(TResource &entry, int seq)
{
    TResource *m = NewMaterial();
    if (!m)
        return nullptr;
    // The new record's own identifier is kept aside and put back after CopyFrom, so whatever ID
    // the dialog entry carries cannot replace it.
    const QString id = m->ID;
    m->CopyFrom(entry);
    m->ID = id;
    m->PID = QStringLiteral("-1");
    m->Seq = seq;
    m->SetObjState(osNew);
    if (!SaveMaterialChecked(*m, true)) {
        // The record was never stored; left in the table it could still turn up in later lookups.
        GetResourceTable()->Uncache(m);
        return nullptr;
    }
    Q_EMIT MaterialsChanged();
    return m;
}

void TMatMan::ShowNewRow(TResource *m)
{
    if (!m_grid)
        return;
    // The row is filled before it gets the focus, so a focus handler that reads the row's record
    // finds the material there.
    TdxTreeListNode *row = m_grid->add();
    FillMaterialNode(row, m);
    m_grid->clearSelection();
    m_grid->setFocusedNode(row);
    row->setSelected(true);
    toolkit::PrepareTreeList(m_grid, true);
}

TResource *TMatMan::AddMaterial(TdxTreeListNode *indexNode)
{
    if (!MayRun(QStringLiteral("406")))
        return nullptr;
    TResIndex *c = IndexOf(indexNode);
    const QString id = c ? c->ID : QString(), name = c ? c->NodeName : QString();
    TResource entry;
    if (!RunDialog(c, id, name, nullptr, NewResNo(id), nullptr, entry))
        return nullptr;
    // The sequence follows the listed rows: with 12 rows the new material gets 13, and without a
    // grid it gets 1.
    TResource *m = SaveNew(entry, (m_grid ? m_grid->count() : 0) + 1);
    if (!m)
        return nullptr;
    WriteLog(QStringLiteral("新增材料"), m->Name);
    ShowNewRow(m);
    return m;
}

TResource *TMatMan::CopyAddMaterial(TdxTreeListNode *indexNode, TdxTreeListNode *materialRow)
{
    if (!MayRun(QStringLiteral("406")))
        return nullptr;
    TResource *source = MaterialOf(materialRow);
    if (!source)
        return nullptr;
    TResIndex *c = IndexOf(indexNode);
    const QString id = c ? c->ID : QString(), name = c ? c->NodeName : QString();
    TResRec rec;
    ResourceToResRec(*source, rec);
    // The number is proposed for the category of the tree node, which need not be the source's
    // category, and replaces the source's number in the record.
    const QString number = NewResNo(id);
    rec.ResNo = number;
    TResource entry;
    if (!RunDialog(c, id, name, nullptr, number, &rec, entry))
        return nullptr;
    TResource *m = SaveNew(entry, GetResourceTable()->RecordCount() + 1);
    if (!m)
        return nullptr;
    WriteLog(QStringLiteral("新增材料"), m->Name + u',' + m->Spec);
    ShowNewRow(m);
    return m;
}

bool TMatMan::AlterMaterial(TdxTreeListNode *materialRow)
{
    if (!MayRun(QStringLiteral("407")))
        return false;
    TResource *m = MaterialOf(materialRow);
    if (!m)
        return false;
    TResIndexTable *categories = GetResIndexTable();
    auto *c = categories ? qobject_cast<TResIndex *>(categories->FindByID(m->ResIndexID)) : nullptr;
    TResource entry;
    if (!RunDialog(c, m->ResIndexID, c ? c->NodeName : QString(), m, QString(), nullptr, entry))
        return false;
    try {
        // Asked after the dialog but before anything is copied, so answering no leaves the
        // material untouched. When the check itself fails, the edit is given up rather than saved
        // without the question.
        if (DbOp() && TResUsageRegistry::IsUsed(*DbOp(), m->ID) &&
            AskBox(QStringLiteral("此材料在单据中已使用，确定继续操作？")) == mrNo)
            return false;
    } catch (const EDatabaseError &e) {
        ErrorBox(QStringLiteral("无法检查材料是否已使用！\n") + e.message());
        return false;
    }
    // the material as the dialog was shown it: the save is held against it
    const std::unique_ptr<TResource> asRead = m->CloneAs<TResource>();
    // The snapshot has to precede CopyFrom, because CheckModified needs the old values to tell
    // whether anything changed. An edit without changes ends as osUnchanged and returns true with
    // no write, signal or log entry.
    m->TakeSnapshot();
    const QString id = m->ID;
    m->CopyFrom(entry);
    m->ID = id;
    m->CheckModified();
    if (m->ObjState() == osUnchanged)
        return true;
    if (!SaveMaterialChecked(*m, false, asRead.get())) {
        // By now the record holds the typed values that were not stored, so the table is read
        // again.
        ReloadResourceTable();
        return false;
    }
    MaterialWritten(*m, false);
    Q_EMIT MaterialsChanged();
    WriteLog(QStringLiteral("修改材料"), m->Name);
    if (m_grid && materialRow->grid() == m_grid) {
        FillMaterialNode(materialRow, m);
        m_grid->setFocusedNode(materialRow);
    }
    return true;
}

TResource *TMatMan::AddMaterialUnder(TResIndex *index)
{
    TResource entry;
    if (!RunDialog(index, index ? index->ID : QString(), index ? index->NodeName : QString(), nullptr, QString(),
                   nullptr, entry))
        return nullptr;
    TResource *m = SaveNew(entry, GetResourceTable()->RecordCount() + 1);
    if (m)
        WriteLog(QStringLiteral("新增材料"), m->Name + u',' + m->Spec);
    return m;
}

bool TMatMan::AddMaterialFromRec(TResIndex *index, TResRec &rec)
{
    TResource entry;
    if (!RunDialog(index, index ? index->ID : QString(), index ? index->NodeName : QString(), nullptr, rec.ResNo, &rec,
                   entry))
        return false;
    TResource *m = SaveNew(entry, GetResourceTable()->RecordCount() + 1);
    if (!m)
        return false;
    // Only a stored material is written back, which gives the caller's line the new identifier; on
    // cancel or failure the line stays as it was.
    ResourceToResRec(*m, rec);
    WriteLog(QStringLiteral("新增材料"), m->Name);
    return true;
}

TResIndex *TMatMan::GetUserIndex()
{
    TResIndexTable *table = GetResIndexTable();
    if (!table)
        return nullptr;
    // The name is tried before the identifier, so a category of this name serves even under
    // another ID. The search for USER001 then catches one that was renamed, and a second record
    // with that ID is not made.
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *c = qobject_cast<TResIndex *>(o); c && c->NodeName == QStringLiteral("用户补充材料"))
            return c;
    if (auto *c = qobject_cast<TResIndex *>(table->FindByID(QStringLiteral("USER001"))))
        return c;
    auto *c = qobject_cast<TResIndex *>(table->NewRecord(QStringLiteral("USER001")));
    if (!c)
        return nullptr;
    c->SetObjState(osNew);
    c->ParentID = QStringLiteral("-1");
    c->NodeID = QStringLiteral("USER001");
    c->NodeName = QStringLiteral("用户补充材料");
    if (!c->Save()) {
        // Otherwise the next call would find the unstored category by its identifier and file
        // materials under it.
        table->Uncache(c);
        return nullptr;
    }
    return c;
}

// ---- further units ------------------------------------------------------------------------------------------------

TResConvertUnitsTable *TMatMan::GetConvertUnitsTable()
{
    // The open table is reused; an inactive one is replaced by a fresh table.
    if (m_units && m_units->Active())
        return m_units.get();
    if (!DbOp() || !DbOp()->IsConnected())
        return nullptr;
    m_units = TIoTable::Create<TResConvertUnitsTable>(DbOp());
    m_units->Open();
    return m_units.get();
}

QList<TResConvertUnits *> TMatMan::ConvertUnitsOf(const QString &resId)
{
    QList<TResConvertUnits *> units;
    // A blank identifier gives an empty list instead of matching units whose ResID is empty.
    TResConvertUnitsTable *table = GetConvertUnitsTable();
    if (!table || resId.trimmed().isEmpty())
        return units;
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *u = qobject_cast<TResConvertUnits *>(o); u && u->ResID == resId)
            units << u;
    return units;
}

TResConvertUnits *TMatMan::NewConvertUnit(const QString &resId)
{
    TResConvertUnitsTable *table = GetConvertUnitsTable();
    auto *u = table ? qobject_cast<TResConvertUnits *>(table->NewRecord(NewObjectID())) : nullptr;
    if (u) {
        u->SetObjState(osNew);
        u->ResID = resId;
    }
    return u;
}

bool TMatMan::SaveConvertUnit(TResConvertUnits *unit, const QString &materialName)
{
    if (!unit || !DbOp())
        return false;
    // After a failure the whole table is dropped, so unit pointers taken earlier must be fetched
    // again through ConvertUnitsOf.
    if (!RunInTransaction(*DbOp(), [unit] { return unit->Save(); })) {
        m_units.reset(); // read again: the record may hold what was not stored
        return false;
    }
    NoteOwnSave();
    WriteLog(QStringLiteral("修改单位换算"), materialName + u':' + unit->UntName);
    return true;
}

bool TMatMan::DeleteConvertUnit(TResConvertUnits *unit)
{
    if (!unit)
        return false;
    // The log text is built before the delete, after which the record's fields should not be
    // relied on.
    const QString content = unit->ResID + u':' + unit->UntName;
    unit->SetObjState(osDeleted);
    if (!unit->Delete())
        return false;
    WriteLog(QStringLiteral("删除单位换算"), content);
    return true;
}

// ---- number lookups ---------------------------------------------------------------------------------------------

void TMatMan::GetResRecToResNo(QObject *, const QString &resNo, TResRec &rec)
{
    // Clearing comes first, so resNo must not refer to the same record's ResNo. SupplementMat
    // passes a separate record, which also keeps the typed line for the dialog.
    rec.Clear();
    if (resNo.trimmed().isEmpty())
        return;
    if (m_numberLookup && m_numberLookup(resNo, rec))
        return;
    TResourceTable *table = GetResourceTable();
    if (!table || !table->Locate(QStringLiteral("RESNO"), resNo))
        return;
    if (auto *m = qobject_cast<TResource *>(table->CurrentRecord()))
        ResourceToResRec(*m, rec);
}

bool TMatMan::SupplementMat(QObject *sender, TResRec &rec)
{
    if (!rec.ResNo.trimmed().isEmpty()) {
        TResRec found;
        GetResRecToResNo(sender, rec.ResNo, found);
        // A number that yields an identifier is resolved to the full material, and the line is
        // filled from that.
        if (TResource *m = found.ID.isEmpty() ? nullptr : FindMaterial(found.ID)) {
            ResourceToResRec(*m, rec);
            return true;
        }
        if (AskBox(QStringLiteral("材料编码为:") + rec.ResNo + QStringLiteral("的，材料不存在，是否补充？")) != mrYes)
            return false;
    }
    // Should the user category not be available, the null index simply lets the category be chosen
    // in the dialog.
    if (!AddMaterialFromRec(GetUserIndex(), rec))
        return false;
    HintBox(QStringLiteral("补充材料"));
    return true;
}

} // namespace senvara::materials
