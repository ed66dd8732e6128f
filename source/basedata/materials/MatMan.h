#pragma once
// The material library manager: the material table, the category table and the number lookups documents use
// when a user types a material number. (The library window's lists, numbering, editing and usage checks build
// on this manager.)
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/ResourceTable.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

class TMatMan : public QObject {
    Q_OBJECT
public:
    explicit TMatMan(QObject *parent = nullptr);
    ~TMatMan() override;

    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // The material table over every material, opened on first use (or when its dataset is missing).
    TResourceTable *GetResourceTable();
    // A new material table read now (the table provider of the material browser's cache rebuild).
    TResourceTable *ReloadResourceTable();
    // The category table, condition "1=1 ORDER BY SEQ", opened on first use.
    TResIndexTable *GetResIndexTable();
    TResIndexTable *OpenResIndexTable();

    // Where materials are looked up first (the material browser's cache); unset: the table alone.
    void SetCacheLookup(std::function<TResource *(const QString &id)> lookup) { m_cacheLookup = std::move(lookup); }
    void SetNumberLookup(std::function<bool(const QString &resNo, TResRec &rec)> lookup)
    {
        m_numberLookup = std::move(lookup);
    }
    // The material of an identifier: the cache first, then the material table.
    TResource *FindMaterial(const QString &id);

    // The line of a typed material number: the record is cleared; found by number in the cache, else in the
    // material table. The identifier stays empty when no material has the number.
    Q_INVOKABLE void GetResRecToResNo(QObject *sender, const QString &resNo, senvara::materials::TResRec &rec);
    // Completes a line from the material of its number; false when there is none.
    Q_INVOKABLE bool SupplementMat(QObject *sender, senvara::materials::TResRec &rec);

private:
    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TResourceTable> m_resources;
    std::unique_ptr<TResIndexTable> m_categories;
    std::function<TResource *(const QString &id)> m_cacheLookup;
    std::function<bool(const QString &resNo, TResRec &rec)> m_numberLookup;
};

} // namespace senvara::materials
