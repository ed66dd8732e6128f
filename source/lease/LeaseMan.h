#pragma once
// The lease module manager: one class for the documents of the lease family on the document core, configured by the
// module's row. The lease table (LeaseGroups) gives, for each group and kind, the tables, the caption (the log's
// operation type and the document kind of the decimal places) and the number prefix of a document type:
//   group 0, kind 1..4  tbLease / tbLeaseDetail    材料租入单 ZR, 材料出租单 ZC, 材料租入归还单 ZRGH, 材料租出归还单
//   ZCGH group 1             tbLeaseStop ...            材料租赁报停单 ZLBT group 2             tbLeaseOtherFee ...
//   材料租赁其他费用 ZLFY group 3             tbDepreciation ...         材料折旧单 ZJ group 4 / 5         tbMatBorrow
//   (KIND 1 / 2)   工具借用单 JY / 工具归还单 GH
// Each lease document module (lease in, lease-in return, lease out, lease-out return) has a manager of its own.
//
// The rules of the lease documents, held here so that every path of a save or a deletion meets them:
//   - the day count and the rent rule of LeaseRent.h: a line's days (or months) follow the document's period (the
//     form hands it over: SetPeriod) and its amount is periods × quantity × rent; a line needs a daily or a monthly
//     rent ("请输入日租金或月租金！"); dates in either order count the days between them;
//   - the header needs its number, handler and party (MissingHeaderText); a lease-in return's lines come from
//     lease-ins of its own lease date;
//   - a lease-in takes its stock into a batch of its own, given at its first save and copied into every line;
//   - what leaves stock (a lease-out, a lease-in return with its compensated quantity) must be in the line's batch:
//     a line without a batch ("选中的材料没有批次编号"), a batch that holds less than the line adds to what it took
//     before ("选中的材料对应批次库存不足"); inside the transaction the core refuses a batch taken below 0;
//   - a return line names the lease document it comes from (SOURCENO); inside the save's transaction, with the
//     lease documents it names locked, what the returns of a lease document give back (returned and compensated)
//     of one of its lines (material, batch, depot) never exceeds what the document leased there; a lease document
//     cannot be lowered below what its returns gave back, nor deleted while a return names it;
//   - the other fees of a lease-in and a lease-in return are saved and deleted with the document (LeaseFees.h);
//   - the stock is valued at the line's unit value (COMPENSATION), in and out alike.
#include "DB/Engine/RowLock.h"
#include "document/DocModuleMan.h"
#include "lease/LeaseFees.h"
#include "lease/LeaseRent.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <optional>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::lease {

class TLease;

// One row of the lease table.
struct TLeaseGroupRow {
    int group;
    int kind; // tbLease.RECKIND (group 0) or tbMatBorrow.KIND (groups 4, 5); 0 where the group has none
    const char *masterTable;
    const char *detailTable;
    const char *caption; // the log's operation type and the decimal places' document kind
    const char *prefix;  // the number prefix after the project's
    const char *tabTitle;
    std::optional<document::TDocModule> module; // the document module built for the row
};
const QList<TLeaseGroupRow> &LeaseGroups();
// The row of a group and kind (the kind counts in group 0 only); nullptr when none.
const TLeaseGroupRow *FindLeaseGroup(int group, int kind);
// The lease table's name of a calculation kind (0 "记头记尾" ... 3 "不记头尾"); name keeps its value for any other.
void GetCalcKindName(int calcKind, QString &name);

// The line grid of the lease documents: the core's positions, then the lease's own. One layout for the four kinds;
// the columns a kind does not use are hidden (DefineLineColumns).
struct TLeaseLineColumns : document::TDocLineColumns {
    int Days = 7;
    int DailyRent = 9;
    int MonthlyRent = 10;
    int RentAmount = 11;      // 金额: days × quantity × rent
    int RepairQty = 12;       // returns of a lease-in: what is repaired
    int Repair = 13;          // the repair fee (per unit on a return)
    int RepairAmount = 14;    // returns of a lease-in: repaired × fee
    int CompensationQty = 15; // returns of a lease-in: what is paid for instead of given back
    // the unit value of the material (赔偿单价 / 赔偿费) is the core's Price (16)
    int CompensationAmount = 17;
    int SourceNo = 18; // the lease document a return line comes from
};
const TLeaseLineColumns &LeaseLineColumns();

// The dates and the calculation kind the document's lines are counted by.
struct TLeasePeriod {
    QDate begin;
    QDate end;
    int calcKind = 0;
};

// The header's fields a lease document cannot be saved without, in the order they are asked for.
enum TLeaseHeaderField { lhRecNo, lhHandled, lhParty };

// Marks the rows of the manager's line grid (State "1", selected) for which marked answers true, the others
// cleared; the refusal with message when any was marked.
document::TDocResult MarkLineRows(document::TDocModuleMan &man,
                                  const std::function<bool(platform::TdxTreeListNode *)> &marked,
                                  const QString &message);
// The lines that leave stock against their batches (outside the save's transaction; the core refuses a batch taken
// below 0 again inside it): a line without a batch (batchColumn) is refused ("选中的材料没有批次编号"), and what
// the lines take (quantityOf) beyond what the stored document took already of a batch must be in it
// ("选中的材料对应批次库存不足"), the short lines marked. A stored line's batch is its BATCHNO, or the column
// storedBatchField names (a depreciation's source batch ORGBATCHNO).
document::TDocResult CheckTakenBatches(document::TDocModuleMan &man, int batchColumn,
                                       const std::function<double(platform::TdxTreeListNode *)> &quantityOf,
                                       const QString &storedBatchField = QString());

class TLeaseMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TLeaseMan(shell::TDocumentMan &workspace, document::TDocModule module);
    ~TLeaseMan() override;

    // Group 0: the lease documents; the kind is tbLease.RECKIND.
    int Group() const { return 0; }
    int Kind() const { return Module().kind; }
    bool IsReturn() const;
    // The kind of the documents a return's lines come from (1 for a lease-in return, 2 for a lease-out return), and
    // the kind of the returns of a lease document (3, 4); 0 otherwise.
    int SourceKind() const;
    int ReturnKind() const;
    bool KeepsFees() const { return Module().hasFees; }
    // Whether the document's stock leaves (a lease-out, a lease-in return).
    bool TakesOut() const;

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    // The lease tables made or brought up to date first (the fee table too, which no table object opens).
    bool OpenDocumentTable() override;
    void EnsureTables() override;
    const document::TDocLineColumns &LineColumns() const override { return LeaseLineColumns(); }
    QList<int> FooterColumns() const override;
    // The line grid of a module, in the positions of LeaseLineColumns.
    static void DefineLineColumns(platform::TdxTreeList *grid, document::TDocModule module);
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    // The core's rules, then the lease's: a daily rent typed clears the monthly one and a monthly rent the daily
    // one; the line's amounts follow.
    void LineEdited(platform::TdxTreeListNode *node, int column) override;
    // A typed quantity stays on its line: the batch is the line's (or its lease document's).
    bool SplitsTypedQuantity() const override { return false; }
    // The lines that leave a batch (lease-out, lease-in return) take the batch chosen in the browser.
    bool TakesPaneBatch() const override { return TakesOut(); }
    // A line without a quantity takes the batch's whole quantity with it.
    void PaneBatchTaken(platform::TdxTreeListNode *node, const materials::TInLibPriceRec &row) override;
    // A lease-in return's line keeps the unit value (赔偿单价) of its lease-in: its batch gives only batch and depot.
    bool PaneBatchGivesPrice() const override;
    // A lease line's unit value is the lessor's (or the stock's), never a supplier's quote: a quote picked in the
    // browser changes nothing.
    void ApplySupplierPrice(const materials::TSupplierRec &) override {}
    // A lease document's PAIDMONEY is its deposit (押金), not an amount paid: its deletion asks only "确定删除？".
    bool HeaderKeepsPaidAmount() const override { return false; }
    // Materials added to a stored document being altered are logged by the last one's name (":修改材料"); a
    // lease-in return logs none.
    void PickedMaterialsAdded(const QList<materials::TResRec> &materials) override;
    // The lines' own checks on a return (a line may give back nothing but what is paid for).
    document::TDocLineRules LineRules() const override;

    // ---- the period and the amounts ----
    void SetPeriod(const TLeasePeriod &period) { m_period = period; }
    const TLeasePeriod &Period() const { return m_period; }
    // The periods a line is charged for in the document's period (days, or months for a line rented by the month).
    int LinePeriods(platform::TdxTreeListNode *node) const;
    // Every line's periods counted again, and its amounts.
    void RecountLines();
    // The line's amounts from its figures: rent, repair and compensation.
    void RecalcLine(platform::TdxTreeListNode *node);
    // What the document comes to: the rent, with the repairs and compensations of a lease-in return, each total
    // rounded to 3 places.
    double DocumentTotal() const;

    // ---- lines from the lease documents (the lease picker) ----
    // Adds lines handed by the lease picker as picks of the browser (the duplicate question of the core). A
    // lease-in return holds lines of one lease date: the first line sets the document's lease date (leaseDate), a
    // record of another date stops the import there with the message returned ("" when every record came in).
    QString ImportLeaseLines(const QList<materials::TResRec> &records, QDate *leaseDate = nullptr);

    // The refusal of a mandatory header field left empty: "请输入租入单号" (归还单号, 租出单号), "请输入经 办 人",
    // "请输入租赁单位" (往来单位 for the lease-out and its return); the form asks with the same words.
    static QString MissingHeaderText(document::TDocModule module, TLeaseHeaderField field);

    // ---- fees ----
    TLeaseFeeLines &Fees() { return m_fees; }
    void BindFeeGrid(platform::TdxTreeList *grid);
    void LoadFees(const QString &docNo);

    // The lease documents of the project whose lines a return may give back, what they leased of each of their lines
    // (material, batch and depot: SourceLineKey) and what their returns gave back of it (the returns of one
    // document left out). A query that cannot run raises.
    static QString SourceLineKey(const QString &resId, const QString &batchNo, const QString &libNo);
    // The quantities of a statement over document lines D and their header H (selecting RESID, BATCHNO, LIBNO and
    // Q), one document left out where given, grouped by line and summed by SourceLineKey; raises failure when the
    // statement cannot run.
    static QHash<QString, double> QuantitiesByLine(db::TIntfDbOp &db, QString sql, QVariantList params,
                                                   const QString &leaveOutDocNo, const QString &failure);
    static QHash<QString, double> LeasedQuantities(db::TIntfDbOp &db, const QString &proNo, int sourceKind,
                                                   const QString &sourceNo);
    static QHash<QString, double> ReturnedQuantities(db::TIntfDbOp &db, int returnKind, const QString &sourceNo,
                                                     const QString &leaveOutDocNo = QString());
    // Whether the project has a lease-in of this number; inside a transaction its row is held as lock says (a stop
    // naming it holds it with KeyShare, the lease-in's deletion with Exclusive). A query that cannot run raises.
    static bool IsProjectLeaseIn(db::TIntfDbOp &db, const QString &proNo, const QString &docNo, db::TRowLock lock);

protected:
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void SaveExtras(db::TIoObject *header) override;
    void AfterSave(db::TIoObject *header) override;
    void BeforeDeleteLines(const db::TIoObject *stored) override;
    void DeleteExtras(const QString &docNo) override;
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    // The header's number, handler and party are required (the form's words); approved documents are the core's.
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    document::TDocResult CheckInSave(db::TIoObject *header, const document::TDocAnswers &answers) override;
    bool SplitsBatches() const override { return false; }
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;

private:
    // Every line has a daily or a monthly rent.
    document::TDocResult CheckRents();
    // The lines that leave stock against their batches (outside the transaction; the core's guard inside it).
    document::TDocResult CheckBatchStock();
    // A return's lines against what their lease documents still have out (inside the save's transaction with lock:
    // the lease documents locked first); a lease document's lines against what its returns gave back.
    document::TDocResult CheckReturnsAgainstSources(const QString &proNo, const QString &docNo, bool lock);
    // A lease-in return's lines come from lease-ins of the return's lessor (inside the save, the lease-ins locked):
    // its identifier where the lease-in carries one, else its name; "此材料的租入单租赁单位与本单不同，不允许加入！"
    // with the others marked. Then from lease-ins of the return's lease date only:
    // "此材料的租入时间与其他材料不同，不允许加 入！" with the others marked.
    document::TDocResult CheckReturnSources(const QString &proNo, const TLease &lease);
    document::TDocResult CheckSourceKeepsReturns(const QString &docNo, const QList<document::TDocLineState> &lines);
    // A lease-in's lease date stays while returns of it exist (they were dated from it, and a return holds lines of
    // one lease date): a changed date is refused, "此单已有归还单，不允许修改租入日期！" (inside the save).
    document::TDocResult CheckLeaseDateKeepsReturns(const QString &docNo, const QDate &leaseDate);
    // The key of the line's material, batch and depot (SourceLineKey).
    QString LineKey(platform::TdxTreeListNode *node) const;
    // The line's outgoing quantity (a return of a lease-in: returned and compensated).
    double LineQuantity(platform::TdxTreeListNode *node) const;
    // Marks the rows (State "1", selected) for which marked answers true, the others cleared; the refusal.
    document::TDocResult MarkRows(const std::function<bool(platform::TdxTreeListNode *)> &marked,
                                  const QString &message);
    platform::TdxTreeListNode *NodeOfLine(const QString &lineId) const;

    TLeasePeriod m_period;
    TLeaseFeeLines m_fees;
};

} // namespace senvara::lease
