#pragma once
// "供应商期初帐" (the tab of that title): every supplier opening balance with what payments settled of it, the query
// panel, "新增", "修改", "删除" and "导出Excel"; and the dialog "费用信息" in which one entry is typed. The rules are
// the manager's (SupplierBooksReg.h): the forms only ask the questions.
#include "finance/FinanceForms.h"
#include "finance/SupplierBooksReg.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

// Columns of the list grid tlBooks.
enum TBooksColumn : int {
    obcID,       // hidden
    obcSeq,      // 序号
    obcRecNo,    // 编号
    obcProName,  // 所属工程
    obcSupplier, // 供应商名称
    obcTotal,    // 金额
    obcPayable,  // 已付金额
    obcUnpaid,   // 未付金额
    obcHandled,  // 经办人
    obcRemark,   // 备注
    obcEditDate, // 编制时间
    obcInvoice,  // 发票类型
    obcColumnCount
};

// The dialog of one entry. A new entry gets its number reserved when the dialog is shown (given back on "取消").
// "保存" runs the checks in order (each refusal shown, the dialog stays open), then saves through the manager and
// closes only when the entry was stored.
class TSupplierBooksRegDlgForm : public QDialog {
    Q_OBJECT
public:
    TSupplierBooksRegDlgForm(TSupplierBooksRegMan &man, TSupplierBooksReg &entry, bool isNew,
                             QWidget *parent = nullptr);
    ~TSupplierBooksRegDlgForm() override;

    // The entry into the boxes (a new number reserved when it has none); false when no number could be had.
    bool ShowEntry();
    // The checks of "保存", in order; true when all passed.
    bool CheckInput();

    QLabel *pnlTitle = nullptr; // "供应商期初帐"
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtProNo = nullptr; // the project's name
    QPushButton *btnProNo = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtTotal = nullptr;
    QLineEdit *edtPay = nullptr;   // read-only
    QLineEdit *edtUnPay = nullptr; // read-only
    QComboBox *cbbInvoiceKind = nullptr;
    QPlainTextEdit *meoRemark = nullptr;
    QPushButton *btnOK = nullptr;     // "保存"
    QPushButton *btnCancel = nullptr; // "取消"

    void btnProNoClick();
    void btnSupplierClick();
    void btnHandledClick();
    void btnOKClick();
    // "取消" and closing: a number reserved for the new entry goes back.
    void reject() override;

private:
    void StoreEntry();

    TSupplierBooksRegMan &m_man;
    TSupplierBooksReg &m_entry;
    bool m_isNew;
    QString m_proNo;
    QString m_supplierId;
    QString m_reserved; // the number this dialog reserved and has not stored yet
};

class TSupplierBooksRegForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    TSupplierBooksRegForm(TFinanceMan &hub, TSupplierBooksRegMan &man, QWidget *parent = nullptr);
    ~TSupplierBooksRegForm() override;

    // TIntfFinanceListForm
    void ReloadModule() override;
    bool LocateDocument(const QString &docNo) override;
    organisation::TRightsControlList *RightsList() override { return m_rights.get(); }

    // The panel's criteria as they stand.
    TSupplierBooksRegFilter Filter() const;
    // The record of the focused row (nullptr without one).
    TSupplierBooksReg *FocusedEntry() const;
    // Lists what matches; false (grid untouched, the error shown) when the query fails.
    bool ListEntries(const TSupplierBooksRegFilter &filter);
    // Picker use: only outstanding entries are listed and a double-click hands the focused one over.
    void SetPickCallback(std::function<void(TSupplierBooksReg *entry)> pick);

    void btnAddClick();
    void btnAlterClick();
    void btnDeleteClick();
    void btnSearchClick();
    void btnExportExcelClick();
    void tlBooksDblClick();

    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtSupplierName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QCheckBox *cbDate = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExportExcel = nullptr;
    QToolBar *tbBooks = nullptr;
    QAction *btnAdd = nullptr;    // "新增"
    QAction *btnAlter = nullptr;  // "修改"
    QAction *btnDelete = nullptr; // "删除"
    platform::TdxTreeList *tlBooks = nullptr;

    // The dialog of one entry, modal; true when the entry was saved. Tests and the program use the same one.
    static bool EditEntry(TSupplierBooksRegMan &man, TSupplierBooksReg &entry, bool isNew);

private:
    void WriteRow(platform::TdxTreeListNode *node, TSupplierBooksReg *entry, const QString &proName);
    void Renumber();
    void ShowAmountsInCents();

    TFinanceMan &m_hub;
    TSupplierBooksRegMan &m_man;
    platform::TdxTreeListView *m_view = nullptr;
    settlement::TPickedBox *m_project = nullptr;
    settlement::TPickedBox *m_handler = nullptr;
    std::vector<std::unique_ptr<TSupplierBooksReg>> m_records;
    std::function<void(TSupplierBooksReg *entry)> m_pick;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
};

// Registers the tab "供应商期初帐" with the hub's forms (FinanceModule.cpp).
void RegisterSupplierBooksRegForm();
void UnregisterSupplierBooksRegForm();

} // namespace senvara::finance
