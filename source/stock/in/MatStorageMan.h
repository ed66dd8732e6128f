#pragma once
// The manager of the stock-in documents (材料入库单) and their twins: return to supplier, owner-supplied
// stock-in and owner-supplied return. One class on the document core, configured by the module's row (kind,
// owner-supplied flag, number prefix, approval module, movement text); the rules of these documents are the
// overrides below: the document's batch number (stock-in), fee lines (bought stock-in), the total, the guards of
// a deletion, the paid amount finance writes, and the batch price adjustment.
#include "DB/Engine/IntfDbOp.h"
#include "document/DocModuleMan.h"
#include "document/DocResult.h"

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
    // with the fee lines of a module that keeps them
    void EnsureTables() override;
    const document::TDocLineColumns &LineColumns() const override;
    // the stock-in's rating and its remark besides the core's texts
    QList<QPair<int, QString>> LineTextFields() const override;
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
    // Makes sure the fee table exists (it is made on first use).
    bool OpenFeeTable();
    void BindFeeGrid(platform::TdxTreeList *grid);
    // The document's fees, read from the database every time (another client or project, a save rolled back).
    void LoadFees(const QString &docNo);
    void AddFeeLine();
    // The selected fee rows leave the grid; the save deletes the stored fees no row names any more.
    void DeleteFeeLines();
    // The distinct fee kinds already stored ("运费", ...).
    QStringList StoredFeeKinds();

    // ---- services to other modules ----
    // "单据列表" over the documents of every project (mode 1 stock-ins, 2 returns), wired to the payment manager's
    // published operations: AddInLib(QObject *document), QString GetFormInfo() (the payment's supplier) and
    // double CalcPayRecInfo(QString docNo) (the amount paid of a document).
    void PickDocument(int kind, const shell::TPublishedMethod &addInLib, const shell::TPublishedMethod &getFormInfo,
                      const shell::TPublishedMethod &calcPayRecInfo) override;
    // The return's rule of a save (out::CheckReturnSupplierBatches on the line grid): each line that needs stock
    // is looked up in the project's batch stock of its batch, material and depot made by a stock-in of this
    // supplier. Found with less than the line needs: state "1" (red) and the refusal "退货数量大于库存数量,标记为
    // 红色\r\n不属于此供应商,标记为灰色"; not found: state "2" (grey) and the question "标记为灰色的行,不属于此供应商,
    // 是否继续保存？" (kOtherSupplierQuestion).
    document::TDocResult CheckReturnSupplierBatches(const QString &supplierId, const document::TDocAnswers &answers);
    static QString OtherSupplierQuestion() { return QStringLiteral("other-supplier"); }
    // Whether a direct in-out document generated the header (its DIRECTINOUTNO names one) and still exists.
    bool IsFromDirectInOut(const TInLib *header);
    // Writes the attachment list of the focused document (FILELIST alone); false when it could not be stored.
    bool SaveFileList(const QString &fileList);

    // ---- the batch price adjustment (调价) of the focused line ----
    // Replaces the price of the line's batch in every table that carries it, following the batch through
    // transfers (each batch visited once); a stock-in of a direct in-out pair changes its pair's lines and its own
    // batch. Refused ("此单已参与付款，不允许调价！") for a paid document and ("您没有此操作的权限！") without the
    // right "2595"; an approved document may be adjusted. True when committed.
    bool AdjustBatchPrice(const QString &priceText);
    // The statements the adjustment runs for a line (tests read them).
    QList<db::TSqlStatement> BatchPriceStatements(const TInLibDetail &line, double price);

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    void PrepareHeader(db::TIoObject *header, shell::TEditStatus mode) override;
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    // The fees: the document's stored fees are read inside the save's transaction; a row that names one of them
    // updates it, every other row is a new fee (a row copied from another document keeps that document's fees
    // where they are), and a stored fee no row names any more is deleted. The stored fees must be the ones shown:
    // a fee another client added or deleted since the document was shown refuses the save (StaleStateMessage),
    // so no fee is lost and the total never leaves out a stored fee.
    void SaveExtras(db::TIoObject *header) override;
    void AfterSave(db::TIoObject *header) override;
    void DeleteExtras(const QString &docNo) override;
    // A stock-in of a direct in-out pair is changed through its direct in-out document only.
    document::TDocResult CheckAlter(db::TIoObject *header) override;
    // The number, the supplier, the date and (the bought stock-in) the handler.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // Stock-in: a line without price ("259-1" refuses, otherwise the question); return: the supplier's batches.
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // A generated stock-in whose direct in-out document exists is refused (the core asks about a paid one).
    document::TDocResult CheckDelete(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // A stock-in of a direct in-out pair is approved and taken back through its direct in-out document only.
    void CheckBeforeAudit(db::TIoObject *header) override;
    QStringList PaidKinds(const db::TIoObject *header) const override;
    void CheckBeforeUnaudit(db::TIoObject *header) override;

private:
    std::unique_ptr<TInLibFeeTable> m_feeTable; // the fees shown
    QString m_feesDocNo;                        // the document whose stored fees were shown
    QSet<QString> m_shownFees;                  // their identifiers
    QSet<QString> m_storedFees;                 // the fees the save in progress leaves stored (shown once it committed)
    platform::TdxTreeList *m_feeGrid = nullptr;
};

} // namespace senvara::stockin
