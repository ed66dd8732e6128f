#pragma once
// "其它费用" (tab "其他费用管理"): the fees of every project with what was paid of them, the query panel, "新增",
// "修改", "删除", "刷新" and "导出Excel". A second instance in TOtherFeePickerDlg is finance's list of unpaid fees:
// read-only, a double-clicked fee goes to the payment's callback and the list stays open for the next one.
#include "projectcost/OtherFeeStore.h"
#include "shell/WorkspaceModule.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QAction;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::projectcost {

class TOtherFeeMan;

class TOtherFeeForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TOtherFeeForm(QWidget *parent = nullptr);
    ~TOtherFeeForm() override;

    // Binds the manager and makes this form's grid its grid.
    void SetManager(shell::TWorkspaceManager *manager) override;
    TOtherFeeMan *FeeManager() const;
    // The drop-downs of kinds and payees afresh, then every fee listed (only unpaid ones in the picker).
    void ReloadModule() override;
    // Picker use: a callback makes the form read-only and hands it the double-clicked fee.
    void SetPickCallback(std::function<void(TOtherFee *fee)> pick);
    bool IsPicker() const { return bool(m_pick); }
    // The panel's criteria as they stand.
    TOtherFeeSearch SearchRec() const;

    void btnAddLaborClick();
    void btnAlterLaborClick();
    void btnDelLaborClick();
    void btnRefreshClick();
    void btnSearchClick();
    void btnHandledClick();
    void btnExportExcelClick();
    void tlOtherFeeDblClick();

    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtFeeName = nullptr;
    QComboBox *cbbKind = nullptr;
    QComboBox *cbbPayee = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QCheckBox *cbDate = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    QToolBar *tbFee = nullptr;
    QAction *btnAddLabor = nullptr;   // "新增"
    QAction *btnAlterLabor = nullptr; // "修改"
    QAction *btnDelLabor = nullptr;   // "删除"
    QAction *btnRefresh = nullptr;    // "刷新"
    platform::TdxTreeList *tlOtherFee = nullptr;
    platform::TdxTreeListView *OtherFeeView() const { return m_view; }

private:
    // the standard grid set-up, then the fee amounts in cents
    void PrepareGrid();

    platform::TdxTreeListView *m_view = nullptr;
    settlement::TPickedBox *m_project = nullptr;
    settlement::TPickedBox *m_handler = nullptr;
    std::function<void(TOtherFee *fee)> m_pick;
};

// Finance's modal list of unpaid fees: a TOtherFeeForm in picker use.
class TOtherFeePickerDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOtherFeePickerDlg(QWidget *parent = nullptr);
    TOtherFeeForm *Form() const { return m_form; }

private:
    TOtherFeeForm *m_form = nullptr;
};

// The manager's RunPicker: the picker window (made on first use) bound to the manager, reloaded and shown modally.
void RunOtherFeePicker(TOtherFeeMan &man, const std::function<void(QObject *picked, QObject *payManager)> &pick,
                       QObject *payManager);

} // namespace senvara::projectcost
