#pragma once
// The manager of the stock-in documents (材料入库单) and their twins: return to supplier, owner-supplied
// stock-in and owner-supplied return. One class on the document core, configured by the module's row (kind,
// owner-supplied flag, number prefix, approval module, movement text); the rules of these documents are the
// overrides below: the document's batch number (stock-in), fee lines (bought stock-in), the total, the guards of
// a deletion, the paid amount finance writes, and the batch price adjustment.
#include "DB/Engine/IntfDbOp.h"
#include "document/DocModuleMan.h"

#include <QSet>
#include <memory>

namespace senvara::stockin {

class TInLib;
class TInLibDetail;
class TInLibFeeTable;

class TMatStorageMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TMatStorageMan(shell::TDocumentMan &workspace, document::TDocModule module);
    ~TMatStorageMan() override;

    int Kind() const { return Module().kind; }
    bool PartyA() const { return Module().partyA; }
    bool IsStockIn() const { return Kind() == 1; }

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    // A stock-in's brand may be copied into every line ("是否将品牌填写到全部？").
    void LineEdited(platform::TdxTreeListNode *node, int column) override;
    // Stock-in: state "1" blue RGB(41,50,225), "2" and "3" red; return: "1" red, "2" the button face.
    void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style) override;
    // The line grid's columns of a stock-in (kind 1) or a return (kind 2), in the positions of LineColumns; the
    // fee grid's columns.
    static void DefineLineColumns(platform::TdxTreeList *grid, int kind);
    static void DefineFeeColumns(platform::TdxTreeList *grid);
    QList<toolkit::TSearchField> SearchFields() const override;

    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    TInLib *FocusedDocument() const;

    // ---- fees (bought stock-in) ----
    TInLibFeeTable *FeeTable();
    bool OpenFeeTable();
    void BindFeeGrid(platform::TdxTreeList *grid);
    void LoadFees(const QString &docNo);
    void AddFeeLine();
    void DeleteFeeLines();
    // The distinct fee kinds already stored ("运费", ...).
    QStringList StoredFeeKinds();

    // ---- services to other modules ----
    // The paid amount of a stock-in or return (finance after a payment); false for a blank number. The one way
    // PAIDMONEY is written.
    bool SetPaidMoney(const QString &docNo, double amount) override;
    // "单据列表" over the documents of every project (mode 1 stock-ins, 2 returns), wired to the payment manager's
    // published operations: AddInLib(QObject *document), QString GetFormInfo() (the payment's supplier) and
    // double CalcPayRecInfo(QString docNo) (the amount paid of a document).
    void PickDocument(int kind, const shell::TPublishedMethod &addInLib, const shell::TPublishedMethod &getFormInfo,
                      const shell::TPublishedMethod &calcPayRecInfo) override;
    // The return's check before a save (out::CheckReturnSupplierBatches on the line grid): each line that needs
    // stock is looked up in the project's batch stock of its batch, material and depot made by a stock-in of this
    // supplier. Not found: state "2" (grey) and the question "标记为灰色的行,不属于此供应商,是否继续保存？" (No
    // aborts); found with less than the line needs: state "1" (red), the message and an abort. True otherwise.
    bool CheckReturnSupplierBatches(const QString &supplierId);
    // Whether a direct in-out document generated the header and still exists.
    bool IsFromDirectInOut(const TInLib *header);

    // ---- the batch price adjustment (调价) of the focused line ----
    // Replaces the price of the line's batch in every table that carries it, following the batch through
    // transfers (each batch visited once). Refused ("此单已参与付款，不允许调价！") for a paid document. True when
    // committed.
    bool AdjustBatchPrice(const QString &priceText);
    // The statements the adjustment runs for a line (tests read them).
    QList<db::TSqlStatement> BatchPriceStatements(const TInLibDetail &line, double price);

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    void PrepareHeader(db::TIoObject *header, shell::TEditStatus mode) override;
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void SaveExtras(db::TIoObject *header) override;
    void DeleteExtras(const QString &docNo) override;
    void AfterSave(db::TIoObject *header) override;
    void CheckBeforeDelete(db::TIoObject *header) override;
    void ApplySupplierPrice(const materials::TSupplierRec &quote) override;

private:
    QList<db::TIoObject *> CollectFees(const QString &docNo);
    std::unique_ptr<TInLibFeeTable> m_feeTable;
    platform::TdxTreeList *m_feeGrid = nullptr;
    QStringList m_removedFees;
    QList<db::TIoObject *> m_pendingFees;
};

} // namespace senvara::stockin
