#pragma once
// "报表汇总" (tab "汇总报表"): the catalogue of summary reports as a tree, the condition panel, and the chosen report
// previewed in the tab " 报表". A report runs on a double click, Enter, "查询", or once the focus has rested on it a
// moment (never once per step of keyboard navigation); while it runs the run's window (toolkit/LongRun.h) shows its
// progress and its "取消" stops it. The holders of "1697" maintain the catalogue through the tree's popup menu. The
// catalogue is read again each time the window is shown and whenever another user logs in.
#include "reports/summary/RptSumBase.h"
#include "shell/WorkspaceModule.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace senvara::settlement {
class TCategoryPopup;
}

namespace senvara::rptsum {

class TRunCancel;
class TSumRptCatalogue;
class TSumRptInfo;
class TSumRptInfoTable;

class TReportSummaryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TReportSummaryForm(QWidget *parent = nullptr);
    ~TReportSummaryForm() override;

    void SetWorkspace(shell::TDocumentMan *workspace) override;
    void ReloadModule() override;

    // The catalogue read again and the tree rebuilt (entries the user may not see left out).
    void LoadCatalogue();
    // Runs the focused entry; false when nothing ran (a heading, a refused condition, a class not built yet) or the
    // run was cancelled (the report tab then keeps what it showed before).
    bool RunFocused();
    bool Running() const { return m_running; }
    TRptSearchInfo ReadConditions() const;
    // The tree item of the entry of that name (nullptr when not shown).
    QTreeWidgetItem *FindEntry(const QString &name) const;
    // Maintenance (the popup menu).
    void AddEntry(bool child);
    void AlterEntry();
    void DeleteEntry();
    void RestoreBuiltIns();
    void SetEntryRights();

    QTreeWidget *tlRptList = nullptr;
    QLineEdit *edtSearch = nullptr;
    QPushButton *btnSearchRec = nullptr; // "查找"
    QPushButton *btnRun = nullptr;       // "查询"
    QTabWidget *pcMain = nullptr;
    QWidget *tsReport = nullptr; // " 报表"
    QLabel *lblBusy = nullptr;
    QProgressBar *pbRun = nullptr; // shown while a report runs
    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *ckbDate = nullptr;
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QPushButton *btnMatStaff = nullptr;
    QLineEdit *edtSite = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QPushButton *btnDepartment = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnResType = nullptr;             // drops the category tree down
    settlement::TCategoryPopup *m_types = nullptr; // the category tree below "材料类别："
    QComboBox *cbbTypeLevel = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QMenu *pmRptList = nullptr;
    QTimer *tmRun = nullptr; // the run after the focus has rested

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildTree();
    // The window while a report runs: progress shown, the catalogue and the conditions held still.
    void ShowRunning(bool running);
    void ClearConditions();
    void Search();
    void PickProject();
    std::unique_ptr<TRptSumBase> CreateReportObject(const QString &id);
    QString FocusedId() const;
    // The record of the focused entry; a hint and nullptr when none is focused.
    TSumRptInfo *FocusedRecord();
    bool HoldsCatalogueRight() const;
    // The catalogue's manager acting with the logged-in user's rights.
    TSumRptCatalogue Catalogue() const;
    // The logged-in user's rights text ("" without a user).
    QString UserPermission() const;
    QString UserName() const;

    QString m_proNo, m_proId, m_supplierId;
    TRptSearchInfo m_info;
    std::unique_ptr<TSumRptInfoTable> m_table;
    std::map<QString, std::unique_ptr<TRptSumBase>> m_reports; // by entry identifier
    std::unique_ptr<platform::TDataSet> m_spare1, m_spare2;
    std::shared_ptr<TRunCancel> m_cancel; // shared with the running report, which may outlive the window's end
    QString m_lastSearch;
    bool m_running = false;
    bool m_loaded = false;
};

} // namespace senvara::rptsum
