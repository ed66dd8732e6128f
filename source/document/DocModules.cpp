/*
 * Holds the fixed table that describes the document modules, one row per kind of document, and the
 * lookups that read it. Each row ties a module and its text key to captions, tables, columns,
 * stock direction, posting rule, batch rule and option flags. A caller comes in with either a
 * module or a key, the matching row is found by a walk from the top, and the row then builds its
 * own approval title and list ordering. A smaller lookup supplies the extra list commands that
 * three of the modules have. The tables are built on first use, never change afterwards and are
 * handed out by reference or pointer, so no caller owns or frees a row.
 */
#include "document/DocModules.h"

#include "document/DocModulePrivate.h"
#include "document/GroupModules.h"
#include "shell/GroupManagerSlots.h"

namespace senvara::document {

using shell::kDepreciationManager;
using shell::kLeaseOtherFeeManager;
using shell::kLeaseStopManager;
using shell::kToolBorrowManager;
using shell::kToolReturnManager;
using shell::TDocumentKind;
using shell::TFormId;
using shell::TManagerId;
using shell::TStockDirection;
using B = TDocBatchRule;
using P = TDocPosting;
// Short name that keeps the rows below readable. In also stands in the rows whose posting is
// P::None, such as the purchase contract, so In alone does not show that a document adds stock;
// read it together with the posting value.
constexpr TStockDirection In = TStockDirection::Add;
// Out appears just in rows that post AtSave, for instance the issue, the transfer-out and the
// loss. A kind that takes stock back, such as return-to-store, is a separate row with In, not a
// reversed Out row.
constexpr TStockDirection Out = TStockDirection::Subtract;

// Builds the approval title from the row's own caption, so a module needs no separate title text.
// A row whose Caption() is 材料入库单 gives 送审【材料入库单】.
QString TDocModuleRow::AuditTitle() const
{
    // The caption goes between the full-width brackets unchanged; an empty caption would still
    // give the prefix and an empty pair of brackets.
    return QStringLiteral("送审【") + Caption() + QStringLiteral("】");
}

// Gives the ordering clause for a module's document list, newest first. The row's listedByDate
// decides whether newest means the document's own date or LASTDATE. With INLIBDATE and INLIBNO as
// the columns, the result is " ORDER BY INLIBDATE DESC, INLIBNO" when the flag is set and " ORDER
// BY LASTDATE DESC, INLIBNO" when it is not.
QString TDocModuleRow::ListOrder() const
{
    // The leading space lets the clause be appended directly to a statement. Since + binds tighter
    // than ?:, the parentheses limit the choice to the column name. DESC covers the first column
    // alone, so documents with equal dates follow in ascending number, which keeps their order
    // stable. Column names carry no table prefix, so a query joining several tables must not make
    // them ambiguous.
    return QStringLiteral(" ORDER BY ") + (listedByDate ? DateColumn() : QStringLiteral("LASTDATE")) +
           QStringLiteral(" DESC, ") + DocNoColumn();
}

// Builds the list once, on the first call, and returns the same list each time, so references to
// rows stay valid. Values are matched by position: a field added in the middle of the row type
// shifts every row, while omitted trailing values take their defaults. Rows sharing a table must
// differ in kind number or the flag after it: tbInLib has 1 and 2, each with false and true. Kind
// 0 goes with an empty kind column. Manager ids may repeat, as StockCount does. The transfers post
// differently: out AtSave, in OnConfirm.
const QList<TDocModuleRow> &DocumentModules()
{
    // clang-format off
    static const QList<TDocModuleRow> rows = {
        {TDocModule::StockIn, "stock-in", "材料入库单", "材料入库", "材料入库", "TMatStorageMan", "TMatStorageForm",
         TManagerId::MatStorage, TFormId::MatStorageForm, 1, false,
         "tbInLib", "tbInLibDetail", "tbInLibFee", "INLIBNO", "INLIBDATE", "KIND",
         7, "", "", "10500", "入库", In, P::AtSave, B::PerDocument, 3, "250", 312, 313, TDocumentKind::InLib,
         "入库单", "259-0", true, nullptr, nullptr, AmountTyped | BrandToEveryLine | PickGivesBrand | PickGivesRemark},
        {TDocModule::ReturnToSupplier, "return-to-supplier", "材料退货单", "材料退货", "材料退货",
         "TMatStorageMan", "TMatsReturnForm", TManagerId::MatsReturn, TFormId::MatsReturnForm, 2, false,
         "tbInLib", "tbInLibDetail", "", "INLIBNO", "INLIBDATE", "KIND",
         8, "", "", "10600", "退货", Out, P::AtSave, B::PerLine, 4, "260", 412, 413, TDocumentKind::MatsReturn,
         "退货单", "268-2", false,
         // a return shares the shortcut keys of the stock-in module
         nullptr, "材料入库", PickGivesBrand | PickGivesRemark},
        {TDocModule::PartyAStockIn, "party-a-stock-in", "甲供材入库单", "材料入库", "甲供材入库", "TMatStorageMan",
         "TPartyAMatForm", TManagerId::PartyAMat, TFormId::PartyAMatForm, 1, true,
         "tbInLib", "tbInLibDetail", "", "INLIBNO", "INLIBDATE", "KIND",
         12, "", "", "11300", "甲供入库", In, P::AtSave, B::PerDocument, 3, "330", 33, 331,
         TDocumentKind::PartyAInLib, "甲供材入库单", "338-0", false, nullptr, nullptr,
         AmountTyped | BrandToEveryLine | PickGivesBrand | PickGivesRemark},
        {TDocModule::PartyAReturn, "party-a-return", "甲供材退货单", "材料入库", "甲供材退货", "TMatStorageMan",
         "TPartyAMatsReturnForm", TManagerId::PartyAMatsReturn, TFormId::PartyAMatsReturnForm, 2, true,
         "tbInLib", "tbInLibDetail", "", "INLIBNO", "INLIBDATE", "KIND",
         13, "", "", "11400", "甲供退货", Out, P::AtSave, B::PerLine, 4, "340", 4121, 4131,
         TDocumentKind::PartyAMatsReturn, "甲供材退货单", "347-0", false, nullptr, nullptr,
         PickGivesBrand | PickGivesRemark},
        {TDocModule::Issue, "issue", "领料出库单", "领料出库", "领料出库", "TCollarMatMan", "TCollarMatForm",
         TManagerId::CollarMat, TFormId::CollarMatForm, 1, false,
         "tbOutLib", "tbOutLibDetail", "", "OUTLIBNO", "OUTLIBDATE", "KIND",
         3, "", "", "10700", "领料", Out, P::AtSave, B::PerLine, 5, "270", 512, 513, TDocumentKind::CollarMat,
         "领料出库", "279-0", false,
         nullptr, nullptr, ImportPriceFromMaterial | PickGivesBrand | PickGivesRemark | EnterEndsAtQuantity, nullptr, nullptr, true},
        {TDocModule::ReturnToStore, "return-to-store", "返料归库单", "返料归库", "返料归库", "TCollarMatMan",
         "TReturnMatForm", TManagerId::ReturnMat, TFormId::ReturnMatForm, 2, false,
         "tbOutLib", "tbOutLibDetail", "", "OUTLIBNO", "OUTLIBDATE", "KIND",
         4, "", "", "10800", "返料", In, P::AtSave, B::PerLine, 6, "280", 612, 613, TDocumentKind::ReturnMat,
         "返料归库", "287-0", false,
         nullptr, nullptr, ImportPriceFromMaterial | PickGivesBrand | PickGivesRemark | EnterEndsAtQuantity, nullptr, nullptr, true},
        {TDocModule::PartyAIssue, "party-a-issue", "甲供材出库单", "领料出库", "甲供材出库", "TCollarMatMan",
         "TPartyACollarMatForm", TManagerId::PartyACollarMat, TFormId::PartyACollarMatForm, 1, true,
         "tbOutLib", "tbOutLibDetail", "", "OUTLIBNO", "OUTLIBDATE", "KIND",
         3, "JGC", "", "11500", "甲供领料", Out, P::AtSave, B::PerLine, 5, "350", 5121, 5131,
         TDocumentKind::PartyACollarMat, "甲供材领料出库", "357-0", false,
         "甲供材领料单", nullptr, ImportPriceFromMaterial | PickGivesBrand | PickGivesRemark | EnterEndsAtQuantity, nullptr, nullptr, true},
        {TDocModule::PartyAReturnToStore, "party-a-return-to-store", "甲供材返料归库单", "返料归库", "甲供材返库",
         "TCollarMatMan", "TPartyAReturnMatForm", TManagerId::PartyAReturnMat, TFormId::PartyAReturnMatForm, 2,
         true, "tbOutLib", "tbOutLibDetail", "", "OUTLIBNO", "OUTLIBDATE", "KIND",
         4, "JGC", "", "11600", "甲供返料", In, P::AtSave, B::PerLine, 6, "360", 6121, 6131,
         TDocumentKind::PartyAReturnMat, "甲供材返料归库", "367-0", false,
         "甲供材返料单", nullptr, ImportPriceFromMaterial | PickGivesBrand | PickGivesRemark | EnterEndsAtQuantity, nullptr, nullptr, true},
        {TDocModule::TransferOut, "transfer-out", "材料调出单", "材料调出", "材料调拨出库", "TAllocationMatMan",
         "TAllocationMatForm", TManagerId::AllocationOut, TFormId::AllocationMatForm, 1, false,
         "tbAllocation", "tbAllocationDetail", "", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND",
         5, "", "OUT", "10900", "调拨出库", Out, P::AtSave, B::PerLine, 7, "290", 73, 731,
         TDocumentKind::AllocationOut, "调拨单", "", false, nullptr, nullptr, RefusesDuplicatePick | ImportSkipsRepeats},
        {TDocModule::TransferIn, "transfer-in", "材料调入单", "材料调入", "材料调拨入库", "TAllocationMatMan",
         "TAllocationMatInForm", TManagerId::AllocationIn, TFormId::AllocationMatInForm, 2, false,
         "tbAllocation", "tbAllocationDetail", "", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND",
         5, "", "IN", "11000", "调拨入库", In, P::OnConfirm, B::PerLine, 7, "300", 76, 761,
         TDocumentKind::AllocationIn, "调拨单", "", false, nullptr, nullptr,
         RefusesDuplicatePick | ImportSkipsRepeats | PaneBatchGivesDepot},
        {TDocModule::Loss, "loss", "材料损耗单", "材料损耗", "材料损耗", "TLossMatMan", "TLossMatForm",
         TManagerId::LossMat, TFormId::LossMatForm, 0, false,
         "tbLoss", "tbLossDetail", "", "RECNO", "LOSSDATE", "",
         14, "", "", "11200", "损耗", Out, P::AtSave, B::PerLine, 8, "320", 111, 114, TDocumentKind::LossMat,
         "损耗单", "", false, nullptr, nullptr, RefusesDuplicatePick | ImportSkipsRepeats | PickGivesBrand},
        {TDocModule::DirectInOut, "direct-in-out", "直进直出单", "直进直出", "直进直出", "TDirectInOutMan",
         "TDirectInOutForm", TManagerId::DirectInOut, TFormId::DirectInOutForm, 0, false,
         "tbDirectInOut", "tbDirectInOutDetail", "", "INOUTNO", "INLIBDATE", "",
         9, "", "", "11100", "", In, P::None, B::PerDocument, 3, "310", 811, 812, TDocumentKind::DirectInOut,
         "直进直出单", "3192", false, nullptr, nullptr,
         RefusesDuplicatePick | ImportSkipsRepeats | AmountTyped | BrandToEveryLine | QuantityFooter |
             LookupGivesPrice | PickGivesBrand},
        {TDocModule::StockCount, "stock-count", "材料盘点单", "库存盘点", "材料盘点单", "TStockCountMan",
         "TStockCountForm", TManagerId::StockCount, TFormId::StockCountForm, 0, false,
         "tbCheck", "tbCheckDetail", "tbCheckShare", "CHECKNO", "BEGINDATE", "",
         0, "PD", "", "11700", "盘点", In, P::None, B::PerLine, 0, "370", 91, 911, TDocumentKind::StockCount,
         "盘点单", "", false, nullptr, nullptr, EnterLooksUpOnly, nullptr, nullptr, true},
        {TDocModule::OpeningRegistration, "opening-registration", "材料期初登记", "材料期初登记", "材料期初登记",
         "TMatRegisterMan", "TMatRegisterForm", TManagerId::MatRegister, TFormId::MatRegisterForm, 0, false,
         "tbMatReg", "tbMatRegDetail", "", "RECNO", "REGDATE", "",
         0, "CLCQDJ", "", "", "材料期初登记", In, P::AtSave, B::PerDocument, 0, "MatReg250", 126, 0, kNoOpenKind,
         "期初库存", "", false, nullptr, nullptr, ImportSkipsRepeats, nullptr, nullptr, true},
        {TDocModule::OpeningEntry, "opening-entry", "期初库存", "期初库存", "", "TStockCountMan",
         "TInitStockForm", TManagerId::StockCount, TFormId::InitStockForm, 0, false,
         "tbInitStock", "tbInitStockDetail", "", "RECNO", "REGDATE", "",
         0, "QCKC", "", "", "材料登记", In, P::AtSave, B::PerLine, 0, "", 0, 0, kNoOpenKind,
         "期初库存", "", false, nullptr, nullptr, ImportKeyedByDepot},
        // the head of the purchase chain: a project's budgeted materials, approved but never posted
        {TDocModule::BudgetPlan, "budget-plan", "材料预算", "材料预算计划", "材料预算计划", "TBudgetPlanMan",
         "TBudgetPlanForm", TManagerId::BudgetPlan, TFormId::BudgetPlanForm, 0, false,
         "tbBudgetPlan", "tbBudgetPlanDetail", "", "PLANNO", "OPERATORDATE", "",
         1, "", "", "10100", "", In, P::None, B::PerDocument, 1, "210", 1111, 1112, TDocumentKind::BudgetPlan,
         "预算单", "219-1", false, "材料预算单", "预算计划", RefusesDuplicatePick | ImportAveragesPrice,
         nullptr, nullptr, true, "预算计划单"},
        // the project's request for materials, held against the budgets; no price, no stock
        {TDocModule::PurchaseRequisition, "purchase-requisition", "材料申请采购单", "申请采购单", "申请采购",
         "TPurchaseRequisitionMan", "TPurchaseRequisitionForm", TManagerId::PurchaseRequisition,
         TFormId::PurchaseRequisitionForm, 0, false,
         "tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "", "RECNO", "EDITDATE", "",
         15, "", "", "10200", "", In, P::None, B::PerDocument, 9, "220", 213, 214, TDocumentKind::PurchaseRequisition,
         "申请采购", "227-4", false, "申请单", "申请采购",
         RefusesDuplicatePick | QuantityFooter | ImportKeepsRemark | PickGivesBrand |
             EnterEndsAtQuantity},
        // what a project buys, with main suppliers and expected arrival, before a contract; approved, never posted
        {TDocModule::PurchasePlan, "purchase-plan", "材料采购计划单", "材料采购计划", "材料采购计划",
         "TPurchasePlanMan", "TPurchasePlanForm", TManagerId::PurchasePlan, TFormId::PurchasePlanForm, 0, false,
         "tbPurChasePlan", "tbPurchasePlanDetail", "", "PLANNO", "OPERATORDATE", "",
         2, "", "", "10300", "", In, P::None, B::PerDocument, 2, "230", 211, 212, TDocumentKind::PurchasePlan,
         "采购单", "237-7", false, "材料采购计划", "采购计划",
         RefusesDuplicatePick | ImportSkipsRepeats | LookupGivesPrice | QuantityFooter | PickGivesBrand |
             PickGivesRemark},
        // the last purchasing document before the materials arrive: a supplier's contract, approved, never posted
        {TDocModule::PurchaseContract, "purchase-contract", "材料采购合同单", "材料采购合同", "材料采购合同",
         "TPurchaseContractMan", "TPurchaseContractForm", TManagerId::PurchaseContract, TFormId::PurchaseContractForm,
         0, false, "tbPurchaseContract", "tbPurchaseContractDetail", "", "CONTRACTNO", "EDITDATE", "",
         2, "", "HT", "10400", "", In, P::None, B::PerDocument, 2, "240", 26, 261, kNoOpenKind,
         "采购合同", "247-7", false, "材料采购合同", "采购合同",
         RefusesDuplicatePick | ImportSkipsRepeats | QuantityFooter | LookupGivesPrice | PickGivesBrand},
        // project stock sold to a buyer (tbSale KIND 1): out of its batches like an issue, priced from a base price
        {TDocModule::Sale, "sale", "材料销售单", "材料销售", "材料销售单", "TSaleMatMan", "TMatSaleForm",
         TManagerId::MatSale, TFormId::MatSaleForm, 1, false,
         "tbSale", "tbSaleDetail", "tbSaleFee", "RECNO", "SALEDATE", "KIND",
         16, "", "", "12200", "销售", Out, P::AtSave, B::PerLine, 12, "192", 1412, 1413, TDocumentKind::MatSale,
         "销售单", "", true, nullptr, nullptr, AmountTyped | BrandToEveryLine | PickGivesRemark, "ORGPRICE"},
        // what a buyer brings back (KIND 2), into the batch it was sold from, at that batch's value (ORGPRICE);
        // shares the sale's shortcut keys
        {TDocModule::SalesReturn, "sales-return", "材料销售退货单", "材料销售退货", "材料销售退货单", "TSaleMatMan",
         "TMatSalesReturnForm", TManagerId::MatSalesReturn, TFormId::MatSalesReturnForm, 2, false,
         "tbSale", "tbSaleDetail", "", "RECNO", "SALEDATE", "KIND",
         17, "", "", "12300", "销售退货", In, P::AtSave, B::PerLine, detail::kSalesReturnPicker, "193", 1422, 1423,
         TDocumentKind::MatSalesReturn, "退货单", "", false, "材料退货单", "材料销售", BrandToEveryLine | PickGivesRemark,
         "ORGPRICE"},
        // the lease documents (tbLease RECKIND 1 to 4): their stock is valued at the material's unit value
        // (COMPENSATION); a lease-in brings its lines into the document's batch, the others name a line's batch
        {TDocModule::LeaseIn, "lease-in", "材料租入单", "材料租入单", "材料租入", "TLeaseMan", "TLeaseInForm",
         TManagerId::LeaseIn, TFormId::LeaseInForm, 1, false,
         "tbLease", "tbLeaseDetail", "tbLeaseFeeDetail", "RECNO", "LEASEDATE", "RECKIND",
         0, "ZR", "", "ZR100", "材料租入单", In, P::AtSave, B::PerDocument, 3, "ZR1", 1311, 1312, kNoOpenKind,
         "材料租入单", "", true, nullptr, nullptr, 0, "COMPENSATION"},
        // what goes back to the lessor leaves on the return date, the compensated quantity with the returned one
        {TDocModule::LeaseInReturn, "lease-in-return", "材料租入归还单", "材料租入归还单", "材料租入归还",
         "TLeaseMan", "TLeaseInBackForm", TManagerId::LeaseInBack, TFormId::LeaseInBackForm, 3, false,
         "tbLease", "tbLeaseDetail", "tbLeaseFeeDetail", "RECNO", "BACKDATE", "RECKIND",
         0, "ZRGH", "", "ZRGH100", "材料租入归还单", Out, P::AtSave, B::PerLine, 5, "ZRGH1", 1313, 1314, kNoOpenKind,
         "材料租入归还单", "", true, nullptr, nullptr, 0, "COMPENSATION", "COMPENSATIONQTY"},
        // the manager's kind name (decimal places, log) is "材料出租单"
        {TDocModule::LeaseOut, "lease-out", "材料租出单", "材料租出单", "材料租出", "TLeaseMan", "TLeaseOutForm",
         TManagerId::LeaseOut, TFormId::LeaseOutForm, 2, false,
         "tbLease", "tbLeaseDetail", "", "RECNO", "LEASEDATE", "RECKIND",
         0, "ZC", "", "ZC100", "材料租出单", Out, P::AtSave, B::PerLine, 5, "ZC1", 1315, 1316, TDocumentKind::LeaseOut,
         "材料出租单", "", false, "材料出租单", nullptr, 0, "COMPENSATION"},
        {TDocModule::LeaseOutReturn, "lease-out-return", "材料租出归还单", "材料租出归还单", "材料租出归还",
         "TLeaseMan", "TLeaseOutBackForm", TManagerId::LeaseOutBack, TFormId::LeaseOutBackForm, 4, false,
         "tbLease", "tbLeaseDetail", "", "RECNO", "BACKDATE", "RECKIND",
         0, "ZCGH", "", "ZCGH100", "材料租出归还单", In, P::AtSave, B::PerLine, 3, "ZCGH1", 1317, 1318, kNoOpenKind,
         "材料租出归还单", "", false, nullptr, nullptr, 0, "COMPENSATION"},
        // the lease group documents (source/lease/LeaseGroupMan.h): a stop and the other fees post nothing; a
        // depreciation moves each line from its source batch into a new batch of the document; tools leave their
        // batches at price 0 and come back into them, their moves dated when the document was first entered; the
        // browser of a stop, the other fees and a return shows the library alone (no receipt kind); a stop and a
        // depreciation are sent for approval (and wait) under their own names, their decimal places kept under the
        // names the settings dialog lists
        {kLeaseStop, "lease-stop", "材料报停单", "租赁报停", "材料租赁报停", "TLeaseGroupMan",
         "TLeaseStopForm", kLeaseStopManager, TFormId::LeaseStopForm, 0, false,
         "tbLeaseStop", "tbLeaseStopDetail", "", "RECNO", "LASTDATE", "",
         0, "ZLBT", "", "BT100", "", In, P::None, B::PerLine, -1, "ZLBT1", 0, 0, kNoOpenKind,
         "材料租赁报停单", "", false, "材料租赁报停单"},
        {kLeaseOtherFee, "lease-other-fee", "材料租赁其他费用", "租赁其他费用", "材料租赁其他费用",
         "TLeaseGroupMan", "TLeaseOtherFeeForm", kLeaseOtherFeeManager, TFormId::LeaseOtherFeeForm, 0, false,
         "tbLeaseOtherFee", "tbLeaseOtherFeeDetail", "tbLeaseFeeDetail", "RECNO", "LASTDATE", "",
         0, "ZLFY", "", "ZLFY100", "", In, P::None, B::PerLine, -1, "ZLFY1", 0, 0, kNoOpenKind,
         "材料租赁其他费用", "", false},
        {kDepreciation, "depreciation", "折旧单据", "折旧单", "材料折旧单", "TLeaseGroupMan",
         "TDepreciationForm", kDepreciationManager, TFormId::DepreciationForm, 0, false,
         "tbDepreciation", "tbDepreciationDetail", "", "RECNO", "LASTDATE", "",
         0, "ZJ", "", "ZJ100", "折旧单", In, P::AtSave, B::PerLine, 5, "ZJ1", 0, 0, kNoOpenKind,
         // a batch chosen in the batch pane is the one the line depreciates (its depot and price with it)
         "材料折旧单", "", false, "材料折旧单", nullptr, PaneBatchGivesDepot},
        {kToolBorrow, "tool-borrow", "工具借用单", "材料借用", "工具借用单", "TLeaseGroupMan",
         "TMatBorrowForm", kToolBorrowManager, TFormId::MatBorrowForm, 1, false,
         "tbMatBorrow", "tbMatBorrowDetail", "", "RECNO", "OPERATDATE", "KIND",
         0, "JY", "", "JY100", "工具借用单", Out, P::AtSave, B::PerLine, 5, "JY1", 201, 202, kNoOpenKind,
         "工具借用单", "", false},
        {kToolReturn, "tool-return", "工具归还单", "材料归还单", "工具归还单", "TLeaseGroupMan",
         "TMatBackForm", kToolReturnManager, TFormId::MatBackForm, 2, false,
         "tbMatBorrow", "tbMatBorrowDetail", "", "RECNO", "OPERATDATE", "KIND",
         0, "GH", "", "JY200", "工具归还单", In, P::AtSave, B::PerLine, -1, "JYGH1", 0, 0, kNoOpenKind,
         "工具归还单", "", false},
    };
    // clang-format on
    return rows;
}

// Picks the extra list commands of a module by a switch over fixed records instead of through the
// module table, so a new row in that table gets no commands until a case is added here as well.
// The result is always a valid reference, and a module without commands receives an empty record
// rather than a null.
const TDocListCommands &DocListCommands(TDocModule module)
{
    // Static because the function returns a reference; an ordinary local would be gone by the time
    // the caller read it. All four records are set up on the first call, whichever module is asked
    // for, and later calls share them. This one keeps every field at its default.
    static const TDocListCommands none;
    // Just the first field is given; the remaining ones keep their defaults, so stock-in has none
    // of the set-all texts that the issue record carries.
    static const TDocListCommands stockIn{"254"};
    // The one record that fills seven fields, again by position. After the three codes come two
    // questions and then two captions, and both pairs run in the same order: first setting all
    // issue documents to approved, then setting them back to the original state. Swapping one pair
    // without the other would show the question for one state under the caption of the other.
    static const TDocListCommands issue{"274",
                                        "CK-01",
                                        "CK-02",
                                        "确认设置所有出库单为已审状态？",
                                        "确认设置所有出库单为原始状态？",
                                        "设置所有出库单为已审",
                                        "设置所有出库单为原始状态"};
    // Like the stock-in record, this fills the first field alone and leaves the rest at their
    // defaults.
    static const TDocListCommands sale{"192-4"};
    // Cases match the exact module, not the table behind it. The party-A issue is stored in
    // tbOutLib like the issue, yet it falls through to the default and gets no commands.
    switch (module) {
    // Covers plain stock-in alone; the party-A stock-in and both kinds of supplier return take the
    // default, although they use the same tables.
    case TDocModule::StockIn: return stockIn;
    // The texts of this record speak of all issue documents, so reusing it for another module
    // would show the wrong wording in its questions.
    case TDocModule::Issue: return issue;
    // The sales return shares the sale's tables but is a module of its own and is not matched
    // here.
    case TDocModule::Sale: return sale;
    // Needed for the many modules without extra commands; it also ensures that every path returns
    // a record.
    default: return none;
    }
}

// Finds the row of a module by comparing each row in turn, so if two rows named the same module
// the upper one would win. The result is a reference into the shared table: it needs no null check
// and stays valid after the call. Use FindDocModule when the input is text that may match nothing.
const TDocModuleRow &DocModuleRow(TDocModule module)
{
    // The loop variable must remain a reference. A copy would die with the loop, and the returned
    // reference would point to a destroyed row.
    for (const TDocModuleRow &row : DocumentModules())
        if (row.module == module)
            return row;
    // A module that has no row gets the first one, which is stock-in, so the order of the table
    // matters here: putting another row on top changes this fallback. A caller that must notice
    // the case can compare the module field of the result with the one it asked for. The table is
    // never empty, which first() requires.
    return DocumentModules().first();
}

// Finds a row by its text key, such as "transfer-out", and returns a pointer into the shared
// table, which the caller must not delete. Unlike DocModuleRow it has no fallback row: an unknown
// key gives nullptr, so the result has to be checked before use.
const TDocModuleRow *FindDocModule(const QString &key)
{
    // Keys are compared whole and case-sensitively: "loss" passes ten rows and matches the
    // eleventh, while "Loss" matches none. Each key is converted from Latin-1 for the comparison,
    // so new keys should stay plain ASCII like the present ones; Chinese text belongs in the
    // captions. Keys must also be unique, since the search stops at the first match.
    for (const TDocModuleRow &row : DocumentModules())
        if (QString::fromLatin1(row.key) == key)
            return &row;
    // Reached for an empty key too, because no row has one.
    return nullptr;
}

} // namespace senvara::document
