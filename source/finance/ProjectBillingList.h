/*
 * Declares the list window for project receipts and the column layout of its main grid. The form
 * owns its manager and passes it to m_list, the shared list helper that carries out adding,
 * changing, deleting and printing. Widgets are plain pointers, created in the constructor under Qt
 * parents; the manager, the rights list and the list helper are held by unique_ptr.
 */
#pragma once
// "工程项目收款单列表": the project receipts of the user's projects with the filter panel, new, changed and deleted
// receipts through the dialog and the manager (ProjectBilling.h), and the page " 工程项目收款汇总表": what was
// contracted, settled and received per project department, project and paying unit.
#include "finance/FinanceForms.h"
#include "finance/HeaderDocForm.h"
#include "finance/ProjectBilling.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;

// Columns of tlBillingList, by position.
enum TBillingColumn : int {
    bcSeq = 0,
    bcDepartment,
    bcProject,
    bcPayUnt,
    bcActualPayUnt,
    bcContract,
    bcFinal,
    bcCompletion,
    bcCollection,
    bcReqAmount,
    bcActualDate,
    bcActualAmount,
    // Not a column: it follows the last one and so equals their number, 12. New columns go before
    // it.
    bcColumnCount
};

class TProjectBillingListForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    explicit TProjectBillingListForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TProjectBillingListForm() override;

    // Hands out a changeable manager even from a const form; the form keeps ownership.
    TProjectBillingMan &Man() const { return *m_man; }
    void ReloadModule() override;
    // Still owned by the form, so the pointer must not be deleted or kept beyond it.
    organisation::TRightsControlList *RightsList() override { return m_rights.get(); }

    TProjectBillingFilter Filter() const;
    TProjectBilling *FocusedReceipt() const;
    bool LoadList(const TProjectBillingFilter &filter);
    void LoadSummary();

    QTabWidget *pgcMain = nullptr;
    QToolBar *tbrMain = nullptr;
    QAction *btnAdd = nullptr;
    QAction *btnAlter = nullptr;
    QAction *btnDelete = nullptr;
    QAction *btnPrint = nullptr; // "打印当前单据"
    QLineEdit *edtProDepartment = nullptr;
    QPushButton *btnProDepart = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QCheckBox *ckDate = nullptr; // 收款时间
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearch = nullptr;
    platform::TdxTreeList *tlBillingList = nullptr;
    QPushButton *btnTotalSearch = nullptr;
    platform::TdxTreeList *tlBillingTotalList = nullptr;
    platform::TdxTreeListView *ListView() const { return m_view; }

    void btnAddClick();
    void btnAlterClick();
    void btnDeleteClick();
    void btnPrintClick();

private:
    void FillRow(platform::TdxTreeListNode *node, int row, const TProjectBilling &r);

    TFinanceMan &m_hub;
    // Declared before m_list, which refers to it: members are destroyed in reverse order, so the
    // helper goes first. The grid outlives both, as QWidget deletes its children only after the
    // members are gone.
    std::unique_ptr<TProjectBillingMan> m_man;
    // Number of the picked project; it may outlast the name in the box, so read it through
    // Filter().
    QString m_proNo;
    platform::TdxTreeListView *m_view = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    std::unique_ptr<THeaderDocList<TProjectBillingMan, TProjectBilling, TProjectBillingFilter>> m_list;
};

void RegisterProjectBillingList();
void UnregisterProjectBillingList();

} // namespace senvara::finance
