#pragma once
// "机械设备管理": the machinery register's window, in the tab of that title (其他管理 -> 机械管理). Its first page
// lists every machine and, below, the use, repair, depreciation, other-fee and fuel records of the focused machine
// on five pages (only the page shown is read, for the machine focused when it is shown); the two other pages are
// the summaries " 机械设备使用汇总" and " 机械设备数量汇总 ", run with "查询". Every list exports to Excel and prints.
// Machines and records are added and changed through their dialogs (JXRecordDlg.h) and deleted after "确定删除？";
// a machine goes with all its records. The window needs no open project.
#include "lease/machinery/JXKinds.h"
#include "shell/WorkspaceModule.h"

#include <map>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::organisation {
class TRightsControlList;
}
namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::machinery {

class TJXInfo;
class TJXMan;
class TJXRecordPage;

class TJXManForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TJXManForm(QWidget *parent = nullptr);
    ~TJXManForm() override;

    TJXMan *JXManager() const;
    // Every activation of the tab: the rights of the user applied, the machines read afresh, the use page shown
    // for the first machine.
    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;

    // The machine list's operations.
    void LoadMachines();
    void EditMachine(bool isNew);
    bool DeleteMachine();
    // A record page's operations (kind Use ... Fuel).
    void LoadRecords(TJXKind kind, const QString &machineNumber);
    void EditRecord(TJXKind kind, bool isNew);
    bool DeleteRecord(TJXKind kind);
    // The focused machine changed, or another record page is shown: the shown page is read for the focused machine.
    void ShowFocusedMachine();
    // 导出Excel and 打印 of a list (kind Machine: the machine list).
    void ExportList(TJXKind kind);
    void PrintList(TJXKind kind);
    // The summaries: 查询, 导出Excel and 打印 of each.
    void btnSearchClick();
    void LoadQuantitySummary();
    void PrintUsageSummary();
    void PrintQuantitySummary();

    TJXRecordPage *Page(TJXKind kind) const;
    TJXInfo *FocusedMachine() const;

    QTabWidget *pgcClient = nullptr; // the three pages
    QTabWidget *pgcBottom = nullptr; // the five record pages
    platform::TdxTreeList *tlJXList = nullptr;
    // the usage summary
    QLineEdit *edtJXNum = nullptr;
    QLineEdit *edtJXName = nullptr;
    QLineEdit *edtProNo = nullptr;
    QPushButton *btnProNo = nullptr;
    QComboBox *cbbSource = nullptr;
    QComboBox *cbbState = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *Button1 = nullptr; // 导出Excel
    QPushButton *btnPrintSum = nullptr;
    platform::TdxTreeList *tlSumList = nullptr;
    platform::TdxTreeListView *SumView = nullptr;
    // the quantity summary
    QLineEdit *edtJXName1 = nullptr;
    QPushButton *btnSearch1 = nullptr;
    QPushButton *Button2 = nullptr; // 导出Excel
    QPushButton *btnPrintTotal = nullptr;
    platform::TdxTreeList *tlJXTotal = nullptr;
    platform::TdxTreeListView *TotalView = nullptr;

private:
    QWidget *NewUsagePage();
    QWidget *NewQuantityPage();
    void SetUpRights();
    void ShowSummary(platform::TdxTreeList *grid, const QList<TJXColumn> &columns,
                     std::unique_ptr<platform::TDataSet> rows);

    std::map<TJXKind, TJXRecordPage *> m_pages;
    settlement::TPickedBox *m_project = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    bool m_reloading = false;
};

} // namespace senvara::machinery
