#pragma once
// The purchase contract form "材料采购合同": a configuration of the document form over the purchase contract
// manager. Left the project's contracts, right the header (number, name, supplier, contract date, paper number,
// handler, compilation date, remark), the contracted materials with the docked material browser below, and the
// page "合同内容" with the contract's text, and the page " 附件 " with its attachments. Besides the A4 and three-part
// prints, "合同打印" prints the contract itself with the supplier's bank data.
#include "purchase/PurchaseDocForm.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::purchase {

class TPurchaseContractForm : public TPurchaseDocForm {
    Q_OBJECT
public:
    explicit TPurchaseContractForm(QWidget *parent = nullptr);
    QList<document::TDocCommand> Commands() const override;

    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QDateEdit *dtpContractDate = nullptr;
    QCheckBox *chkArrivalRemind = nullptr; // 到货提醒 on the contract date
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtpDateTime = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QPlainTextEdit *mmoContent = nullptr; // the page "合同内容"
    QString SupplierID;                   // the supplier chosen in the picker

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
    TPrintTexts PrintTexts(int code) const override;
    bool RunCommand(const QString &id) override;
};

} // namespace senvara::purchase
