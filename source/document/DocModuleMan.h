#pragma once
// The document-manager base: what every document module's manager does the same way, on the tables and grids
// its module names (DocModules.h). A module's manager derives from TDocModuleMan, gives its tables and the
// copying between grid rows and records, and overrides the hooks of its own rules; the form (TDocModuleForm)
// binds its grids and installs the form events.
//
// The save skeleton (SaveDocument), in one transaction:
//   the stored lines are read (inside the transaction) and matched with the lines of the grid; stored lines that
//   are no longer there are deleted (the removed lines) -> the header is saved -> the lines are saved ->
//   SaveExtras (fees ...) -> the postings of every change (DocPosting.h) -> the journal rows are dated with the
//   document date -> commit.
// Any failure rolls everything back: the stored rows, the stock and the number registry stay as they were, and
// the form keeps its edit state, its grid and the list of removed lines, so the user can save again.
//
// Approval (AuditDocument) goes through the workspace's approval service and sets AUDITSTATUS only; un-audit
// sets it back to 0; neither moves stock. Deletion takes every stored line back once, deletes lines, extras and
// header and frees the number, in one transaction.
//
// Rights are tested with organisation::IsRightHeld on the logged-in user's rights text (HoldsRight).
// Every SQL value is bound. Messages are the system's own texts; a check that stops a command shows its hint and
// aborts silently (platform::Abort).
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/SearchFilter.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
struct TdxCellStyle;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
class TIoDataTable;
class TIoObject;
} // namespace senvara::db
namespace senvara::organisation {
class TSysUser;
}
namespace senvara::materials {
class TMaterialPicker;
struct TResRec;
struct TSupplierRec;
} // namespace senvara::materials

namespace senvara::document {

// Positions of the line grid's columns (-1: the module's grid has no such column). The manager and its form
// address line cells by these positions.
struct TDocLineColumns {
    int Seq = 0;
    int ResID = 1;
    int ResNo = 2;
    int Name = 3;
    int Spec = 4;
    int Unit = 5;
    int ResType = 6;
    int Brand = 7;
    int LibNo = 8;
    int Qty = 9;
    int Price = 10;
    int State = 11;
    int Amount = 12;
    int LineID = 13;
    int Remark = 14;
    int Discount = -1;
    int BatchNo = -1;
};

// One row of an Excel sheet of lines (the columns "材料编号" ... "备注" of the import dialog).
struct TDocImportRow {
    QString ResNo, Name, Spec, Unit, ResType, Brand, LibNo, Quantity, Price, Remark;
};

class TDocModuleMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    TDocModuleMan(shell::TDocumentMan &workspace, TDocModule module);
    ~TDocModuleMan() override;

    const TDocModuleRow &Module() const { return *m_row; }
    db::TIntfDbOp *DbOp() const;
    organisation::TSysUser *CurrentUser() const;
    QString UserRights() const;
    QString UserName() const;
    // The one held-rights test on the logged-in user's rights text.
    bool HoldsRight(const QString &code) const;
    QString ProjectNo() const;
    // False for a module whose documents each name their own project (counts, opening stock): its tables and
    // list hold the documents of every project, and its numbers carry no project prefix.
    virtual bool ProjectBound() const { return true; }

    // ---- tables ----
    // New table objects of the module's header and line tables on the database operation (not opened).
    virtual std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const = 0;
    virtual std::unique_ptr<db::TIoDataTable> CreateLineTable() const = 0;
    // The tables of the open project's documents of the module (header: project and kind; lines: of the
    // project's documents), opened when missing; OpenDocumentTable / OpenDetailTable read them again.
    db::TIoDataTable *HeaderTable();
    db::TIoDataTable *LineTable();
    bool OpenDocumentTable() override;
    bool OpenDetailTable() override;
    db::TIoTable *GetDocumentTable() override;
    db::TIoTable *GetDetailTable() override;
    // The line grid's column positions.
    virtual const TDocLineColumns &LineColumns() const = 0;

    // ---- numbers ----
    // A new reserved document number: project prefix + module prefix + server date + first free serial.
    bool NewDocumentNumber(QString &number);
    // Replaces a number that a stored header already carries with a new one; true when it was replaced.
    bool RenumberIfTaken(QString &number);
    // Frees a reserved number that no stored header with lines carries, and its approval history.
    bool ReleaseNumber(const QString &number);
    // A new batch number (server date + serial), reserved and never freed.
    bool NewBatchNumber(QString &number);

    // ---- grids and form events ----
    void BindDocumentGrid(platform::TdxTreeList *grid);
    void BindDetailGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *DocumentGrid() const { return m_docGrid; }
    platform::TdxTreeList *DetailGrid() const { return m_lineGrid; }
    // direction 0: the form copies its header controls into the record; 1: the form shows the record.
    std::function<bool(int direction, db::TIoObject *header)> OnExchange;
    std::function<void(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode)> OnBeforeDocumentChange;
    std::function<void(QWidget *picker)> OnPickerDocked;
    std::function<void()> OnClear;

    void SetEditStatus(shell::TEditStatus status) { m_editStatus = status; }
    shell::TEditStatus EditStatus() const { return m_editStatus; }
    bool Editing() const { return m_editStatus != shell::esNone; }
    void SetDefaultDepot(const QString &libNo) { m_defaultDepot = libNo; }
    QString DefaultDepot() const { return m_defaultDepot; }

    // ---- the document list ----
    // The condition of the module's documents of the open project (project, kind, owner-supplied).
    virtual toolkit::TSqlFilter ListCondition() const;
    // Loads the list with the module's condition and the extra fragment (empty, or beginning with " AND ").
    void LoadDocuments(const toolkit::TSqlFilter &extra = {});
    // "查询条件设置" over the module's search fields, then LoadDocuments with the condition.
    void SearchDocuments();
    virtual QList<toolkit::TSearchField> SearchFields() const { return {}; }
    // The quick filter of the search box over the header record's text and date columns.
    void FilterDocuments(const QString &text);
    virtual void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) = 0;
    db::TIoObject *FocusedHeader() const;
    QString FocusedDocNo() const;
    // Focuses a list row without showing its document (the edit on screen stays as it is).
    void FocusDocumentRow(platform::TdxTreeListNode *node);
    // Shows the focused document (the node-change handler of the list).
    void DocumentNodeChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    bool LocatePendingDocument();
    void LocateDocument(const QString &proNo, const QString &recordId, const QString &docNo) override;

    // ---- lines ----
    void LoadLines(const QString &docNo);
    virtual void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) = 0;
    // Copies a grid row into its line record (every column but the document number, which the core sets).
    virtual void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) = 0;
    // What a line record holds for the ledger (RESID, LIBNO, BATCHNO, QUANTITY, PRICE by default).
    virtual TDocLineState LineState(const db::TIoObject *line) const;
    platform::TdxTreeListNode *AddLine();
    void DeleteLines();
    // Records of grid rows deleted since the document was shown (their identifiers); dropped only by loading
    // another document and by a save that committed.
    QStringList RemovedLineIds() const { return m_removedLines; }
    // The grid rows as line records of the document (new records for new rows, their identifiers written back
    // into the rows); rows without a material are skipped.
    QList<db::TIoObject *> CollectLines(const QString &docNo);
    // A line cell was edited (the grid's edit-end handler): a typed amount gives the price (amount / quantity) or,
    // without a quantity, the quantity; an edited quantity, price or discount gives the amount, each rounded to
    // its column's places. Modules add their own rules after calling the base.
    virtual void LineEdited(platform::TdxTreeListNode *node, int column);
    // The colour of a line row by the module's state marks (after the odd-row colour and the red of a material
    // that is not in the library): by default a line marked "1" (its batch or stock cannot cover it) is red.
    virtual void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style);
    // Amount := quantity × price (× discount) of every row, rounded to the amount column's places.
    void RecalcAmounts();
    // The duplicate-line check (key: material + depot, + batch when the grid has one); skipped for a holder of
    // the module's duplicate right. Selects both rows and shows the module's message.
    virtual bool CheckDuplicateLines();

    // ---- saving ----
    bool SaveDocument(shell::TEditStatus mode);
    // Set by a test to see the statement that fails; the last save's failure text ("" after a success).
    QString LastSaveError() const { return m_lastSaveError; }

    // ---- state changes ----
    bool AuditDocument();
    bool UnauditDocument();
    bool DeleteDocument();
    // Sets AUDITSTATUS of every selected list row (批量审核 2, 清除审核 0) in one transaction with a log row: no
    // approval dialog, no stock, no flow step; 0 also removes the documents' approval history. "请选择一行再进行
    // 操作！" without a focused document, "完成！" when done; false, and nothing changed, when a write fails.
    bool SetAuditStatusOfSelected(int status);
    bool SetReconciled(bool reconciled);
    // "CW-03" and a reconciled document: "已对账不允许修改！" and a silent abort; no focused document:
    // "请先选中一张单据！" and a silent abort.
    void CheckReconciledGuard();
    // "2594" and a document named in a payment line: "此单已参与付款，不允许修改或删除！" and a silent abort.
    void CheckPaidGuard();
    // Whether a payment line names the document (false while finance's table does not exist; a query that
    // cannot run raises).
    bool IsPaid(const QString &docNo);

    // ---- material entry ----
    QWidget *CreateResPicker() override;
    void DockResPicker(QWidget *picker) override;
    materials::TMaterialPicker *Picker() const { return m_picker; }
    // Materials chosen in the picker, the material guide or an import picker.
    void AddPickedMaterials(const QList<materials::TResRec> &materials);
    // "单据中已有此材料，是否继续增加": true when the material is done (No: the row's material fields refreshed).
    bool AskDuplicateMaterial(const materials::TResRec &material);
    void FillLineFromResRec(platform::TdxTreeListNode *node, const materials::TResRec &material);
    // A material number typed into a line: the line's material fields completed from the library (the workspace
    // asks to add a missing material); true when a material was found.
    bool LookupMaterialByCode(platform::TdxTreeListNode *node);
    // The Excel import policy: rows with the same number, name, specification and unit as a line (or an earlier
    // row) add their quantity to it ("加" + the quantity in its remark); unknown materials get the identifier
    // "-1" and the closing message. Returns the number of rows added or merged.
    int MergeImportedRows(const QList<TDocImportRow> &rows);
    // The import dialog "数据导入" over the ten columns, then MergeImportedRows.
    void ImportExcelLines();

    // ---- log, prints, helpers ----
    void WriteLog(const QString &content, const QString &docNo = QString());
    // "caption=value" pairs joined by "\".
    static QString PrintVariables(const QList<QPair<QString, QString>> &pairs);
    bool PrintReport(int code, const QString &variables);

protected:
    // ---- hooks of the module's own rules ----
    // A new header record of the module (PRONO, OPERATDATE; the module adds its own fields).
    virtual void PrepareNewHeader(db::TIoObject *header);
    // Before the form's exchange: fields the manager sets on every save (OPUSER, KIND, LASTDATE).
    virtual void PrepareHeader(db::TIoObject *header, shell::TEditStatus mode);
    // After the exchange and the collection of the lines: totals and the like.
    virtual void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) {}
    // Inside the transaction before the lines are written (the stock-in copies its batch into the lines).
    virtual void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) {}
    // Inside the transaction after the lines: extras (fee lines ...). Raise on failure.
    virtual void SaveExtras(db::TIoObject *header) {}
    // Inside the deletion's transaction.
    virtual void DeleteExtras(const QString &docNo) {}
    // After a committed save (the form refreshes its extras).
    virtual void AfterSave(db::TIoObject *header) {}
    // Checks before a deletion (raise EAbort to stop).
    virtual void CheckBeforeDelete(db::TIoObject *header) {}
    // Checks before approval (whatever the document's state) and before un-audit (raise EAbort to stop).
    virtual void CheckBeforeAudit(db::TIoObject *header) {}
    virtual void CheckBeforeUnaudit(db::TIoObject *header) {}
    // Inside the transaction of an approval step or an un-audit, after the header's new AUDITSTATUS was saved
    // (documents that carry the state onto others); false fails the step.
    virtual bool AuditStatusSaved(db::TIoObject *header) { return true; }
    // The log text of SetAuditStatusOfSelected with that state.
    virtual QString BatchAuditLogText(int status) const;
    // Writes a picked material's price and the like into a new row.
    virtual void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material);
    // The picker's supplier quote for the focused row.
    virtual void ApplySupplierPrice(const materials::TSupplierRec &quote) {}

    // The document's lines as stored (read inside the caller's transaction); ReadStoredLines by default.
    virtual QList<TDocLineState> StoredLines(const QString &docNo);
    // Whether the document's stored lines hold stock (its save posts changes, its deletion takes them back): the
    // row's posting AtSave by default; a module whose documents post later (on a confirmation) decides per header.
    virtual bool PostsStock(const db::TIoObject *header) const;
    // Header columns.
    QString DocNoOf(const db::TIoObject *header) const;
    QDateTime DateOf(const db::TIoObject *header) const;
    int AuditStatusOf(const db::TIoObject *header) const;

private:
    bool RunSave(db::TIoObject *header, shell::TEditStatus mode);
    void MoveListRowToTop(db::TIoObject *header);
    void ReverseAndDeleteLines(const db::TIoObject *header, const QString &docNo, const QString &proNo);
    void ResyncTablesAfterFailure();
    platform::TdxTreeListNode *NodeOfHeader(const db::TIoObject *header) const;

    const TDocModuleRow *m_row;
    std::unique_ptr<db::TIoDataTable> m_headerTable;
    std::unique_ptr<db::TIoDataTable> m_lineTable;
    std::unique_ptr<db::TIoDataTable> m_foreignTable; // a document of another project shown alone
    std::unique_ptr<db::TIoDataTable> m_foreignLines;
    QPointer<QObject> m_docGridObj;
    platform::TdxTreeList *m_docGrid = nullptr;
    platform::TdxTreeList *m_lineGrid = nullptr;
    materials::TMaterialPicker *m_picker = nullptr;
    shell::TEditStatus m_editStatus = shell::esNone;
    QString m_defaultDepot;
    QStringList m_removedLines;
    QString m_focusedDocNo;
    QString m_focusedLineId;
    QString m_lastSaveError;
    bool m_loading = false;
};

} // namespace senvara::document
