#pragma once
// The body of a material library: a category tree over a category table, the materials of a material table
// listed per category (or per category with its sub-categories, or found by a search over the whole library),
// material numbers, category and material editing, bulk changes and the Excel import and export. The material
// library (TMatMan) and the substitution library (TTHMatMan) are two configurations of it: each names its
// tables, its material grid's columns and whether its materials are checked for use in documents.
//
// The manager fills the grids a window hands it; every rule lives here, so it runs without a window. Every
// change of several records runs in one transaction and is rolled back whole when any part fails.
#include "DB/Engine/ChangeCounts.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CategoryTree.h"
#include "platform/grid/TreeList.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::materials {

class TMaterialsHub;

// Columns of the category tree (only the name is shown; it comes first, where the tree draws its levels).
enum TIndexColumn { icNodeName, icID, icParentID, icNodeID, icSeq };

// What an import did: rows written, rows skipped as duplicates (listed in the duplicates file), rows without
// a name, and whether the import was written at all (false: rolled back, nothing imported).
struct TImportResult {
    int Imported = 0;
    int Duplicates = 0;
    int Blank = 0;
    bool Written = false;
    QString DuplicatesFile; // the file listing the duplicates (empty when there were none)
};

// Writes the duplicates file "重复材料.txt" in the program folder (one line per skipped row) and returns its path;
// empty when it could not be written.
QString WriteDuplicatesFile(const QStringList &lines);
// "number  /  name  /  spec  /  unit", a line of the duplicates file.
QString DuplicateLine(const QString &resNo, const QString &name, const QString &spec, const QString &unit);
// Shows the import dialog over a new memory table of fields (name, width; width 0: a number field, whose cells
// that hold no number are refused with their row and column) read from the sheet's columns 0, 1, ... (the
// dialog's preset). A first row of titles is left out (asked when its titles name no field). Empty when cancelled.
std::unique_ptr<platform::TDataSet> AskSheetRows(const QList<QPair<QString, int>> &fields, const QString &caption);
// The import dialog's fields for material columns: the name 500 characters wide, the remark 200, the reference
// price a number, the rest 50.
QList<QPair<QString, int>> MaterialSheetFields(const QStringList &columns);

// The trimmed text of a field of the current row (empty when the dataset has no such field).
QString SheetText(const platform::TDataSet &rows, const QString &field);
// The number of a field of the current row: a number field's value, or the number its text holds; 0 when the
// field is empty, missing or holds no number (the import dialog's number fields refuse such a cell before).
double SheetNumber(const platform::TDataSet &rows, const QString &field);
// A sheet row's material values ("材料编号", "材料名称", "材料规格", "材料单位", "材料参考价", "材料备注").
struct TSheetMaterial {
    QString ResNo, Name, Spec, Unit, Remark;
    double Price = 0; // 0 when the text is no number
    static TSheetMaterial Read(const platform::TDataSet &rows);
    void CopyTo(TResource &material) const; // name, specification, unit, price and remark
    QString DuplicateLine() const;
};
// The focused material of a list as a one-element array; a disabled one: "停用材料不予以使用！" and none.
void FocusedResRecs(const platform::TdxTreeListNode *focused, TResRecArray &recs);

// "1" for a used row in a material grid's state column.
inline QString UsedRowMark()
{
    return QStringLiteral("1");
}

class TLibraryMan : public QObject {
    Q_OBJECT
public:
    explicit TLibraryMan(QObject *parent = nullptr);
    ~TLibraryMan() override;

    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }
    // Log, user rights and supplier services of the hub (not owned; none: nothing is logged).
    void SetHub(TMaterialsHub *hub) { m_hub = hub; }
    TMaterialsHub *Hub() const { return m_hub; }

    // ---- tables ----
    // The material table over every material, opened on first use (or when its dataset is missing).
    TResourceTable *GetResourceTable();
    // A new material table read now.
    TResourceTable *ReloadResourceTable();
    // The category table, condition "1=1 ORDER BY SEQ", opened on first use; OpenResIndexTable reads it again.
    TResIndexTable *GetResIndexTable();
    TResIndexTable *OpenResIndexTable();
    // Both tables read again and the tree rebuilt, the focused category kept where it still exists.
    void ReadTablesAgain();
    // What other clerks saved since the materials were read (their change counter moved): both tables are read
    // again (true); false when nothing moved.
    bool CatchUpWithOtherSaves();
    // Rows typed into the list and not yet saved (a reading again would drop them).
    virtual bool HoldsUnsavedRows() const { return false; }
    // This window's own save went through: the counters it moved are no change of another clerk's.
    void NoteOwnSave() { m_changes.Mark(m_dbOp); }

    // ---- grids ----
    void SetIndexTree(platform::TdxTreeList *tree);
    void SetMaterialGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *IndexTree() const { return m_tree; }
    platform::TdxTreeList *MaterialGrid() const { return m_grid; }
    // The columns of a category tree (ID, ParentID, NodeID, NodeName, Seq; the name alone shown).
    static void SetupIndexTree(platform::TdxTreeList &tree);
    // The columns of this library's material grid.
    virtual void SetupMaterialGrid(platform::TdxTreeList &grid) const = 0;
    // Writes a material into its row and links them.
    virtual void FillMaterialNode(platform::TdxTreeListNode *node, TResource *material) const = 0;
    static TResource *MaterialOf(const platform::TdxTreeListNode *node);
    static TResIndex *IndexOf(const platform::TdxTreeListNode *node);

    // ---- category tree ----
    // Rebuilds the tree from the category table (siblings by Seq); false when there is no category.
    bool LoadIndexTree();
    // The tree's focus moved: the materials follow (filter and sub-category switches). False when
    // OnIndexChanging kept the list (the focus is back on the old category).
    bool IndexChanged(platform::TdxTreeListNode *oldNode = nullptr);
    // Asked before the materials follow a new category; false keeps the list (the focus goes back).
    std::function<bool(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode)> OnIndexChanging;
    TResIndex *FocusedIndex() const;
    QString CurrentIndexID() const { return m_curIndexId; }
    QString CurrentIndexName() const { return m_curIndexName; }
    platform::TdxTreeListNode *IndexNode(const QString &indexId) const;
    // The category tree itself is the one of every register (organisation::TCategoryTree) over the category
    // table: a number longer than its NODEID column (12) is refused like a taken one.
    // The proposed number of a new category beside (child false) or below the focused one: prefix (the parent's
    // number) + position, the position padded with "0" to four digits.
    QString NextNodeNo(bool child) const;
    // Whether another category than exceptId has the number.
    bool NodeNoTaken(const QString &number, const QString &exceptId = {}) const;
    // "增加节点"/"增加子节点": the node dialog with the proposal, again with the typed texts while they are
    // refused (blank, too long, taken). A sub-category without a focused category becomes a top-level category.
    TResIndex *AddIndexNode(bool child);
    // Records a material's picture names (its PICTURE alone, by ID) and puts them into its record of the material
    // table as it is now; false when no row took them.
    bool StorePicture(const QString &materialId, const QString &picture);
    // A new top-level category through the node dialog where there is no category to stand beside (a material
    // dialog of a new site, the library window not needed); shown in the library's tree when it is up. None when
    // cancelled or refused (right "401").
    TResIndex *AddTopIndexWithDialog();
    // Whether the user may make categories (right "401"), asked without a word.
    bool MayAddIndex() const;
    // None when the number is blank, too long or taken, or the name blank.
    TResIndex *AddIndex(const QString &number, const QString &name, bool child);
    // "修改": number (checked as for a new one) and name of the focused category.
    bool AlterIndexNode();
    bool RenameIndex(platform::TdxTreeListNode *node, const QString &number, const QString &name);
    // Deletes the focused category with its materials (the caller asked): refused for a category with
    // sub-categories, and, where materials are checked for use, for one holding a used material.
    bool DeleteIndexNode();
    // "上移"/"下移": the focused category and its neighbour change places (Seq 0-based, one transaction).
    bool MoveIndexNode(bool up);
    // Dragging a category: the last child of target (a top-level category without target).
    bool CanDropIndex(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target) const;
    bool DropIndex(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target);
    // Dragging materials onto a category without sub-categories (one transaction, one log row).
    bool DropMaterials(const QList<TResource *> &materials, platform::TdxTreeListNode *target);
    // Focuses the category without reloading the list.
    void LocateIndex(const QString &indexId);
    void LocateMaterialIndex(const QString &materialId);

    // ---- lists ----
    void SetFilter(bool on);
    void SetLoadChildren(bool on);
    bool Filter() const { return m_filter; }
    bool LoadChildren() const { return m_loadChildren; }
    // The category's own top-level materials by Seq; every material for a blank identifier.
    void LoadIndexMaterials(const QString &indexId);
    // The category and its sub-categories depth first, each category's materials by Seq.
    void LoadIndexTreeMaterials(const QString &indexId);
    // Those materials without listing them.
    QList<TResource *> IndexTreeMaterials(const QString &indexId);
    // Every material whose number or name matches (FilterMaterial), in table order.
    void SearchMaterials(const QString &text);
    // The search rule: the text (upper-cased) in the number or the name; a text with blanks is split into
    // words (a part in double quotes stays one word), each of which must occur in the name.
    static bool FilterMaterial(const QString &text, const QString &resNo, const QString &name);
    // The rows acted on: the selected rows, else the focused row.
    QList<platform::TdxTreeListNode *> ActedRows() const;
    QList<TResource *> ActedMaterials() const;
    // The focused material as a one-element array; a disabled material gives "停用材料不予以使用！" and none.
    void GetSelectedResRecs(TResRecArray &recs) const;

    // ---- numbers ----
    // The next free material number of a category: the greatest number + 1 when the numbers read as integers
    // (1 for an empty category), else the greatest integer number + 1, else the text increment of the greatest
    // number; a number another material has is passed over.
    QString NewResNo(const QString &indexId);
    // "A-009" -> "A-010", "01-0099" -> "01-0100", "AB" -> "A1", "A" -> "1".
    static QString IncrementResNo(const QString &s);
    bool ResNoTaken(const QString &resNo, const QString &exceptId = {});
    // Whether a stored material other than exceptId has the name, specification and unit (trimmed texts; no
    // specification matches an empty one).
    bool NameSpecUnitTaken(const QString &name, const QString &spec, const QString &unit, const QString &exceptId = {});
    // Inside a transaction that writes materials: holds this library's material numbers and names until it ends, so
    // a second workstation storing the same number or the same name, specification and unit waits and then finds
    // the first one's material (on the server; the file engine runs one writing transaction at a time).
    void HoldMaterialKeys();
    // What the library holds in the database now, for an import that checks each row against it (read inside the
    // import's transaction: this holds the library's numbers and names first, HoldMaterialKeys): every material's
    // name, specification and unit as one key (MaterialKey), the numbers taken (trimmed), and the greatest position
    // (Seq) of each category's top-level materials. Raises EDatabaseError when the materials cannot be read.
    struct TStoredMaterials {
        QSet<QString> Keys;
        QSet<QString> Numbers;
        QHash<QString, int> Seq; // category ID -> greatest Seq
    };
    TStoredMaterials ReadStoredMaterials();
    // The key of a material's trimmed name, specification and unit.
    static QString MaterialKey(const QString &name, const QString &spec, const QString &unit);
    // The duplicate checks of the material dialog made on the database (call inside the save's transaction, after
    // HoldMaterialKeys): "材料编号重复，请修改！" for a new material whose number is taken, "存在名称、规格、单位都
    // 相同的材料，请修改！" for one whose name, specification and unit another has; empty when neither.
    QString StoredDuplicate(const TResource &material, bool isNew);
    // Saves a material from the dialog in one transaction after those checks; a refusal is told and writes nothing.
    // The dialog looked at the table read when the window opened: another workstation may have stored the number
    // or the material since. A changed material is held against asRead, the material as the dialog was shown it:
    // another clerk's save since, or a deletion, is refused ("该材料已被他人修改，请刷新后查看！",
    // "该材料已被删除，请刷新后查看！"); its picture names are not compared (the picture viewer writes them by
    // themselves, and the save writes only the columns it changed: ResourceTable.h).
    bool SaveMaterialChecked(TResource &material, bool isNew, const TResource *asRead = nullptr);

    // ---- materials ----
    // Whether this library's materials are checked for use in documents.
    virtual bool ChecksUsage() const { return true; }
    // Whether restoring a disabled material is refused, as disabling is, when the material is used.
    virtual bool RestoreChecksUsage() const { return false; }
    // The usage check (through the registry of document line tables). Raises EDatabaseError when it cannot run.
    QSet<QString> UsedAmong(const QList<TResource *> &materials) const;
    // Deletes the acted rows after "确定删除？": refused when one is used or has child materials.
    bool DeleteMaterials();
    bool DeleteMaterialRecords(const QList<TResource *> &materials);
    // "停用"/"恢复": disabling refuses used materials (restoring too where RestoreChecksUsage); the check is made
    // in the change's transaction after the materials' rows are held.
    bool SetMaterialsDisabled(bool disable);
    bool SetDisabled(const QList<TResource *> &materials, bool disable);
    // Marks the listed rows whose material is used (state column "1"); false when the check cannot run.
    bool MarkUsedMaterials();
    // Reference prices × ratio (> 0) of the given materials, one transaction.
    bool AdjustPrices(const QList<TResource *> &materials, double ratio);
    // "调整全部"/"调整当前行": asks the ratio ("参考价调整"/"调整比例") until it is a number above 0.
    bool AdjustPricesAsked(bool all);
    // Numbers prefix + 001, 002 ... for the listed rows in their order; refused when a new number belongs to a
    // material outside the list. One transaction.
    bool Renumber(const QString &prefix);
    bool RenumberAsked();
    // The skipped purchase-chain checks of the acted rows, one transaction.
    bool SetMonitorState(int bits);
    // "预算;申请采购;采购计划;采购合同" for the set bits 1, 2, 4, 8.
    static QString MonitorKindText(int bits);
    // The material rows of the grid in their order.
    QList<TResource *> ListedMaterials() const;
    // Inside a transaction: holds the materials' rows against every other writer until it ends (on the server), so
    // that a usage check made next sees the saves that name them. Raises EDatabaseError when it cannot run.
    void HoldMaterialRows(const QList<TResource *> &materials);
    void HoldMaterialRows(QStringList ids);

    // ---- import and export ----
    // "导入Excel" of materials into the focused category (it must have no sub-categories).
    TImportResult ImportMaterials();
    // Rows of a dataset with the fields "材料编号", "材料名称", "材料规格", "材料单位" (and, when present,
    // "材料参考价", "材料备注") as new materials of the category, in one transaction. Rows without a name are
    // skipped; a row whose name, specification and unit a material already has (also one written earlier in the
    // same import) goes to the duplicates file; a blank number gets the next free automatic number.
    TImportResult ImportMaterialRows(platform::TDataSet &rows, const QString &indexId);
    // "导入Excel" of top-level categories; ImportIndexRows writes "类别编号"/"类别名称" rows (blank numbers
    // numbered 0001 ..., numbers already there skipped as duplicates) in one transaction.
    TImportResult ImportIndexes();
    TImportResult ImportIndexRows(platform::TDataSet &rows);
    // What importing one sheet row did.
    enum class TRowOutcome { Imported, Duplicate, Failed };
    // Runs an import of rows in one transaction: rows without a name (nameField) are counted as blank, the
    // others handed to importRow (a duplicate names its line in the duplicates file); one failed row rolls the
    // whole import back. batchTable gets the batch flag for the run.
    TImportResult
    RunImport(platform::TDataSet &rows, const QString &nameField, db::TIoTable *batchTable,
              const std::function<TRowOutcome(const platform::TDataSet &row, QString &duplicate)> &importRow);
    // The message of an import result ("导入成功，..." only when something was imported).
    static QString ImportResultText(const TImportResult &result, const QString &what);
    // "导出Excel" of the material grid.
    bool ExportMaterials();
    // The columns the material import reads, in sheet order.
    virtual QStringList ImportColumns() const;

    // ---- rights ----
    // Whether the logged-in user may run the command guarded by the code (the codes of the library windows: 401
    // categories added, 402 changed, 403 deleted, 404/405 moved, 406 materials added, 407 changed, 407-1 deleted,
    // 408 disabled, 409 restored, 410 imported, 411 exported, 411-1 categories and 411-2 materials dragged). A user
    // without it is told "您没有此操作的权限！". Without a user (no rights text) nothing is guarded, as the windows
    // then apply no rights either.
    bool MayRun(const QString &code) const;

    // ---- log ----
    // One operation-log row ("材料管理"); nothing for a blank content.
    void WriteLog(const QString &operation, const QString &content) const;

    // The material of a new row (the record class of the material table), in state new.
    TResource *NewMaterial(const QString &id = {});
    // Runs work in one transaction; on failure the tables are read again (their records no longer match).
    bool RunChange(const std::function<bool()> &work);
    // Called whenever the material table was read again: lists that hold its records refill themselves.
    std::function<void()> OnTablesReloaded;

Q_SIGNALS:
    // A material was added, changed or deleted and committed: the table holds it as the database does now. What
    // shows materials elsewhere (the shared browser and its cache) follows.
    void MaterialsChanged();

protected:
    virtual std::unique_ptr<TResourceTable> CreateResourceTable() const;
    virtual std::unique_ptr<TResIndexTable> CreateIndexTable() const;
    void RefillRows(const QList<TResource *> &materials);
    // The state column of the material grid (-1: none) and the monitoring column.
    virtual int StateColumn() const = 0;
    virtual int MonitorColumn() const = 0;
    // The material grid shows these rows in this order (its former rows go). A library that lists in pages shows
    // the first page of them.
    virtual void ShowMaterialRows(const QList<TResource *> &materials);
    // A material was changed (deleted false: after its save) or is being deleted (inside the deletion's transaction,
    // before its row goes). A library that keeps a log of its material changes adds to it here; a database error
    // raised while deleting fails the deletion.
    virtual void MaterialWritten(const TResource &material, bool deleted) {}
    // The category's own materials by Seq (top-level only).
    QList<TResource *> IndexMaterials(const QString &indexId);
    static QString PadPosition(int position, int width);
    // The materials filed under a category, their child materials included.
    QList<TResource *> FiledMaterials(const QString &indexId);

    db::TIntfDbOp *m_dbOp = nullptr;
    TMaterialsHub *m_hub = nullptr;
    std::unique_ptr<TResourceTable> m_resources;
    std::unique_ptr<TResIndexTable> m_categories;
    // the materials' counter as it was when the material table was read
    db::TMasterDataWatch m_changes{db::TMasterData::Materials, db::TMasterData::Units};
    QPointer<platform::TdxTreeList> m_tree;
    organisation::TCategoryTree m_categoryTree;
    QPointer<platform::TdxTreeList> m_grid;
    bool m_filter = false;
    bool m_loadChildren = false;
    QString m_curIndexId;
    QString m_curIndexName;
    QString m_searchText;
    QString m_lastLocated;
    bool m_loadingOne = false;
    bool m_loadingTree = false;
    bool m_locating = false;

private:
    // After a rename: the name of the current category follows.
    void FollowRename();
};

} // namespace senvara::materials
