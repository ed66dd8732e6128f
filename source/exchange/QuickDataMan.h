#pragma once
// The manager of the quick-entry worksheet (no widgets): the sheets and their rows, the rows' checks, the save
// of a sheet in one transaction, the import and matching of rows, the maintenance tools, and the generation and
// removal of the stock documents (QuickGenerate.h). The form (QuickDataEntryForm.h) binds the sheet list and the
// rows grid, shows the header and asks the user; every rule lives here, on the grids, so that it is tested
// without the form.
//
// Checks answer with a refusal (document::TDocResult) whose text is the system's message, followed by the row
// and the column of the first row it found ("第3行“数量”"); the rows it found are red (状态 -1).
#include "document/DocResult.h"
#include "exchange/QuickGenerate.h"
#include "toolkit/SearchFilter.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::exchange {

class TQuickData;
class TQuickDataDetail;
class TQuickDataTable;
class TQuickDataDetailTable;

// The edit states of the worksheet.
enum TQuickEditState { qsBrowse = 0, qsNew = 1, qsAlter = 2 };

// The sheet's header as the form shows it.
struct TQuickSheetHeader {
    QDate RegDate;   // 录入时间
    QString Handled; // 录入人
    QString ProNo;   // the project chosen (typing into the name forgets it)
    QString ProName; // 项目名称 as shown
    QString RecName; // 单据名称
};

// The sheet list's columns.
enum TQuickSheetColumn : int { scRecName, scProName, scDate, scID };

// The largest quantity and price a row may carry.
inline constexpr double kMaxQuickQuantity = 1e9;
inline constexpr double kMaxQuickPrice = 1e9;
// The earliest movement date the sheet takes (the latest is today).
QDate EarliestQuickDate();

class TQuickDataMan : public QObject {
    Q_OBJECT
public:
    explicit TQuickDataMan(shell::TDocumentMan *workspace = nullptr, QObject *parent = nullptr);
    ~TQuickDataMan() override;

    void SetWorkspace(shell::TDocumentMan *workspace) { m_workspace = workspace; }
    shell::TDocumentMan *Workspace() const { return m_workspace; }
    db::TIntfDbOp *DbOp() const;

    // ---- grids ----
    static void DefineSheetColumns(platform::TdxTreeList *grid);
    void BindSheetList(platform::TdxTreeList *grid) { m_sheets = grid; }
    void BindRows(platform::TdxTreeList *grid) { m_rows = grid; }
    platform::TdxTreeList *SheetList() const { return m_sheets; }
    platform::TdxTreeList *Rows() const { return m_rows; }

    // ---- state ----
    TQuickSheetHeader Header;
    TQuickGenerateOptions Options;
    bool MatchByNameSpec = false; // "按名称、规格匹配"
    bool FuzzyMatch = false;      // "模糊识别": read by nothing, matching is exact either way
    int EditState() const { return m_editState; }
    void SetEditState(int state) { m_editState = state; }
    bool Editing() const { return m_editState != qsBrowse; }
    QStringList DeletedRowIds() const { return m_deletedIds; }

    // ---- sheets ----
    // The tab's activation: both tables made, the list read, its first sheet shown.
    void Reload();
    void LoadSheetList();
    TQuickData *FocusedSheet() const;
    // The sheet's header and rows shown (the rows as stored).
    void ShowSheet(TQuickData *sheet);
    void LoadSheetRows(const QString &sheetId);
    void ClearSheet();
    // The project's name and own number prefix (empty name for a number that is no enabled project).
    QString LookupProject(const QString &proNo, QString *prefix = nullptr);
    // 新增单据: an empty sheet with one row, entered by the user.
    void NewSheet(const QString &userName);

    // ---- rows ----
    // 增加行: a row appended and focused, its kinds 生成入库, 生成出库 and 生成直进直出 ticked.
    platform::TdxTreeListNode *AddRow();
    // 新增复制行 / 插入复制行: a copy of the focused row without its material, quantities and ID (inserted before the
    // focused row with insertBefore); nullptr without a focused row.
    platform::TdxTreeListNode *AddCopyRow(bool insertBefore);
    // 删除行: the selected rows (the focused one when none is); stored rows are deleted by the next save.
    void DeleteSelectedRows();
    // A kind box toggled (its new state in the cell) on the row, or on every row.
    void ToggleKind(platform::TdxTreeListNode *node, int column, bool everyRow);
    // A picked value into the column: of every row (mode 1), of count rows from the focused one down (mode 2), or
    // of the focused row only. A supplier takes its ID along.
    void FillPicked(int column, const QString &value, const QString &id, int mode, int count);
    // The grid's rows as records of the sheet (new records for new rows); blank rows (QuickRowBlank) are left out.
    QList<TQuickDataDetail *> CollectRows(const QString &sheetId);

    // ---- checks and save ----
    // Every row ticked for a stock-in, issue or direct in-out ("标记为红色的行，需要勾选生成单据的类型！").
    document::TDocResult CheckRowKinds();
    // The rows' checks before a save, in their order (the first that fails answers).
    document::TDocResult ValidateRows();
    // The sheet and its rows, and the deletion of the removed rows, in one transaction that first runs the checks
    // (CheckRowKinds, ValidateRows) and compares the stored rows with the copies shown: refused when another
    // client changed them meanwhile, or when a row with documents would change what its documents carry. Done, or
    // refused or failed with everything rolled back (the edit stays as it is; a later save writes it all again).
    // The rows are numbered by their places first.
    document::TDocResult SaveSheet();
    // Whether the focused sheet may be deleted now (not while a sheet is edited).
    document::TDocResult CheckCanDeleteSheet();
    // The focused sheet and its rows, in one transaction; the list loses it once committed.
    document::TDocResult DeleteSheet();

    // ---- documents ----
    // Whether 生成业务单据 may run now (the refusal says why).
    document::TDocResult CheckCanGenerate();
    // Whether 删除对应业务单据 may run now.
    document::TDocResult CheckCanRemove();
    // The documents of the shown sheet's rows not yet generated, then the rows read again (refused, in Error,
    // where CheckCanGenerate refuses).
    TQuickRunResult Generate(const TQuickRunHooks &hooks);
    // The documents the shown sheet's rows name deleted, then the rows read again (refused where CheckCanRemove
    // refuses).
    TQuickRunResult RemoveGenerated(const TQuickRunHooks &hooks);

    // ---- import and matching ----
    // Rows appended from an imported table whose field names are column captions, then matched (by number,
    // or by name and specification); the number of rows appended.
    int AppendImportedRows(platform::TDataSet &table);
    // 对应材料 / 对应供应商 over every row; a refusal marks the rows still without one.
    document::TDocResult MatchMaterials();
    document::TDocResult MatchSuppliers();

    // ---- maintenance ----
    // 修改日期: every row of the focused sheet moved by the number of days (a signed whole number); not while a
    // sheet is edited, nor for a sheet with rows that have documents.
    document::TDocResult ShiftDates(const QString &days);
    // 查询错误: the documents bulk entry generated for the project (tbQuickDataDoc) that no row of any sheet names
    // any more (RECNO, DJLX); a pair a gone direct in-out document left behind is listed as its two headers.
    // Documents clerks entered are never listed, whatever the operation log holds.
    std::unique_ptr<platform::TDataSet> QueryErrors(const QString &proNo);
    // 删除: the documents the list showed (their numbers) for that project, as far as they are still left behind,
    // found again inside the one transaction that deletes them through their modules: all of them or none.
    // notFound: the numbers listed that are no longer left behind (not deleted). Documents counts the rows of the
    // list deleted.
    TQuickRunResult DeleteErrors(const QString &proNo, const QStringList &listed, const TQuickRunHooks &hooks,
                                 int *notFound = nullptr);

private:
    // 序号 from 1 by the rows' places.
    void NumberRows();
    // Rows that would put one material twice in one depot of one document, for a user without the right of that
    // document's module to do so (the module refuses such a document): refused with both rows.
    document::TDocResult CheckRepeatedMaterials(TQuickGenerator &docs);
    // The stored rows against the copies shown, inside the save's transaction.
    document::TDocResult CheckStoredRows(const QString &sheetId);
    // After a save that did not commit: the row table as stored, the grid's rows linked to it again (rows that
    // were not stored become new rows again).
    void RestoreStoredRows(const QString &sheetId);
    // Of the numbers listed, the documents 查询错误 lists now, by their modules.
    QList<TQuickDocumentRef> ErrorDocuments(const QString &proNo, const QStringList &listed, int *notFound);
    void MarkRows(const QList<platform::TdxTreeListNode *> &rows);
    void ClearMarks();
    document::TDocResult Refuse(const QString &message, platform::TdxTreeListNode *row, int column);
    // The rows whose documents a run changed, read again.
    void RefreshRows();
    // The operation log's row of a run over the documents.
    void WriteRunLog(const QString &command, const TQuickRunResult &result);
    // A run of the generator over the shown sheet's rows, then the rows read again (those it failed red).
    TQuickRunResult
    RunOverRows(const std::function<TQuickRunResult(TQuickGenerator &, const QList<TQuickDataDetail *> &)> &run);
    toolkit::TSqlFilter ErrorQuery(const QString &proNo) const;

    shell::TDocumentMan *m_workspace = nullptr;
    platform::TdxTreeList *m_sheets = nullptr;
    platform::TdxTreeList *m_rows = nullptr;
    std::unique_ptr<TQuickDataTable> m_sheetTable;
    std::unique_ptr<TQuickDataDetailTable> m_rowTable;
    int m_editState = qsBrowse;
    QStringList m_deletedIds;
    QString m_shownSheetId;
    // project number (upper-cased) -> name and prefix, read once per form's life
    QHash<QString, QPair<QString, QString>> m_projects;
    bool m_projectsRead = false;
};

} // namespace senvara::exchange
