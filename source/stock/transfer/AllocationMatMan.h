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
    // and the pair is unconfirmed again. Refused for an approved document.
    bool ClearConfirmation();
    // The receipt may be answered only with this right held, besides being the receiver.
    static QString ConfirmRight() { return QStringLiteral("3062"); }

    // Maintenance ("同步生成调入单"): pending in-documents that no out-document names are removed and every
    // out-document whose in-document is missing gets it again, unconfirmed, in one transaction.
    bool RebuildInDocuments();

    // Guards of the forms' 修改单据: the reconciled guard of the core and the pair's rules.
    void CheckCanAlter();

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    void PrepareHeader(db::TIoObject *header, shell::TEditStatus mode) override;
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void SaveExtras(db::TIoObject *header) override;
    void CheckBeforeDelete(db::TIoObject *header) override;
    void DeleteExtras(const QString &docNo) override;
    // The out-document's lines always stand taken; an in-document's only while it is booked.
    bool PostsStock(const db::TIoObject *header) const override;
    void CheckBeforeAudit(db::TIoObject *header) override;
    void CheckBeforeUnaudit(db::TIoObject *header) override;
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;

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
    // Set between CheckBeforeDelete and DeleteExtras of one deletion.
    struct TPendingDeletion {
        bool active = false;
        bool deleteIn = false; // the pending in-document goes with its out-document
        QString inNo;          // the paired in-document
        TReceiptState inState = TReceiptState::Pending;
        QString outNo, outProNo;                 // the out-document named by a deleted in-document
        QList<document::TDocLineState> outLines; // its stored lines (the return of a refused pair)
    } m_deletion;
};

} // namespace senvara::transfer
