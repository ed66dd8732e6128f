#pragma once
// The budget plan form "材料预算计划": a configuration of the document form over the budget plan manager. Left
// the project's plans, right the header (number, name, handler, compilation date, paper number, remark, 追加预算)
// and the sixteen columns of budget lines with the docked material browser below.
#include "purchase/PurchaseDocForm.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::purchase {

class TBudgetPlanForm : public TPurchaseDocForm {
    Q_OBJECT
public:
    explicit TBudgetPlanForm(QWidget *parent = nullptr);
    // The document commands with "导入标书预算" after 导入Excel on the line toolbar, enabled while editing.
    QList<document::TDocCommand> Commands() const override;

    QLineEdit *edtPlanNo = nullptr;
    QLineEdit *edtPlanName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtDate = nullptr;
    QLineEdit *edtOrgNo = nullptr;
    QPlainTextEdit *memRemark = nullptr;
    QCheckBox *chkAddFlag = nullptr;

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
};

} // namespace senvara::purchase
