#pragma once
// The lease group documents on the document core: one manager class for the five, configured by the module's row.
//   材料租赁报停单 (lease stop): quantities of rented material out of use from a begin date to an end date; each line
//     names the lease document it was rented with. "报停天数" counts the whole days between the dates (no day
//     added); an end date typed ticks "取消报停", a cleared one unticks it; ticking "取消报停" ends the stop today.
//     The days are never negative: dates in either order count the days between them. No stock moves.
//   材料租赁其他费用 (other lease fees): repair or compensation charges per material (quantity × 维修单价 or
//     赔偿单价, a line carries one of them) and fee lines of the shared fee editor (LeaseFees.h), each naming its
//     lease document. No stock moves.
//   材料折旧单 (depreciation): each line moves its quantity out of its source batch (原始批次编号) at the batch's
//     price and into a new batch at the rounded (1 − 折旧系数) × price; depot and project stock stay the same.
//   工具借用单 / 工具归还单 (tool borrow and return, tbMatBorrow KIND 1 / 2): tools leave their batches at price 0
//     and come back into them; a return never gives back more of a batch than the project's borrows took out of it
//     and its other returns have not given back, and a borrow is never lowered or deleted below its returns (held
//     inside the save's or the deletion's transaction, the project's tool documents held).
// Every check that protects data is here, so every path of a save meets it; the forms ask the questions.
#include "document/DocModuleMan.h"
#include "document/DocPosting.h"
#include "document/GroupModules.h"
#include "lease/LeaseFees.h"

#include <QDate>
#include <QHash>

namespace senvara::lease {

// The line grid of the group documents: one layout for the five, the columns a module does not use hidden.
struct TLeaseGroupColumns : document::TDocLineColumns {
    int Coeff = 9;         // 折旧系数
    int Repair = 10;       // 维修单价
    int Compensation = 11; // 赔偿单价
    int Total = 12;        // 金额: the fee (quantity × repair or compensation price), the value lost (depreciation)
    int LeaseNo = 13;      // 对应租赁单号 / 租赁单号
    int FeeKind = 14;      // 类型: 维修 / 赔偿
    int BeginDate = 15;    // 报停开始
    int EndDate = 16;      // 报停结束
    int Days = 17;         // 报停天数
    int Stopped = 18;      // 取消报停
    int Handled = 19;      // 经手人
    int EditDate = 20;     // 日期
    int OrgBatchNo = 25;   // 原始批次编号
};
const TLeaseGroupColumns &LeaseGroupColumns();

// What a group module is: the four kinds of group document (tool borrow and return are the tools).
enum class TGroupKind { Stop, OtherFee, Depreciation, Tool };
TGroupKind GroupKindOf(document::TDocModule module);

// The whole days between two dates (either order), 0 when one of them is missing.
int StopDays(const QDate &begin, const QDate &end);
// A depreciated price: (1 − coefficient) × price rounded to 3 places.
double DepreciatedPrice(double price, double coefficient);

class TLeaseGroupMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TLeaseGroupMan(shell::TDocumentMan &workspace, document::TDocModule module);
    ~TLeaseGroupMan() override;

    bool Is(document::TDocModule module) const { return Module().module == module; }
    bool IsTool() const { return Is(document::kToolBorrow) || Is(document::kToolReturn); }

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    bool OpenDocumentTable() override;
    const document::TDocLineColumns &LineColumns() const override { return LeaseGroupColumns(); }
    QList<int> FooterColumns() const override;
    // The line grid of a module, in the positions of LeaseGroupColumns.
    static void DefineLineColumns(platform::TdxTreeList *grid, document::TDocModule module);
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    // The core's rules, then the module's: the stop days, the fee amount and kind, the depreciated amount.
    void LineEdited(platform::TdxTreeListNode *node, int column) override;
    document::TDocLineRules LineRules() const override;
    // A typed quantity stays on its line: the line names its batch.
    bool SplitsTypedQuantity() const override { return false; }
    bool TakesPaneBatch() const override;
    // A batch chosen in the browser's batch pane: a depreciation takes it as the line's source batch (with its
    // price), a borrow as the line's batch (at no price); a line without a quantity takes the batch's.
    void PaneBatchTaken(platform::TdxTreeListNode *node, const materials::TInLibPriceRec &row) override;
    bool PaneBatchGivesPrice() const override { return Is(document::kDepreciation); }
    void PickedMaterialsAdded(const QList<materials::TResRec> &materials) override;
    bool HeaderKeepsPaidAmount() const override { return false; }
    void ApplySupplierPrice(const materials::TSupplierRec &) override {}

    // ---- the stop ----
    // "取消报停" clicked on a line: an open stop ends today (the end date and the days set); an ended one is open
    // again, its dates and days kept.
    void ToggleStop(platform::TdxTreeListNode *node, const QDate &today = QDate::currentDate());

    // ---- lines from other documents (the lease picker) ----
    // Adds the lines handed by the lease picker (lease lines for a stop and the other fees, borrow lines for a
    // return) as picks of the browser (the duplicate question of the core).
    void ImportLines(const QList<materials::TResRec> &records);

    // The refusal of a mandatory header field left empty ("请输入报停单号", "请输入单据编号", "请输入经 办 人").
    QString MissingNumberText() const;

    // ---- the fees of the other lease fees ----
    TLeaseFeeLines &Fees() { return m_fees; }
    void BindFeeGrid(platform::TdxTreeList *grid);
    void LoadFees(const QString &docNo);
    // The stored fee lines of the document that name no lease document of its project in "租赁单号": they reach no
    // lease settlement (a settlement counts a lease document's fees). A query that cannot run raises.
    int FeesOfNoLease(const QString &docNo) const;
    static inline const QString FeesOfNoLeaseText =
        QStringLiteral("其他费用中有%1笔费用没有对应本项目的租赁单号，不计入租赁结算！");

    // What a project's borrows took out of each batch and its returns gave back (one return left out), by the lease
    // documents' line key (TLeaseMan::SourceLineKey); a query that cannot run raises.
    static QHash<QString, double> ToolQuantities(db::TIntfDbOp &db, const QString &proNo, int kind,
                                                 const QString &leaveOutDocNo = QString());

    // One depreciation line as its moves see it.
    struct TDepreciationMove {
        QString ResID, LibNo, OrgBatchNo, BatchNo;
        double Quantity = 0, Price = 0, Coeff = 0;
    };
    // The moves of a depreciation saved (stored: the lines before the save; saved: after it), netted per batch and
    // price: out of each source batch at its price, into each new batch at the depreciated price.
    static QList<document::TDocMovement> DepreciationMovements(const QList<TDepreciationMove> &stored,
                                                               const QList<TDepreciationMove> &saved);
    // The ledger's movement kind of the depreciation: its reader replays each stored line as both moves.
    static ledger::TMovementKind DepreciationMovementKind();

protected:
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void BeforeDeleteLines(const db::TIoObject *stored) override;
    // The other fees' fee lines go with their document.
    void DeleteExtras(const QString &docNo) override;
    bool PostsStock(const db::TIoObject *header) const override;
    bool RefusesNegativeBatches() const override;
    // A depreciation's deletion takes its new batches out again, a return's its tools: refused when something
    // took from those batches since.
    bool RefusesNegativeBatchesOnDelete() const override
    {
        return Is(document::kDepreciation) || Is(document::kToolReturn);
    }
    QString ShortBatchesText() const override { return QStringLiteral("选中的材料对应批次库存不足"); }
    void SaveExtras(db::TIoObject *header) override;
    void AfterSave(db::TIoObject *header) override;
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    document::TDocResult CheckInSave(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // The other fees: a material line nothing was entered on (the one a new document starts with) is no line of the
    // document, and a document of fee lines alone is saved.
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    bool SplitsBatches() const override { return false; }
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;

private:
    QString PickedLineDepot(const QString &picked) const;
    // A return's lines against what the project's borrows still have out (inside the save with lock: the project's
    // tool documents held first).
    // A stop's lines name lease-ins of the project (inside the save: each named lease-in held until it ends, so that
    // its deletion sees the stop).
    document::TDocResult CheckStopLeases(const QString &proNo);
    document::TDocResult CheckReturnedTools(const QString &proNo, const QString &docNo, bool lock);
    // A borrow's lines (or its deletion) against what the project's returns gave back of each batch: the borrows
    // of a batch never fall below its returns. Inside the save's (the deletion's) transaction with lock: the
    // project's tool documents held first.
    document::TDocResult CheckBorrowKeepsReturns(const QString &proNo, const QString &docNo, bool lock,
                                                 bool deleting = false);
    void RecalcLine(platform::TdxTreeListNode *node);
    // Each depreciation line's price from its source batch in the project (inside the save's transaction).
    void TakeSourceBatchPrices(const QString &proNo, const QList<db::TIoObject *> &lines);
    QList<TDepreciationMove> StoredDepreciation(const QString &docNo) const;
    void PostDepreciation(const QString &proNo, const QString &docNo, const QDateTime &date,
                          const QList<TDepreciationMove> &stored, const QList<TDepreciationMove> &saved,
                          const QString &remark);

    TLeaseFeeLines m_fees;
    QList<TDepreciationMove> m_storedMoves; // the depreciation's lines as stored when its save began
    QList<TDepreciationMove> m_savedMoves;  // and as it saves them
    QHash<QString, QString> m_drawnBatches; // the batch numbers the save drew, by line identifier
};

} // namespace senvara::lease
