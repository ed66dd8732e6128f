#include "cloud/CloudImport.h"

#include "DB/Engine/ChangeCounts.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/LibraryMan.h"
#include "basedata/materials/ResUsage.h"
#include "basedata/organisation/CategoryTree.h"
#include "platform/data/DataSet.h"
#include "toolkit/DocRoutines.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

using namespace senvara::db;
using namespace senvara::materials;

namespace senvara::cloud {

namespace {

QString Key(const TResource &m)
{
    return TLibraryMan::MaterialKey(m.Name, m.Spec, m.Unt);
}

// A local category as the import uses it: where it is and the name its materials carry.
struct TLocalCategory {
    QString ID;
    QString Name;
};

} // namespace

TCloudLibraryImport::TCloudLibraryImport(TLibraryMan &cloud, TLibraryMan &local) : m_cloud(cloud), m_local(local) {}

TCloudImportResult TCloudLibraryImport::Run(const QList<TResource *> &materials)
{
    TCloudImportResult r;
    r.Total = int(materials.size());
    TIntfDbOp *db = m_local.DbOp();
    TResourceTable *localTable = m_local.GetResourceTable();
    TResIndexTable *localCats = m_local.GetResIndexTable();
    TResIndexTable *cloudCats = m_cloud.GetResIndexTable();
    if (!db || !localTable || !localCats || !cloudCats) {
        r.Failed = true;
        r.Error = QStringLiteral("材料库无法打开！");
        return r;
    }

    // ---- what the cloud's categories are
    QHash<QString, TResIndex *> cloudById;
    for (TIoObject *o = cloudCats->FirstRecord(true); o; o = cloudCats->NextRecord(true))
        if (auto *c = qobject_cast<TResIndex *>(o))
            cloudById.insert(c->ID, c);

    // ---- every material's category path (top first), checked before anything is written
    const int numberWidth = localCats->FieldSize(QStringLiteral("NODEID"));
    QHash<QString, QList<TResIndex *>> paths; // cloud category ID -> path
    for (const TResource *m : materials) {
        if (paths.contains(m->ResIndexID))
            continue;
        QList<TResIndex *> path;
        QSet<QString> seen;
        for (TResIndex *c = cloudById.value(m->ResIndexID); c && !seen.contains(c->ID);
             c = cloudById.value(c->ParentID)) {
            seen.insert(c->ID);
            path.prepend(c);
        }
        if (path.isEmpty()) {
            r.Failed = true;
            r.Error = QStringLiteral("材料“%1”的分类在云材料库中不存在，没有导入任何材料！").arg(m->Name);
            return r;
        }
        for (const TResIndex *c : path)
            if (c->NodeID.trimmed().isEmpty() || (numberWidth > 0 && c->NodeID.trimmed().size() > numberWidth)) {
                r.Failed = true;
                r.Error = QStringLiteral("云材料分类“%1”的编号“%2”不能用作本地分类编号，没有导入任何材料！")
                              .arg(c->NodeName, c->NodeID);
                return r;
            }
        paths.insert(m->ResIndexID, path);
    }

    // What the local library holds is read inside the batch's transaction, under the library's lock (as its own
    // import and its dialog check): what another workstation stored after this library was read counts as there, so
    // its materials are duplicates, its numbers taken and its categories found, and none is made twice. A later batch
    // reads it again only when the materials' change counter says that someone else wrote since this import's last
    // commit (the counter moves once per committed transaction that wrote materials or categories).
    QHash<QString, TLocalCategory> localByNumber;
    QHash<QString, int> children; // local parent ID -> number of sub-categories
    QSet<QString> keys, numbers;
    QHash<QString, int> seq; // local category ID -> greatest Seq of its materials
    const auto readLocal = [&] {
        const TLibraryMan::TStoredMaterials stored = m_local.ReadStoredMaterials();
        keys = stored.Keys;
        numbers = stored.Numbers;
        for (auto it = stored.Seq.cbegin(); it != stored.Seq.cend(); ++it)
            seq[it.key()] = std::max(seq.value(it.key()), it.value());
        std::unique_ptr<platform::TDataSet> ds = db->OpenQuery(
            QStringLiteral("SELECT ID, PARENTID, NODEID, NODENAME FROM %1").arg(localCats->GetTableName()));
        if (!ds)
            throw EDatabaseError(QStringLiteral("无法读取材料分类！"));
        localByNumber.clear();
        children.clear();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            localByNumber.insert(ds->Value(2).toString().trimmed(),
                                 TLocalCategory{ds->Value(0).toString(), ds->Value(3).toString()});
            ++children[ds->Value(1).toString()];
        }
    };

    // ---- the batches
    QStringList addedMaterials, addedCategories, duplicates;
    QHash<QString, QString> lastAuto; // local category ID -> the last number given to a blank one
    // The local category of a cloud category path, made when missing (inside the batch's transaction).
    const auto localCategory = [&](const QList<TResIndex *> &path) -> std::optional<TLocalCategory> {
        std::optional<TLocalCategory> parent;
        for (const TResIndex *c : path) {
            const QString number = c->NodeID.trimmed();
            auto found = localByNumber.constFind(number);
            if (found == localByNumber.cend()) {
                auto *made = localCats->NewRecordAs<TResIndex>(NewObjectID());
                made->SetObjState(osNew);
                made->ParentID = parent ? parent->ID : organisation::TopCategoryID();
                made->NodeID = number;
                made->NodeName = c->NodeName.trimmed();
                made->Seq = ++children[made->ParentID];
                if (!made->Save())
                    return std::nullopt;
                found = localByNumber.insert(number, TLocalCategory{made->ID, made->NodeName});
                addedCategories << made->ID;
            }
            parent = *found;
        }
        return parent;
    };
    // The cloud's number while the local library does not use it, else the next free one of its form; a blank
    // one numbered as the local library numbers a new material of the category.
    const auto freeNumber = [&](const QString &wanted, const QString &categoryId) {
        QString number = wanted;
        if (number.isEmpty()) {
            const QString last = lastAuto.value(categoryId);
            number = last.isEmpty() ? m_local.NewResNo(categoryId) : TLibraryMan::IncrementResNo(last);
        }
        for (int tries = 0; tries < 100000 && numbers.contains(number); ++tries)
            number = TLibraryMan::IncrementResNo(number);
        if (wanted.isEmpty())
            lastAuto.insert(categoryId, number);
        return number;
    };

    // the counter as this import's last commit left it (-1: read the library)
    qint64 leftAt = -1;
    int done = 0;
    int categoriesBefore = 0;
    for (qsizetype from = 0; from < materials.size() && !r.Failed && !r.Cancelled; from += std::max(1, BatchSize)) {
        const QList<TResource *> batch = materials.mid(from, std::max(1, BatchSize));
        QStringList batchMaterials;
        QStringList batchDuplicates;
        int batchRenumbered = 0;
        const QHash<QString, int> seqBefore = seq;
        const QHash<QString, QString> lastAutoBefore = lastAuto;
        categoriesBefore = int(addedCategories.size());
        int handled = 0;
        qint64 counted = -1;
        const bool ok = RunInTransaction(*db, [&] {
            m_local.HoldMaterialKeys();
            counted = MasterDataCount(*db, TMasterData::Materials);
            if (leftAt < 0 || counted < 0 || counted != leftAt)
                readLocal();
            localTable->SetBatchFlag(true);
            for (const TResource *source : batch) {
                // progress within the batch; a stop asked for now ends the run once the batch is written
                if (++handled % std::max(1, ProgressStep) == 0 && handled < batch.size() && Progress &&
                    !Progress(done + handled, r.Total))
                    r.Cancelled = true;
                const QString key = Key(*source);
                if (keys.contains(key)) {
                    batchDuplicates << DuplicateLine(source->ResNo.trimmed(), source->Name.trimmed(),
                                                     source->Spec.trimmed(), source->Unt.trimmed());
                    continue;
                }
                const std::optional<TLocalCategory> category = localCategory(paths.value(source->ResIndexID));
                if (!category)
                    return false;
                const QString wanted = source->ResNo.trimmed();
                const QString number = freeNumber(wanted, category->ID);
                TResource *m = m_local.NewMaterial();
                if (!m)
                    return false;
                m->Name = source->Name.trimmed();
                m->Spec = source->Spec.trimmed();
                m->Unt = source->Unt.trimmed();
                m->Price = source->Price;
                m->Kind = source->Kind;
                m->Remark = source->Remark;
                m->BSKKind = source->BSKKind;
                m->ResIndexID = category->ID;
                m->ResType = category->Name;
                m->ResNo = number;
                m->Seq = ++seq[category->ID];
                if (!m->Save())
                    return false;
                keys.insert(key);
                numbers.insert(number);
                batchMaterials << m->ID;
                if (number != wanted)
                    ++batchRenumbered;
            }
            localTable->SetBatchFlag(false);
            return true;
        });
        localTable->SetBatchFlag(false);
        if (!ok) {
            // Nothing of the batch stays: what it counted is forgotten (the next read of the library is the
            // database's) and the tables are read again below.
            r.Failed = true;
            r.Error = QStringLiteral("保存失败，导入已停止！");
            seq = seqBefore;
            lastAuto = lastAutoBefore;
            addedCategories = addedCategories.mid(0, categoriesBefore);
            break;
        }
        // this batch's own commit moved the counter once when it wrote anything
        leftAt = counted < 0
                     ? -1
                     : counted + (batchMaterials.isEmpty() && addedCategories.size() == categoriesBefore ? 0 : 1);
        addedMaterials << batchMaterials;
        duplicates << batchDuplicates;
        r.Renumbered += batchRenumbered;
        done += int(batch.size());
        if (!r.Cancelled && Progress && !Progress(done, r.Total))
            r.Cancelled = true;
    }

    if (r.Failed || r.Cancelled) {
        // What the committed batches wrote is taken back, in one transaction; a material some document names by
        // now stays (and so does its category). The materials' rows are held first, as a deletion of the library
        // does: a save whose lines name one is waited for and its lines are seen by the check.
        QStringList removable = addedMaterials;
        bool undone = RunInTransaction(*db, [&] {
            m_local.HoldMaterialRows(addedMaterials);
            const QSet<QString> used = TResUsageRegistry::UsedAmong(*db, addedMaterials);
            removable.removeIf([&](const QString &id) { return used.contains(id); });
            r.Kept = int(used.size());
            toolkit::ExecIds(db, QStringLiteral("DELETE FROM %1 WHERE ID IN (").arg(localTable->GetTableName()),
                             removable, QStringLiteral(")"));
            QStringList emptyCategories;
            for (auto it = addedCategories.crbegin(); it != addedCategories.crend(); ++it) {
                const bool holds =
                    db->QueryValue(
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RESINDEXID=?").arg(localTable->GetTableName()),
                          {*it})
                            .toInt() > 0 ||
                    db->QueryValue(
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PARENTID=?").arg(localCats->GetTableName()),
                          {*it})
                            .toInt() > 0;
                if (!holds)
                    db->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(localCats->GetTableName()),
                                QVariantList{*it});
            }
            return true;
        });
        r.Undone = undone && r.Kept == 0;
        r.Imported = undone ? r.Kept : int(addedMaterials.size());
        // The records of the tables no longer match the database.
        m_local.ReloadResourceTable();
        m_local.OpenResIndexTable();
        m_local.LoadIndexTree();
    } else {
        r.Imported = int(addedMaterials.size());
        r.CategoriesAdded = int(addedCategories.size());
        r.Duplicates = int(duplicates.size());
        if (!duplicates.isEmpty())
            r.DuplicatesFile = WriteDuplicatesFile(duplicates);
    }
    if (r.Imported > 0 || r.CategoriesAdded > 0 || !addedMaterials.isEmpty())
        Q_EMIT m_local.MaterialsChanged();
    if (r.Imported > 0 && !r.Failed && !r.Cancelled)
        m_local.WriteLog(QStringLiteral("从云材料库导入"), QStringLiteral("%1条材料").arg(r.Imported));
    return r;
}

QString TCloudLibraryImport::ResultText(const TCloudImportResult &r)
{
    QStringList lines;
    if (r.Failed || r.Cancelled) {
        lines << (r.Cancelled ? QStringLiteral("导入已取消。") : QStringLiteral("导入失败：") + r.Error);
        if (r.Undone)
            lines << QStringLiteral("本地材料库没有任何改变。");
        else if (r.Kept > 0)
            lines << QStringLiteral("已导入的材料中有%1条已被单据使用，保留在本地材料库中，其余已撤销。").arg(r.Kept);
        else
            lines << QStringLiteral("已导入的%1条材料未能撤销，请检查本地材料库！").arg(r.Imported);
        return lines.join(u'\n');
    }
    if (r.Imported > 0)
        lines << QStringLiteral("导入成功，共导入%1条材料。").arg(r.Imported);
    else
        lines << QStringLiteral("没有导入任何材料！");
    if (r.CategoriesAdded > 0)
        lines << QStringLiteral("新建本地材料分类%1个。").arg(r.CategoriesAdded);
    if (r.Renumbered > 0)
        lines << QStringLiteral("%1条材料的编号在本地已被使用或为空，已改用新编号。").arg(r.Renumbered);
    if (r.Duplicates > 0)
        lines << QStringLiteral("本地已有的重复材料%1条未导入：").arg(r.Duplicates) + r.DuplicatesFile;
    return lines.join(u'\n');
}

} // namespace senvara::cloud
