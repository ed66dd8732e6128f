#pragma once
// The windows of the purchase invoices (the rules are TInvoiceMan's, InvoiceMan.h):
//  - TInvoiceManForm "发票管理" (tab "发票管理"): the invoices with a filter, the payment lines of the documents
//    that carry the focused invoice's number, the stock-in documents they paid and their materials;
//  - TInvoiceInfoDialog "发票信息": one invoice's fields;
//  - TSearchInvoiceInfoForm "发票信息查询": finds an invoice by its supplier's initial letters or its number and
//    hands its number to the payment editors.
#include "document/FigureRights.h"
#include "finance/FinanceForms.h"
#include "finance/InvoiceMan.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;

class TInvoiceInfoDialog : public QDialog {
    Q_OBJECT
public:
    TInvoiceInfoDialog(TInvoiceMan &man, QWidget *parent = nullptr);
    // Shows the invoice's fields (a new invoice: dated today).
    void ShowInvoice(const TPayInvoice &invoice);
    // Copies the fields into the invoice (amounts that cannot be read give 0).
    void StoreInto(TPayInvoice &invoice) const;
    // "确定": the code and the amount are needed.
    void btnOKClick();

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtNum = nullptr;
    QLineEdit *edtUnt = nullptr;
    QLineEdit *edtAmount = nullptr;
    QDateEdit *dtpDate = nullptr;
    QLineEdit *edtHandled = nullptr;
    QLineEdit *edtPayer = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnUnt = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QComboBox *cbbKind = nullptr;
    QLineEdit *edtTax = nullptr;
    QLineEdit *edtTaxRate = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TInvoiceMan &m_man;
    QString m_supplierId; // the picked supplier (typing the name forgets it)
    QString m_proNo;      // the picked project (likewise)
};

// Edits an invoice in the dialog: mode 1 and 3 a new one, 2 the given one. The stored invoice on OK, nullptr when
// cancelled or refused.
TPayInvoice *EditInvoice(TInvoiceMan &man, int mode, TPayInvoice *invoice, QWidget *parent = nullptr);

class TInvoiceManForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    explicit TInvoiceManForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TInvoiceManForm() override;

    void ReloadModule() override;
    organisation::TRightsControlList *RightsList() override;
    // The invoice of the focused row (nullptr when none).
    TPayInvoice *FocusedInvoice() const;

    void btnSearchClick();
    void btnAddClick();
    void btnAlterClick();
    void btnDeleteClick();

    QLineEdit *edtNum = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QLineEdit *edtPayer = nullptr;
    QLineEdit *edtCode = nullptr;
    QPushButton *btnSearch = nullptr;
    QToolBar *dxBarDockControl = nullptr;
    QAction *btnAdd = nullptr;
    QAction *btnAlter = nullptr;
    QAction *btnDelete = nullptr;
    QTabWidget *pgcDetail = nullptr;
    platform::TdxTreeList *tlInvoiceList = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlReceiptList = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *InvoiceView() const { return m_invoiceView; }
    platform::TdxTreeListView *RecView() const { return m_recView; }
    platform::TdxTreeListView *ReceiptView() const { return m_receiptView; }

private:
    TInvoiceMan &Man() const;
    void LoadList();
    void ShowRow(platform::TdxTreeListNode *node, TPayInvoice *invoice);
    void InvoiceFocused(platform::TdxTreeListNode *node);
    void ShowStockIns();
    void StockInFocused(platform::TdxTreeListNode *node);
    void OpenLineSource();
    void ApplyRights();

    TFinanceMan &m_hub;
    platform::TdxTreeListView *m_invoiceView = nullptr;
    platform::TdxTreeListView *m_recView = nullptr;
    platform::TdxTreeListView *m_receiptView = nullptr;
    platform::TdxTreeListView *m_matView = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    document::TWithheldFigures m_figures;
};

class TSearchInvoiceInfoForm : public QDialog {
    Q_OBJECT
public:
    TSearchInvoiceInfoForm(TInvoiceMan &man, QWidget *parent = nullptr);
    // The focused row's invoice number (empty when none).
    QString ChosenNumber() const;
    void Rebuild();
    void btnAddClick();

    QToolBar *dxBarDockControl = nullptr;
    QAction *btnAdd = nullptr;
    QLineEdit *edtConditon = nullptr;
    platform::TdxTreeList *tlInvoiceList = nullptr;
    platform::TdxTreeListView *ListView() const { return m_view; }
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TInvoiceMan &m_man;
    platform::TdxTreeListView *m_view = nullptr;
};

// The columns of a list of purchase invoices (发票管理, and " 进项发票 " of the supplier ledger): 序号, 所属项目,
// 发票类型, 发票代码, 发票号码, 开票单位, 发票金额, 税额, 综合税率, 开票日期, 开票人, 收款人, 供应商, 备注.
void AddInvoiceColumns(platform::TdxTreeList *grid);
// and their indexes
namespace invoice_column {
enum {
    icSeq,
    icProject,
    icKind,
    icCode,
    icNum,
    icUnt,
    icAmount,
    icTax,
    icTaxRate,
    icDate,
    icHandled,
    icPayer,
    icSupplier,
    icRemark
};
} // namespace invoice_column

// "发票信息查询": true and the chosen invoice number on OK.
bool PickInvoiceNo(TInvoiceMan &man, QString &invoiceNo);

// Registers the management form with the hub's forms (FinanceModule.cpp).
void RegisterInvoiceForms();

} // namespace senvara::finance
