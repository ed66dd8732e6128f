#pragma once
// The manager of the sale (销售, tbSale KIND 1) and sales-return (销售退货, KIND 2) documents: one class for the two
// modules, configured by the module's row (numbers "…XS…" and "…XSTH…", approval modules "12200" and "12300",
// movement texts "销售" and "销售退货"). Saving, posting, approval, un-audit and deletion are the document core's:
// the save posts every line change (a sale takes its lines out of their batches, split over the batches when one
// is short, like an issue; a return puts them back into theirs), approval and un-audit move no stock, a deletion
// takes every stored line back once. This class gives the tables, the grid columns and the rules of its own:
//   - pricing: a sale line's price is its base price (原单价) times its ratio (调价比例) in percent; an amount
//     typed on a sale line gives the price back (or the quantity on a line without one); a return line's amount
//     is quantity × price × discount, a blank discount counting 1;
//   - a line without price: refused for a holder of "192-11", asked about otherwise (sales);
//   - a return is held against what its buyer bought of each batch in the project (the buyer's sale lines less
//     the buyer's other returns), inside the save's transaction with the buyer's row locked, so two clients
//     cannot both bring back the last unit: more than that is refused (red), a batch the buyer never bought is
//     asked about (grey);
//   - a sale cannot be lowered, moved to another batch or buyer, or deleted below what its buyer has already
//     brought back of a batch (the same figures, under the same lock);
//   - the document total: the lines' amounts, for a sale with its stored fee lines; a sale's fee lines go with it.
#include "document/DocModuleMan.h"
#include "sales/SaleTables.h"

#include <QHash>
#include <QString>

namespace senvara::sales {

// Positions of the line grids of both modules (the same layout): the core's roles plus the base price and the
// ratio of a sale line. The sale's grid has no discount of its own (-1: a typed amount gives the price back).
struct TSaleLineColumns : document::TDocLineColumns {
    int OrgPrice = -1; // 原单价
    int Ratio = -1;    // 调价比例 (percent)
};
const TSaleLineColumns &SaleLineColumns();
const TSaleLineColumns &SalesReturnLineColumns();

// What a buyer bought of a project's batches (its sale lines) less what it brought back (its return lines), per
// material and batch, leaving one document out (the one being saved or deleted). Only materials in resIds are
// read. A batch the buyer never bought is absent. Raises platform::EAppError when the query cannot run.
struct TBoughtBatch {
    double Sold = 0;
    double Returned = 0;
    double Remainder() const { return Sold - Returned; }
};
using TBoughtBatches = QHash<QString, TBoughtBatch>; // key: BoughtBatchKey(resId, batchNo)
QString BoughtBatchKey(const QString &resId, const QString &batchNo);
TBoughtBatches ReadBoughtBatches(db::TIntfDbOp &db, const QString &proNo, const QString &buyerId,
                                 const QString &leaveOutDocNo, const QStringList &resIds);

class TSaleMatMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TSaleMatMan(shell::TDocumentMan &workspace, document::TDocModule module);

    bool IsSale() const { return Module().kind == skSale; }

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    // The three sale tables made or brought up to date first (the fee lines too, which no table object of the
    // core opens).
    bool OpenDocumentTable() override;
    void EnsureTables() override;
    const document::TDocLineColumns &LineColumns() const override { return SaleColumns(); }
    const TSaleLineColumns &SaleColumns() const;
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    // The core's line rules, then the sale's, which keep price = base × ratio / 100: an edited base price or ratio
    // gives the price and the amount; a typed price (or the price an edited amount gave back) gives the ratio.
    void LineEdited(platform::TdxTreeListNode *node, int column) override;
    // A sale line that took its batch's price as its base price: the selling price stays and the ratio follows;
    // a line without a price yet while the clerk types is priced at its ratio (100 when blank) of the base.
    void BatchPriceTaken(platform::TdxTreeListNode *node, bool whileTyping) override;
    // The line split off a sale line keeps its base price and ratio.
    QList<int> SplitCopiedColumns() const override;
    QWidget *CreateResPicker() override;
    // A stock-in price (or batch) chosen in the browser for the focused sale line: its base price, the ratio 100
    // when the line has none, the price base × ratio / 100, the batch and depot (the core's "材料对应错误！" for a
    // row of another material).
    void ApplyPickedStockInPrice(const QString &resId, std::optional<double> price, const QString &batchNo,
                                 const QString &libNo);
    // A material number typed into a line (the core's lookup), then the default depot and the sale's ratio 100.
    bool LookupMaterialByCode(platform::TdxTreeListNode *node) override;

    // The questions of a return's check.
    static QString NotBoughtQuestion() { return QStringLiteral("sales-return-not-bought"); }
    static QString ZeroPriceQuestion() { return QStringLiteral("sale-zero-price"); }

protected:
    // A sale line without price (192-11); a return's lines are held against the sales inside the transaction.
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // The buyer's row locked; a return against what its buyer bought, a sale against what was brought back.
    document::TDocResult CheckInSave(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // A sale whose batches its buyer has brought back in part cannot go (inside the deletion's transaction).
    void BeforeDeleteLines(const db::TIoObject *stored) override;
    void DeleteExtras(const QString &docNo) override;
    // A return line's cost (ORGPRICE): what its batch is worth in the project's stock, so the goods come back at
    // the value they left with, never at the price they were sold for.
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    // A picked material: the core's fill, then a sale line's base price and ratio 100 (its price being the base).
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;
    // "1" red (core), "2" grey: a return line whose batch its buyer never bought.
    void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style) override;
    // A return takes the batch it goes back into from the pane, as a sale takes the batch it leaves.
    bool TakesPaneBatch() const override { return true; }
    QString BatchAuditLogText(int status) const override;

private:
    // Locks the buyer's row for the rest of the transaction (on the server, a second client's save for the same
    // buyer waits here), so the sales and returns read next are the ones the save commits against.
    void LockBuyer(const QString &buyerId);
    document::TDocResult CheckReturnAgainstSales(const TSale &header, const document::TDocAnswers &answers);
    // The stored sale (its lines and buyer as stored) replaced by what is saved now (newLines of newBuyer;
    // nothing for a deletion): refused when a batch its stored buyer has brought back would be left with less sold
    // than returned.
    document::TDocResult CheckSaleKeepsReturns(const QString &docNo, const QString &storedBuyer,
                                               const QString &newBuyer, const QList<document::TDocLineState> &newLines);
    void SetPriceFromRatio(platform::TdxTreeListNode *node);
    // The ratio of the line's price to its base price, unless the ratio already gives that price (a typed ratio
    // is not rounded away) or there is no base price.
    void SetRatioFromPrice(platform::TdxTreeListNode *node);
};

} // namespace senvara::sales
