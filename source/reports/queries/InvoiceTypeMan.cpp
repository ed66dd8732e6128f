/*
 * Turns a row of the kinds table into the two SELECT statements behind the document query: one for
 * a kind's list, one for the lines of a chosen document. A filter and a project number go into
 * InvoiceListSql, which returns text and parameters; QueryInvoiceList runs them, while
 * TInvoiceTypeMan::ListStatement hands them back unrun. Everything downstream goes by position:
 * the order of a kind's columns is the order of the SELECT, and FillInvoiceCells copies it into
 * the grid in that order. The class adds the workspace's connection and open project and answers
 * with an empty result when either is missing. Apart from the constant table, no state is kept
 * here.
 */
#include "reports/queries/InvoiceTypeMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/queries/StreamedRows.h"
#include "reports/queries/SumQueryHelpers.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "toolkit/GridStream.h"

namespace senvara::queries {

namespace {

using C = TInvoiceCell;
using M = TInvoiceMatch;
using K = shell::TDocumentKind;

// Turns the workspace's enum into the plain int that TInvoiceKind::openKind stores and
// OpenDocumentByKind takes, which keeps the casts out of the table below.
constexpr int Open(K kind)
{
    return int(kind);
}

// The bought documents are those not marked owner-supplied (a document stored without the mark is bought).
#define BOUGHT "COALESCE(A.PARTYAMAT,0)<>1"
// The exact complement of BOUGHT, because COALESCE turns a missing mark into 0: a mark of 1
// matches here, while NULL, 0 or 2 match there, so no document falls into both windows or into
// neither. These are macros rather than constants so that they can be joined to a neighbouring
// literal, as in "A.KIND=1 AND " OWNER.
#define OWNER "COALESCE(A.PARTYAMAT,0)=1"
// A missing quantity or price counts as 0, so the amount is 0 and not NULL. The text carries no
// brackets; the return lines can append a further factor because the whole is a product, but a use
// with any other operator around it would need them.
#define AMOUNT "COALESCE(B.QUANTITY,0)*COALESCE(B.PRICE,0)"

// the columns of the stock documents' lists and lines, shared by the bought and the owner-supplied kinds
// clang-format off
const QList<TInvoiceColumn> kInLibList = {
    {"所属工程编号", "A.PRONO", C::Text},     {"入库单号", "A.INLIBNO", C::Text},    {"原始单号", "A.ORIGINALNO", C::Text},
    {"入库单名称", "A.INLIBNAME", C::Text},   {"供应商", "A.SUPPLIERSNAME", C::Text}, {"经办人", "A.HANDLED", C::Text},
    {"入库时间", "A.INLIBDATE", C::Date},     {"编制日期", "A.OPERATDATE", C::Date}, {"编制人", "A.OPUSER", C::Text},
    {"最后修改时间", "A.LASTDATE", C::Date},  {"仓库号", "A.LIBNO", C::Hidden},      {"备注", "A.REMARK", C::Text}
};
// Line expressions may use only B and C, since the statement in QueryInvoiceLines does not join
// the header A. They are selected after the five material columns, so 品牌 is result column 5 and 数量
// result column 7. Hidden columns are read like the others, which is why B.ID stands in the list
// with no caption.
const QList<TInvoiceColumn> kInLibLines = {
    {"品牌", "B.BRAND", C::Text}, {"仓库号", "B.LIBNO", C::Text},  {"数量", "B.QUANTITY", C::Number},
    {"单价", "B.PRICE", C::Price}, {"金额", AMOUNT, C::Amount}, {"", "B.ID", C::Hidden}
};
// Returns live in the same table as the stock-in documents, so these are the INLIB columns under
// return captions. The date range of the return kinds works on A.OPERATDATE, which is not among
// these columns; the 退货日期 shown (A.INLIBDATE) need not lie within the range searched.
const QList<TInvoiceColumn> kReturnList = {
    {"所属工程编号", "A.PRONO", C::Text},   {"退货单号", "A.INLIBNO", C::Text},    {"原始单号", "A.ORIGINALNO", C::Text},
    {"单据名称", "A.INLIBNAME", C::Text},   {"供应商", "A.SUPPLIERSNAME", C::Text}, {"经办人", "A.HANDLED", C::Text},
    {"退货日期", "A.INLIBDATE", C::Date},   {"最后修改时间", "A.LASTDATE", C::Date}, {"编制人", "A.OPUSER", C::Text},
    {"仓库号", "A.LIBNO", C::Text},         {"备注", "A.REMARK", C::Text}
};
// The discount is a factor and not a percentage: 10 pieces at 5 with a discount of 0.8 give 40,
// and with no discount stored the factor is 1 and the amount 50. Both the 退货折扣 column and the
// amount apply the same default, so the figures shown agree with each other.
const QList<TInvoiceColumn> kReturnLines = {
    {"品牌", "B.BRAND", C::Text},     {"仓库号", "B.LIBNO", C::Text},                 {"数量", "B.QUANTITY", C::Number},
    {"单价", "B.PRICE", C::Price},   {"退货折扣", "COALESCE(B.DISCOUNT,1)", C::Number},
    {"金额", AMOUNT "*COALESCE(B.DISCOUNT,1)", C::Amount}, {"", "B.ID", C::Hidden}
};
// The document number stands second, which puts it in grid column 3 behind ID, 序号 and the project
// number. The kinds that use this list repeat that 3 as their numberColumn, so a column inserted
// before it, or a change of order, has to be carried over there.
const QList<TInvoiceColumn> kOutLibList = {
    {"所属工程编号", "A.PRONO", C::Text},  {"领料单号", "A.OUTLIBNO", C::Text},    {"原始单号", "A.ORGOUTLIBNO", C::Text},
    {"单据名称", "A.RECNAME", C::Text},    {"领料人", "A.MATSTAFF", C::Text},      {"领料部门", "A.DEPARTMENT", C::Text},
    {"经办人", "A.HANDLED", C::Text},      {"领料时间", "A.OUTLIBDATE", C::Date},  {"编制日期", "A.OPERATDATE", C::Date},
    {"最后修改时间", "A.LASTDATE", C::Date}, {"编制人", "A.OPUSER", C::Text},      {"备注", "A.REMARK", C::Text}
};
// Here B.QUANTITY is the quantity taken out. The return of material uses the same table and column
// for the quantity brought back, so the two cannot share one list.
const QList<TInvoiceColumn> kOutLibLines = {
    {"品牌", "B.BRAND", C::Text},   {"仓库号", "B.LIBNO", C::Text},       {"领出数量", "B.QUANTITY", C::Number},
    {"单价", "B.PRICE", C::Price}, {"金额", AMOUNT, C::Amount},         {"使用部位", "B.LOCATION", C::Text},
    {"", "B.ID", C::Hidden}
};
// Reads the same columns of tbOutLib as kOutLibList; what makes a row a return is A.KIND=2 in the
// kind's base, and only the captions differ.
const QList<TInvoiceColumn> kBackMatList = {
    {"所属工程编号", "A.PRONO", C::Text},  {"返料单号", "A.OUTLIBNO", C::Text},    {"原始单号", "A.ORGOUTLIBNO", C::Text},
    {"返料单名称", "A.RECNAME", C::Text},  {"返料人", "A.MATSTAFF", C::Text},      {"部门", "A.DEPARTMENT", C::Text},
    {"经办人", "A.HANDLED", C::Text},      {"返库时间", "A.OUTLIBDATE", C::Date},  {"编制日期", "A.OPERATDATE", C::Date},
    {"最后修改时间", "A.LASTDATE", C::Date}, {"编制人", "A.OPUSER", C::Text},      {"备注", "A.REMARK", C::Text}
};
// B.GETQUANTITY is what was taken out and B.QUANTITY what came back, and the amount follows the
// latter: 10 taken out, 4 returned at a price of 5 shows 20, not 50.
const QList<TInvoiceColumn> kBackMatLines = {
    {"品牌", "B.BRAND", C::Text},        {"仓库编号", "B.LIBNO", C::Text},  {"领出数量", "B.GETQUANTITY", C::Number},
    {"返库数量", "B.QUANTITY", C::Number}, {"单价", "B.PRICE", C::Price},  {"金额", AMOUNT, C::Amount},
    {"使用部位", "B.LOCATION", C::Text}
};
// Used for both directions of a transfer, whose lines share one table; the direction is settled by
// A.RECKIND in the list, not by anything in the lines.
const QList<TInvoiceColumn> kTransferLines = {
    {"品牌", "B.BRAND", C::Text},   {"仓库号", "B.LIBNO", C::Text},  {"数量", "B.QUANTITY", C::Number},
    {"单价", "B.PRICE", C::Price}, {"金额", AMOUNT, C::Amount},    {"备注", "B.REMARK", C::Text},
    {"", "B.ID", C::Hidden}
};
// Both transfer kinds name the same filter page and the same boxes, so they need one set of
// conditions. Typed texts are matched to conditions by position: the first text belongs to 调拨单号,
// the third to 调出仓库号. Unlike the other kinds there is no project number box, and their lists
// likewise begin with the transfer number.
const QList<TInvoiceCondition> kTransferConditions = {
    {"调拨单号", "edtAllocationPlanNo", "A.ALLOCATIONNO", M::Like},
    {"调入仓库号", "edtedtAllocationLibNo", "A.INLIBNO", M::Like},
    {"调出仓库号", "edtAllocationOutLibNo", "A.OUTLIBNO", M::Like},
    {"编制人", "edtAllocationUser", "A.OPUSER", M::Like},
    {"经办人", "edtAllocationHandled", "A.HANDLED", M::Like}
};

// Each row is filled by position in the order of TInvoiceKind's fields, so a new field in the
// middle shifts all that follow. The column and condition lists used here must stay defined above,
// because objects in one source file are initialised from top to bottom. Row order is selector
// order. A kind with a table of its own has "1=1" as base, so that the AND in front of it always
// has something to join. The numberColumn is 3 where the project number leads the list and 2 for
// the transfers, where the document number leads.
const QList<TInvoiceKind> kKinds = {
    {"材料预算单", false, "tsBudgetFilter", "tsBudgetData", "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "",
     "1=1", "A.OPERATORDATE",
     {{"所属工程编号", "edtBudgetProNo", "A.PRONO", M::Like}, {"预算单据号", "edtBudgetPlanNo", "A.PLANNO", M::Like},
      {"预算名称", "edtBudgetPlanName", "A.PLANNAME", M::Like}, {"编制人", "edtBudgetUser", "A.OPUSER", M::Like},
      {"经办人", "edtBudgetHandled", "A.HANDLED", M::Like}},
     "tlBudgetPlan", "tlBudgetMat",
     {{"所属工程编号", "A.PRONO", C::Text}, {"预算单号", "A.PLANNO", C::Text}, {"原始单号", "A.ORGRECNO", C::Text},
      {"预算名称", "A.PLANNAME", C::Text}, {"经办人", "A.HANDLED", C::Text}, {"编制日期", "A.OPERATORDATE", C::Date},
      {"编制人", "A.OPUSER", C::Text}, {"备注", "A.REMARK", C::Text}, {"最后修改时间", "A.LASTDATE", C::Date}},
     {{"品牌", "B.BRAND", C::Text}, {"计划数量", "B.QUANTITY", C::Number}, {"计划单价", "B.PRICE", C::Price},
      {"计划金额", AMOUNT, C::Amount}, {"", "B.ID", C::Hidden}, {"", "B.RESID", C::Hidden}},
     3, Open(K::BudgetPlan), "",
     "mnuBudget", "预算报表打印", "btnBudgetRpt", "预算报表", 11, "btnBudgetListRpt", "预算单列表", 12, "3201",
     false, true},
    // the requisitions' submenu has its two items, but a requisition prints from its own module: neither prints here
    {"材料申请单", false, "tsPurchaseReqFilter", "tsPurchaseRequisitionData", "tbPurchaseRequisition",
     "tbPurchaseRequisitionDetail", "RECNO", "", "1=1", "A.EDITDATE",
     {{"所属工程编号", "edtPurReqProNo", "A.PRONO", M::Like}, {"申请单号", "edtPurReqRecNo", "A.RECNO", M::Like},
      {"单据名称", "edtPurReqRecName", "A.RECNAME", M::Like}, {"编制人", "edtPurReqOpUser", "A.OPUSER", M::Like},
      {"经办人", "edtPurReqHandled", "A.HANDLED", M::Like}},
     "tlPurReq", "tlPurReqMat",
     {{"所属工程编号", "A.PRONO", C::Text}, {"申请单号", "A.RECNO", C::Text}, {"原始单号", "A.ORGRECNO", C::Text},
      {"单据名称", "A.RECNAME", C::Text}, {"经办人", "A.HANDLED", C::Text}, {"编制日期", "A.EDITDATE", C::Date},
      {"编制人", "A.OPUSER", C::Text}, {"备注", "A.REMARK", C::Text}, {"最后修改时间", "A.LASTDATE", C::Date}},
     {{"数量", "B.QUANTITY", C::Number}, {"使用部位", "B.LOCATION", C::Text}, {"使用时间", "B.USEDATE", C::Date},
      {"备注", "B.REMARK", C::Text}},
     3, Open(K::PurchaseRequisition), "",
     "mnuPurReq", "申请单报表打印", "btnPurReqRpt", "申请单", 0, "btnPurReqRptList", "申请单列表", 0, nullptr, false,
     false},
    {"材料采购单", false, "tsPurChaseFilter", "tsPurChaseData", "tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "",
     "1=1", "A.OPERATORDATE",
     {{"所属工程编号", "edtPurChaseProNo", "A.PRONO", M::Like}, {"采购单据号", "edtPurChasePlanNo", "A.PLANNO", M::Like},
      {"采购单名称", "edtPurChaseName", "A.PLANNAME", M::Like}, {"编制人", "edtPurChaseUser", "A.OPUSER", M::Like},
      {"经办人", "edtPurChaseHandled", "A.HANDLED", M::Like}},
     "tlPurChasePlan", "tlPurChaseMat",
     {{"所属工程编号", "A.PRONO", C::Text}, {"采购计划单号", "A.PLANNO", C::Text}, {"原始单号", "A.ORIGINALNO", C::Text},
      {"采购计划名称", "A.PLANNAME", C::Text}, {"经办人", "A.HANDLED", C::Text}, {"编制日期", "A.OPERATORDATE", C::Date},
      {"编制人", "A.OPUSER", C::Text}, {"到货时间", "A.ARRIVALDATE", C::Date}, {"最后修改时间", "A.LASTDATE", C::Date},
      {"到货提醒", "A.ARRIVALREMIND", C::Hidden}, {"备选", "A.REMARK", C::Text}},
     {{"品牌", "B.BRAND", C::Text}, {"计划数量", "B.QUANTITY", C::Number}, {"计划单价", "B.PRICE", C::Price},
      {"计划金额", AMOUNT, C::Amount}, {"主要供应商", "B.SUPPLIER", C::Text}, {"ID", "B.ID", C::Hidden}},
     3, Open(K::PurchasePlan), "",
     "mnuPurChase", "采购报表打印", "btnPurChaseRpt", "采购报表", 21, "btnPurChaseListRpt", "采购单列表", 22, "3202",
     false, false},
    {"材料入库单", false, "tsInLibFilter", "tsInLibData", "tbInLib", "tbInLibDetail", "INLIBNO", "",
     "A.KIND=1 AND " BOUGHT, "A.OPERATDATE",
     {{"所属工程编号", "edtInlibProNo", "A.PRONO", M::Like}, {"入库单号", "edtInlibPlanNo", "A.INLIBNO", M::Like},
      {"入库单名称", "edtInlibPlanName", "A.INLIBNAME", M::Like},
      {"供应商", "edtInlibSuppliersNo", "A.SUPPLIERSNAME", M::Supplier, "A.SUPPLIERSID"},
      {"编制人", "edtInlibUser", "A.OPUSER", M::Like}, {"经办人", "edtInlibHandled", "A.HANDLED", M::Like}},
     "tlInLib", "tlInLibMat", kInLibList, kInLibLines, 3, Open(K::InLib), "_IN",
     "mnuInLib", "入库报表打印", "btnInLibRpt", "入库报表", 31, "btnInLibListRpt", "入库单列表", 32, "3203", false,
     false},
    {"材料退货单", false, "tsMatsReturnFilter", "tsMatsReturnData", "tbInLib", "tbInLibDetail", "INLIBNO", "",
     "A.KIND=2 AND " BOUGHT, "A.OPERATDATE",
     {{"所属工程编号", "edtMatsReturnProNo", "A.PRONO", M::Like}, {"退货单号", "edtMatsReturnRecNO", "A.INLIBNO", M::Like},
      {"退货单名称", "edtMatsReturnName", "A.INLIBNAME", M::Like},
      {"供应商", "edtMatsReturnSuppler", "A.SUPPLIERSNAME", M::Supplier, "A.SUPPLIERSID"},
      {"编制人", "edtMatsReturnOpUser", "A.OPUSER", M::Like}, {"经办人", "edtMatsReturnHandled", "A.HANDLED", M::Like}},
     "tlMatsReturn", "tlMatsReturnInfo", kReturnList, kReturnLines, 3, Open(K::MatsReturn), "",
     "mnuMatsReturn", "退货报表打印", "btnMatsReturnRpt", "退货报表", 41, "btnMatsReturnListRpt", "退货单列表", 42,
     "3205", false, false},
    {"领料出库单", false, "tsOutLibFilter", "tsOutLibData", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "",
     "A.KIND=1 AND " BOUGHT, "A.OPERATDATE",
     {{"所属工程编号", "edtOutLibProNo", "A.PRONO", M::Like}, {"仓库号", "edtOutLibNo", "A.LIBNO", M::Like},
      {"出库单号", "edtOutLibPlanNo", "A.OUTLIBNO", M::Like}, {"编制人", "edtOutLibUser", "A.OPUSER", M::Like},
      {"经办人", "edtOutLibHandled", "A.HANDLED", M::Like}},
     "tlOutLib", "tlOutLibMat", kOutLibList, kOutLibLines, 3, Open(K::CollarMat), "_OUT",
     "mnuOutLib", "出库报表打印", "btnOutLibRpt", "出库报表", 51, "btnOutLibListRpt", "出库单列表", 52, "3204", false,
     false},
    {"返料归库单", false, "tsBackMatFilter", "tsBackMatData", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "",
     "A.KIND=2 AND " BOUGHT, "A.OPERATDATE",
     {{"所属工程编号", "edtBackMatProNo", "A.PRONO", M::Like}, {"仓库号", "edtBackMatLibNo", "A.LIBNO", M::Like},
      {"返库单号", "edtBackMatRecNo", "A.OUTLIBNO", M::Like}, {"编制人", "edtBackMatOpUser", "A.OPUSER", M::Like},
      {"经办人", "edtBackMatHandled", "A.HANDLED", M::Like}},
     "tlBackMat", "tlBackMatDetail", kBackMatList, kBackMatLines, 3, Open(K::ReturnMat), "",
     "mnuBackMat", "归库报表打印", "btnBackMatRpt", "归库报表", 61, "btnBackMatListRpt", "归库单列表", 62, "3206", false,
     false},
    // the two directions of a transfer share their conditions; an in-document names its sender in OUTLIBNO
    {"材料调拨出库单", false, "tsAllocationFilter", "tsAllocationData", "tbAllocation", "tbAllocationDetail",
     "ALLOCATIONNO", "", "A.RECKIND=1", "A.OPERATDATE", kTransferConditions,
     "tlAllocation", "tlAllocationMat",
     {{"调出单号", "A.ALLOCATIONNO", C::Text}, {"单据名称", "A.RECNAME", C::Text}, {"调入方", "A.INLIBNO", C::Text},
      {"是否确认", "A.RECEIVECONFIRM", C::Flag}, {"经办人", "A.HANDLED", C::Text},
      {"调拨日期", "A.ALLOCATIONDATE", C::Date}, {"最后修改日期", "A.LASTDATE", C::Date},
      {"编制人", "A.OPUSER", C::Text}, {"备注", "A.REMARK", C::Text}},
     kTransferLines, 2, Open(K::AllocationOut), "",
     "mnuAllocationOut", "调拨出库报表打印", "btnAllocationOutRpt", "调拨出库报表", 74, "btnAllocationOutListRpt",
     "调拨出库单列表", 75, "3207", true, false},
    {"材料调拨入库单", false, "tsAllocationFilter", "tsAllocationInData", "tbAllocation", "tbAllocationDetail",
     "ALLOCATIONNO", "", "A.RECKIND=2", "A.OPERATDATE", kTransferConditions,
     "tlAllocationInList", "tlAllocationInDetail",
     {{"调入单号", "A.ALLOCATIONNO", C::Text}, {"单据名称", "A.RECNAME", C::Text}, {"调出方", "A.OUTLIBNO", C::Text},
      {"是否确认", "A.RECEIVECONFIRM", C::Flag}, {"经办人", "A.HANDLED", C::Text},
      {"调拨日期", "A.ALLOCATIONDATE", C::Date}, {"最后修改日期", "A.LASTDATE", C::Date},
      {"操作员", "A.OPUSER", C::Text}, {"备注", "A.REMARK", C::Text}},
     kTransferLines, 2, Open(K::AllocationIn), "",
     "mnuAllocationIn", "调拨入库报表打印", "btnAllocationInRpt", "调拨入库表", 77, "btnAllocationInListRpt",
     "调拨入库列表", 78, "3208", true, false},
    {"直进直出单", false, "tsDirectInOutFilter", "tsDirectInOutData", "tbDirectInOut", "tbDirectInOutDetail", "INOUTNO",
     " LEFT JOIN tbSuppliers S ON S.ID=A.SUPPLIERID", "1=1", "A.EDITDATE",
     {{"所属工程编号", "edtDirectProNo", "A.PRONO", M::Equal}, {"直进直出单号", "edtDirectRecNo", "A.INOUTNO", M::Like},
      {"入库单号", "edtDirectInLibRecNo", "A.INLIBNO", M::Like}, {"领料单号", "edtDirectOutLibRecNo", "A.OUTLIBNO", M::Like},
      {"经办人", "edtDirectHandled", "A.HANDLED", M::Like}},
     "tlDirect", "tlDirectMat",
     {{"所属工程编号", "A.PRONO", C::Text}, {"单据编号", "A.INOUTNO", C::Text}, {"原始单号", "A.ORGRECNO", C::Text},
      {"单据名称", "A.RECNAME", C::Text}, {"入库单号", "A.INLIBNO", C::Text}, {"供应商", "S.COMPANYNAME", C::Text},
      {"入库时间", "A.INLIBDATE", C::Date}, {"领料单号", "A.OUTLIBNO", C::Text}, {"领料日期", "A.OUTLIBDATE", C::Date},
      {"领料人", "A.MATSTAFF", C::Text}, {"部门", "A.DEPARTMENT", C::Text}, {"经办人", "A.HANDLED", C::Text},
      {"编辑日期", "A.EDITDATE", C::Date}, {"编制人", "A.OPUSER", C::Text}},
     {{"品牌", "B.BRAND", C::Text}, {"仓库号", "B.LIBNO", C::Text}, {"数量", "B.QUANTITY", C::Number},
      {"单价", "B.PRICE", C::Price}, {"金额", AMOUNT, C::Amount}},
     3, Open(K::DirectInOut), "",
     "mnuDirectInOutData", "直进直出报表打印", "btnDirectInOutRpt", "直进直出报表", 81, "btnDirectInOutListRpt",
     "直进直出单列表", 82, "3209", false, false},
    {"材料损耗单", false, "tsLossFilter", "tsLossData", "tbLoss", "tbLossDetail", "RECNO", "", "1=1", "A.OPERATDATE",
     {{"所属工程编号", "edtLossProNo", "A.PRONO", M::Like}, {"损耗单号", "edtLossNo", "A.RECNO", M::Like},
      {"损耗单名称", "edtLossName", "A.RECNAME", M::Like}, {"编制人", "edtLossOpUser", "A.OPUSER", M::Like},
      {"经办人", "edtLossHandled", "A.HANDLED", M::Like}},
     "tlLossList", "tlLossDetailList",
     {{"所属工程编号", "A.PRONO", C::Text}, {"损耗单号", "A.RECNO", C::Text}, {"原始单号", "A.ORGRECNO", C::Text},
      {"单据名称", "A.RECNAME", C::Text}, {"经办人", "A.HANDLED", C::Text}, {"损耗日期", "A.LOSSDATE", C::Date},
      {"编制人", "A.OPUSER", C::Text}, {"最后修改时间", "A.LASTDATE", C::Date}, {"备注", "A.REMARK", C::Text}},
     {{"品牌", "B.BRAND", C::Text}, {"仓库号", "B.LIBNO", C::Text}, {"数量", "B.QUANTITY", C::Number},
      {"单价", "B.PRICE", C::Price}, {"合价", AMOUNT, C::Amount}, {"备注", "B.REMARK", C::Text}},
     3, Open(K::LossMat), "",
     "mnuLossData", "损耗报表打印", "btnLossRpt", "损耗单", 112, "btnLossRptList", "损耗单列表", 113, "3210", false,
     false},

    {"甲供材入库", true, "tsPartyAInLibFilter", "tsPartyAInLib", "tbInLib", "tbInLibDetail", "INLIBNO", "",
     "A.KIND=1 AND " OWNER, "A.OPERATDATE",
     {{"所属工程编号", "edtAInlibProNo", "A.PRONO", M::Like}, {"入库单号", "edtAInlibNo", "A.INLIBNO", M::Like},
      {"单据名称", "edtAInlibName", "A.INLIBNAME", M::Like}, {"编制人", "edtAInlibUser", "A.OPUSER", M::Like},
      {"经办人", "edtAInlibHandled", "A.HANDLED", M::Like}},
     "tlPartyAInLib", "tlPartyAInLibDetail", kInLibList, kInLibLines, 3, Open(K::PartyAInLib), "_IN",
     "mnuPartyAInLib", "甲供材入库", "btnPartyAInLibRpt", "甲供材入库", 311, "btnPartyAInLibRptList", "甲供材入库列表",
     321, "3211", false, false},
    {"甲供材退货", true, "tsPartyAMatsReturnFilter", "tsPartyAMatsReturn", "tbInLib", "tbInLibDetail", "INLIBNO", "",
     "A.KIND=2 AND " OWNER, "A.OPERATDATE",
     {{"所属工程编号", "edtAMatsReturnProNo", "A.PRONO", M::Like},
      {"退货单号", "edtAMatsReturnRecNo", "A.INLIBNO", M::Like},
      {"退货单名称", "edtAMatsReturnRecName", "A.INLIBNAME", M::Like},
      {"编制人", "edtAMatsReturnOpUser", "A.OPUSER", M::Like}, {"经办人", "edtAMatsReturnHandled", "A.HANDLED", M::Like}},
     "tlPartyAMatsReturn", "tlPartyAMatsReturnDetail", kReturnList, kReturnLines, 3, Open(K::PartyAMatsReturn), "",
     "mnuPartyAMatsReturn", "甲供材退货", "btnPartyAMatsReturnRpt", "甲供材退货表", 411, "btnPartyAMatsReturnRptList",
     "甲供材退货列表", 421, "3212", false, false},
    {"甲供材出库", true, "tsPartyAOutLibFilter", "tsPartyAOutLib", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "",
     "A.KIND=1 AND " OWNER, "A.OPERATDATE",
     {{"所属工程编号", "edtAOutLibProNo", "A.PRONO", M::Like}, {"仓库号", "edtAOutLibLibNo", "A.LIBNO", M::Like},
      {"出库单号", "edtAOutLibRecNo", "A.OUTLIBNO", M::Like}, {"编制人", "edtAOutLibOpUser", "A.OPUSER", M::Like},
      {"经办人", "edtAOutLibHandled", "A.HANDLED", M::Like}},
     "tlPartyAOutLib", "tlPartyAOutLibDetail", kOutLibList, kOutLibLines, 3, Open(K::PartyACollarMat), "_OUT",
     "mnuPartyAOutLib", "甲供材出库", "btnPartyAOutLibRpt", "甲供材出库表", 511, "btnPartyAOutLibRptList",
     "甲供材出库列表", 521, "3213", false, false},
    {"甲供材返料归库", true, "tsPartyABackMatFilter", "tsPartyABackMat", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "",
     "A.KIND=2 AND " OWNER, "A.OPERATDATE",
     {{"所属工程编号", "edtABackMatProNo", "A.PRONO", M::Like}, {"仓库号", "edtABackMatLibNo", "A.LIBNO", M::Like},
      {"返库单号", "edtABackMatRecNo", "A.OUTLIBNO", M::Like}, {"编制人", "edtABackMatOpUser", "A.OPUSER", M::Like},
      {"经办人", "edtABackMatHandled", "A.HANDLED", M::Like}},
     "tlPartyABackMat", "tlPartyABackMatDetail", kBackMatList, kBackMatLines, 3, Open(K::PartyAReturnMat), "",
     "mnuPartyABackMat", "甲供材返料归库", "btnPartyABackMatRpt", "甲供材返料表", 611, "mnuPartyABackMatRptList",
     "甲供材返料列表", 621, "3214", false, false},
};
// clang-format on

#undef AMOUNT
#undef OWNER
#undef BOUGHT

// For the ASCII table and column names and SQL fragments only; a null pointer gives an empty
// string. Captions and kind names are Chinese and would come out garbled here, so they need
// fromUtf8, as in FindInvoiceKind.
QString Latin(const char *text)
{
    return QString::fromLatin1(text ? text : "");
}

} // namespace

// Returns the table itself and not a copy, so pointers to its elements stay valid for as long as
// the program runs its normal course.
const QList<TInvoiceKind> &InvoiceKinds()
{
    return kKinds;
}

QList<const TInvoiceKind *> InvoiceKindsOf(bool partyA)
{
    QList<const TInvoiceKind *> kinds;
    // The loop variable must be a reference: its address is stored, and with a copy the list would
    // hold pointers to a variable that is gone after each turn. The table's order carries over, so
    // an index into the result is an index within one window, not into the whole table.
    for (const TInvoiceKind &kind : kKinds)
        if (kind.partyA == partyA)
            kinds << &kind;
    return kinds;
}

// The name must match exactly, without trimming. The window is part of the search because names
// are looked up among its own kinds only: 材料入库单 with partyA true gives nullptr.
const TInvoiceKind *FindInvoiceKind(bool partyA, const QString &name)
{
    // The list built here is temporary, but its pointers lead into the constant table, so the one
    // returned outlives it.
    for (const TInvoiceKind *kind : InvoiceKindsOf(partyA))
        if (QString::fromUtf8(kind->name) == name)
            return kind;
    return nullptr;
}

// Parameters are bound by position, so each piece of SQL with a "?" must be added together with
// its value and in the order of the text: first the project, then the conditions in the kind's
// order, then the dates.
toolkit::TSqlFilter InvoiceListSql(const platform::TSqlDialect &dialect, const QString &proNo, const TInvoiceKind &kind,
                                   const TInvoiceFilter &filter)
{
    // The identifier comes first, so the kind's own columns start at result column 1; readers of
    // the result count on that offset.
    QString sql = QStringLiteral("SELECT A.ID");
    for (const TInvoiceColumn &c : kind.listColumns)
        sql += QLatin1Char(',') + Latin(c.expr);
    // The join follows the alias A with no space between, so a join text has to begin with its
    // own, as the one for tbSuppliers does. The base is inserted without brackets: one that
    // contained an OR would have to bring its own, or its second half would escape the project
    // condition. Passing the three texts in a single arg call keeps a percent sign in one of them
    // from being taken for a placeholder.
    sql += QStringLiteral(" FROM %1 A%2 WHERE A.PRONO=? AND %3")
               .arg(Latin(kind.header), Latin(kind.join), Latin(kind.base));
    toolkit::TSqlFilter where{sql, {proNo.trimmed()}};
    // The index serves both the kind's conditions and filter.Texts. Reading the texts with
    // value(i) gives an empty text when fewer were supplied, where operator[] would run past the
    // end.
    for (int i = 0; i < kind.conditions.size(); ++i) {
        const TInvoiceCondition &c = kind.conditions[i];
        // With supplier 17 picked, only A.SUPPLIERSID is compared and the text in the box is
        // ignored; without a pick the condition drops through to the substring match on the name.
        // The continue matters: adding the name as well would lose documents that carry an earlier
        // name of the same supplier.
        if (c.match == TInvoiceMatch::Supplier && !filter.SupplierID.trimmed().isEmpty() && c.idColumn) {
            // a supplier picked: by its identifier, whatever its name reads now
            AddEqual(where, Latin(c.idColumn), filter.SupplierID);
            continue;
        }
        // In the table only the project number of 直进直出单 asks for equality. All else, including a
        // supplier typed rather than picked, is a substring search, which needs the dialect.
        if (c.match == TInvoiceMatch::Equal)
            AddEqual(where, Latin(c.column), filter.Texts.value(i));
        else
            AddContains(where, Latin(c.column), filter.Texts.value(i), dialect);
    }
    // Extends the WHERE clause and so must come before the ORDER BY. The column differs by kind:
    // A.OPERATORDATE for budgets and purchase plans, A.EDITDATE for requisitions and direct in-out
    // documents, A.OPERATDATE for the rest.
    AddDays(where, Latin(kind.dateColumn), filter.Dated, filter.From, filter.To);
    where.Sql += QStringLiteral(" ORDER BY A.") + Latin(kind.key);
    return where;
}

// Needs no workspace, only a connection and a project number, and takes its statement from the
// same function as ListStatement, so both ways of reading see the same documents in the same
// columns.
std::unique_ptr<platform::TDataSet> QueryInvoiceList(db::TIntfDbOp &db, const QString &proNo, const TInvoiceKind &kind,
                                                     const TInvoiceFilter &filter)
{
    const toolkit::TSqlFilter sql = InvoiceListSql(db.Dialect(), proNo, kind, filter);
    std::unique_ptr<platform::TDataSet> rows = db.OpenQuery(sql.Sql, sql.Params);
    // A null result is turned into an exception carrying the statement, so callers get a usable
    // data set or an error and need not test for null; an empty data set simply means that no
    // document matched.
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql.Sql);
    return rows;
}

// Copies a batch column by column, keeping the two offsets apart. For a list read from column 1
// into grid column 2, the entry at index 1 comes from result column 2 and lands in grid column 3,
// where the kinds with numberColumn 3 expect the document number.
void FillInvoiceCells(const QList<TInvoiceColumn> &columns, int first, int gridFirst, toolkit::TBatchFill &rows)
{
    for (int c = 0; c < columns.size(); ++c) {
        const int read = first + c, shown = gridFirst + c;
        // Prices and amounts are filled in like plain numbers; withholding them by rights does not
        // happen here. There is no default branch, so a newly added cell type would leave its
        // column unfilled until it gets a case.
        switch (columns[c].cell) {
        case TInvoiceCell::Date: rows.DateTexts(read, shown); break;
        case TInvoiceCell::Number:
        case TInvoiceCell::Price:
        case TInvoiceCell::Amount: rows.Numbers(read, shown); break;
        // Written cell by cell because the value is translated: 1 becomes 是, while 0, 2 or a
        // missing value becomes blank.
        case TInvoiceCell::Flag:
            for (qsizetype i = 0; i < rows.Rows(); ++i)
                rows.SetText(i, shown, rows.Value(i, read).toInt() == 1 ? QStringLiteral("是") : QString());
            break;
        case TInvoiceCell::Text:
        case TInvoiceCell::Hidden: rows.Texts(read, shown); break;
        }
    }
}

// The line tables are searched by document number alone, so the project is checked through the
// header table. A number that belongs to another project gives an empty result and not an error.
std::unique_ptr<platform::TDataSet> QueryInvoiceLines(db::TIntfDbOp &db, const QString &proNo, const TInvoiceKind &kind,
                                                      const QString &docNo)
{
    // Five columns go ahead of the kind's own, which therefore start at result column 5. Adding or
    // dropping one here moves all line columns and must be matched where the rows are put into the
    // grid.
    QString sql = QStringLiteral("SELECT C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE");
    for (const TInvoiceColumn &c : kind.lineColumns)
        sql += QLatin1Char(',') + Latin(c.expr);
    // The material is joined from the left, so a line whose RESID has no entry in tbResource still
    // appears, with its five material texts missing. The key name is used three times through %3,
    // in the line table and in the header alike, so both must call the column the same. B.ID
    // settles the order of lines with an equal SEQ.
    sql += QStringLiteral(" FROM %1 B LEFT JOIN tbResource C ON C.ID=B.RESID WHERE B.%3=? AND B.%3 IN "
                          "(SELECT %3 FROM %2 WHERE PRONO=?) ORDER BY B.SEQ,B.ID")
               .arg(Latin(kind.lineTable), Latin(kind.header), Latin(kind.key));
    // The document number comes first and the project second, following the two question marks in
    // the text; both are trimmed before they are compared.
    std::unique_ptr<platform::TDataSet> rows = db.OpenQuery(sql, {docNo.trimmed(), proNo.trimmed()});
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return rows;
}

// The same name is passed on for both windows; which of the two is meant shows only in the kind
// given to each call.
TInvoiceTypeMan::TInvoiceTypeMan(shell::TDocumentMan &workspace)
    : TPurchaseQueryMan(workspace, QStringLiteral("单据分类查询"))
{}

// Builds the statement without running it, for a caller that wants to read the rows in its own
// way. Without a connection or an open project the result is empty, so its Sql must be tested
// before it is run. The connection is needed even here, for its dialect.
toolkit::TSqlFilter TInvoiceTypeMan::ListStatement(const TInvoiceKind &kind, const TInvoiceFilter &filter) const
{
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || ProNo().isEmpty())
        return {};
    return InvoiceListSql(db->Dialect(), ProNo(), kind, filter);
}

// Has two ways to give no data: nullptr when there is nothing to ask for (no connection, project
// or number), and an exception from QueryInvoiceLines when the query returns no data set. A caller
// has to deal with both, and a document without lines is neither, but an empty data set.
std::unique_ptr<platform::TDataSet> TInvoiceTypeMan::LoadLines(const TInvoiceKind &kind, const QString &docNo) const
{
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || ProNo().isEmpty() || docNo.trimmed().isEmpty())
        return nullptr;
    return QueryInvoiceLines(*db, ProNo(), kind, docNo);
}

// An unknown supplier, a blank identifier and a missing connection all give the same empty text,
// so the answer cannot tell a caller which of them it was.
QString TInvoiceTypeMan::GetSupplierName(const QString &supplierId) const
{
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || supplierId.trimmed().isEmpty())
        return {};
    const auto ds =
        db->OpenQuery(QStringLiteral("SELECT COMPANYNAME FROM tbSuppliers WHERE ID=?"), {supplierId.trimmed()});
    // The null test has to come before Eof, since the query may return no data set at all; a
    // supplier that is not found shows up as Eof on the first row.
    if (!ds || ds->Eof())
        return {};
    return ds->Fields(0).AsString().trimmed();
}

// The kind is a TInvoiceKind::openKind value, and the marker is meant to be that kind's
// directMarker, "_IN" for stock-in and "_OUT" for stock-out documents. The project, identifier and
// number are passed on untouched, so they should come from the same row.
void TInvoiceTypeMan::OpenDocumentByKind(int kind, const QString &proNo, const QString &id, const QString &number,
                                         const QString &directMarker)
{
    OpenRowDocument(&Workspace(), kind, proNo, id, number, directMarker);
}

// The code goes through unchecked: a 0 from the kinds table, which stands for an item without a
// report, is not stopped here, so the caller has to leave such items out.
bool TInvoiceTypeMan::PrintByCode(int code, const QString &header, platform::TdxTreeList *grid)
{
    return Print(code, header, grid);
}

} // namespace senvara::queries
