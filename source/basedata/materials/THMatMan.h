#pragma once
// The substitution library manager: tender materials (tbTHResource) in categories of their own (tbTHResIndex)
// as a configuration of the library body, and the mapping of each tender material onto one standard material
// of the material library with a conversion coefficient. The window adds and edits rows in the grid; the
// manager checks and saves them.
#include "basedata/materials/LibraryMan.h"
#include "basedata/materials/THResourceTable.h"

#include <functional>

namespace senvara::materials {

// Columns of the substitution grid: band 0 "标书材料" (the tender material), band 1 "标准材料" (its standard).
enum TTHColumn {
    thID,
    thResNo,
    thResType,
    thName,
    thSpec,
    thUnt,
    thPrice,
    thRemark,
    thState, // "1" red: no standard material; "2" yellow: the standard material of another listed row
    thMonitor,
    thCoeff,
    thStdResNo,
    thStdResType,
    thStdName,
    thStdSpec,
    thStdUnt,
    thBZResID
};

// Row marks of the save check.
inline QString NoStandardMark()
{
    return QStringLiteral("1");
}
inline QString SharedStandardMark()
{
    return QStringLiteral("2");
}

class TTHMatMan : public TLibraryMan {
    Q_OBJECT
public:
    explicit TTHMatMan(QObject *parent = nullptr);
    ~TTHMatMan() override;

    // Where the standard materials are looked up (the material library's cache, then its table).
    void SetStandardLookup(std::function<TResource *(const QString &id)> lookup) { m_standard = std::move(lookup); }

    void SetupMaterialGrid(platform::TdxTreeList &grid) const override;
    void FillMaterialNode(platform::TdxTreeListNode *node, TResource *material) const override;
    // Tender materials are not used by documents: no usage check.
    bool ChecksUsage() const override { return false; }
    QStringList ImportColumns() const override;

    // Rows added or mapped (or typed into) and not yet saved.
    bool Modified() const { return m_modified; }
    bool HoldsUnsavedRows() const override { return m_modified; }
    void SetModified(bool on) { m_modified = on; }

    // "新增": an empty row (a category must be focused). "复制新增": a copy of the focused row's visible
    // texts in front of it, without material and without standard material.
    platform::TdxTreeListNode *AddRow();
    platform::TdxTreeListNode *CopyAddRow();
    // The picked standard material for the focused row (coefficient 1 when it has none).
    bool PickStandard(const TResRec &standard);
    // "初步自动对应": every listed row mapped by name, specification and unit (a row without a match loses its
    // mapping); the coefficient becomes 1.
    using TStandardFinder =
        std::function<bool(const QString &name, const QString &spec, const QString &unit, TResRec &standard)>;
    void AutoMatch(const TStandardFinder &find);
    // Marks the rows without standard material ("1") and the rows sharing one ("2"); true when none is marked.
    bool CheckStandardMaterials();
    // "保存": the check, then every listed row in one transaction: a saved material keeps its own category, a
    // new row goes into the focused category; typed texts, coefficient and mapping are stored.
    bool SaveMaterials();
    // "删除": rows never saved are dropped from the grid, saved ones deleted after "确定删除？".
    bool DeleteRows();

protected:
    std::unique_ptr<TResourceTable> CreateResourceTable() const override;
    std::unique_ptr<TResIndexTable> CreateIndexTable() const override;
    int StateColumn() const override { return thState; }
    int MonitorColumn() const override { return thMonitor; }

private:
    void ShowStandard(platform::TdxTreeListNode *row, const TResRec *standard) const;

    std::function<TResource *(const QString &id)> m_standard;
    bool m_modified = false;
};

} // namespace senvara::materials
