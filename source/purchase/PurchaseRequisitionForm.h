#pragma once
// The purchase requisition form "申请采购单": a configuration of the document form over the requisition manager.
// Left the project's requisitions, right the header (number, handler, paper number, name, remark) and the lines
// (material, brand, quantity, place of use, date of use, remark) with the docked material browser below. The
// button of a 使用部位 cell offers the places already used in the project.
#include "purchase/PurchaseDocForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::purchase {

class TPurchaseRequisitionForm : public TPurchaseDocForm {
    Q_OBJECT
public:
    explicit TPurchaseRequisitionForm(QWidget *parent = nullptr);

    // The place picker of the focused line's 使用部位: a place chosen goes into the cell, and into every line
    // when the user says so ("是否填写到全部明细？").
    void PickPlaceOfUse();

    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool CheckDocument() override;
    // "227-3" (审核控制): only approved requisitions print, on A4 and on the three-part form.
    bool PrintNeedsApproval() const override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    // The variables of the A4 print (编制人 too) or of the three-part form.
    bool m_printingA4 = false;
};

} // namespace senvara::purchase
