#pragma once
// The manager of the issue (领料) and return-to-store (返料) documents, bought and owner-supplied (甲供): one
// class for the four modules, configured by the module's row (kind 1 or 2 and the owner-supplied flag, number
// prefix "…CK…", "…FK…", "…JGCCK…", "…JGCFK…", movement texts "领料", "返料", "甲供领料", "甲供返料").
// Saving, posting, approval, un-audit and deletion are the document core's (the batch check and split of
// issues too); this class gives the tables, the grid columns and the rules of its own: the return-to-store
// limit, the batch check before an issue is approved and the guards of documents made by a direct in-out
// document.
#include "document/DocModuleMan.h"

#include <QString>
#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::out {

// Column positions of the line grids of the issue family (the core's roles, plus the place of use and, on a
// return, the issued quantity).
struct TOutLineColumns : document::TDocLineColumns {
    int Location = -1; // 使用部位
    int Issued = -1;   // 领出数量 of a return: what could still be returned when the line was picked
};
const TOutLineColumns &IssueLineColumns();
const TOutLineColumns &ReturnLineColumns();

// The places of use of a project's issues and returns (headers and lines) and of its purchase requisitions, for
// the place pickers of issues and requisitions; null without a database or when the query cannot run.
std::unique_ptr<platform::TDataSet> OpenPlacesOfUse(db::TIntfDbOp *db, const QString &proNo);

class TCollarMatMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TCollarMatMan(shell::TDocumentMan &workspace, document::TDocModule module);

    bool IsIssue() const;
    bool IsPartyA() const { return Module().partyA; }

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override { return OutColumns(); }
    const TOutLineColumns &OutColumns() const;
    // A return's walk passes 领出数量 before 返库数量 (the row ends both walks at the quantity)
    QList<int> EnterWalk() const override;
    // 使用部位 besides the core's texts
    QList<QPair<int, QString>> LineTextFields() const override;
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    QWidget *CreateResPicker() override;

    // ---- the rules of the save ----
    // Returns: no line may return more than was issued of its material when it was picked ("材料的返库数量不能
    // 大于领料数量!"), then every line against what the project's issues issued and its other returns took back
    // (per material and batch, and price for bought returns): a material never issued is refused, lines over
    // the issued quantity ask kReturnSplitQuestion and are split over the issued batches on Yes, a price other
    // than the issue's is refused.
    document::TDocResult CheckReturnLines(const document::TDocAnswers &answers);
    static QString ReturnSplitQuestion() { return document::question::kSplitReturns; }
    // The returnable quantity of a material in the project (issued less returned, every issue and return).
    double GetReturnableQuantity(const QString &proNo, const QString &resId) const;
    // the returnable quantity of a line that has none yet
    void FillReturnable(platform::TdxTreeListNode *node);

    // ---- approval ----
    // Whether the header is an issue a direct in-out document made (its DIRECTINOUTNO names one).
    bool IsDirectInOutDocument(const db::TIoObject *header) const;
    // Whether the direct in-out document that made the header still exists (a query that cannot run raises).
    bool DirectInOutSourceExists(const db::TIoObject *header) const;

    // The place of use is a line's own as well (a line split over batches copies it, a batch is shared only by
    // lines of one place).
    QList<int> LineOwnColumns() const override;
    // The places of use of the project's issues and returns (headers and lines) and of its purchase requisitions,
    // for the place pickers; null when the query cannot run.
    std::unique_ptr<platform::TDataSet> OpenSiteChoices() const;
    // A material number typed into the row (the core's lookup), then the default depot on a line without one and
    // a return's returnable quantity.
    bool LookupMaterialByCode(platform::TdxTreeListNode *node) override;

protected:
    void PrepareHeader(db::TIoObject *header, shell::TEditStatus mode) override;
    // An issue of a direct in-out pair is changed through its direct in-out document only.
    document::TDocResult CheckAlter(db::TIoObject *header) override;
    // The number, the receiver and the date; a bought return its handler too.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // A return's lines take the batches their material was issued from (its rules split a line that names none).
    bool BatchesFromOwnRules() const override { return !IsIssue(); }
    // Returns, inside the save's transaction: the lines again against the issues and the other returns as stored
    // now (the project's returns wait for each other here), refused in the words of the check before it; the lines
    // are marked, nothing is split.
    document::TDocResult CheckInSave(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // An issue whose direct in-out document exists is deleted with it only.
    document::TDocResult CheckDelete(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // Issues: a pair's issue is approved through its direct in-out document; otherwise the document must leave no
    // batch of the project negative (the document's own postings are already in the stock): lines on such batches
    // are selected and marked, "明细中,被选中的材料对应的批次库存数量不足,请修改!" and a silent abort. Returns to
    // store are not checked.
    void CheckBeforeAudit(db::TIoObject *header) override;
    void CheckBeforeUnaudit(db::TIoObject *header) override;
    // State "1" red (a short or unreturnable line), "2" blue (a return of a material never issued).
    void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style) override;
    // The core's pick, and a return's returnable quantity.
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;
    // A return takes the batch it goes back into from the pane, as an issue takes the batch it leaves.
    bool TakesPaneBatch() const override { return true; }
    QString BatchAuditLogText(int status) const override;

private:
    void MarkLines(const QStringList &lineIds);
    // A return's lines against what the project's issues issued and its other returns took back: marked, and
    // with answers the lines over it are split on the user's Yes; without (inside the save's transaction) they
    // are refused.
    document::TDocResult CheckAgainstIssues(const document::TDocAnswers *answers);
};

} // namespace senvara::out
