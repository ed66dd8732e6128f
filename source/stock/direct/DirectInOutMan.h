#pragma once
// The direct in-out manager (直进直出单), a configuration of the document core: its own header and lines, and at
// every save, in the save's transaction, its pair rewritten with a new batch (DirectPair.h). Approval carries
// the state to both pair headers and adds no journal row; deletion removes the pair and takes its journal rows
// back. The two maintenance tools rebuild pairs with the save's builder, each in one transaction, behind their
// rights and the maintenance marker.
#include "document/DocModuleMan.h"

namespace senvara::direct {

// Line grid columns.
enum TDirectLineColumn : int {
    dlcSeq = 0,
    dlcResID = 1,
    dlcResNo = 2,
    dlcName = 3,
    dlcSpec = 4,
    dlcUnit = 5,
    dlcResType = 6,
    dlcBrand = 7,
    dlcLibNo = 8,
    dlcQty = 9,
    dlcPrice = 10,
    dlcAmount = 11,
    dlcLineID = 12,
    dlcRemark = 13,
    dlcLocation = 14,
    dlcState = 15,
    dlcColumnCount = 16
};

const document::TDocLineColumns &DirectLineColumns();

class TDirectInOutMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    explicit TDirectInOutMan(shell::TDocumentMan &workspace);

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    // 使用部位 besides the core's texts
    QList<QPair<int, QString>> LineTextFields() const override;
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    // "重写批次" (right "ZJZC-01"): every document of the open project gets its pair again under a new batch.
    bool RewriteBatches();
    // "重新同步数据" (right "ZJZC-02"): every pair of the database is rebuilt from its document, and pairs whose
    // document is gone are removed; nothing else is touched.
    bool ResyncPairs();

protected:
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void SaveExtras(db::TIoObject *header) override;
    // The number, the handler, the supplier chosen from the suppliers and the receiver.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // The core's line checks in the module's words ("单据明细中仓库号不允许为空！").
    document::TDocLineRules LineRules() const override;
    // Lines priced 0 are selected and the clerk is asked whether to go on (no right refuses them here).
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // The rules registered for the direct in-out (DocKindRules.h: the upstream check, which sums the project's
    // other stock-ins) find its stored lines under the number of the stock-in it generated.
    QString KindRuleNumber(const db::TIoObject *header) const override;
    // A line marked by a rule registered for the direct in-out, in that rule's colours.
    void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style) override;
    // Payments name the stock-in the document generated: its paid guard, the lines that go with a deletion, the
    // row locked inside a save.
    QStringList PaidNumbers(const db::TIoObject *header) const override;
    QStringList PaidKinds(const db::TIoObject *header) const override;
    void LockPaidDocuments(const db::TIoObject *header) override;
    void DeleteExtras(const QString &docNo) override;
    void CheckBeforeAudit(db::TIoObject *header) override;
    // Un-audit is not limited by the state: a document still 待审 is reset with its pair all the same.
    QString NothingToUnauditText() const override { return {}; }
    QString AuditFailedText() const override { return QStringLiteral("审核失败！"); }
    bool AuditStatusSaved(db::TIoObject *header) override;

private:
    // One transaction: the orphaned pairs removed, then the documents' pairs rebuilt under new batches.
    bool RunTool(const QString &right, const QString &log, const QString &done, const QStringList &numbers,
                 const QStringList &orphans = {});
};

} // namespace senvara::direct
