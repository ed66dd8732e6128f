#pragma once
// The purchase plan form "材料采购计划": a configuration of the document form over the purchase plan manager. Left
// the project's plans, right the header (number, name, handler, paper number, compilation date, expected arrival
// with its reminder, remark), the pages 材料明细 (sixteen columns, the main supplier's picker on its column) and
// 附件 (the plan's attachments), and the docked material browser below the lines.
#include "purchase/PurchaseDocForm.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::purchase {

class TPurchasePlanForm : public TPurchaseDocForm {
    Q_OBJECT
public:
    explicit TPurchasePlanForm(QWidget *parent = nullptr);
    QList<document::TDocCommand> Commands() const override;

    QLineEdit *edtPlanNo = nullptr;
    QLineEdit *edtPlanName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtOrgNo = nullptr;
    QDateEdit *dtDate = nullptr;
    QDateEdit *dtArrival = nullptr;
    QCheckBox *chkArrivalRemind = nullptr;
    QPlainTextEdit *memRemark = nullptr;

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    void ExchangeOwnHeader(int direction, db::TIoObject *header) override;
    void ClearOwnHeader() override;
    void EnableHeader(bool enabled) override;
    bool CheckDocument() override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    // 主要供应商's button: the supplier picker, then "是否填写到全部明细？".
    void PickLineSupplier();
};

} // namespace senvara::purchase
