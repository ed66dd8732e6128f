#pragma once
// The document modules as data. Every stock, purchase, lease and sales document module is the one document core
// (TDocModuleMan, TDocModuleForm) configured by one row of this table plus the small overrides of its own rules:
// the row names its tables and their key columns, the number prefix, the approval module, the movement text and
// direction of its stock postings, the picker kind, the rights group, the print codes, the OpenDocument kind and
// its captions. Twins differ by the flags of their rows, never by copied classes.
#include "shell/ShellNumbers.h"

#include <QList>
#include <QString>

namespace senvara::document {

// The document modules (one row each).
enum class TDocModule : int {
    StockIn,             // 材料入库单
    ReturnToSupplier,    // 材料退货单
    PartyAStockIn,       // 甲供材入库单
    PartyAReturn,        // 甲供材退货单
    Issue,               // 领料单
    ReturnToStore,       // 返料单
    PartyAIssue,         // 甲供材领料单
    PartyAReturnToStore, // 甲供材返料单
    TransferOut,         // 调拨出库单
    TransferIn,          // 调拨入库单
    Loss,                // 损耗单
    DirectInOut,         // 直进直出单
    StockCount,          // 材料盘点单 (counts of every project; differences spread over batches)
    OpeningRegistration, // 材料期初登记
    OpeningEntry,        // 期初库存 (opening stock on the default batch)
    BudgetPlan,          // 材料预算计划 (a project's budgeted materials; posts no stock)
    PurchaseRequisition, // 申请采购单 (a project's request for materials; posts no stock)
    PurchasePlan,        // 材料采购计划 (a project's materials to buy, with main suppliers; posts no stock)
    PurchaseContract,    // 材料采购合同 (a supplier's contracted materials; posts no stock)
    Sale,                // 材料销售单 (project stock sold to a buyer, taken out by batch)
    SalesReturn,         // 材料销售退货单 (sold material a buyer brings back into its batch)
    LeaseIn,             // 材料租入单 (material the project rents from a lessor, into the document's batch)
    LeaseInReturn,       // 材料租入归还单 (rented material given back to the lessor, out of its lease batch)
    LeaseOut,            // 材料租出单 (project stock rented out to a lessee, out of its batches)
    LeaseOutReturn       // 材料租出归还单 (what a lessee gives back, into the batch it was rented from)
};

// The OpenDocument kind of modules that the workspace does not open by kind.
inline constexpr shell::TDocumentKind kNoOpenKind = shell::TDocumentKind(-1);

// How a module's stock postings run.
enum class TDocPosting : int {
    None,     // the document posts no stock at save (direct in-out writes journal rows of its own)
    AtSave,   // every save posts the change of each line, inside the save's transaction
    OnConfirm // the receiver's confirmation posts (transfer in)
};

// Where a line's batch comes from.
enum class TDocBatchRule : int {
    PerLine,    // each line names the batch it takes (returns, issues, transfers out, loss)
    PerDocument // the document's batch number, given at its first save and copied into every line (stock-in)
};

// The line-entry behaviours in which the modules differ (TDocModuleRow::lineEntry holds a set of them).
enum TDocLineEntryFlag : unsigned {
    // A picked material already on a line is refused ("单据中已有此材料!") unless the module's duplicate right
    // is held; without the flag the user is asked whether to add it again.
    RefusesDuplicatePick = 1u << 0,
    // An Excel row whose number, name, specification and unit are on a line already (or on an earlier row) is
    // skipped; without the flag its quantity is added to that line.
    ImportSkipsRepeats = 1u << 1,
    // 金额 may be typed while 单价 is shown: a typed amount gives the price (or, without a quantity, the quantity).
    AmountTyped = 1u << 2,
    // An edited 品牌 asks "是否将品牌填写到全部？" and Yes writes it into every line.
    BrandToEveryLine = 1u << 3,
    // 数量 shows its total in the footer (金额 always does).
    QuantityFooter = 1u << 4,
    // A repeated Excel key adds its quantity and its amount (quantity × price) to the line, whose price becomes
    // amount ÷ quantity, and leaves the remark; without the flag the line keeps its price and its remark notes
    // the added quantity.
    ImportAveragesPrice = 1u << 5,
    // The Excel import keys a line by number, name, specification and depot (the same material in two depots is
    // two lines) instead of number, name, specification and unit.
    ImportKeyedByDepot = 1u << 6,
    // A material number looked up on Enter gives the line the material's price as well (the amount following).
    LookupGivesPrice = 1u << 7,
    // A batch chosen in the browser's batch pane gives the focused line its depot and price on a module whose lines
    // do not leave a batch (the line keeps its batch number); the modules that leave a batch take the number too.
    PaneBatchGivesDepot = 1u << 8,
    // A repeated Excel key adds its quantity and changes nothing else on the line (requisitions: no price, and the
    // remark stays the clerk's).
    ImportKeepsRemark = 1u << 9,
    // The Excel import leaves the sheet's 材料单价 aside: a new line takes the price of the material the library
    // finds for it (0 when none is found), as a picked material does.
    ImportPriceFromMaterial = 1u << 10,
    // A material picked onto a line (browser, 材料指引, an import picker) gives it the record's brand; without the
    // flag the line keeps the brand typed there.
    PickGivesBrand = 1u << 11,
    // The same for 备注: the record's remark (a library material's own remark, a copied line's remark); without
    // the flag the line keeps the remark typed there.
    PickGivesRemark = 1u << 12,
    // Enter ends the walk of a line at 数量 (the price is not typed on these lines: an issue's and a return's come
    // from the batch, a requisition has none): from 数量 a new line is appended at the end, whichever line the clerk
    // was on, and its 材料编号 takes the focus. Without the flag Enter walks on to 单价 and from there to the next
    // line's 数量, a new line being appended only after the last.
    EnterEndsAtQuantity = 1u << 13,
    // Enter walks no cells (counts): in 材料编号 it looks the typed number up, and the focus stays where it is.
    EnterLooksUpOnly = 1u << 14,
};

struct TDocModuleRow {
    TDocModule module;
    const char *key;           // stable identifier, e.g. "stock-in"
    const char *caption;       // kind name: decimal places, flow step type, log type ("材料入库单")
    const char *moduleCaption; // the form caption and the shortcut-key module caption ("材料入库")
    const char *tabTitle;      // the workspace tab title
    const char *managerClass;
    const char *formClass;
    shell::TManagerId managerSlot;
    shell::TFormId formSlot;
    int kind;    // the KIND column's value of this module (0: the table has none)
    bool partyA; // owner-supplied (甲供): PARTYAMAT 1

    // tables and their key columns
    const char *headerTable; // "tbInLib"
    const char *lineTable;   // "tbInLibDetail"
    const char *extraTable;  // fee lines and the like ("" when none)
    const char *docNoColumn; // the document number column of header and lines ("INLIBNO")
    const char *dateColumn;  // the document date ("INLIBDATE")
    const char *kindColumn;  // "KIND" ("" when the table holds one module only)

    // numbering: project prefix + prefixBefore + the prefix of prefixKind + prefixAfter + yyyymmdd + serial
    int prefixKind;
    const char *prefixBefore; // "JGC" (owner-supplied issue / return to store)
    const char *prefixAfter;  // "OUT" / "IN" (transfers)

    const char *approvalId;           // approval module ("10500")
    const char *movementText;         // movement kind text of the journal rows ("入库")
    shell::TStockDirection direction; // forward direction of a posting (Add: into stock)
    TDocPosting posting;
    TDocBatchRule batchRule;
    int pickerKind;          // materials::TReceiptKind of the docked picker
    const char *rightsGroup; // the module's first rights code ("250")
    int printA4;             // report codes
    int print3;
    shell::TDocumentKind openKind; // the kind of TDocumentMan::OpenDocument
    const char *logType;           // operation type of the log rows ("入库单")
    const char *duplicateRight;    // right that allows duplicate lines ("259-0")
    bool hasFees;                  // the document keeps fee lines (bought stock-in)
    // the kind under which the decimal places are kept, when it is not the caption (nullptr: the caption)
    const char *decimalKind = nullptr;
    // the module whose shortcut keys the form uses, when it is not the module caption (nullptr: the module caption)
    const char *shortcutModule = nullptr;
    // the line-entry behaviours of the module (TDocLineEntryFlag)
    unsigned lineEntry = 0;
    // the line column the stock ledger values a line at, when it is not PRICE (nullptr): a sale sells at its
    // price and takes its batches' value (ORGPRICE) out of stock; a sales return brings that value back
    const char *valueColumn = nullptr;
    // a line column whose quantity moves with QUANTITY, in the same direction (nullptr: none): a lease-in return's
    // compensated quantity leaves stock beside the returned one
    const char *addedQuantityColumn = nullptr;
    // the list shows the newest document date first (then the number); without it the last saved comes first
    bool listedByDate = false;
    // the kind an approval step names when it is not the caption (nullptr: the caption)
    const char *stepType = nullptr;

    bool LineEntry(TDocLineEntryFlag flag) const { return (lineEntry & flag) != 0; }
    QString Caption() const { return QString::fromUtf8(caption); }
    QString DecimalKind() const { return decimalKind ? QString::fromUtf8(decimalKind) : Caption(); }
    QString ModuleCaption() const { return QString::fromUtf8(moduleCaption); }
    QString ShortcutModule() const { return shortcutModule ? QString::fromUtf8(shortcutModule) : ModuleCaption(); }
    QString HeaderTable() const { return QString::fromLatin1(headerTable); }
    QString LineTable() const { return QString::fromLatin1(lineTable); }
    QString DocNoColumn() const { return QString::fromLatin1(docNoColumn); }
    QString DateColumn() const { return QString::fromLatin1(dateColumn); }
    QString MovementText() const { return QString::fromUtf8(movementText); }
    QString ValueColumn() const { return valueColumn ? QString::fromLatin1(valueColumn) : QStringLiteral("PRICE"); }
    QString AddedQuantityColumn() const
    {
        return addedQuantityColumn ? QString::fromLatin1(addedQuantityColumn) : QString();
    }
    // " ORDER BY ..." of the module's document list and header table
    QString ListOrder() const;
    QString StepType() const { return stepType ? QString::fromUtf8(stepType) : Caption(); }
    QString ApprovalId() const { return QString::fromLatin1(approvalId); }
    QString RightsGroup() const { return QString::fromLatin1(rightsGroup); }
    QString LogType() const { return QString::fromUtf8(logType); }
    // "送审【材料入库单】"
    QString AuditTitle() const;
};

// The list commands a few modules have beyond the common ones, and what guards them (an empty text: the module has
// no such command). 单一删除 deletes a document's header row alone, a maintenance command shown with the marker file,
// guarded by the module's 删除 right; 全部审核 / 全部返审 set every document of the module in the open project approved
// (2) or back to the original state (0), each under its right, after the question, logged per document.
struct TDocListCommands {
    const char *singleDeleteRight = "";
    const char *allAuditRight = "";
    const char *allUnauditRight = "";
    const char *allAuditQuestion = "";
    const char *allUnauditQuestion = "";
    const char *allAuditLog = "";
    const char *allUnauditLog = "";

    QString SingleDeleteRight() const { return QString::fromLatin1(singleDeleteRight); }
    // the right, the question and the log text of 全部审核 (status 2) or 全部返审 (status 0)
    QString AllStateRight(int status) const
    {
        return QString::fromLatin1(status == 0 ? allUnauditRight : allAuditRight);
    }
    QString AllStateQuestion(int status) const
    {
        return QString::fromUtf8(status == 0 ? allUnauditQuestion : allAuditQuestion);
    }
    QString AllStateLog(int status) const { return QString::fromUtf8(status == 0 ? allUnauditLog : allAuditLog); }
};
const TDocListCommands &DocListCommands(TDocModule module);

// Every module, in the order of the table above.
const QList<TDocModuleRow> &DocumentModules();
// The row of a module (every module has one).
const TDocModuleRow &DocModuleRow(TDocModule module);
// The row whose key is key; nullptr when none.
const TDocModuleRow *FindDocModule(const QString &key);

} // namespace senvara::document
