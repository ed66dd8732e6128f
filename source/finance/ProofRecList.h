#pragma once
// "费用凭证管理" (tab "费用凭证列表"): the fee vouchers of the user's projects with the filter panel, new, changed
// and deleted vouchers (through the manager, ProofRecMan.h), and the same list as a modal picker of a voucher for
// the payment editor.
#include "finance/FinanceForms.h"
#include "finance/HeaderDocForm.h"
#include "finance/ProofRecMan.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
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

// Columns of tlProof, by position.
enum TProofColumn : int {
    pcID = 0, // hidden
    pcSeq,    // 序号
    pcState,  // 状态
    pcProject,
    pcFeeKind,
    pcRecNo,
    pcRecName,
    pcUnt,
    pcHandled,
    pcAmount,
    pcPaid,
    pcUnpaid, // 总金额 - 已付金额
    pcReqDate,
    pcPayDate,
    pcRemark,
    pcColumnCount
};

class TProofRecListForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    // pick: the picker mode (double-click hands the voucher over); without it the tab's list.
    using TPick = std::function<void(const TProofRec &voucher)>;
    TProofRecListForm(TFinanceMan &hub, TPick pick = {}, QWidget *parent = nullptr);
    ~TProofRecListForm() override;

    TProofRecMan &Man() const { return *m_man; }
    void ReloadModule() override;
    organisation::TRightsControlList *RightsList() override { return m_rights.get(); }
    bool LocateDocument(const QString &docNo) override;

    TProofRecFilter Filter() const;
    // The voucher of the focused row, nullptr when none.
    TProofRec *FocusedVoucher() const;
    // Lists what the filter admits; false (told) when the list cannot be read.
    bool LoadList(const TProofRecFilter &filter);

    QToolBar *tbrMain = nullptr;
    QAction *btnAdd = nullptr;
    QAction *btnAlter = nullptr;
    QAction *btnDelete = nullptr;
    QAction *btnPrint = nullptr; // the focused voucher on its template "费用凭证"
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtFeeKind = nullptr;
    QPushButton *btnFeeKind = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QCheckBox *ckReqDate = nullptr; // 申请日期
    QCheckBox *ckPayDate = nullptr; // 付款日期
    QDateEdit *dtpBegin = nullptr;  // 起始时间
    QDateEdit *dtpEnd = nullptr;    // 终止时间
    QPushButton *btnSearch = nullptr;
    platform::TdxTreeList *tlProof = nullptr;
    platform::TdxTreeListView *ProofView() const { return m_view; }

    void btnAddClick();
    void btnAlterClick();
    void btnDeleteClick();
    void btnSearchClick();
    void btnPrintClick();

private:
    void UpdateDateRange();
    void FillRow(platform::TdxTreeListNode *node, int row, const TProofRec &r);

    TFinanceMan &m_hub;
    std::unique_ptr<TProofRecMan> m_man;
    TPick m_pick;
    QString m_proNo;
    platform::TdxTreeListView *m_view = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    std::unique_ptr<THeaderDocList<TProofRecMan, TProofRec, TProofRecFilter>> m_list;
};

// The modal picker: a voucher list of its own; each double-clicked voucher goes to pick.
class TProofRecPickerForm : public QDialog {
    Q_OBJECT
public:
    TProofRecPickerForm(TFinanceMan &hub, TProofRecListForm::TPick pick, QWidget *parent = nullptr);
    TProofRecListForm *List() const { return m_list; }

private:
    TProofRecListForm *m_list = nullptr;
};

// The tab's form with its own manager (registered by title "费用凭证列表").
void RegisterProofRecList();
void UnregisterProofRecList();
// The voucher picker of the payment editor: every voucher listed modally, each double-clicked one handed to pick;
// true when one was.
bool PickProofRec(TFinanceMan &hub, const TProofRecListForm::TPick &pick, QWidget *owner = nullptr);

} // namespace senvara::finance
