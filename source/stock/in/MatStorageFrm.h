#pragma once
// The stock-in form "材料入库" (材料入库单): the document form of the core with the stock-in header, the fee page
// " 其他费用", the attachment page " 附件 ", the reconciliation marks, the batch price adjustment (调价) and the
// invoice fields. The upstream quantity and price checks against budget, requisition, purchase plan and
// contract are a rule the purchase module registers for the stock-in (document/DocKindRules.h), run by the
// manager's save; the form only asks their questions.
#include "document/DocModuleForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace senvara::stockin {

class TInLib;
class TMatStorageMan;

class TMatStorageForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TMatStorageForm(QWidget *parent = nullptr);
    // The form of one module of the family: the bought stock-in, or one of its twins configured by its
    // StockInVariant (owner-supplied stock-in, return to supplier, owner-supplied return).
    explicit TMatStorageForm(document::TDocModule module, QWidget *parent = nullptr);
    ~TMatStorageForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    // The rights again, and the maintenance commands by the marker file.
    void ReloadModule() override;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    TMatStorageMan *StockInManager() const;

    // header controls
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtName = nullptr;
    QDateEdit *dtpInDate = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QToolButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QToolButton *btnHandled = nullptr;
    QLineEdit *edtAmountPaid = nullptr;
    QLineEdit *edtAmountOwed = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QToolButton *btnLibNo = nullptr;
    QLineEdit *edtContractNo = nullptr;
    QToolButton *btnContractNo = nullptr; // a contract of the project (the workspace's contract picker)
    QLineEdit *edtPlanNo = nullptr;
    QToolButton *btnPlanNo = nullptr; // a plan of the project, chosen among its purchase plans
    QLineEdit *edtInvoiceNo = nullptr;
    QToolButton *btnInvoiceNo = nullptr;
    QComboBox *cbbInvoiceKind = nullptr;
    QCheckBox *ckbZGCL = nullptr;
    // pages
    platform::TdxTreeList *tlOtherFee = nullptr;
    platform::TdxTreeList *tlAttachmentList = nullptr;
    QProgressBar *ResBar = nullptr;
    QString SupplierID;

    // FILELIST: the attachment paths, one a line, in grid order.
    QString AttachmentListText() const;
    void ShowAttachmentList(const QString &text);

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    bool PrintNeedsApproval() const override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    void BuildPages();
    // The twins: captions, the pages and fields they do not have.
    void ApplyVariant();
    // 已付金额 and 未付金额 of the header (the focused document's when none is given).
    void ShowPaidAmounts(const TInLib *header = nullptr);
    void UploadFile();
    void DeleteFile();
    void AdjustPrice();
    void ZGCLClicked();
    // 单价 and 金额 of the lines
    void ShowPriceColumns();
    // a saved self-bought document shows its prices again, whatever the price rights hide
    void DocumentSaved() override;
};

} // namespace senvara::stockin
