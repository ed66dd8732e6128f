/*
 * Turns one set of search conditions into SELECT statements, one per document kind, and runs them
 * in turn. The table kKinds drives it: an entry names a kind's header and line tables, the key
 * that joins them, and the SQL expression behind each result column and each text condition.
 * KindStatements picks the kinds to search, BuildKindSql writes the statement of one, and
 * SearchKinds opens them and hands the rows to the caller's callback. In the expressions A is the
 * document header, B its line, C the material and D the project. The statements share one column
 * order, so a reader of the rows needs no knowledge of the kind.
 */
#include "reports/queries/RecDetailSearch.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "purchase/MaterialSums.h"
#include "reports/queries/SumQueryHelpers.h"
#include "shell/ShellNumbers.h"

#include <QDateTime>
#include <QHash>

namespace senvara::queries {

namespace {

using platform::TSqlDialect;
using toolkit::TSqlFilter;

// The result column names, in TDetailColumn order.
const char *const kColumnNames[dcColumnCount] = {
    "PRONO",   "PRONAME",  "RECID",    "RECNO",      "ORGRECNO", "RECNAME", "EDITDATE", "OPUSER",
    "HANDLED", "SUPPLIER", "MATSTAFF", "DEPARTMENT", "QUANTITY", "PRICE",   "DISCOUNT", "BRAND",
    "LIBNO",   "RESNO",    "RESNAME",  "SPEC",       "UNT",      "RESTYPE", "REMARK",   "TREMARK",
    "SITE",    "LOCATION", "BATCHNO",  "LINEID",     "RESID"};

// The table keeps the module as an int so that the same field can hold -1 for a kind without one;
// BuildKindSql compares against this form too.
constexpr int kOpen(shell::TDocumentKind kind)
{
    return int(kind);
}

// the material's texts, from the library
#define MAT "C.RESNO", "C.NAME", "C.SPEC", "C.UNT", "C.RESTYPE"
// A stock document's lines priced and placed in a depot: quantity, price, discount, brand, depot, the material
#define STOCK_LINE(discount) "B.QUANTITY", "B.PRICE", discount, "B.BRAND", "B.LIBNO", MAT
// A lease group document's line: its columns with the batch given, and the conditions it meets (no receiver and no
// supplier; site, department and remark are not its own)
#define LEASE_GROUP_LINE(batch)                                                                                        \
    {                                                                                                                  \
        "A.RECNO", "A.ORGRECNO", "A.RECNAME", "A.OPERATDATE", "A.OPUSER", "A.HANDLED", "", "", "", "B.QUANTITY", "",   \
            "", "", "B.LIBNO", MAT, "A.REMARK", "", "", "", batch                                                      \
    }
// Order matters here: the ten entries follow the condition order described below. "!" and "" are
// not the same: with "!" (receiver, supplier) a search that gives the condition finds no line of
// the kind, with "" (remark, department, site) the condition is passed over. A search by receiver
// therefore drops the lease stops, while a search by remark leaves them in whatever their remark
// says.
#define LEASE_GROUP_CONDITIONS                                                                                         \
    {                                                                                                                  \
        "A.RECNAME", "A.ORGRECNO", "", "A.HANDLED", "A.OPUSER", "!", "", "", "B.LIBNO", "!"                            \
    }

// Columns from dcRecNo on: number, source number, name, date, maker, handler, supplier, receiver, department,
// quantity, price, discount, brand, depot, the five material texts, line remark, header remark, site, place of use,
// batch. Conditions: name, source number, remark, handler, maker, receiver, department, site, depot, supplier name.
// The bought documents are those whose PARTYAMAT is not 1 (a document stored without the flag is bought).
// clang-format off
const QList<TDetailKind> kKinds = {
    {"预算计划", "预算计划", "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "",
     {"A.PLANNO", "A.ORGRECNO", "A.PLANNAME", "A.OPERATORDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      "B.QUANTITY", "B.PRICE", "", "B.BRAND", "", MAT, "B.REMARK", "A.REMARK", "", "", ""},
     "A.OPERATORDATE",
     {"A.PLANNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "!", "!"}, "",
     kOpen(shell::TDocumentKind::BudgetPlan), ""},
    // a requisition line has no price
    {"采购申请", "采购申请", "tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "",
     {"A.RECNO", "A.ORGRECNO", "A.RECNAME", "A.EDITDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      "B.QUANTITY", "0.0", "", "", "", MAT, "B.REMARK", "A.REMARK", "", "", ""},
     "A.EDITDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "B.LOCATION", "!", "!"}, "",
     kOpen(shell::TDocumentKind::PurchaseRequisition), ""},
    // a plan names its suppliers per line, by name
    {"采购计划", "采购计划", "tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "",
     {"A.PLANNO", "A.ORIGINALNO", "A.PLANNAME", "A.OPERATORDATE", "A.OPUSER", "A.HANDLED", "B.SUPPLIER", "", "",
      "B.QUANTITY", "B.PRICE", "", "B.BRAND", "", MAT, "B.REMARK", "A.REMARK", "", "", ""},
     "A.OPERATORDATE",
     {"A.PLANNAME", "A.ORIGINALNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "!", "B.SUPPLIER"}, "",
     kOpen(shell::TDocumentKind::PurchasePlan), ""},
    {"采购合同", "采购合同", "tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "",
     {"A.CONTRACTNO", "A.CONTRACTORGNO", "A.CONTRACTNAME", "A.EDITDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERNAME",
      "", "", "B.QUANTITY", "B.PRICE", "", "B.BRAND", "", MAT, "B.REMARK", "A.REMARK", "", "", ""},
     "A.EDITDATE",
     {"A.CONTRACTNAME", "A.CONTRACTORGNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "!",
      "A.SUPPLIERNAME"}, "A.SUPPLIERID", -1, ""},
    {"材料入库", "材料入库", "tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1",
     {"A.INLIBNO", "A.ORIGINALNO", "A.INLIBNAME", "A.INLIBDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERSNAME", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.INLIBDATE",
     {"A.INLIBNAME", "A.ORIGINALNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO",
      "A.SUPPLIERSNAME"}, "A.SUPPLIERSID", kOpen(shell::TDocumentKind::InLib), "_IN"},
    // a return's amount is net of its discount
    {"材料退货", "材料退货", "tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1",
     {"A.INLIBNO", "A.ORIGINALNO", "A.INLIBNAME", "A.INLIBDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERSNAME", "", "",
      STOCK_LINE("COALESCE(B.DISCOUNT,1.0)"), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.INLIBDATE",
     {"A.INLIBNAME", "A.ORIGINALNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO",
      "A.SUPPLIERSNAME"}, "A.SUPPLIERSID", kOpen(shell::TDocumentKind::MatsReturn), ""},
    {"领料出库", "领料出库", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1",
     {"A.OUTLIBNO", "A.ORGOUTLIBNO", "A.RECNAME", "A.OUTLIBDATE", "A.OPUSER", "A.HANDLED", "", "A.MATSTAFF",
      "A.DEPARTMENT", STOCK_LINE(""), "B.REMARK", "A.REMARK", "A.SITE", "B.LOCATION", "B.BATCHNO"},
     "A.OUTLIBDATE",
     {"A.RECNAME", "A.ORGOUTLIBNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "A.MATSTAFF", "A.DEPARTMENT", "B.LOCATION",
      "B.LIBNO", "!"}, "", kOpen(shell::TDocumentKind::CollarMat), "_OUT"},
    {"返料归库", "返料归库", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1",
     {"A.OUTLIBNO", "A.ORGOUTLIBNO", "A.RECNAME", "A.OUTLIBDATE", "A.OPUSER", "A.HANDLED", "", "A.MATSTAFF",
      "A.DEPARTMENT", STOCK_LINE(""), "B.REMARK", "A.REMARK", "A.SITE", "", "B.BATCHNO"},
     "A.OUTLIBDATE",
     {"A.RECNAME", "A.ORGOUTLIBNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "A.MATSTAFF", "A.DEPARTMENT", "A.SITE",
      "B.LIBNO", "!"}, "", kOpen(shell::TDocumentKind::ReturnMat), ""},
    {"材料调拨出库", "材料调出", "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "A.RECKIND=1",
     {"A.ALLOCATIONNO", "A.ORGRECNO", "A.RECNAME", "A.ALLOCATIONDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "!"}, "",
     kOpen(shell::TDocumentKind::AllocationOut), ""},
    {"材料调拨入库", "材料调入", "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "A.RECKIND=2",
     {"A.ALLOCATIONNO", "A.ORGRECNO", "A.RECNAME", "A.ALLOCATIONDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "!"}, "",
     kOpen(shell::TDocumentKind::AllocationIn), ""},
    // the remark condition reads the document's remark
    {"直进直出", "直进直出", "tbDirectInOut", "tbDirectInOutDetail", "INOUTNO", "",
     {"A.INOUTNO", "A.ORGRECNO", "A.RECNAME", "A.INLIBDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERNAME", "A.MATSTAFF",
      "A.DEPARTMENT", STOCK_LINE(""), "B.REMARK", "A.REMARK", "A.SITE", "", ""},
     "A.INLIBDATE",
     {"A.RECNAME", "A.ORGRECNO", "A.REMARK", "A.HANDLED", "A.OPUSER", "A.MATSTAFF", "A.DEPARTMENT", "A.SITE",
      "B.LIBNO", "A.SUPPLIERNAME"}, "A.SUPPLIERID", kOpen(shell::TDocumentKind::DirectInOut), ""},
    {"材料损耗", "损耗单", "tbLoss", "tbLossDetail", "RECNO", "",
     {"A.RECNO", "A.ORGRECNO", "A.RECNAME", "A.LOSSDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "!"}, "",
     kOpen(shell::TDocumentKind::LossMat), ""},
    {"甲供材入库", "甲供材入库", "tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1",
     {"A.INLIBNO", "A.ORIGINALNO", "A.INLIBNAME", "A.INLIBDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERSNAME", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.INLIBNAME", "A.ORIGINALNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO",
      "A.SUPPLIERSNAME"}, "A.SUPPLIERSID", kOpen(shell::TDocumentKind::PartyAInLib), "_IN"},
    {"甲供材退货", "甲供材退货", "tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1",
     {"A.INLIBNO", "A.ORIGINALNO", "A.INLIBNAME", "A.INLIBDATE", "A.OPUSER", "A.HANDLED", "A.SUPPLIERSNAME", "", "",
      STOCK_LINE("COALESCE(B.DISCOUNT,1.0)"), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.INLIBNAME", "A.ORIGINALNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO",
      "A.SUPPLIERSNAME"}, "A.SUPPLIERSID", kOpen(shell::TDocumentKind::PartyAMatsReturn), ""},
    {"甲供材出库", "甲供材出库", "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1",
     {"A.OUTLIBNO", "A.ORGOUTLIBNO", "A.RECNAME", "A.OUTLIBDATE", "A.OPUSER", "A.HANDLED", "", "A.MATSTAFF",
      "A.DEPARTMENT", STOCK_LINE(""), "B.REMARK", "A.REMARK", "A.SITE", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGOUTLIBNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "A.MATSTAFF", "A.DEPARTMENT", "A.SITE",
      "B.LIBNO", "!"}, "", kOpen(shell::TDocumentKind::PartyACollarMat), "_OUT"},
    {"甲供材返料归库", "甲供材返料", "tbOutLib", "tbOutLibDetail", "OUTLIBNO",
     "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1",
     {"A.OUTLIBNO", "A.ORGOUTLIBNO", "A.RECNAME", "A.OUTLIBDATE", "A.OPUSER", "A.HANDLED", "", "A.MATSTAFF",
      "A.DEPARTMENT", STOCK_LINE(""), "B.REMARK", "A.REMARK", "A.SITE", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGOUTLIBNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "A.MATSTAFF", "A.DEPARTMENT", "A.SITE",
      "B.LIBNO", "!"}, "", kOpen(shell::TDocumentKind::PartyAReturnMat), ""},
    // a count line shows the book quantity at the count's average price; who counted is its handler
    {"盘点单", "盘点单", "tbCheck", "tbCheckDetail", "CHECKNO", "",
     {"A.CHECKNO", "", "", "A.BEGINDATE", "", "A.WORKERS", "", "", "",
      "B.STOCKNUM", "B.AVGPRICE", "", "", "A.LIBNO", MAT, "A.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.BEGINDATE",
     {"!", "", "A.REMARK", "A.WORKERS", "!", "!", "!", "!", "A.LIBNO", "!"}, "", -1, ""},
    {"期初登记", "材料期初登记", "tbMatReg", "tbMatRegDetail", "RECNO", "",
     {"A.RECNO", "", "", "A.REGDATE", "A.OPUSER", "A.HANDLED", "", "", "",
      "B.QUANTITY", "B.PRICE", "", "", "B.LIBNO", MAT, "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"", "", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "!"}, "", -1, ""},
    // The leasing documents: the lease-in and its return are in the list and yield nothing yet.
    {"材料租入", "材料租入", nullptr, nullptr, "", "", {}, "", {}, "", -1, ""},
    {"材料租入归还", "材料租入归还", nullptr, nullptr, "", "", {}, "", {}, "", -1, ""},
    // the lease group documents, dated when they were entered: a line shows its quantity in its depot (a stop and a
    // depreciation carry no price of their own here, a tool moves at none) and the document's remark
    {"材料租赁报停", "材料租赁报停", "tbLeaseStop", "tbLeaseStopDetail", "RECNO", "", LEASE_GROUP_LINE(""),
     "A.OPERATDATE", LEASE_GROUP_CONDITIONS, "", -1, ""},
    {"材料折旧单", "材料折旧单", "tbDepreciation", "tbDepreciationDetail", "RECNO", "",
     LEASE_GROUP_LINE("B.BATCHNO"), "A.OPERATDATE", LEASE_GROUP_CONDITIONS, "", -1, ""},
    {"工具借用单", "工具借用单", "tbMatBorrow", "tbMatBorrowDetail", "RECNO", "A.KIND=1", LEASE_GROUP_LINE("B.BATCHNO"),
     "A.OPERATDATE", LEASE_GROUP_CONDITIONS, "", -1, ""},
    {"工具归还单", "工具归还单", "tbMatBorrow", "tbMatBorrowDetail", "RECNO", "A.KIND=2", LEASE_GROUP_LINE("B.BATCHNO"),
     "A.OPERATDATE", LEASE_GROUP_CONDITIONS, "", -1, ""},
    // sales of project stock to buyers and the returns they bring back: the buyer is the party, shown and matched by
    // name as the supplier is elsewhere; a picked supplier names no sale
    {"材料销售", "材料销售", "tbSale", "tbSaleDetail", "RECNO", "A.KIND=1",
     {"A.RECNO", "A.ORGRECNO", "A.RECNAME", "A.SALEDATE", "A.OPUSER", "A.HANDLED", "A.BUYERNAME", "", "",
      STOCK_LINE(""), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "A.BUYERNAME"},
     "A.BUYERID", kOpen(shell::TDocumentKind::MatSale), ""},
    {"销售退货", "销售退货", "tbSale", "tbSaleDetail", "RECNO", "A.KIND=2",
     {"A.RECNO", "A.ORGRECNO", "A.RECNAME", "A.SALEDATE", "A.OPUSER", "A.HANDLED", "A.BUYERNAME", "", "",
      STOCK_LINE("COALESCE(B.DISCOUNT,1.0)"), "B.REMARK", "A.REMARK", "", "", "B.BATCHNO"},
     "A.OPERATDATE",
     {"A.RECNAME", "A.ORGRECNO", "B.REMARK", "A.HANDLED", "A.OPUSER", "!", "!", "!", "B.LIBNO", "A.BUYERNAME"},
     "A.BUYERID", -1, ""},
};
// clang-format on

#undef STOCK_LINE
#undef LEASE_GROUP_LINE
#undef LEASE_GROUP_CONDITIONS
#undef MAT

// A text of blanks counts as no condition, so a box holding just spaces neither narrows a search
// nor lets one start.
bool Given(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// The expressions of a kind start at dcRecNo, because the project number, project name and record
// identifier before it are written by BuildKindSql itself. With dcRecNo at 3, dcEditDate at 6
// reads columns[3], the document's date. Valid for dcRecNo up to the column before dcLineID; the
// line and material identifiers after that have no entry here.
QString Column(const TDetailKind &kind, TDetailColumn column)
{
    const char *c = kind.columns[column - dcRecNo];
    // An entry left out of the braces is a null pointer; it reads as an empty expression, which
    // BuildKindSql selects as NULL.
    return c ? QString::fromLatin1(c) : QString();
}

// Adds "column matches value": by substring (case ignored, "%" and "_" literal) or exactly.
void AddText(TSqlFilter &where, const QString &column, const QString &value, bool fuzzy, const TSqlDialect &dialect)
{
    if (fuzzy)
        AddContains(where, column, value, dialect);
    else
        AddEqual(where, column, value);
}

} // namespace

// The order of this list is also the order in which a search runs the kinds and delivers their
// rows. The reference and the addresses of its entries hold for the life of the program. The list
// is built during start-up, so it must not be asked for from the initialiser of a static object in
// another source file.
const QList<TDetailKind> &DetailKinds()
{
    return kKinds;
}

// Looks the module up by the kind's name, so a kind renamed in kKinds must be renamed here as
// well, or it silently loses its module. The lease stop, the depreciation and the two tool
// documents have no entry and give nullopt, which callers have to expect.
std::optional<document::TDocModule> DetailKindModule(const TDetailKind &kind)
{
    using M = document::TDocModule;
    // Built on the first call and kept, so later calls cost one hash lookup.
    static const QHash<QString, M> modules = {
        {QStringLiteral("预算计划"), M::BudgetPlan},
        {QStringLiteral("采购申请"), M::PurchaseRequisition},
        {QStringLiteral("采购计划"), M::PurchasePlan},
        {QStringLiteral("采购合同"), M::PurchaseContract},
        {QStringLiteral("材料入库"), M::StockIn},
        {QStringLiteral("材料退货"), M::ReturnToSupplier},
        {QStringLiteral("领料出库"), M::Issue},
        {QStringLiteral("返料归库"), M::ReturnToStore},
        {QStringLiteral("材料调拨出库"), M::TransferOut},
        {QStringLiteral("材料调拨入库"), M::TransferIn},
        {QStringLiteral("直进直出"), M::DirectInOut},
        {QStringLiteral("材料损耗"), M::Loss},
        {QStringLiteral("甲供材入库"), M::PartyAStockIn},
        {QStringLiteral("甲供材退货"), M::PartyAReturn},
        {QStringLiteral("甲供材出库"), M::PartyAIssue},
        {QStringLiteral("甲供材返料归库"), M::PartyAReturnToStore},
        {QStringLiteral("盘点单"), M::StockCount},
        {QStringLiteral("期初登记"), M::OpeningRegistration},
        {QStringLiteral("材料租入"), M::LeaseIn},
        {QStringLiteral("材料租入归还"), M::LeaseInReturn},
        {QStringLiteral("材料销售"), M::Sale},
        {QStringLiteral("销售退货"), M::SalesReturn},
    };
    const auto found = modules.constFind(QString::fromUtf8(kind.name));
    return found == modules.cend() ? std::nullopt : std::optional<M>(*found);
}

// An empty list of names stands for all kinds. The result follows the order of kKinds, not that of
// the names: 材料销售 and 预算计划 asked for in this order give BudgetPlan, then Sale. Unknown names and
// kinds without a module add nothing, so the result can be shorter than the list of names.
QList<document::TDocModule> DetailKindModules(const QStringList &names)
{
    QList<document::TDocModule> modules;
    for (const TDetailKind &kind : kKinds)
        if (names.isEmpty() || names.contains(QString::fromUtf8(kind.name)))
            if (const std::optional<document::TDocModule> module = DetailKindModule(kind))
                modules << *module;
    return modules;
}

// Matches the full name exactly, not the second text of an entry: 材料调拨出库 is found, 材料调出 is not.
// The pointer leads into kKinds, so the caller must not delete it; an unknown name gives nullptr.
const TDetailKind *FindDetailKind(const QString &name)
{
    for (const TDetailKind &kind : kKinds)
        if (QString::fromUtf8(kind.name) == name)
            return &kind;
    return nullptr;
}

// Tells whether a search is narrowed by anything. The kinds do not count, since naming one would
// still list all its lines. SupplierID does not count either, because BuildKindSql reads it only
// when SupplierName is given as well.
bool HasCondition(const TSearchInfo &info)
{
    bool projects = false;
    // A list holding nothing but blank numbers is no project condition; BuildKindSql drops the
    // same entries.
    for (const QString &proNo : info.ProNo)
        projects = projects || Given(proNo);
    // A date range counts under the same test that BuildKindSql applies. If the two differed, a
    // ticked range with one invalid end could pass here and then filter nothing.
    if (projects || (info.DateChecked && info.BeginDate.isValid() && info.EndDate.isValid()))
        return true;
    for (const QString *text : {&info.LibNo, &info.RecNo, &info.OrgRecNo, &info.RecName, &info.ResNo, &info.ResName,
                                &info.ResType, &info.ResID, &info.SupplierName, &info.Handled, &info.OpUser,
                                &info.MatStaff, &info.Site, &info.Department, &info.Remark})
        if (Given(*text))
            return true;
    return false;
}

// Collects the conditions first, each as " AND ..." with its values appended to Params, and puts
// the SELECT in front of them at the end. Placeholders are positional, so a new condition must
// append its text and its values in the same step. An empty filter as result means that the kind
// has nothing to contribute; it does not mean "no condition".
TSqlFilter BuildKindSql(const TDetailKind &kind, const TSearchInfo &info, const TSearchOptions &options,
                        const TSqlDialect &dialect)
{
    // The two lease-in kinds have no tables; leaving here keeps their null table names out of the
    // SQL text below.
    if (!kind.header)
        return {};
    TSqlFilter where;
    // the project scope: the projects as listed, or the one project with the enabled ones below it
    QStringList projects;
    // Blank numbers go before the count is taken: a list of one project and one blank entry has
    // size 1 and can still take in the projects below it.
    for (const QString &proNo : info.ProNo)
        if (Given(proNo))
            projects << proNo.trimmed();
    QString with;
    if (!projects.isEmpty()) {
        // SubProjects has an effect for a single project only; with two or more, the list is taken
        // as the caller gave it.
        const purchase::TProjectScope scope = info.SubProjects && projects.size() == 1
                                                  ? purchase::ProjectScope(projects.first(), true)
                                                  : purchase::ProjectListScope(projects);
        // The WITH text ends up at the very front of the statement, so its values must be the
        // first in Params. They are assigned, not appended, which is why this block has to stay
        // ahead of all other conditions.
        with = scope.With;
        where.Params = scope.Params;
        where.Sql += QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    }
    // All three are needed; a ticked range with an invalid end is left out rather than half
    // applied.
    if (info.DateChecked && info.BeginDate.isValid() && info.EndDate.isValid()) {
        // The two dates differ for some kinds. A transfer out is bounded by A.ALLOCATIONDATE, or
        // with EntryDates by A.OPERATDATE, while for 材料入库 both are A.INLIBDATE.
        const QString date = options.EntryDates ? QString::fromLatin1(kind.entryDate) : Column(kind, dcEditDate);
        AddDays(where, date, true, info.BeginDate, info.EndDate);
    }
    // No test for "!" or an empty column is needed here, as each kind that has tables gives an
    // expression for its number.
    if (Given(info.RecNo))
        AddText(where, Column(kind, dcRecNo), info.RecNo, options.Fuzzy, dialect);
    // the material: the one the caller names, else by its texts
    if (Given(info.ResID)) {
        where.Sql += QStringLiteral(" AND B.RESID=?");
        where.Params << info.ResID.trimmed();
    } else if (Given(info.ResNo)) {
        AddText(where, QStringLiteral("C.RESNO"), info.ResNo, options.Fuzzy, dialect);
    }
    // Name and type narrow the search even when ResID has picked the material; just the number
    // gives way to the identifier.
    if (Given(info.ResName))
        AddText(where, QStringLiteral("C.NAME"), info.ResName, options.Fuzzy, dialect);
    if (Given(info.ResType))
        AddText(where, QStringLiteral("C.RESTYPE"), info.ResType, options.Fuzzy, dialect);
    // Position is the link: values, kind.conditions and the df constants must keep one common
    // order, or a text would be matched against another field's column.
    const QString *values[dfFieldCount] = {&info.RecName, &info.OrgRecNo,    &info.Remark,     &info.Handled,
                                           &info.OpUser,  &info.MatStaff,    &info.Department, &info.Site,
                                           &info.LibNo,   &info.SupplierName};
    // Each given text has one of three outcomes. For a receiver, 领料出库 compares A.MATSTAFF, whereas
    // 材料入库 holds "!" and drops out of the search entirely. For a source number, 期初登记 holds "" and
    // its lines stay, unfiltered by it.
    for (int f = 0; f < dfFieldCount; ++f) {
        if (!Given(*values[f]))
            continue;
        const QString column = QString::fromLatin1(kind.conditions[f] ? kind.conditions[f] : "");
        if (column == QLatin1String("!"))
            return {}; // a condition the kind cannot meet: none of its lines
        // The condition is skipped for this kind, and its other conditions still apply.
        if (column.isEmpty())
            continue;
        // Only 采购申请 and 领料出库 are treated apart, since both normally match the site against the
        // line's B.LOCATION. Other kinds go on to their own column, such as A.SITE for 返料归库.
        if (f == dfSite && options.HeaderSite) {
            // the tracking window's site: an issue's own, and a requisition's place of use is no site
            if (kind.openKind == kOpen(shell::TDocumentKind::PurchaseRequisition))
                return {};
            // The continue matters: without it the line's B.LOCATION would have to match as well,
            // and issues whose lines name another place would be lost.
            if (kind.openKind == kOpen(shell::TDocumentKind::CollarMat)) {
                AddText(where, QStringLiteral("A.SITE"), *values[f], options.Fuzzy, dialect);
                continue;
            }
        }
        // a picked supplier by its identifier where the kind stores one; a typed one by name
        if (f == dfSupplier && !options.SupplierByName && Given(info.SupplierID) && kind.supplierId &&
            *kind.supplierId) {
            where.Sql += QStringLiteral(" AND %1=?").arg(QLatin1String(kind.supplierId));
            where.Params << info.SupplierID.trimmed();
            // The identifier replaces the name, so the stored name need not match too. A contract
            // is compared by A.SUPPLIERID; a purchase plan stores no identifier and is compared by
            // B.SUPPLIER below, even for a picked supplier.
            continue;
        }
        AddText(where, column, *values[f], options.Fuzzy, dialect);
    }

    // The columns must come out in TDetailColumn order: these three, then the loop from dcRecNo,
    // then the line and material identifiers. A column added to the enum needs its place here, in
    // kColumnNames and in the entries of kKinds.
    QString select = with + QStringLiteral("SELECT A.PRONO AS PRONO,D.NAME AS PRONAME,A.ID AS RECID");
    for (int c = dcRecNo; c < dcLineID; ++c) {
        // the date shown is the one the range bounds
        const QString expr = c == dcEditDate && options.EntryDates ? QString::fromLatin1(kind.entryDate)
                                                                   : Column(kind, TDetailColumn(c));
        // A kind without a value for a column still selects NULL under its name, so later columns
        // keep their positions. A requisition, for instance, yields 0.0 AS PRICE and NULL AS
        // DISCOUNT.
        select += QLatin1Char(',') + (expr.isEmpty() ? QStringLiteral("NULL") : expr) + QStringLiteral(" AS ") +
                  QLatin1String(kColumnNames[c]);
    }
    // every kind's line and material by their records
    select += QStringLiteral(",B.ID AS LINEID,B.RESID AS RESID");
    // For 材料入库 this reads tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO. The inner join
    // leaves out documents without lines. The left joins keep a line whose material or project
    // record is gone, with NULL for its texts; a condition on such a text then excludes it.
    select += QStringLiteral(" FROM %1 A JOIN %2 B ON B.%3=A.%3 LEFT JOIN tbResource C ON C.ID=B.RESID "
                             "LEFT JOIN tbProjectInfo D ON D.PRONO=A.PRONO WHERE ")
                  .arg(QLatin1String(kind.header), QLatin1String(kind.lines), QLatin1String(kind.key));
    // The collected conditions all begin with AND, so something must stand before them: the kind's
    // own restriction, or 1=1. A kind without one has "" there, never a null pointer, as the first
    // character is read unchecked.
    select += *kind.where ? QLatin1String(kind.where) : QLatin1String("1=1");
    where.Sql = select + where.Sql;
    // There is no ORDER BY, so the order of the rows within a kind is left to the database.
    return where;
}

// Prepares the statements without running them, in the order of kKinds. The kind pointer in each
// refers to the static table and stays valid after the return. Without a connection it throws, so
// an empty result means that no kind applies, not that the database was missing.
std::vector<TKindStatement> KindStatements(db::TIntfDbOp *db, const TSearchInfo &info, const TSearchOptions &options)
{
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // Blank names are dropped first, so a list holding just an empty entry searches all kinds, the
    // same as an empty list.
    QStringList named;
    for (const QString &name : info.RecType)
        if (Given(name))
            named << name.trimmed();
    // the tables asked for once per search (several kinds share them)
    QHash<QString, bool> tables;
    // 材料入库, 材料退货 and the two 甲供材 kinds beside them all use tbInLib and tbInLibDetail: eight
    // questions become two. The answers last for one call, so a table created later is found by
    // the next search.
    const auto exists = [db, &tables](const char *table) {
        const QString name = QString::fromLatin1(table);
        auto found = tables.constFind(name);
        if (found == tables.cend())
            found = tables.insert(name, db->TableExists(name));
        return *found;
    };
    std::vector<TKindStatement> statements;
    for (const TDetailKind &kind : kKinds) {
        if (!named.isEmpty() && !named.contains(QString::fromUtf8(kind.name)))
            continue;
        // The null test has to come first, as the lease-in kinds have no name to ask for. A kind
        // whose tables are absent from this database is passed over, where running its statement
        // would fail the whole search.
        if (!kind.header || !exists(kind.header) || !exists(kind.lines))
            continue;
        TSqlFilter sql = BuildKindSql(kind, info, options, db->Dialect());
        // An empty filter marks a kind that cannot meet one of the conditions; it is not sent to
        // the database.
        if (!sql.IsEmpty())
            statements.push_back({&kind, std::move(sql)});
    }
    return statements;
}

// Runs the kinds one after another and calls rows once per kind, also for a kind that found no
// lines. True means that all statements ran, even if there were none; false means that the
// callback stopped the search. An exception can come after earlier kinds were delivered, so the
// caller may already hold part of the result.
bool SearchKinds(db::TIntfDbOp *db, const TSearchInfo &info, const TSearchOptions &options, const TKindRows &rows)
{
    for (const TKindStatement &s : KindStatements(db, info, options)) {
        // The data set belongs to this pass of the loop and is destroyed at its end; the callback
        // must read what it needs and keep no reference to it.
        std::unique_ptr<platform::TDataSet> ds = db->OpenQuery(s.sql.Sql, s.sql.Params);
        // Raised as an error with its SQL, so that a query that could not be opened is not taken
        // for a kind without lines.
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("数据库未连接"), s.sql.Sql);
        // The kinds still to come are not queried once the callback returns false.
        if (!rows(*s.kind, *ds))
            return false;
    }
    return true;
}

} // namespace senvara::queries
