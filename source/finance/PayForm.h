#pragma once
// "付款单": the modal editor of one payment to a supplier (document kind 1). A header, the line grid (one row per
// paid document, filled from the line sources and typed by the user under the amount rules of PayAmounts.h) and
// the attachments. It saves, approves, takes approval back and prints through the payment manager, which holds
// every rule that protects data; the form checks what the user typed and asks the questions.
#include "basedata/organisation/RightsControl.h"
#include "finance/PayAmounts.h"
#include "finance/PayLineSources.h"
#include "finance/PayRecEditor.h"

#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::finance {

class TPayRec;
class TPayRecMan;
class TPayForm;

// The editor's line sources as the stock-in document picker calls them (published methods by name): a document
// picked, the payment's supplier, what a document has been paid.
class TPayFormSources : public QObject {
    Q_OBJECT
public:
    explicit TPayFormSources(TPayForm &form);
    Q_INVOKABLE void AddInLib(QObject *document);
    Q_INVOKABLE QString GetFormInfo();
    Q_INVOKABLE double CalcPayRecInfo(const QString &docNo);

private:
    TPayForm &m_form;
};

// Grid columns of the line grid, in order.
enum TPayListColumn : int {
    tlPayListColID = 0,
    tlPayListColSEQ,
    tlPayListColRelationNo,
    tlPayListColPayTotal,
    tlPayListColPayable,
    tlPayListColUnpaid,
    tlPayListColThe,
    tlPayListColDiscount,
    tlPayListColRecKind,
    tlPayListColRemark,
    tlPayListColLaborCostsID,
    tlPayListColOrgUnpaid,
    tlPayListColState,
    tlPayListColumnCount
};

class TPayForm : public TPayRecEditor {
    Q_OBJECT
public:
    TPayForm(TPayRecMan &man, int kind = 1, QWidget *parent = nullptr);
    ~TPayForm() override;

    // Registers the editor of payments with the finance hub (kind 1).
    static void Register();
    static void Unregister();
    // The editor's rights for the rights editor (the finance hub collects them); nullptr while not registered.
    static organisation::TRightsControlList *RightsCatalogue();

    QString GetSupplierText() const;

    // The rows of the line grid, by meaning, and back. SetLines (and every fill, pick or load that goes through it)
    // rebuilds the rows: a row node taken before is deleted, look it up again by its number.
    TPayLines Lines() const;
    void SetLines(const TPayLines &lines);
    TPayLineValues LineOf(platform::TdxTreeListNode *node) const;
    void WriteLine(platform::TdxTreeListNode *node, const TPayLineValues &line);
    // A picked line put into the grid under the placement and duplicate rules; false when refused.
    bool AddPickedLine(const TPayLineValues &line);

    // Commands.
    void btnAddRecClick();
    void btnDelRecClick();
    void btnLoadRecClick();
    void btnRecListClick();
    void btnLaborCostsClick();
    void btnOtherFeeClick();
    void btnFeeProofClick();
    virtual void btnAutoPayClick();
    void btnPrintClick();
    // Enter in the summary fields.
    virtual void TotalEntered();
    void RateEntered();
    void DiscountTotalEntered();
    void DiscountRateEntered();

    // Header fields of payments and receipts.
    QLineEdit *edtInvoiceNo = nullptr;
    QToolButton *btnInvoiceNo = nullptr;
    QLineEdit *edtRate = nullptr;
    QComboBox *cbbType = nullptr;
    QLineEdit *edtDiscountTotal = nullptr;
    QLineEdit *edtDiscountRate = nullptr;
    QLineEdit *edtChequeNo = nullptr;
    // Lines page.
    QTabWidget *pages = nullptr;
    QPushButton *btnAddRec = nullptr;
    QPushButton *btnDelRec = nullptr;
    QPushButton *btnLoadRec = nullptr;
    QPushButton *btnRecList = nullptr;
    QPushButton *btnLaborCosts = nullptr;
    QPushButton *btnOtherFee = nullptr;
    QPushButton *btnFeeProof = nullptr;
    QPushButton *btnAutoPay = nullptr;
    QPushButton *btnPrint = nullptr;
    platform::TdxTreeList *tlPayList = nullptr;

protected:
    // The receipt editor: a payment editor with its own caption, title and rights.
    TPayForm(TPayRecMan &man, int kind, const QString &caption, const QString &title,
             const TPayEditorRight (&rights)[5], QWidget *parent);

    void EnableEditCommands(bool on) override;
    void StateApplied(int state) override;
    void ClearExtra() override;
    void ShowExtra(const TPayRec &record) override;
    void ReloadBody() override;
    void ClearBody() override;
    void RefreshSummary() override;
    void Picked() override;
    bool CheckHeader() override;
    bool CheckBody() override;
    void CopyExtra(TPayRec &header) override;
    bool StoreDocument(TPayRec &header) override;
    bool CheckBeforeAudit() override;
    void AfterUnaudit() override;
    // A typed amount or discount on a line under the kind's rules; false when refused (shown).
    virtual TAmountResult EnterCell(TPayLineValues &line, int column, double typed);
    // The print's texts after the common ones: the kind's names of its date, method, payer and total.
    virtual QList<QPair<QString, QString>> KindPrintTexts() const;
    virtual int PrintCode() const { return 101; }

    void UpdatePercentageText();
    // A message of the line checks in the kind's words (a receipt's lines say 收款).
    QString KindWords(QString text) const;
    bool m_cellChanged = false;

private:
    friend class TPayFormSources;
    void Build();
    void BuildHeader();
    void BuildLinesPage(QWidget *page);
    void UpdateTypeDependants();
    void UpdateDiscountTexts();
    void ShowLines();
    void RenumberRows();
    void FocusRow(int row);
    // Checks the lines typed before a save; false when the save must stop.
    bool CheckLineAmounts();
    TEditorKind EditorKind() const;
    void CellEdited(platform::TdxTreeListNode *node, int column);
    // Runs an amount rule over the rows: the rows take its result, a refusal focuses its row and is shown.
    bool ApplyToLines(const std::function<TAmountResult(TPayLines &)> &rule);
    // A percentage typed into the field, filled by the rule ("请输入数值！" when it is not a number).
    bool ApplyPercentage(QLineEdit *field, TAmountResult (*fill)(TPayLines &, double));

    std::unique_ptr<TPayFormSources> m_sources;
};

} // namespace senvara::finance
