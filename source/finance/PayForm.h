#pragma once
// "付款单": the modal editor of one payment to a supplier (document kind 1). A header, the line grid (one row per
// paid document, filled from the line sources and typed by the user under the amount rules of PayAmounts.h) and
// the attachments. It saves, approves, takes approval back and prints through the payment manager, which holds
// every rule that protects data; the form checks what the user typed and asks the questions.
#include "basedata/organisation/RightsControl.h"
#include "finance/PayAmounts.h"
#include "finance/PayLineSources.h"

#include <QDialog>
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

// Edit states of the editor.
enum TPayEditState : int { pesBrowse = 0, pesAdd = 1, pesAlter = 2 };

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

class TPayForm : public QDialog {
    Q_OBJECT
public:
    TPayForm(TPayRecMan &man, int kind = 1, QWidget *parent = nullptr);
    ~TPayForm() override;

    // Opens the editor modally: mode 0 browse, 1 add, 2 alter; record the document shown (nullptr for a new one).
    // Always false (the editor reports itself).
    static bool ShowPayForm(TPayRecMan &man, int kind, int mode, TPayRec *record);
    // Registers the editor of payments with the finance hub (kind 1).
    static void Register();
    static void Unregister();
    // The editor's rights for the rights editor (the finance hub collects them); nullptr while not registered.
    static organisation::TRightsControlList *RightsCatalogue();

    void SetEditState(int state);
    int EditState() const { return m_state; }
    void ShowDocument(TPayRec *record);
    bool SaveDocument();
    QString GetSupplierText() const;
    TPayRec *Record() const { return m_record; }

    // The rows of the line grid, by meaning, and back.
    TPayLines Lines() const;
    void SetLines(const TPayLines &lines);
    TPayLineValues LineOf(platform::TdxTreeListNode *node) const;
    void WriteLine(platform::TdxTreeListNode *node, const TPayLineValues &line);
    // A picked line put into the grid under the placement and duplicate rules; false when refused.
    bool AddPickedLine(const TPayLineValues &line);

    // Commands.
    void btnAddClick();
    void btnAlterClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnAuditClick();
    void btnReturnAuditClick();
    void btnAddRecClick();
    void btnDelRecClick();
    void btnLoadRecClick();
    void btnRecListClick();
    void btnLaborCostsClick();
    void btnOtherFeeClick();
    void btnFeeProofClick();
    void btnAutoPayClick();
    void btnPrintClick();
    void btnUpLoadClick();
    void btnDownLoadClick();
    void btnDelClick();
    // Enter in the summary fields.
    void TotalEntered();
    void RateEntered();
    void DiscountTotalEntered();
    void DiscountRateEntered();

    // Header.
    QLabel *pnlTitle = nullptr;
    QLineEdit *edtProName = nullptr;
    QToolButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QToolButton *btnUnt = nullptr;
    QLineEdit *edtManager = nullptr;
    QToolButton *btnManager = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QDateEdit *dtpDate = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QComboBox *CmbKind = nullptr;
    QLineEdit *edtTotal = nullptr;
    QLineEdit *edtInvoiceNo = nullptr;
    QToolButton *btnInvoiceNo = nullptr;
    QComboBox *cbbPayType = nullptr;
    QLineEdit *edtRate = nullptr;
    QComboBox *cbbType = nullptr;
    QLineEdit *edtDiscountTotal = nullptr;
    QLineEdit *edtDiscountRate = nullptr;
    QLineEdit *edtChequeNo = nullptr;
    // Buttons.
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAlter = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAudit = nullptr;
    QPushButton *btnReturnAudit = nullptr;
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
    // Attachments page.
    platform::TdxTreeList *tlAttachmentList = nullptr;
    QPushButton *btnUpLoad = nullptr;
    QPushButton *btnDownLoad = nullptr;
    QPushButton *btnDel = nullptr;
    QProgressBar *ResBar = nullptr;

    QString ProjectNo;  // the picked project
    QString SupplierID; // the picked supplier
    TPayRecMan &Manager() const { return m_man; }
    organisation::TRightsControlList &Rights() { return m_rights; }

    // Closing the window (also by its close button) while adding gives the reserved number back.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class TPayFormSources;
    void BuildHeader(QWidget *panel);
    void BuildLinesPage(QWidget *page);
    void BuildAttachmentPage(QWidget *page);
    void SetupRights();
    void ShowAuditState();
    void SetHeaderEnabled(bool on);
    void ClearHeader();
    void UpdateTypeDependants();
    void UpdatePercentageText();
    void UpdateDiscountTexts();
    void ShowLines();
    void RenumberRows();
    void FocusRow(int row);
    // Checks the lines typed before a save; false when the save must stop.
    bool CheckLineAmounts();
    QString Caption() const;
    QString ProjectName(const QString &proNo) const;
    QString RightsText() const;
    TEditorKind EditorKind() const;
    void ReleaseReservedNumber();
    bool StoreFileList();
    void CellEdited(platform::TdxTreeListNode *node, int column);
    // Runs an amount rule over the rows: the rows take its result, a refusal focuses its row and is shown.
    bool ApplyToLines(const std::function<TAmountResult(TPayLines &)> &rule);
    // A percentage typed into the field, filled by the rule ("请输入数值！" when it is not a number).
    bool ApplyPercentage(QLineEdit *field, TAmountResult (*fill)(TPayLines &, double));

    TPayRecMan &m_man;
    int m_kind;
    int m_state = pesBrowse;
    TPayRec *m_record = nullptr;
    TPayRec *m_draft = nullptr; // the new header of "新增", not stored yet
    QString m_reservedNo;       // its number, reserved by "新增"
    bool m_cellChanged = false;
    organisation::TRightsControlList m_rights;
    std::unique_ptr<TPayFormSources> m_sources;
    QList<QWidget *> m_headerFields;
};

} // namespace senvara::finance
