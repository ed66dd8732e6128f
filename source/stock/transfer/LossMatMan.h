#pragma once
// The loss manager: the loss document (损耗单) as a configuration of the document core. A loss takes its lines
// out of stock at save ("损耗", each line at its depot and batch); approval and un-audit move nothing, and a
// deletion gives every stored line back once, at the line's stored price.
#include "document/DocModuleMan.h"

namespace senvara::transfer {

// Line grid columns.
enum TLossLineColumn : int {
    lscResID = 0,
    lscLineID = 1,
    lscSeq = 2,
    lscResNo = 3,
    lscName = 4,
    lscSpec = 5,
    lscUnit = 6,
    lscResType = 7,
    lscBrand = 8,
    lscLibNo = 9,
    lscQty = 10,
    lscPrice = 11,
    lscAmount = 12,
    lscRemark = 13,
    lscBatchNo = 14,
    lscState = 15,
    lscColumnCount = 16
};

// The positions as the core addresses them.
const document::TDocLineColumns &LossLineColumns();

// Document list columns.
enum TLossListColumn : int { lslState = 0, lslNo = 1, lslName = 2, lslDate = 3, lslOrgNo = 4 };

class TLossMatMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    explicit TLossMatMan(shell::TDocumentMan &workspace);

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    // a loss line keeps the quantity typed; the save spreads what its batch cannot give
    bool SplitsTypedQuantity() const override { return false; }
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    // The number and the date.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // A stored line lowered is checked as well (its negative need, which its own batch covers).
    ledger::TSplitSkip BatchSplitSkip() const override { return ledger::TSplitSkip::Unchanged; }
    void CheckBeforeAudit(db::TIoObject *header) override;
};

} // namespace senvara::transfer
