#pragma once
// "收付款列表" (tab "收付款单列表"): every payment, receipt and advance document the user may see, with the filter
// panel, the lines of the focused document below, and the commands that create, open, delete and print documents.
// The reading and the column maths are PayRecList.h's; the rules (deletion guards, write-back, numbers) are the
// manager's (PayRecMan.h): the form only asks the questions.
#include "finance/FinanceForms.h"
#include "finance/PayRecList.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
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

class TPayRecForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    explicit TPayRecForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TPayRecForm() override;

    // TIntfFinanceListForm
    void ReloadModule() override;
    bool LocateDocument(const QString &docNo) override;
    organisation::TRightsControlList *RightsList() override;

    // The filter panel as it stands.
    TPayRecFilter Filter() const;
    // The focused document's header (nullptr when no document row is focused).
    TPayRec *FocusedDocument() const;

    // commands
    void btnSearchClick();
    void btnNewClick(int kind);
    void btnLookClick();
    void btnDelPayRecClick();
    void btnPrintCurRecClick();
    void btnReCalcClick();
    void btnAdjustClick();
    void btnExportExcelClick();
    void btnSearchProjectClick();
    void btnSearchSupplierClick();
    void btnSearchWorkerClick();

    // filter panel
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnSearchProject = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnSearchSupplier = nullptr;
    QComboBox *CmbKind = nullptr; // 支付方式
    QCheckBox *CheckBox1 = nullptr;
    QDateEdit *DateStart = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QDateEdit *DateEnd = nullptr;
    QLineEdit *edtManager = nullptr;
    QPushButton *btnSearchWorker = nullptr;
    QComboBox *cbbAudit = nullptr;
    QComboBox *cmbRecKind = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QComboBox *edtPayType = nullptr; // 结算方式
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExportExcel = nullptr;
    // toolbar
    QToolBar *dxBarDockControl = nullptr;
    QAction *btnPayNewRec = nullptr;
    QAction *btnAddAdvances = nullptr;
    QAction *btnRecvNewRec = nullptr;
    QAction *btnLook = nullptr;
    QAction *btnAlter = nullptr;
    QAction *btnDelPayRec = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *btnPrintCurRec = nullptr;
    QAction *btnReCalc = nullptr;
    QAction *btnAdjust = nullptr;
    // grids
    platform::TdxTreeList *tlPayRec = nullptr;
    platform::TdxTreeList *tlDetailList = nullptr;
    platform::TdxTreeListView *PayRecView() const { return m_listView; }
    platform::TdxTreeListView *DetailView() const { return m_detailView; }

private:
    TPayRecMan &Man() const;
    void Reload();
    // Reads the list with the filter (no filter: every document of the scope) and focuses the remembered row.
    void LoadList(const TPayRecFilter &filter);
    // The focused row changed: the lines of its document below, its number remembered.
    void DocumentFocused(platform::TdxTreeListNode *node);
    // A document changed through the manager (saved, deleted, approved): its row read again, or removed.
    void RefreshDocument(const QString &payRecNo);
    void ShowRow(platform::TdxTreeListNode *node, const TPayRecListRow &row);
    void RefreshAdvances();
    platform::TdxTreeListNode *RowOf(const QString &payRecNo) const;
    void Renumber();
    void ApplyRights();
    void OpenFocused();
    void OpenDetailSource();

    TFinanceMan &m_hub;
    platform::TdxTreeListView *m_listView = nullptr;
    platform::TdxTreeListView *m_detailView = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    QString m_proNo;       // the picked project's number (typing into the box forgets it)
    QString m_supplierId;  // the picked supplier's identifier (likewise)
    QString m_focusedNo;   // the focused document's number, to focus again after a reload
    QString m_focusedLine; // the focused line's 对应单据
};

// Registers the list with the hub's forms (FinanceModule.cpp).
void RegisterPayRecForm();

// The print fields of a document that the list and the editors send alike: the supplier's fax, tax number, bank
// and account, and the remark on one line.
QList<QPair<QString, QString>> PayRecPrintTexts(TPayRecMan &man, const TPayRec &record);
// Prints a payment document's report through the workspace, which adds the operator and the project's people;
// false when nothing was printed.
bool PrintPayRecReport(TFinanceMan &hub, int code, const QList<QPair<QString, QString>> &fields,
                       platform::TdxTreeList *lines);

} // namespace senvara::finance
