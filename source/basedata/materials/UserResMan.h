#pragma once
// User materials: materials of the library that hang under another material, their system material (PID is
// the system material's ID). The list "子材料列表" shows those of one system material; they live in the
// material library's own table, and deleting one is checked and logged as any material's delete.
#include "basedata/materials/LibraryMan.h"

#include <QObject>
#include <QPointer>

namespace senvara::materials {

class TMatMan;

enum TUserResColumn { ucResID, ucResNo, ucResType, ucName, ucSpec, ucUnt, ucPrice, ucRemark };

class TUserResMan : public QObject {
    Q_OBJECT
public:
    explicit TUserResMan(TMatMan *library, QObject *parent = nullptr);

    void SetGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *Grid() const { return m_grid; }
    TResourceTable *GetResourceTable() const;

    // Lists the user materials of a system material; false (list and parent kept) for a blank ID, and false when
    // it has none (the list is then empty).
    bool LoadChildMaterials(const QString &sysResId, const QString &sysResNo, const QString &sysResName);
    // No system material: the list is emptied and adding or importing asks for one first.
    void ClearChildMaterials();
    QString SysResID() const { return m_sysResId; }

    TResource *AddChildMaterial();
    bool AlterChildMaterial();
    // After "确定删除？": the materials used in documents are refused, the others deleted and logged.
    bool DeleteChildMaterials();
    // The focused user material as a one-element array (a disabled one: "停用材料不予以使用！" and none).
    void GetSelectedResRecs(TResRecArray &recs) const;
    // "查找当前" (all false) and "查找所有": number or name containing the text.
    void Search(const QString &text, bool all);
    // "导入Excel" under the system material; ImportRows writes the rows in one transaction.
    TImportResult ImportMaterials();
    TImportResult ImportRows(platform::TDataSet &rows);
    bool ExportMaterials();
    // SysResNo + the counter padded to four digits, passing over numbers the library has.
    QString NextChildNo(int &counter) const;

private:
    void FillRow(platform::TdxTreeListNode *row, TResource *m) const;
    void Refill();

    TMatMan *m_library;
    QPointer<platform::TdxTreeList> m_grid;
    QString m_sysResId, m_sysResNo, m_sysResName;
};

// The columns of a user material list.
void SetupUserResGrid(platform::TdxTreeList &grid);

} // namespace senvara::materials
