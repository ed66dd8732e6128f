#pragma once
// What the payment list ("收付款单列表") reads and shows, without widgets: the filter of its panel as a bound
// condition, the documents of the user's project scope with their line sums, the per-kind column maths of a list
// row, and a document's stored lines as rows of a line grid (the list's detail grid and the editors' line grids
// alike).
//
// Column maths of a list row (the lines' PAYUNPAID summed per document, YFKCD the sum of its advance lines'
// PAIDRECV, negative):
//   payment   总金额 TOTALAMOUNT, 本次付/收款金额 PAYAMOUNT, 未付/收金额 PAYUNPAID, 冲抵金额 YFKCD, 优惠金额
//             DISCOUNTTOTAL, 累计已付/收金额 TOTALAMOUNT - PAYAMOUNT - PAYUNPAID - DISCOUNTTOTAL (paid before);
//   receipt   总金额, 未付/收金额 PAYUNPAID, 冲抵金额 YFKCD, 累计已付/收金额 TOTALAMOUNT - PAYUNPAID - DISCOUNTTOTAL;
//   advance   预付总金额 TOTALAMOUNT, 冲抵金额 TOTALAMOUNT - PAYAMOUNT (the part used), 剩余金额 PAYAMOUNT.
#include "finance/PayRecMan.h"
#include "toolkit/SearchFilter.h"

#include <QDate>
#include <QList>
#include <QString>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TSqlDialect;
} // namespace senvara::platform

namespace senvara::finance {

// Columns of the document grid tlPayRec, by position.
enum TPayRecListColumn : int {
    plcSeq = 0,       // 序号
    plcKind,          // 单据类型
    plcNo,            // 单据编号
    plcDate,          // 发生日期
    plcProject,       // 工程名称
    plcSupplier,      // 往来单位
    plcTotal,         // 总金额
    plcPaidBefore,    // 累计已付/收金额
    plcThis,          // 本次付/收款金额
    plcUnpaid,        // 未付/收金额
    plcAdvanceTotal,  // 预付总金额
    plcOffset,        // 冲抵金额
    plcDiscount,      // 优惠金额
    plcLeft,          // 剩余金额
    plcHandled,       // 经办人
    plcApprover,      // 最后审批人
    plcRemark,        // 备注
    plcPayListColumns // the count
};

// Columns of a line grid (the list's detail grid tlDetailList and the editors' line grids), by position.
enum TPayRecLineColumn : int {
    llcID = 0,       // (hidden) the stored line's identifier
    llcSeq,          // 序号
    llcRelationNo,   // 对应单据
    llcPayTotal,     // 单据总金额
    llcPaidBefore,   // 已付金额 / 已收金额
    llcUnpaid,       // 余额
    llcThis,         // 本次付款金额 / 本次收款金额
    llcDiscount,     // 优惠金额
    llcKind,         // 单据类型
    llcRemark,       // 备注
    llcLaborCostsID, // LaborCostsID
    llcOrgUnpaid,    // 原始余额: the balance before this document
    llcLineColumns   // the count
};

// The filter panel of the list, as the user left it. Blank texts take no part; a supplier counts only when it was
// picked (its identifier kept) and its box is not blank.
struct TPayRecFilter {
    QString RecNo;        // 单据编号
    QString OrgRecNo;     // 原始单号
    QString ProNo;        // the picked project's number
    QString SupplierID;   // the picked supplier's identifier
    QString SupplierName; // the supplier box's text
    QString PayRecType;   // 支付方式
    int Audit = -1;       // 审核状态: -1 any, else TPayRecAudit
    QString Handled;      // 经 办 人
    QString PayType;      // 结算方式, contained in PAYTYPE
    int Kind = 0;         // 单据类型: 0 any, else TPayRecKind
    bool FromOn = false;  // 起始时间 ticked
    QDate From;
    bool ToOn = false; // 终止时间 ticked
    QDate To;
};

// The audit states of "审核状态" by text ("未审核" 0, "审核中" 1, "审核回退" 3, "审核完成" 2); -1 for any other text.
int AuditOfText(const QString &text);
// The kinds of "单据类型" by text ("预付款" 3, "付款单" 1, "收款单" 2); 0 for any other text.
int KindOfText(const QString &text);

// The condition over tbPayRec's own columns (alias A), every value bound; empty without any criterion.
toolkit::TSqlFilter PayRecCondition(const TPayRecFilter &filter);

// One document of the list with what its lines add up to.
struct TPayRecListRow {
    QString ID;
    QString PayRecNo;
    QDate PayDate;
    QString ProjectName;
    QString SupplierName;
    int Kind = 0;
    int Audit = 0;
    double TotalAmount = 0;
    double PayAmount = 0;
    double DiscountTotal = 0;
    double LinesUnpaid = 0;   // the lines' PAYUNPAID summed
    double AdvanceOffset = 0; // the advance lines' PAIDRECV summed (negative)
    QString Handled;
    QString Approver; // the sender of the document's approval step
    QString Remark;
};

// The documents of the user's project scope (the manager's) that the filter admits, the latest created first.
// payRecNo not empty: that document only. Throws db::EDatabaseError when the list cannot be read.
QList<TPayRecListRow> ReadPayRecList(TPayRecMan &man, const TPayRecFilter &filter);

// Fills the row of the document grid from the document (the per-kind column maths above); 序号 := position + 1.
void FillPayRecListRow(platform::TdxTreeListNode *node, const TPayRecListRow &row);

// Builds the columns of the document grid and of a line grid (with the payment captions).
void AddPayListColumns(platform::TdxTreeList *grid);
void AddPayLineColumns(platform::TdxTreeList *grid);
// The line grid's captions for a document kind: "已付金额", "本次付款金额" for payments, "已收金额", "本次收款金额"
// for the others.
void SetPayLineCaptions(platform::TdxTreeList *grid, int kind);

// The lines into the line grid, one row each (what was paid before, the balance before this document ...).
void FillPayLines(platform::TdxTreeList *grid, const QList<TPayLine> &lines);
void FillPayLineRow(platform::TdxTreeListNode *node, const TPayLine &line);
// The line a row of a line grid shows.
TPayLine PayLineOfRow(const platform::TdxTreeListNode *node);

} // namespace senvara::finance
