#pragma once
// The document-manager base: what every document module's manager does the same way, on the tables and grids
// its module names (DocModules.h). A module's manager derives from TDocModuleMan, gives its tables and the
// copying between grid rows and records, and overrides the hooks of its own rules; the form (TDocModuleForm)
// binds its grids and installs the form events.
//
// Every rule that protects data lives here and in the modules' managers, so that every way a document is
// saved, approved or deleted meets it (the form, an Excel import, a bulk entry, tests); the form only asks the
// questions. A command that needs the user's word returns its question (TDocResult, DocResult.h) and is called
// again with the answers.
//
// The save (Save), in this order:
//   1. the guards of the stored document (an altered document: CheckAlter);
//   2. the line checks (the module's own, CheckOwnLines; LineRules: the cells, then the master data,
//      DocLineChecks.h) and the duplicate lines;
//   3. the header from the form (OnExchange), the header fields it needs (RequiredHeaderFields), then the
//      module's rules (CheckSaveRules);
//   4. an outgoing document's batch check: short lines are marked red and split over the project's batches
//      when the user says so (question::kSplitBatches), and the save goes on with the split lines (checked
//      again by step 2);
//   5. one transaction: the module's rules against the other stored documents (CheckInSave), then the rules
//      other modules registered for its kind (DocKindRules.h: the upstream check of the purchase chain) -> the stored
//      lines are read (inside the transaction) and matched with the lines of the grid; stored lines that are no
//      longer there are deleted -> the header is saved (an altered one only while its stored state and its
//      last-change stamp are the ones shown, and while that state lets it be altered) -> the lines -> SaveExtras (fees
//      ...) -> the postings of every change (DocPosting.h) -> the journal rows are dated -> the batches the save took
//      below 0 are found (DocStockGuard.h): an outgoing document is refused ("标记为红色的材料库存不够", its lines on
//      those batches red), any other asks (question::kNegativeBatches) -> commit.
// Any failure rolls everything back: the stored rows, the stock and the number registry stay as they were, and
// the form keeps its edit state, its grid and the list of removed lines, so the user can save again.
//
// State changes are conditional writes inside their transaction against the stored state: approval and
// un-audit write AUDITSTATUS only while it still holds the value shown, the document unchanged since (and the
// module's condition, StateCondition, holds); a deletion locks the stored header, decides from the stored row and
// deletes it only while its state and stamp are the ones shown. A document in approval or approved is neither
// altered nor deleted (FrozenGuard), whoever asks. The client that comes second is told
// ("单据已被他人修改，请刷新后查看！") and changes nothing. Approval and un-audit move no stock; deletion takes every
// stored line back once, deletes lines, extras and header and frees the number, in one transaction, and asks (or
// refuses) like a save when it takes a batch below 0.
//
// Rights are tested with organisation::IsRightHeld on the logged-in user's rights text (HoldsRight).
// Every SQL value is bound. Messages are the system's own texts.
#include "document/DocLineChecks.h"
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "document/DocResult.h"
#include "ledger/BatchSplit.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/SearchFilter.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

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
struct TInLibPriceRec;
} // namespace senvara::materials

namespace senvara::document {

class TBatchStockSnapshot;
struct TBatchShortage;
class TDocLineEntry;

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
    // tender figures beside the budgeted ones (budget plans): 标书数量, 标书单价 and their amount 标书金额
    int TenderQty = -1;
    int TenderPrice = -1;
    int TenderAmount = -1;
    // where the material is used and when (requisitions): 使用部位, 使用时间 (a new line's date is today)
    int Location = -1;
    int UseDate = -1;
    // The column that takes a batch's price when the batch split gives a line its batch (a sale's base price
    // 原单价: the line's price is what it sells for and stays); -1: the line's price itself.
    int BatchPrice = -1;
};

// One row of an Excel sheet of lines (the columns "材料编号" ... "备注" of the import dialog).
struct TDocImportRow {
    QString ResNo, Name, Spec, Unit, ResType, Brand, LibNo, Quantity, Price, Remark;
    QString TenderQty, TenderPrice; // where the sheet has them (budget plans)
    QString Location, UseDate;      // where the sheet has them (requisitions)
};

// A column of a module's own sheet of lines: its heading (the field the import dialog maps, preset to the sheet's
// columns in this order), the width of its text, the line grid column whose exported caption names it too (so the
// grid's own 导出Excel maps back; -1: none), and whether its cells are numbers (a cell that holds none refuses its
// row, named with its row and heading).
struct TDocSheetColumn {
    const char *heading;
    int width;
    int gridColumn = -1;
    bool number = false;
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
    // The header and line tables (a module with more tables adds them).
    void EnsureTables() override;
    db::TIoTable *GetDocumentTable() override;
    db::TIoTable *GetDetailTable() override;
    // The line grid's column positions.
    virtual const TDocLineColumns &LineColumns() const = 0;
    // The line grid's text columns a user types and the line table's field each is stored in: the editor of each
    // cell takes no more than the field's width. By default the core's text columns (备注, 品牌, 仓库号, 批次编号,
    // 使用部位); a module with text columns of its own adds them.
    virtual QList<QPair<int, QString>> LineTextFields() const;
    // The line grid's columns whose total the footer shows: 金额, and 数量 where the row says so (QuantityFooter); a
    // module with amounts of its own names them.
    virtual QList<int> FooterColumns() const;
    // The cells Enter walks on a line, in order, from 材料编号 on: 材料编号 -> 数量 -> 单价 by default (单价 where the
    // grid has one), 材料编号 -> 数量 where the row ends the walk at the quantity (EnterEndsAtQuantity), none where
    // Enter only looks a number up (EnterLooksUpOnly); from the last the walk goes on to a line (the row says
    // which). A cell hidden or closed to typing is passed.
    virtual QList<int> EnterWalk() const;

    // ---- numbers ----
    // A new reserved document number: project prefix + module prefix + server date + first free serial.
    bool NewDocumentNumber(QString &number);
    // Replaces a number that a stored header already carries with a new one; true when it was replaced.
    bool RenumberIfTaken(QString &number);
    // Frees a reserved number that no stored header with lines carries and no payment line names, and its approval
    // history.
    bool ReleaseNumber(const QString &number);
    // A new batch number (server date + serial), reserved and never freed; the number given beforehand by
    // GiveNextBatchNumber, when there is one.
    bool NewBatchNumber(QString &number);
    // The batch the next NewBatchNumber hands out (a caller that reserved it itself: a bulk entry's batch is dated
    // by the movement it records).
    void GiveNextBatchNumber(const QString &number) { m_givenBatch = number; }
    // The batch of a document whose lines share one (a stock-in, a lease-in): the header's BATCHNO, drawn at the
    // first save ("批次编号生成失败！" when none can be drawn), written into every line. Returns it.
    QString ShareDocumentBatch(db::TIoObject *header, const QList<db::TIoObject *> &lines);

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
    // The grid shows the document's lines as stored (LoadLines).
    std::function<void()> OnLinesLoaded;
    // A document of the list was shown (DocumentNodeChanged): the form shows what its state allows.
    std::function<void()> OnDocumentShown;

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
    // Whether the module's documents of the list (its condition) changed since the list was read: one added or
    // deleted, saved again or changed state, by any client. A list never read has moved; one whose mark cannot be
    // read has not (its own read says why).
    bool ListMoved();
    // The list read again as it was last read (the same search or filter), the focused document focused again when
    // it is still listed; true when it is.
    bool ReloadDocuments();
    // "查询条件设置" over the module's search fields, then LoadDocuments with the condition.
    void SearchDocuments();
    virtual QList<toolkit::TSearchField> SearchFields() const { return {}; }
    // The search fields the dialog offers the user: a figure field the column rule hides (a caption of 单价 or 金额)
    // is left out while the user's rights withhold the kind's price or amount.
    QList<toolkit::TSearchField> OfferedSearchFields() const;
    // The quick filter of the search box over the header record's text and date columns.
    void FilterDocuments(const QString &text);
    virtual void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) = 0;
    // Around the rows of one listing (condition without its order): what every row of the list looks up may be
    // read once for the whole list here and dropped at the end, when single rows are filled again.
    virtual void BeginListRows(const toolkit::TSqlFilter &where) {}
    virtual void EndListRows() {}
    db::TIoObject *FocusedHeader() const;
    QString FocusedDocNo() const;
    // Focuses a list row without showing its document (the edit on screen stays as it is).
    void FocusDocumentRow(platform::TdxTreeListNode *node);
    // Shows the focused document (the node-change handler of the list): its header read again as stored (the
    // copy a later save, approval or deletion is held against), then its lines.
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
    // On a module that spreads typed quantities (SplitsTypedQuantity), an edited quantity is then spread over the
    // batches (SplitEditedQuantity).
    virtual void LineEdited(platform::TdxTreeListNode *node, int column);
    // Whether the module's lines take their quantity out of a batch: a subtracting module with a batch column.
    bool LeavesBatch() const;
    // Whether a pick from the browser's panes, or a batch chosen in its batch pane, gives the line the pane row's
    // batch number with its depot and price: the modules whose lines leave a batch (a module whose lines return
    // into a batch overrides it).
    virtual bool TakesPaneBatch() const { return LeavesBatch(); }
    // A quantity typed on a line that leaves a batch, spread over the batches the picker's batch pane lists (the
    // line's own batch first): the line takes the first share, every further share becomes a new line right after
    // it (SplitCopiedColumns copied), each with its batch, depot, quantity, price and amount (× discount); the
    // rows are numbered again. A stored line being altered keeps the quantity it posted on its batch and spreads
    // only what it adds. When the batches hold less: BatchShortageText() and the line stays as typed. On a grid
    // whose batch price has a column of its own (TDocLineColumns::BatchPrice) the share's price goes there and
    // every share keeps the line's price, as the save's split does.
    void SplitEditedQuantity(platform::TdxTreeListNode *node);
    // A line that took its batch's price into TDocLineColumns::BatchPrice (a typed quantity spread over the
    // batches, whileTyping, or the save's batch check and split), so that the module settles what follows from
    // it (a sale's ratio). Nothing by default.
    virtual void BatchPriceTaken(platform::TdxTreeListNode *node, bool whileTyping) {}
    // The focused line after it took a row of the batch pane (ApplyPickedBatch), so that the module fills more of
    // it from the row. Nothing by default.
    virtual void PaneBatchTaken(platform::TdxTreeListNode *node, const materials::TInLibPriceRec &row) {}
    // Whether a batch chosen in the batch pane gives the focused line its price (ApplyPickedBatch): true by default;
    // a module whose line price is not the batch's keeps it.
    virtual bool PaneBatchGivesPrice() const { return true; }
    // After materials chosen in the picker, the guide or an import picker were added to the lines being edited
    // (AddPickedMaterials), so that the module logs them. Nothing by default.
    virtual void PickedMaterialsAdded(const QList<materials::TResRec> &materials) {}
    // Whether a quantity typed on a line is spread over the batches (LineEdited): the modules whose lines leave a
    // batch, unless the module leaves the split to the save.
    virtual bool SplitsTypedQuantity() const { return LeavesBatch(); }
    // The message of a typed quantity the batches cannot give.
    virtual QString BatchShortageText() const;
    // The columns a line split off another copies from it: the material, its brand, the discount.
    virtual QList<int> SplitCopiedColumns() const;
    // The columns of a line's own that its batch never sets: its brand, discount, remark, place and date of use, and
    // its price where the batch's price has a column of its own (TDocLineColumns::BatchPrice). A batch stands on one
    // line of a document: the save's split and the spread of a typed quantity give a share to another line of its
    // batch only when the two agree on these (a line priced at its batch on the price too), else they pass that
    // batch over; a line they add copies them.
    virtual QList<int> LineOwnColumns() const;
    // The colour of a line row by the module's state marks (after the odd-row colour and the red of a material
    // that is not in the library): by default a line marked "1" (its batch or stock cannot cover it) is red.
    virtual void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style);
    // Amount := quantity × price (× discount) of every row, rounded to the amount column's places.
    void RecalcAmounts();
    // The duplicate-line check (key: material + depot, + batch when the grid has one); skipped for a holder of
    // the module's duplicate right. Selects both rows and refuses with the module's message.
    TDocResult CheckDuplicates();
    // CheckDuplicates with its message shown; true when the lines pass.
    bool CheckDuplicateLines();
    // The decimal places of the lines' quantities (the grid's quantity column): the one rounding rule of the
    // checks, the batch split and the stored quantities.
    int QuantityPlaces() const;
    // The checks the module's lines pass before a save.
    virtual TDocLineRules LineRules() const;

    // ---- saving ----
    // The save of the document on screen (esAdd: a new one; esAlter: the focused one), in the order above.
    TDocResult Save(shell::TEditStatus mode, const TDocAnswers &answers = {});
    // Save with every question asked (RunAsking); after a failed write "保存失败，是否导出成Excel?" offers the
    // lines as an Excel file. True when the document was saved.
    bool SaveDocument(shell::TEditStatus mode);
    // Set by a test to see the statement that fails; the last save's failure text ("" after a success).
    QString LastSaveError() const { return m_lastSaveError; }
    // Whether the last save was refused because another client changed, approved or deleted the document since
    // this copy was read: the copy cannot be saved (StaleCopyRefusal says which in the system's words).
    bool StaleCopyRefused() const { return m_staleCopy; }
    // The refusal of a copy that is no longer the document, read inside the save's transaction: "单据已被删除，请刷新
    // 后再试！" when it is gone, FrozenText when it was put into approval or approved, StaleStateMessage otherwise.
    TDocResult StaleCopyRefusal(const db::TIoObject *header);
    // The list's copy of a header read again as stored, its row showing it (one deleted meanwhile stays as it was).
    void ReloadHeader(db::TIoObject *header);

    // ---- state changes ----
    bool AuditDocument();
    bool UnauditDocument();
    // The deletion of the focused document after "确定删除？" (the questions of Delete asked); true when done.
    bool DeleteDocument();
    // The deletion of the focused document (without the confirmation): the paid guard, the module's checks
    // (CheckDelete), the question of a document with an amount paid, then the transaction described above.
    TDocResult Delete(const TDocAnswers &answers = {});
    // Sets AUDITSTATUS of every selected list row (批量审核 2, 清除审核 0) in one transaction with a log row: no
    // approval dialog, no stock, no flow step; 0 also removes the documents' approval history. "请选择一行再进行
    // 操作！" without a focused document, "完成！" when done; false, and nothing changed, when a write fails.
    bool SetAuditStatusOfSelected(int status);
    // 单一删除 of the focused document after "确定删除？" (the refusal or "删除失败！" shown); true when deleted.
    bool DeleteHeaderOnly();
    // The focused document's header row deleted alone (DocListCommands: the marker file and the module's 删除
    // right, whoever calls), in one transaction on the stored row locked and read again: not in approval or
    // approved, the paid guard, the module's CheckDelete, as shown (state and stamp). Nothing that names the number
    // is left behind: a document with lines, extras or payment lines is refused ("单据存在明细，不允许单一删除！").
    // Logged "单一删除单据"; the number and the approval history stay, no stock moves.
    TDocResult DeleteHeaderAlone();
    // 全部审核 (2) / 全部返审 (0) of the module's documents in the open project (DocListCommands: the right, then
    // the question); progress(done, total) is told before each document and false stops the run. The list rows
    // show the new states; "完成！", with the documents refused by number and why. True when the run was made.
    bool SetAuditStatusOfAll(int status, const std::function<bool(int done, int total)> &progress = {});
    struct TAllStateOutcome {
        QStringList changed; // the identifiers of the headers set
        QStringList refused; // "number：why" of each document that kept its state
        bool stopped = false;
    };
    // The run itself, without the right or the question: every document not in that state, each in a transaction
    // of its own through the path of 批量审核 / 清除审核 (the stored state as read and the module's condition, the
    // checks of 审核 or 反审核, the change stamp moved, the approval history removed on 0) with its log row; a check
    // that refuses a document refuses it alone (its words kept for the outcome instead of a box), the others go on.
    TAllStateOutcome ApplyAuditStatusToAll(int status, const std::function<bool(int done, int total)> &progress = {});
    // 标记对账 / 取消对账 of the focused document ("2592" / "2593" needed): its flag alone is written; "设置成功！"
    // or "设置失败！".
    bool SetReconciled(bool reconciled);
    // "CW-03" and a reconciled document: "已对账不允许修改！" and a silent abort; no focused document:
    // "请先选中一张单据！" and a silent abort.
    void CheckReconciledGuard();
    // "2594" and a document named in a payment line: "此单已参与付款，不允许修改或删除！" and a silent abort.
    void CheckPaidGuard();
    // The guards of 修改单据 on the focused document (CheckAlter; the save applies them again): the message
    // and a silent abort when one refuses.
    void CheckAlterGuards();
    // The two guards as results (the message in the refusal) for the stored document header.
    TDocResult ReconciledGuard(const db::TIoObject *header) const;
    // The reconciliation flag as stored now (finance may have set or cleared it since the list was read) taken
    // into the header, then the reconciled guard on it. The save runs it inside its transaction on the locked
    // row, so a document reconciled while a clerk edited it is refused, and a save never writes back a flag it
    // read earlier. A query that cannot run raises.
    TDocResult StoredReconciledGuard(db::TIoObject *header);
    // "2594" and a payment line naming one of the document's numbers (PaidNumbers): "此单已参与付款，不允许修改或
    // 删除！".
    TDocResult PaidGuard(const db::TIoObject *header);
    // What keeps a paid document from being deleted, asked before "确定删除？" and again by the deletion: PaidGuard,
    // and a payment in approval or approved that names it (for every user).
    TDocResult PaidDeleteGuard(const db::TIoObject *header);
    // Whether a payment line names the document (false while finance's table does not exist; a query that
    // cannot run raises).
    bool IsPaid(const QString &docNo);
    // A document in approval (AUDITSTATUS 1) or approved (2) is neither altered nor deleted, whoever asks: the
    // module's text (FrozenText). A document in approval is altered where the module lets a holder of its right
    // do so (AltersInApproval). The save and the deletion ask it again on the locked stored row.
    TDocResult FrozenGuard(int status, bool deleting) const;
    // A document whose header keeps an amount paid (PAIDMONEY, as stored now) above 0, or that payment lines name:
    // the question "此单有做付款,是否继续？" (answer "paid-delete"), No ending the deletion silently; every other
    // document passes.
    TDocResult PaidAmountQuestion(const db::TIoObject *header, const TDocAnswers &answers);
    // Whether the header's PAIDMONEY is an amount finance paid (true by default); a module whose PAIDMONEY holds
    // something else (a deposit) is never asked about it.
    virtual bool HeaderKeepsPaidAmount() const { return true; }

    // ---- material entry ----
    QWidget *CreateResPicker() override;
    void DockResPicker(QWidget *picker) override;
    materials::TMaterialPicker *Picker() const { return m_picker; }
    // Materials chosen in the picker, the material guide or an import picker (TDocLineEntry::AddPickedMaterials).
    void AddPickedMaterials(const QList<materials::TResRec> &materials);
    void FillLineFromResRec(platform::TdxTreeListNode *node, const materials::TResRec &material);
    // A stored line's material in its row: the identifier, and number, name, specification, unit and category as
    // the material library holds them (left as they are when the library has no such material).
    void FillLineMaterial(platform::TdxTreeListNode *node, const QString &resId);
    // A material number typed into a line (Enter in 材料编号): the line's material fields completed from the
    // library (the workspace asks to add a missing material); true when a material was found.
    virtual bool LookupMaterialByCode(platform::TdxTreeListNode *node);
    // What the line entry (TDocLineEntry) asks of the manager beyond the module's public hooks:
    // a picked material's row completed by the module (FillPickedRow); rows leaving the grid like 删除行
    // (RemoveLineRows); the focused line remembered, so the line is focused again when the list is read anew.
    void FillPickedLine(platform::TdxTreeListNode *node, const materials::TResRec &material)
    {
        FillPickedRow(node, material);
    }
    void RemoveLines(const QList<platform::TdxTreeListNode *> &rows) { RemoveLineRows(rows); }
    void RememberFocusedLine(const QString &lineId) { m_focusedLineId = lineId; }
    // The Excel import of lines (TDocLineEntry::MergeImportedRows: a repeated key adds its quantity or is skipped,
    // as the module's row says). Returns the number of rows added or merged.
    int MergeImportedRows(const QList<TDocImportRow> &rows);
    // 导入Excel: the import dialog "数据导入" over the ten columns, then MergeImportedRows. A module whose sheet
    // holds other columns gives them (ImportSheetLines).
    virtual void ImportExcelLines();
    // The import dialog over a sheet of the given columns, each of its rows made a line by row (given a column's
    // text by its heading), then merged into the lines (MergeImportedRows). Nothing without a line grid or when
    // the dialog brings no rows.
    using TSheetText = std::function<QString(const char *heading)>;
    void ImportSheetLines(const QList<TDocSheetColumn> &columns,
                          const std::function<TDocImportRow(const TSheetText &)> &row);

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
    // Inside the deletion's transaction, with the stored header locked and read again: before the stored lines
    // are taken back and deleted (documents paired with others), and after them (extras such as fee lines).
    virtual void BeforeDeleteLines(const db::TIoObject *stored) {}
    virtual void DeleteExtras(const QString &docNo) {}
    // After a committed save (the form refreshes its extras).
    virtual void AfterSave(db::TIoObject *header) {}
    // The guards of altering the stored document, first in a save of esAlter: the reconciled and the paid guard.
    virtual TDocResult CheckAlter(db::TIoObject *header);
    // The refusal of altering (deleting) a document in approval or approved: "单据参与审核不能修改！"
    // ("单据参与审核不能删除！").
    virtual QString FrozenText(bool deleting) const;
    // Whether the logged-in user may alter a document in approval (never by default).
    virtual bool AltersInApproval() const { return false; }
    // Inside the save's transaction of an altered document, before its paid guard: the rows a payment locks when
    // it pays the document's numbers (PaidNumbers), where they are not the document's own header row, which the
    // save holds already. Nothing by default.
    virtual void LockPaidDocuments(const db::TIoObject *header) {}
    // The document numbers that payment lines name when they pay this document: its own by default (a direct
    // in-out document is paid through the stock-in it generated). Deleting the document deletes the lines of
    // payments still open that name them, in the deletion's transaction, and is refused while a payment in
    // approval or approved names them.
    virtual QStringList PaidNumbers(const db::TIoObject *header) const;
    // The kinds of payment line (shell::paid_kind) that pay those numbers; none for a module finance never pays.
    virtual QStringList PaidKinds(const db::TIoObject *header) const { return {}; }
    // The checks of a module whose lines the core's cell checks do not fit (LineRules().cells false: counted and
    // registered quantities), first among the line checks of a save (questions allowed; a Yes may remove lines).
    virtual TDocResult CheckOwnLines(const TDocAnswers &answers) { return TDocResult::Ok(); }
    // A header field a save needs: its columns (each one filled) and the refusal when one is empty.
    struct TRequiredHeaderField {
        QStringList columns;
        QString message;
    };
    // The header fields the module's save needs, held after the header exchange and before CheckSaveRules: the
    // first one missing refuses the save in its words, whoever saves (the form, an import, a bulk entry).
    virtual QList<TRequiredHeaderField> RequiredHeaderFields() const { return {}; }
    // The module's rules of a save, after the line checks and the header exchange (questions allowed).
    virtual TDocResult CheckSaveRules(db::TIoObject *header, const TDocAnswers &answers) { return TDocResult::Ok(); }
    // The module's rules that hold the document against what the project's other stored documents hold (the
    // upstream check of the purchase chain), inside the save's transaction before anything is written, so the
    // figures they read are the ones the save commits against (questions allowed: a question or a refusal rolls
    // the transaction back).
    virtual TDocResult CheckInSave(db::TIoObject *header, const TDocAnswers &answers) { return TDocResult::Ok(); }
    // The number under which the rules other modules registered for this kind (DocKindRules.h) find the document's
    // stored lines: its own number by default (a direct in-out: the number of the stock-in it generated).
    virtual QString KindRuleNumber(const db::TIoObject *header) const { return DocNoOf(header); }
    // The module's checks of a deletion, before its transaction (questions allowed). The stored state they
    // depend on is checked again inside the transaction (DeleteExtras, StateCondition).
    virtual TDocResult CheckDelete(db::TIoObject *header, const TDocAnswers &answers) { return TDocResult::Ok(); }
    // Whether the save checks the lines' batches and splits short lines (outgoing documents that name their
    // batches), and which stored lines the check passes over.
    virtual bool SplitsBatches() const;
    // Whether the module's own rules (CheckSaveRules) give lines without a batch theirs (a return to store takes
    // the batches its material was issued from): the lines must name a batch once those rules have run.
    virtual bool BatchesFromOwnRules() const { return false; }
    virtual ledger::TSplitSkip BatchSplitSkip() const { return ledger::TSplitSkip::NotGrown; }
    // Whether a save that takes a batch below 0 is refused as the module's own shortage (an outgoing document's
    // save: its lines on those batches red, ShortBatchesText).
    virtual bool RefusesNegativeBatches() const;
    // The same for a deletion (a document whose deletion takes back stock that others may have used since).
    virtual bool RefusesNegativeBatchesOnDelete() const { return false; }
    // Whether a save or deletion that takes back stock other documents took since (a stock-in lowered or deleted
    // under an issue of its batch) is asked about (question::kNegativeBatches): the counts and registrations, which
    // correct the book. Every other module refuses it, naming the documents that took the stock (TakenStockText);
    // the transfer-in asks its own question first (its batches used later) and refuses all the same.
    virtual bool AsksBeforeBatchesBelowZero() const;
    // The refusal of a command that takes a batch below 0; the lines on those batches are selected and marked.
    virtual QString ShortBatchesText() const { return QStringLiteral("标记为红色的材料库存不够"); }
    // The extra condition on the stored header row (SQL over the header table's columns; empty: none) under
    // which the document shown as header may take the approval state status (2 approval, 0 un-audit, -1
    // deletion); checked in the state change's own statement.
    virtual toolkit::TSqlFilter StateCondition(int status, const db::TIoObject *header) const { return {}; }
    // Checks before approval (whatever the document's state) and before un-audit (raise EAbort to stop).
    virtual void CheckBeforeAudit(db::TIoObject *header) {}
    virtual void CheckBeforeUnaudit(db::TIoObject *header) {}
    // Inside the transaction of an approval step or an un-audit, after the header's new AUDITSTATUS was saved
    // (documents that carry the state onto others); false fails the step.
    virtual bool AuditStatusSaved(db::TIoObject *header) { return true; }
    // The log text of SetAuditStatusOfSelected with that state.
    virtual QString BatchAuditLogText(int status) const;
    // The log text of a deletion and the hint that an un-audit of a document never sent needs nothing.
    virtual QString DeleteLogText() const { return QStringLiteral("删除单据"); }
    virtual QString NothingToUnauditText() const { return QStringLiteral("原始单据不需要返审核!"); }
    // What approval says when its state cannot be stored (the database refused a write, the commit failed).
    virtual QString AuditFailedText() const { return QStringLiteral("修改库存失败"); }
    // The remark of the journal rows a save posts for one change entry (none by default).
    virtual QString ChangeRemark(const TDocChange &change) const { return {}; }
    // Writes a picked material's price and the like into a new row.
    virtual void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material);
    // The picker's supplier quote for the focused row while editing: its price, the amount following.
    virtual void ApplySupplierPrice(const materials::TSupplierRec &quote);

public:
    // A batch chosen in the browser's batch pane (or a price row of a history pane) fills the focused line while
    // editing: its batch, depot and price (where PaneBatchGivesPrice), the amount following; a row of another material
    // is refused with "材料对应错误！". Modules whose lines leave a batch get it from the batch pane (CreateResPicker),
    // and so do the modules whose row says PaneBatchGivesDepot; the batch number only where TakesPaneBatch. False when
    // the line was left as it was.
    // (no price: the pane withholds it, the line keeps its own)
    bool ApplyPickedBatch(const QString &resId, std::optional<double> price, const QString &batchNo,
                          const QString &libNo);

protected:
    // Lines whose price (rounded to the price column's places) is 0 are selected: refused for a holder of right
    // ("单据明细中不允许存在单价为0的材料！"), asked about (questionId) otherwise; Ok when every line has a price.
    TDocResult CheckZeroPrices(const QString &right, const QString &questionId, const TDocAnswers &answers);
    // The document's lines as stored (read inside the caller's transaction); ReadStoredLines by default.
    virtual QList<TDocLineState> StoredLines(const QString &docNo);
    // Whether the document's stored lines hold stock (its save posts changes, its deletion takes them back): the
    // row's posting AtSave by default; a module whose documents post later (on a confirmation) decides per header.
    virtual bool PostsStock(const db::TIoObject *header) const;
    // Header columns.
    QString DocNoOf(const db::TIoObject *header) const;
    QDateTime DateOf(const db::TIoObject *header) const;
    int AuditStatusOf(const db::TIoObject *header) const;

    // The message of a state change that found the stored document changed by another client.
    static QString StaleStateMessage() { return QStringLiteral("单据已被他人修改，请刷新后查看！"); }
    // The message of a command on a document another client deleted since it was shown.
    static QString GoneDocumentMessage() { return QStringLiteral("单据已被删除，请刷新后再试！"); }
    // Inside the caller's transaction: locks the stored header row and reads it again into a table of its own
    // (nullptr, and nothing locked, when the row is gone).
    std::unique_ptr<db::TIoDataTable> LockStoredHeader(const QString &id);
    // Whether the module's header table keeps an approval state (AUDITSTATUS).
    bool HasAuditStatus() const;
    // Inside the caller's transaction: locks the stored header while its approval state is the one the header
    // shows; false when it is not (or the row is gone).
    bool LockStoredState(const db::TIoObject *header);
    // Inside the caller's transaction: AUDITSTATUS := to, only while the stored row still has from and the
    // condition holds (the row stays locked). False when the row did not qualify (nothing written).
    bool ClaimAuditStatus(const db::TIoObject *header, int from, int to, const toolkit::TSqlFilter &condition);
    // The header's last-change stamp (LASTDATE): every save of the document writes a later one. Inside the
    // caller's transaction, the stored row locked: whether the stored stamp is stamp (the header's own by
    // default), i.e. nobody saved the document since this copy was read.
    bool StampUnchanged(const db::TIoObject *header, const QVariant &stamp);
    bool StampUnchanged(const db::TIoObject *header);
    // Inside the caller's transaction, the stored row locked: the header takes a stamp later than the stored one
    // (the server's time, or a millisecond past the stored stamp when the clock has not moved on).
    void StampChange(db::TIoObject *header);
    // The header as stored now (a document deleted meanwhile: false, the copy left as it is).
    bool RereadHeader(db::TIoObject *header);
    // Inside the caller's transaction, around postings: the batch rows of the project the work took below 0.
    // An outgoing document's save is refused (its lines on those batches marked red); a command that takes back
    // stock others took is refused naming them, or asks question::kNegativeBatches unless answered Yes where the
    // module asks (AsksBeforeBatchesBelowZero); Done otherwise. A refusal names the command (command; empty: 保存
    // or 删除 as saving says).
    TDocResult CheckBatchesTakenBelowZero(const TBatchStockSnapshot &before, const QString &proNo,
                                          const TDocAnswers &answers, bool saving, const QString &command = {});
    // The refusal of a command that takes back stock others took: the batches, what they would hold and the
    // documents that took from them.
    QString TakenStockText(const QList<TBatchShortage> &taken, const QStringList &proNos, const QString &command);
    // The same over the batches of several projects (before read over the same projects).
    TDocResult CheckBatchesTakenBelowZero(const TBatchStockSnapshot &before, const QStringList &proNos,
                                          const TDocAnswers &answers, bool saving, const QString &command = {});

private:
    // Limits the line grid's text cells to their fields' widths (LineTextFields, the material library's texts).
    void LimitLineTexts();
    TDocResult CheckLines(bool batches);
    TDocResult CheckAndSplitBatches(const TDocAnswers &answers);
    TDocResult RunSave(db::TIoObject *header, shell::TEditStatus mode, const TDocAnswers &answers,
                       const QVariant &openedStamp);
    // Inside the save's transaction: the stored lines matched with the grid's, removed lines deleted, header,
    // lines and extras written; the change of every line.
    QList<TDocChange> WriteDocument(db::TIoObject *header, const QList<db::TIoObject *> &lines);
    // Inside the save's transaction: the changes posted to the ledger and the journal rows dated.
    void PostChanges(const db::TIoObject *header, const QList<TDocChange> &changes);
    TDocResult RunDelete(db::TIoObject *header, const TDocAnswers &answers);
    // Inside a deletion's transaction: the stored header locked and read again (the returned table's
    // FirstRecord). The command is stopped when the row is gone or changed since the header was read, or the
    // stored document is in approval, approved or paid.
    std::unique_ptr<db::TIoDataTable> LockDeletableHeader(const db::TIoObject *header);
    void DeleteStoredHeader(const db::TIoObject *header, const db::TIoObject *stored);
    // The deleted document's row leaves the list; the neighbour takes the focus (or the form is cleared).
    void RemoveDeletedRow(platform::TdxTreeListNode *node);
    // Inside the caller's transaction, the stored row claimed: the checks of 审核 (status 2) or 反审核 (0), the
    // state taken into the header, the module's carrying of the state, the change stamp moved and, on 0, the
    // approval history removed; raises when a write fails.
    void WriteClaimedAuditStatus(db::TIoObject *header, int status);
    // Inside the caller's transaction, one document of 批量审核 or 全部审核 (and their undoing, status 0): the stored
    // row claimed from before to status while it is the document shown, then WriteClaimedAuditStatus. False when
    // the stored document changed (nothing written).
    bool ClaimAndWriteAuditStatus(db::TIoObject *header, int before, int status);
    // The number of rows the statement counts; raises when it cannot run.
    int CountRows(const QString &sql, const QVariantList &params);
    // The saved document's row in the list: where its date puts it in a list by date, first otherwise.
    void PlaceSavedListRow(db::TIoObject *header);
    void ReverseAndDeleteLines(const db::TIoObject *header, const QString &docNo, const QString &proNo);
    // False (the tables left closed, to be read at the next save) when the database cannot be reached.
    bool ResyncTablesAfterFailure();
    // Inside the caller's transaction: the stored header's stamp (a null value when the row is gone); none when
    // the module's header keeps no stamp. A query that cannot run raises.
    std::optional<QVariant> StoredStamp(const db::TIoObject *header);
    platform::TdxTreeListNode *NodeOfHeader(const db::TIoObject *header) const;
    // The line's price, and its amount (quantity × price × discount) rounded to the amount column's places.
    void SetLinePrice(platform::TdxTreeListNode *node, double price);
    // The rows leave the grid (删除行, a line whose material was cleared): the records of stored ones join the
    // removed lines the next save deletes, the focus moves to the next row of a single one, 序号 follows.
    void RemoveLineRows(const QList<platform::TdxTreeListNode *> &rows);

    const TDocModuleRow *m_row;
    std::unique_ptr<TDocLineEntry> m_lineEntry;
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
    QString m_connectionProblem; // why the last save failed, when the database could not be reached
    QString m_givenBatch;        // the batch the next NewBatchNumber hands out
    bool m_tablesStale = false;  // a failed save could not read its tables again
    bool m_staleCopy = false;    // the last save found the document changed by another client
    bool m_loading = false;
    toolkit::TSqlFilter m_listExtra; // the search or filter the list was last read with
    QString m_listMark;              // what the list's documents were when it was last read (ListMark)
    // The mark of the module's documents of the list: their count, last change and states ("" when unread).
    QString ListMark();
};

} // namespace senvara::document
