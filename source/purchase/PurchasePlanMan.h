#pragma once
// The purchase plan manager: the purchase plan (材料采购计划) as a configuration of the document core. A plan lists
// what a project is to buy, with planned quantity, unit price and main supplier per line, before a contract is
// signed; it posts no stock. Beyond the rules of the purchase chain (PurchaseDocMan.h) it has: the supplier quote
// of the docked browser giving a line its supplier and price, the plan's total amount, its attachments (kept in
// the approval flow's store) and the arrival reminder of plans due today, the planned quantity per material of a
// project, and the choice of one plan's number for a stock-in.
#include "purchase/PurchaseDocMan.h"
#include "purchase/UpstreamCheck.h"

namespace senvara::purchase {

// Line grid columns.
enum TPurchasePlanLineColumn : int {
    plcSeq = 0,
    plcResNo = 1,
    plcName = 2,
    plcSpec = 3,
    plcUnit = 4,
    plcResType = 5,
    plcBrand = 6,
    plcQty = 7,
    plcPrice = 8,
    plcAmount = 9,
    plcSupplier = 10,
    plcResID = 11,
    plcRating = 12, // 综合评分: a pick list shown while entering, not stored
    plcLineID = 13,
    plcFlag = 14, // the mark of the upstream quantity and price check
    plcRemark = 15,
    plcColumnCount = 16
};

const document::TDocLineColumns &PurchasePlanLineColumns();

// Plan list columns.
enum TPurchasePlanListColumn : int { pllState = 0, pllNo = 1, pllName = 2, pllDate = 3, pllOrgNo = 4 };

class TPurchasePlanMan : public TPurchaseDocMan {
    Q_OBJECT
public:
    explicit TPurchasePlanMan(shell::TDocumentMan &workspace);

    // 主要供应商 (a name typed or picked) besides the core's texts
    QList<QPair<int, QString>> LineTextFields() const override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    // The supplier's name into 主要供应商 of every line (all) or of the focused one, while editing.
    void FillSupplier(const QString &name, bool allLines);

protected:
    void CompleteHeader(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    void ApplySupplierPrice(const materials::TSupplierRec &quote) override;
    QString ZeroQuantityQuestion() const override;
    QString ZeroPriceRight() const override { return QStringLiteral("237-6"); }
    const TUpstreamCaller *UpstreamCaller() const override { return &PurchasePlanUpstreamCaller(); }
    int FlagColumn() const override { return plcFlag; }
};

} // namespace senvara::purchase
