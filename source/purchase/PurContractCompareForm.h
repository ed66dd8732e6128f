#pragma once
// The two windows over the project's purchase contracts, one form in two configurations:
//   "采购合同与入库对比" (TPurContractCompareForm): contracts by number, name, supplier and one date range, each
//     focused contract's lines beside the stock-in of its supplier;
//   "采购合同查询" (TPurContractSearchForm): contracts by number, paper number, text, name, supplier and dates
//     (a box each), with their totals, lines (page "材料明细") and text (page "合同内容").
// Both fill when shown and on "查询", print through "报表打印" and read through TPurContractCompareMan.
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "purchase/PurContractCompareMan.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::purchase {

class TPurContractQueryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TPurContractQueryForm(TContractQueryMode mode, QWidget *parent = nullptr);
    ~TPurContractQueryForm() override;

    TContractQueryMode Mode() const { return m_mode; }
    void SetManager(shell::TWorkspaceManager *manager) override;
    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override { lists << &m_rights; }
    TPurContractCompareMan *ContractMan() const { return m_man; }

    QLineEdit *edtContractNo = nullptr;
    QLineEdit *edtContractOrgNo = nullptr; // search form
    QLineEdit *edtContent = nullptr;       // search form
    QLineEdit *edtContractName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QCheckBox *ckbDate = nullptr;  // comparison form: both dates
    QCheckBox *chkBegin = nullptr; // search form
    QCheckBox *chkEnd = nullptr;   // search form
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearch = nullptr;
    QToolButton *mnuPrint = nullptr;
    QAction *actPrintContract = nullptr;
    QAction *actPrintList = nullptr;
    platform::TdxTreeListView *tlContractsView = nullptr;
    platform::TdxTreeListView *tlLinesView = nullptr;
    platform::TdxTreeList *tlContracts = nullptr;
    platform::TdxTreeList *tlLines = nullptr;
    QTabWidget *pgcLines = nullptr;       // search form: "材料明细" / "合同内容"
    QPlainTextEdit *memContent = nullptr; // search form

    // The filter as the fields stand.
    TContractFilter Filter() const;
    void Search();
    void ShowFocusedContract();
    void PickSupplier();
    void PrintContract();
    void PrintList();

private:
    QWidget *BuildSearchPanel();

    TContractQueryMode m_mode;
    TPurContractCompareMan *m_man = nullptr;
    organisation::TRightsControlList m_rights;
    document::TWithheldFigures m_figures;
    QString m_supplierId; // the supplier last picked with the button
};

class TPurContractCompareForm : public TPurContractQueryForm {
    Q_OBJECT
public:
    explicit TPurContractCompareForm(QWidget *parent = nullptr)
        : TPurContractQueryForm(TContractQueryMode::Compare, parent)
    {}
};

class TPurContractSearchForm : public TPurContractQueryForm {
    Q_OBJECT
public:
    explicit TPurContractSearchForm(QWidget *parent = nullptr)
        : TPurContractQueryForm(TContractQueryMode::Search, parent)
    {}
};

} // namespace senvara::purchase
