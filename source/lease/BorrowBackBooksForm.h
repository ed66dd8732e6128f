#pragma once
// "工具借用归还往来账" (周转材料 -> 工具借用归还往来账): the tool borrow ledger of a picked project and the enabled
// projects below it (BorrowLedger.h). "查询" fills the upper grid per material; a click on a material lists its
// borrow and return lines below under the same filter. Both grids export to Excel.
#include "lease/BorrowLedger.h"
#include "shell/WorkspaceModule.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::lease {

class TBorrowBackBooksForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TBorrowBackBooksForm(QWidget *parent = nullptr);
    ~TBorrowBackBooksForm() override;

    void Search();
    void ShowMaterialLines();
    void PickProject();
    // The borrower button: one of the borrowers the tool lines name.
    void PickBorrower();

    platform::TdxTreeList *tlRecDetail = nullptr; // per material
    platform::TdxTreeList *tlRecList = nullptr;   // the lines of the focused material
    QLineEdit *edtProNo = nullptr;
    QPushButton *btnProNo = nullptr;
    QCheckBox *chkTime = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QLineEdit *edtLLR = nullptr;
    QPushButton *btnLLR = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExportExcel = nullptr;
    QPushButton *btnExportLines = nullptr;

private:
    QString m_proNo;              // the picked project; forgotten when its name is typed over
    TBorrowLedgerFilter m_filter; // the filter of the last "查询"
};

} // namespace senvara::lease
