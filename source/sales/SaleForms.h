#pragma once
// The sale form "材料销售单" and the sales-return form "材料销售退货单": the document form of the core over the sale
// managers (kind 1 and kind 2), one class configured by its module. Both keep the buyer, the handler, the default
// depot and the real supplier of a buyer that stands for a project; the sale keeps attachments (its stored fee
// lines are the manager's: the three-part paper prints their total), the return shows what was refunded and the
// discount of its lines. Every rule of the lines (duplicates, prices of 0, batches, what the buyer bought) is the
// manager's save; the form checks its own header fields and asks the questions.
//
// The prints go on papers of their own: 销售单 (A4) and 销售单-三联 for a sale, 销售退货单 and its three-part twin
// for a return (report codes SalePrintCodes()).
#include "document/DocModuleForm.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace senvara::purchase {
class TPurchaseAttachments;
}

namespace senvara::sales {

class TSaleMatMan;

// The report codes of a module's A4 and three-part prints.
struct TSalePrintCodes {
    int a4;
    int threePart;
};
TSalePrintCodes SalePrintCodes(document::TDocModule module);

class TMatSaleForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TMatSaleForm(QWidget *parent = nullptr);
    ~TMatSaleForm() override;

    void ReloadModule() override;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    TSaleMatMan *SaleManager() const;
    bool IsReturn() const;

    // header controls
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtName = nullptr;
    QDateEdit *dtpInDate = nullptr;
    QLineEdit *edtBuy = nullptr;
    QToolButton *btnBuy = nullptr;
    QLineEdit *edtHandled = nullptr;
    QToolButton *btnHandled = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QToolButton *btnLibNo = nullptr;
    QLineEdit *edtRealSuppy = nullptr;
    QToolButton *btnRealSuppy = nullptr;
    // received and outstanding (a sale: never shown); refunded and still to refund (a return: shown, read only)
    QLineEdit *edtAmountPaid = nullptr;
    QLineEdit *edtAmountOwed = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    // the sale's attachments (page " 附件 ")
    purchase::TPurchaseAttachments *Attachments() const { return m_attachments; }
    // The buyer and the real supplier of the document being shown or edited.
    QString BuyerID;
    QString RealSuppID;

protected:
    // The sales return: the same form over the kind-2 manager.
    explicit TMatSaleForm(document::TDocModule module, QWidget *parent);

    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    void RightsApplied() override;
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    bool PrintNeedsApproval() const override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    void ApplyTexts();
    void BuildPages();
    void PickBuyer();
    void PickRealSupplier();
    // The real supplier's label, box and button: shown when asked or when the document names one.
    void SetRealSupplierState(bool visible, bool enabled);
    void ShowAmounts(double total, double paid);
    // The line grid's positions of the module.
    const document::TDocLineColumns &Columns() const;
    // The total of the shown sale's stored fee lines (freight and other fees), which its three-part paper prints.
    double StoredFees() const;

    QLabel *m_realSuppLabel = nullptr;
    QWidget *m_realSuppBox = nullptr;
    QList<QWidget *> m_amountWidgets;
    purchase::TPurchaseAttachments *m_attachments = nullptr;
    int m_printCode = 0; // the code being printed (its variables differ)
};

// The sales-return form: the sale form of the kind-2 module.
class TMatSalesReturnForm : public TMatSaleForm {
    Q_OBJECT
public:
    explicit TMatSalesReturnForm(QWidget *parent = nullptr);
};

// The two forms registered with the workspace by their class names (and taken back).
void RegisterSaleForms();
void UnregisterSaleForms();

} // namespace senvara::sales
