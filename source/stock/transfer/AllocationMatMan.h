#pragma once
// The transfer manager: one class for both directions of a transfer pair, a configuration of the document core.
//
// The out-document (direction 1) is saved like any stock document: its lines are taken out of the sender's stock
// at save, and in the same transaction the paired in-document of the receiving project is generated (or
// regenerated under its number), unconfirmed. The in-document (direction 2) moves nothing until the receiver
// confirms it: "是" books its lines into the receiver's stock under a new batch; "拒绝接收" gives the out-lines'
// quantities back exactly where they were taken and closes the pair for good. An in-document entered on its own
// (no out-document behind it) posts at save like a stock-in.
//
// The stored facts decide what a document stands for in the ledger (TransferRules.h), and every operation
// posts exactly the difference it makes to them: approval and un-audit post nothing, clearing a confirmation
// takes the booking back, deleting a document takes back what it stands for.
#include "document/DocModuleMan.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/ReceiveMatForm.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace senvara::transfer {

// Line grid columns (the same positions in both forms).
enum TAllocationLineColumn : int {
    alcSeq = 0,
    alcResNo = 1,
    alcName = 2,
    alcSpec = 3,
    alcUnit = 4,
    alcResType = 5,
    alcBrand = 6,
    alcLibNo = 7,
    alcQty = 8,
    alcPrice = 9,
    alcAmount = 10,
    alcRemark = 11,
    alcResID = 12,
    alcLineID = 13,
    alcBatchNo = 14,
    alcState = 15,
    alcColumnCount = 16
};

// The positions as the core addresses them.
const document::TDocLineColumns &AllocationLineColumns();

// Document list columns.
enum TAllocationListColumn : int {
    allState = 0,
    allNo = 1,
    allName = 2,
    allCounterpart = 3,
    allPairNo = 4,
    allConfirmed = 5,
    allTime = 6,
    allOrgNo = 7,
    allColumnCount = 8
};

class TAllocationMatMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TAllocationMatMan(shell::TDocumentMan &workspace, TTransferDirection direction);

    TTransferDirection Direction() const { return m_direction; }
    bool IsOutManager() const { return m_direction == TTransferDirection::Out; }

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void BeginListRows(const toolkit::TSqlFilter &where) override;
    void EndListRows() override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    TAllocation *FocusedAllocation() const;
    // Enabled projects by number (cached; a number not found reads the list once more).
    QString ProjectName(const QString &proNo);
    // The project's own document-number prefix; empty when there is no such project.
    QString ProjectNumberPrefix(const QString &proNo);
    // The number of the in-document that names the out-document; empty when none.
    QString FindInDocumentNumber(const QString &outNo);

    // ---- the pair ----
    // The receiver's answer for the focused in-document. Accept books its lines at the receiver under a new
    // batch; Refuse gives the out-lines' quantities back where they were taken and closes the pair. A second
    // client answering the same pair at the same moment is told and changes nothing. The answer comes from
    // AskReceive (the receive dialog by default).
    bool ConfirmReceipt();
    std::function<TReceiveAnswer()> AskReceive;
    // Takes the receipt of the focused in-document back: the booking leaves the receiver in the same transaction
    // and the pair is unconfirmed again, only while the stored document is received and not approved. When its
    // batches are in use later ("调入单中的材料已在使用中,是否取消确认？"), or when the clearing leaves a batch below
    // 0, the user is asked first.
    bool ClearConfirmation();
    // A received in-document that no out-document names is not altered: CheckAlter refuses it with this question
    // (its id kReceivedAlter), which the form asks on 修改单据; Yes takes the receipt back (ClearConfirmation).
    static QString ReceivedAlterQuestion() { return QStringLiteral("已经确认接收，不允许修改，是否取消“确认接收”"); }
    static inline const QString kReceivedAlter = QStringLiteral("received-alter");
    // The guards of altering the focused document, as a result.
    document::TDocResult AlterGuard();
    document::TDocResult ClearReceipt(const document::TDocAnswers &answers);

    // Maintenance ("同步生成调入单"): pending in-documents that no out-document names are removed and every
    // out-document whose in-document is missing gets it again, unconfirmed, in one transaction. It rewrites
    // documents of every project, so it runs only with the maintenance marker and for the holders of its right.
    bool RebuildInDocuments();
    static QString RebuildRight() { return QStringLiteral("290-1"); }

protected:
    // The list read again, the document of that number focused (and shown) as before.
    void ReloadKeepingFocus(const QString &docNo);
    // The pair's rules of altering a document (besides the core's guards).
    document::TDocResult CheckAlter(db::TIoObject *header) override;
    // The number, the handler, the date; an out-document's sending project and depot.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // The header's receiving project and depot (out-documents).
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    void PrepareNewHeader(db::TIoObject *header) override;
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void SaveExtras(db::TIoObject *header) override;
    // An approved document is not deleted; an out-document asks whether its pending in-document goes with it;
    // a booked in-document whose batches are in use later asks first. The in-document's state is read again
    // and locked inside the deletion (BeforeDeleteLines).
    document::TDocResult CheckDelete(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // An out-document's in-document, locked and read again inside the deletion: a received one refuses it, a
    // refused pair goes together (the refusal's return taken back), a pending one goes when the user said so.
    void BeforeDeleteLines(const db::TIoObject *stored) override;
    void DeleteExtras(const QString &docNo) override;
    // Approval of an in-document only while it is received and its out-document approved; deletion of an
    // in-document only while its receipt is the one shown; un-audit of an out-document only while its in-document
    // is not sent for approval.
    toolkit::TSqlFilter StateCondition(int status, const db::TIoObject *header) const override;
    // The out-document's lines always stand taken; an in-document's only while it is booked.
    bool PostsStock(const db::TIoObject *header) const override;
    void CheckBeforeAudit(db::TIoObject *header) override;
    void CheckBeforeUnaudit(db::TIoObject *header) override;
    QString NothingToUnauditText() const override { return QStringLiteral("原始单据，不需要反审核"); }
    QString AuditFailedText() const override { return QStringLiteral("审批回写异常，请重新操作!"); }
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;
    // a quantity typed on a transfer-out line that the project's batches cannot give
    QString BatchShortageText() const override;

private:
    // The out-document naming the in-document (empty record number: none).
    struct TOutSide {
        QString id;
        QString no;
        QString proNo;
        QDateTime date;
        int auditStatus = 0;
    };
    TOutSide FindOutSide(const QString &inNo);
    // Posts lines as new movements (or, with reverse, takes them back) of the module row at the target.
    void PostLines(const document::TDocModuleRow &row, const document::TDocPostingTarget &target,
                   const QList<document::TDocLineState> &lines, bool reverse);
    // Generates the in-document of a saved out-document inside the save's transaction.
    void GenerateInDocument(TAllocation &out);
    // Whether later documents of the project use the batches of the lines (issues, transfers out, losses).
    bool BatchesUsedLater(const QString &proNo, const QList<document::TDocLineState> &lines);

    TTransferDirection m_direction;
    QHash<QString, QString> m_projectNames;
    // While a list is filled: the in-document numbers of its out-documents (out-document number -> the first
    // in-document naming it), read in one statement.
    std::optional<QHash<QString, QString>> m_listInNumbers;
    // The user's answer of CheckDelete for the deletion that follows: the pending in-document goes as well.
    bool m_deleteIn = false;
};

} // namespace senvara::transfer
