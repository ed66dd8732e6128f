/*
 * Describes the six kinds of the register as data and turns a kind into what belongs to it.
 * BuildRows makes the rows once, on the first call of JXKindRow, which then hands out references
 * into that one list; the summaries' columns and the drop-down items are likewise kept in static
 * locals. Two switches give the table object and the record class of a kind. These places do not
 * refer to each other, so a new kind has to be entered in BuildRows and in both switches, and in
 * JXRecordKinds if it gets a page.
 */
#include "lease/machinery/JXKinds.h"

#include "lease/machinery/JXTables.h"

#include <stdexcept>

namespace senvara::machinery {

namespace {

using F = TJXFieldKind;
using C = TJXCell;

// What every record dialog starts with: the project, chosen with the picker.
TJXField ProjectField()
{
    // The column holds the project's number, while the grids' Project cells show its name. There
    // is no look-up button because the picker is the only way to choose, and the message makes the
    // project mandatory in all five record dialogs.
    return {"所属项目：", "edtProNo", "ProNo", F::Project, nullptr, "请选择所属项目！"};
}

// Shared by the machine and the five record kinds; it has no required message, so it may stay
// blank.
TJXField RemarkField()
{
    return {"备注：", "meoRemark", "Remark", F::Memo, nullptr, nullptr};
}

// The columns every record page starts with: its identifier and its approval state.
QList<TJXColumn> RecordColumns(const QList<TJXColumn> &more)
{
    // Prepending keeps the identifier at index 0 and the approval state at index 1 on each record
    // page: the nine columns given for Use become eleven. The machine's row does not come through
    // here; it lists its own hidden ID and has no approval state.
    return QList<TJXColumn>{{"ID", "ID", C::Hidden}, {"审批状态", "AuditStatus", C::Audit}} + more;
}

// The rows are aggregates filled by position, so the values must follow the member order of
// TJXKindRow, TJXField and TJXColumn. Many neighbours are plain strings, and two of them swapped
// would still compile. The names are literals, so copies of a row keep pointing at the same text
// for the life of the program.
QList<TJXKindRow> BuildRows()
{
    QList<TJXKindRow> rows;
    // The trailing "{}, 1" gives an empty item list only to reach the group: the first six fields
    // stay in box 0 and the last seven go to box 1. UseState has a grid column but no field, so
    // this dialog does not offer it for editing. The footer text must match the caption of the
    // Total column, as the sum is found by caption. This kind alone names the machine rights; the
    // others share the record rights.
    rows << TJXKindRow{
        TJXKind::Machine,
        kMachineTable,
        " 机械设备管理",
        "tlJXList",
        "btnAddJX",
        "btnAlterJX",
        "btnDelJX",
        "TBXItem1",
        "btnPrintJX",
        "机械信息",
        {
            {"设备编号：", "edtJXNO", "Num", F::Key, nullptr, "请输入机械编号！"},
            {"设备名称：", "edtName", "Name", F::Text, nullptr, "请输入设备名称！"},
            {"规格型号：", "edtSpec", "Spec", F::Text, nullptr, nullptr},
            {"单位：", "edtUnt", "Unt", F::Text, nullptr, nullptr},
            {"随机配件：", "edtParts", "Parts", F::Text, nullptr, nullptr},
            RemarkField(),
            {"购买时间：", "dtpBuyDate", "BuyDate", F::Date, nullptr, nullptr, {}, 1},
            {"供应商：", "edtSupplier", "Supplier", F::Text, nullptr, nullptr, {}, 1},
            {"采购员：", "edtBuyer", "Buyer", F::Text, nullptr, nullptr, {}, 1},
            {"金额：", "edtTotal", "Total", F::Number, nullptr, nullptr, {}, 1},
            {"制造厂家：", "edtFactory", "Factory", F::Text, nullptr, nullptr, {}, 1},
            {"出厂时间：", "dtpFactoryDate", "FactoryDate", F::Date, nullptr, nullptr, {}, 1},
            {"设备来源：", "cbbSource", "Source", F::FixedList, nullptr, "请输入设备来源！", JXSources(), 1},
        },
        {
            {"ID", "ID", C::Hidden},
            {"序号", "Seq", C::Number},
            {"机械编号", "Num", C::Text},
            {"设备名称", "Name", C::Text},
            {"规格型号", "Spec", C::Text},
            {"单位", "Unt", C::Text},
            {"随机配件", "Parts", C::Text},
            {"备注", "Remark", C::Text},
            {"购买时间", "BuyDate", C::Date},
            {"采购员", "Buyer", C::Text},
            {"金额", "Total", C::Money},
            {"供应商", "Supplier", C::Text},
            {"制造厂家", "Factory", C::Text},
            {"出厂时间", "FactoryDate", C::Date},
            {"来源", "Source", C::Text},
            {"状态", "UseState", C::Text},
        },
        "金额",
        1301,
        kJXRightAddMachine,
        kJXRightAlterMachine,
        kJXRightDeleteMachine};
    // The sequence column is a Position here, so it shows 1, 2, 3 down the grid whatever Seq
    // holds, whereas the other record kinds show the stored Seq. UseKind is a typed list, so
    // stored values may lie outside JXUseKinds. The look-up buttons offer the values already
    // stored in their own column. With no amount among the columns there is no footer.
    rows << TJXKindRow{TJXKind::Use,
                       "tbJXUse",
                       " 使用记录 ",
                       "tlUseList",
                       "btnAddUse",
                       "btnAlterUse",
                       "btnDelUse",
                       "TBXItem3",
                       "btnPrintUse",
                       "机械使用记录",
                       {
                           ProjectField(),
                           {"负责人：", "edtXMFZR", "XMFZR", F::Text, "btnXMFZR", "请选择项目负责人！"},
                           {"开始时间：", "dtpBeginDate", "BeginDate", F::Date, nullptr, nullptr},
                           {"结束时间：", "dtpEndDate", "EndDate", F::Date, nullptr, nullptr},
                           {"调动人：", "edtDDR", "DDR", F::Text, "btnDDR", nullptr},
                           {"机手：", "edtJXOp", "JXOp", F::Text, "btnJXOP", nullptr},
                           {"使用类型：", "cbbUseKind", "UseKind", F::TypedList, nullptr, nullptr, JXUseKinds()},
                           RemarkField(),
                       },
                       RecordColumns({
                           {"序号", "Seq", C::Position},
                           {"所属项目", "ProNo", C::Project},
                           {"开始时间", "BeginDate", C::Date},
                           {"结束时间", "EndDate", C::Date},
                           {"调动人", "DDR", C::Text},
                           {"项目部负责人", "XMFZR", C::Text},
                           {"机械操作员", "JXOp", C::Text},
                           {"使用类型", "UseKind", C::Text},
                           {"备注", "Remark", C::Text},
                       }),
                       nullptr,
                       1302,
                       kJXRightAddRecord,
                       kJXRightAlterRecord,
                       kJXRightDeleteRecord};
    // The only record page with a footer: amounts of 100 and 250.5 show as 350.500 under the
    // column captioned 金额. Renaming that caption means changing the footer text too. Pay is shown
    // as a check but has no field, so this dialog does not set it. Control names such as
    // dtpBeginDate recur in the Use row; a name needs to be unique only within its dialog.
    rows << TJXKindRow{TJXKind::Repair,
                       "tbJXRepair",
                       " 维修记录 ",
                       "tlRepairList",
                       "btnAddWX",
                       "btnAlterWX",
                       "btnDelWX",
                       "TBXItem2",
                       "btnPrintWX",
                       "机械维修记录",
                       {
                           ProjectField(),
                           {"维修人：", "edtWXR", "WXR", F::Text, "btnWXR", "请选择维修人！"},
                           {"开始时间：", "dtpBeginDate", "BeginDate", F::Date, nullptr, nullptr},
                           {"结束时间：", "dtpEndDate", "EndDate", F::Date, nullptr, nullptr},
                           {"金额：", "edtTotal", "Total", F::Number, nullptr, nullptr},
                           {"机手：", "edtJXOp", "JXOp", F::Text, "btnJXOP", nullptr},
                           {"维修内容：", "meoContent", "Content", F::Memo, nullptr, nullptr},
                           RemarkField(),
                       },
                       RecordColumns({
                           {"序号", "Seq", C::Number},
                           {"所属项目", "ProNo", C::Project},
                           {"开始时间", "BeginDate", C::Date},
                           {"结束时间", "EndDate", C::Date},
                           {"维修人", "WXR", C::Text},
                           {"维修内容", "Content", C::Text},
                           {"金额", "Total", C::Money},
                           {"机械操作员", "JXOp", C::Text},
                           {"备注", "Remark", C::Text},
                           {"付款", "Pay", C::Check},
                       }),
                       "金额",
                       1303,
                       kJXRightAddRecord,
                       kJXRightAlterRecord,
                       kJXRightDeleteRecord};
    // Rate and Total are two separate number fields, both stored; nothing in the row derives one
    // from the other. Total is a Money cell, yet no sum appears because the footer is nullptr: the
    // cell kind alone does not bring one.
    rows << TJXKindRow{TJXKind::ZJ,
                       "tbJXZJ",
                       " 机械折旧 ",
                       "tlZJList",
                       "btnAddZJ",
                       "btnAlterZJ",
                       "btnDelZJ",
                       "TBXItem4",
                       "btnPrintZJ",
                       "机械折旧记录",
                       {
                           ProjectField(),
                           {"经办人：", "edtHandeld", "Handled", F::Text, "btnHandled", "请选择经办人！"},
                           {"登记时间：", "dtpRegDate", "RegDate", F::Date, nullptr, nullptr},
                           {"折旧比例：", "edtRate", "Rate", F::Number, nullptr, nullptr},
                           {"折合金额：", "edtTotal", "Total", F::Number, nullptr, nullptr},
                           RemarkField(),
                       },
                       RecordColumns({
                           {"序号", "Seq", C::Number},
                           {"所属项目", "ProNo", C::Project},
                           {"登记时间", "RegDate", C::Date},
                           {"折旧比例", "Rate", C::Number},
                           {"折合金额", "Total", C::Money},
                           {"经办人", "Handled", C::Text},
                           {"备注", "Remark", C::Text},
                       }),
                       nullptr,
                       1304,
                       kJXRightAddRecord,
                       kJXRightAlterRecord,
                       kJXRightDeleteRecord};
    // The fee type is free text with a look-up of the values already stored, not a list with fixed
    // items, so a type typed once can be chosen again later. Pay is shown in the grid without a
    // field in the dialog, as for repairs.
    rows << TJXKindRow{TJXKind::QTF,
                       "tbJXQTF",
                       " 其他费用 ",
                       "tlOtherFee",
                       "btnAddQTF",
                       "btnAlterQTF",
                       "btnDelQTF",
                       "TBXItem5",
                       "btnPrintQTF",
                       "机械其他费记录",
                       {
                           ProjectField(),
                           {"经办人：", "edtHandeld", "Handled", F::Text, "btnHandled", "请选择经办人！"},
                           {"登记时间：", "dtpRegDate", "RegDate", F::Date, nullptr, nullptr},
                           {"费用类型：", "edtKind", "Kind", F::Text, "btnKind", nullptr},
                           {"金额：", "edtTotal", "Total", F::Number, nullptr, nullptr},
                           RemarkField(),
                       },
                       RecordColumns({
                           {"序号", "Seq", C::Number},
                           {"所属项目", "ProNo", C::Project},
                           {"时间", "RegDate", C::Date},
                           {"费用类型", "Kind", C::Text},
                           {"金额", "Total", C::Money},
                           {"经办人", "Handled", C::Text},
                           {"备注", "Remark", C::Text},
                           {"付款", "Pay", C::Check},
                       }),
                       nullptr,
                       1305,
                       kJXRightAddRecord,
                       kJXRightAlterRecord,
                       kJXRightDeleteRecord};
    // The amount is never stored. Its dialog field has a nullptr column, so code walking the
    // fields must test for that before reading or writing a column. The grid's Amount cell is
    // worked out from Qty and Price: 12.5 at 7.2 shows 90.00. Renaming either of those columns
    // therefore touches the amount as well.
    rows << TJXKindRow{TJXKind::Fuel,
                       "tbJXFuel",
                       " 加油记录 ",
                       "tlFuel",
                       "btnAddFuel",
                       "btnAlterFuel",
                       "btnDelFuel",
                       "TBXItem6",
                       "btnPrintFuel",
                       "机械加油记录",
                       {
                           ProjectField(),
                           {"经办人：", "edtHandled", "Handled", F::Text, "btnHandled", "请选择经办人！"},
                           {"加油时间：", "dtpRegDate", "RegDate", F::Date, nullptr, nullptr},
                           {"名称：", "edtName", "Name", F::Text, nullptr, nullptr},
                           {"单位：", "edtUnt", "Unt", F::Text, nullptr, nullptr},
                           {"数量：", "edtQty", "Qty", F::Number, nullptr, nullptr},
                           {"单价：", "edtPrice", "Price", F::Number, nullptr, nullptr},
                           {"金额：", "edtTotal", nullptr, F::Shown, nullptr, nullptr},
                           {"机手：", "edtJXOp", "JXOp", F::Text, "btnJXOP", nullptr},
                           RemarkField(),
                       },
                       RecordColumns({
                           {"序号", "Seq", C::Number},
                           {"所属项目", "ProNo", C::Project},
                           {"时间", "RegDate", C::Date},
                           {"名称", "Name", C::Text},
                           {"单位", "Unt", C::Text},
                           {"数量", "Qty", C::Number},
                           {"单价", "Price", C::Number},
                           {"金额", "Amount", C::FuelAmount},
                           {"经办人", "Handled", C::Text},
                           {"机械操作员", "JXOp", C::Text},
                           {"备注", "Remark", C::Text},
                           {"付款", "Pay", C::Check},
                       }),
                       nullptr,
                       1306,
                       kJXRightAddRecord,
                       kJXRightAlterRecord,
                       kJXRightDeleteRecord};
    return rows;
}

} // namespace

// Searches by kind, so the order in which BuildRows adds the rows does not matter. The reference
// stays valid for the rest of the program and may be kept by the caller.
const TJXKindRow &JXKindRow(TJXKind kind)
{
    // Built on the first call; the language guarantees that this happens once even with several
    // threads. BuildRows calls JXSources and JXUseKinds meanwhile, which have statics of their own
    // and do not come back here. Being const, the list is not detached by the loop below.
    static const QList<TJXKindRow> rows = BuildRows();
    for (const TJXKindRow &row : rows)
        if (row.kind == kind)
            return row;
    // Reached only when a kind has no entry in BuildRows. A reference cannot say "none", so the
    // gap is raised at the first use of that kind.
    throw std::logic_error("machinery: a kind without its row");
}

// Machine is left out because it is not a record of a machine and has no record page. Changing the
// order here changes the order of the pages.
const QList<TJXKind> &JXRecordKinds()
{
    static const QList<TJXKind> kinds = {TJXKind::Use, TJXKind::Repair, TJXKind::ZJ, TJXKind::QTF, TJXKind::Fuel};
    return kinds;
}

// The caller owns the table. TJXMan::InfoTable casts the Machine result to TJXInfoTable without a
// check, so that case must go on returning that class or one derived from it.
std::unique_ptr<db::TAdoDataTable> NewJXTable(TJXKind kind, db::TIntfDbOp *db)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
    case TJXKind::Machine: return std::make_unique<TJXInfoTable>(db);
    case TJXKind::Use: return std::make_unique<TJXUseTable>(db);
    case TJXKind::Repair: return std::make_unique<TJXRepairTable>(db);
    case TJXKind::ZJ: return std::make_unique<TJXZJTable>(db);
    case TJXKind::QTF: return std::make_unique<TJXQTFTable>(db);
    case TJXKind::Fuel: return std::make_unique<TJXFuelTable>(db);
    }
    // Only a value without a case gets here; unlike JXKindRow, this answers with nullptr instead
    // of raising.
    return nullptr;
}

// Each class must be the one whose records the table from NewJXTable holds for the same kind; the
// two switches are changed together. The meta-objects are static members, so the caller must not
// delete them.
const QMetaObject *JXRecordClass(TJXKind kind)
{
    switch (kind) {
    case TJXKind::Machine: return &TJXInfo::staticMetaObject;
    case TJXKind::Use: return &TJXUse::staticMetaObject;
    case TJXKind::Repair: return &TJXRepair::staticMetaObject;
    case TJXKind::ZJ: return &TJXZJ::staticMetaObject;
    case TJXKind::QTF: return &TJXQTF::staticMetaObject;
    case TJXKind::Fuel: return &TJXFuel::staticMetaObject;
    }
    return nullptr;
}

// The names are fields of the summary's result, written in upper case, not columns of a record.
// PRONAME already carries the project's name and is therefore Text, where the record pages turn a
// number into a name with a Project cell. Seq is a Position, filled by numbering the rows, so it
// needs no field in the result.
const QList<TJXColumn> &JXUsageColumns()
{
    static const QList<TJXColumn> columns = {
        {"ID", "ID", C::Hidden},          {"序号", "Seq", C::Position},          {"设备编号", "NUM", C::Text},
        {"设备名称", "NAME", C::Text},    {"规格型号", "SPEC", C::Text},         {"单位", "UNT", C::Text},
        {"随机配件", "PARTS", C::Text},   {"购买时间", "BUYDATE", C::Date},      {"采购员", "BUYER", C::Text},
        {"金额", "TOTAL", C::Money},      {"供应商", "SUPPLIER", C::Text},       {"所属项目", "PRONAME", C::Text},
        {"制造厂家", "FACTORY", C::Text}, {"出厂时间", "FACTORYDATE", C::Date},  {"来源", "SOURCE", C::Text},
        {"状态", "USESTATE", C::Text},    {"维修金额", "REPAIRTOTAL", C::Money}, {"折旧金额", "ZJTOTAL", C::Money},
        {"其他费", "QTFTOTAL", C::Money}, {"耗油", "FUELTOTAL", C::Number},      {"调入时间", "BEGINDATE", C::Date},
        {"调出时间", "ENDDATE", C::Date},
    };
    return columns;
}

// There is no hidden ID as in the usage summary, so a row of this grid carries no identifier
// leading back to a single machine.
const QList<TJXColumn> &JXQuantityColumns()
{
    static const QList<TJXColumn> columns = {
        {"序号", "Seq", C::Position}, {"设备名称", "NAME", C::Text},  {"规格型号", "SPEC", C::Text},
        {"单位", "UNT", C::Text},     {"随机配件", "PARTS", C::Text}, {"数量", "QTY", C::Number},
    };
    return columns;
}

// The machine's field is a fixed list, so only these items can be chosen. The blank first item
// lets the box stand empty, but the field has a required message, so leaving it there is answered
// with that message.
const QStringList &JXSources()
{
    static const QStringList items = {QString(), QStringLiteral("公司采购"), QStringLiteral("借入"),
                                      QStringLiteral("租入")};
    return items;
}

// No blank item is needed: the field is a typed list without a required message, so the user may
// clear it or type something else. These are only suggestions, and code reading UseKind must cope
// with other text.
const QStringList &JXUseKinds()
{
    static const QStringList items = {QStringLiteral("公司自用"), QStringLiteral("借出"), QStringLiteral("租出")};
    return items;
}

} // namespace senvara::machinery
