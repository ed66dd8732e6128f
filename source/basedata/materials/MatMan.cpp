#include "basedata/materials/MatMan.h"

#include "DB/Engine/IntfDbOp.h"

using namespace senvara::db;

namespace senvara::materials {

TMatMan::TMatMan(QObject *parent) : QObject(parent) {}
TMatMan::~TMatMan() = default;

void TMatMan::SetDbOp(TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    m_resources.reset();
    m_categories.reset();
}

TResourceTable *TMatMan::GetResourceTable()
{
    if (m_resources && m_resources->Active())
        return m_resources.get();
    return ReloadResourceTable();
}

TResourceTable *TMatMan::ReloadResourceTable()
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    // In identifier order: the material cache file written from it needs no sorting when it is read.
    auto table = TIoTable::Create<TResourceTable>(m_dbOp, QStringLiteral("1=1 ORDER BY ID"));
    table->Open();
    m_resources = std::move(table);
    return m_resources.get();
}

TResIndexTable *TMatMan::GetResIndexTable()
{
    if (m_categories && m_categories->Active())
        return m_categories.get();
    return OpenResIndexTable();
}

TResIndexTable *TMatMan::OpenResIndexTable()
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    auto table = TIoTable::Create<TResIndexTable>(m_dbOp, QStringLiteral("1=1 ORDER BY SEQ"));
    table->Open();
    m_categories = std::move(table);
    return m_categories.get();
}

TResource *TMatMan::FindMaterial(const QString &id)
{
    if (id.trimmed().isEmpty())
        return nullptr;
    if (m_cacheLookup)
        if (TResource *m = m_cacheLookup(id))
            return m;
    TResourceTable *table = GetResourceTable();
    return table ? qobject_cast<TResource *>(table->FindByID(id)) : nullptr;
}

void TMatMan::GetResRecToResNo(QObject *, const QString &resNo, TResRec &rec)
{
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
    TResRec found;
    GetResRecToResNo(sender, rec.ResNo, found);
    TResource *m = found.ID.isEmpty() ? nullptr : FindMaterial(found.ID);
    if (!m)
        return false;
    ResourceToResRec(*m, rec);
    return true;
}

} // namespace senvara::materials
