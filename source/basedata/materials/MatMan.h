#pragma once
// The material library manager: the library's categories (tbResIndex) and materials (tbResource) as a
// configuration of the library body (TLibraryMan), the material dialogs, the user category, and the number
// lookups documents use when a user types a material number.
#include "basedata/materials/LibraryMan.h"

#include <functional>

namespace senvara::materials {

// Columns of the library's material grid.
enum TMatColumn { mcResNo, mcResType, mcName, mcSpec, mcUnt, mcPrice, mcRemark, mcState, mcMonitor };

class TMatMan : public TLibraryMan {
    Q_OBJECT
public:
    explicit TMatMan(QObject *parent = nullptr);
    ~TMatMan() override;

    void SetupMaterialGrid(platform::TdxTreeList &grid) const override;
    void FillMaterialNode(platform::TdxTreeListNode *node, TResource *material) const override;

    // Where materials are looked up first (the material browser's cache); unset: the table alone.
    void SetCacheLookup(std::function<TResource *(const QString &id)> lookup) { m_cacheLookup = std::move(lookup); }
    void SetNumberLookup(std::function<bool(const QString &resNo, TResRec &rec)> lookup)
    {
        m_numberLookup = std::move(lookup);
    }
    // The material of an identifier: the cache first, then the material table.
    TResource *FindMaterial(const QString &id);

    // ---- the material dialog ----
    // "新增": a new material of the category (the proposed number fixed), appended to the list and focused.
    TResource *AddMaterial(platform::TdxTreeListNode *indexNode);
    // "复制新增": as AddMaterial, the dialog filled from the focused material.
    TResource *CopyAddMaterial(platform::TdxTreeListNode *indexNode, platform::TdxTreeListNode *materialRow);
    // "修改": the material in the dialog; a material used in documents asks first. Its disabled flag stays.
    bool AlterMaterial(platform::TdxTreeListNode *materialRow);
    // A new material under the category (none: chosen in the dialog), not listed; nullptr when cancelled.
    TResource *AddMaterialUnder(TResIndex *index);
    // As AddMaterialUnder, the dialog filled from the line, which receives the new material.
    bool AddMaterialFromRec(TResIndex *index, TResRec &rec);
    // The category "用户补充材料" (ID and number "USER001"), made when missing.
    TResIndex *GetUserIndex();

    // ---- further units of a material (tbResConvertUnits) ----
    TResConvertUnitsTable *GetConvertUnitsTable();
    // The further units of a material, in table order.
    QList<TResConvertUnits *> ConvertUnitsOf(const QString &resId);
    // A new further unit (not stored) of the material.
    TResConvertUnits *NewConvertUnit(const QString &resId);
    // Stores a new or changed unit in one transaction; logged "修改单位换算" with material name ":" unit name.
    bool SaveConvertUnit(TResConvertUnits *unit, const QString &materialName);
    // Deletes the unit; logged "删除单位换算" with material identifier ":" unit name.
    bool DeleteConvertUnit(TResConvertUnits *unit);

    // The line of a typed material number: the record is cleared; found by number in the cache, else in the
    // material table. The identifier stays empty when no material has the number.
    Q_INVOKABLE void GetResRecToResNo(QObject *sender, const QString &resNo, senvara::materials::TResRec &rec);
    // Completes a line from the material of its number; a number the library does not have asks
    // "材料编码为:...的，材料不存在，是否补充？" and adds the material under "用户补充材料" (a line without
    // number goes to the dialog at once). False when nothing was found or added.
    Q_INVOKABLE bool SupplementMat(QObject *sender, senvara::materials::TResRec &rec);

protected:
    int StateColumn() const override { return mcState; }
    int MonitorColumn() const override { return mcMonitor; }

private:
    // The dialog over the material: new (material nullptr; number proposed) or edit; true on "确定".
    bool RunDialog(TResIndex *index, const QString &indexId, const QString &indexName, TResource *material,
                   const QString &resNo, const TResRec *fill, TResource &into);
    TResource *SaveNew(TResource &entry, int seq);
    // A new material appended to the list, focused and selected alone.
    void ShowNewRow(TResource *material);

    std::unique_ptr<TResConvertUnitsTable> m_units;
    std::function<TResource *(const QString &id)> m_cacheLookup;
    std::function<bool(const QString &resNo, TResRec &rec)> m_numberLookup;
};

} // namespace senvara::materials
