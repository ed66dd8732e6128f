#pragma once
// "快速录入数据": the quick-entry worksheet docked in its tab (the workspace's form slot, bound to the workspace
// itself; no open project is needed, each sheet names its own). A thin form over TQuickDataMan: the sheet list
// on the left, the sheet's header with its commands, and three pages: " 单据明细 " (the rows grid with its
// toolbar and the docked material picker), "操作说明" and "查询错误" (the documents of a project that nothing
// names, listed and deleted). The form asks the user's questions and shows the messages; the rules are the
// manager's.
#include "document/FigureRights.h"
#include "exchange/QuickDataMan.h"
#include "shell/WorkspaceModule.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::materials {
class TDockedPicker;
struct TResRec;
} // namespace senvara::materials
namespace senvara::toolkit {
class TLongRun;
class TProcessDialog;
} // namespace senvara::toolkit

namespace senvara::exchange {

class TQuickDataEntryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TQuickDataEntryForm(QWidget *parent = nullptr);
    ~TQuickDataEntryForm() override;

    void SetWorkspace(shell::TDocumentMan *workspace) override;
    void ReloadModule() override;
    bool CanCloseModule() override;
    shell::TEditStatus EditStatus() const override;
    TQuickDataMan *Man() const { return m_man; }

    // ---- the sheet list ----
    platform::TdxTreeListView *tlRecListView = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    QMenu *ppmRecList = nullptr;
    QAction *mnuDelRec = nullptr; // 删除单据

    // ---- the header ----
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QDateEdit *dtpRegDate = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtRecName = nullptr;
    QPushButton *btnNew = nullptr;    // 新增单据
    QPushButton *btnAlter = nullptr;  // 修改单据
    QPushButton *btnSave = nullptr;   // 保存单据
    QPushButton *btnCancel = nullptr; // 取消单据
    QPushButton *btnSCDJ = nullptr;   // 生成业务单据
    QCheckBox *ckbDateGroup = nullptr;
    QCheckBox *ckbPP = nullptr;
    QCheckBox *cbLike = nullptr;
    QCheckBox *ckbQty = nullptr;
    QPushButton *btnLoadRes = nullptr;      // 对应材料
    QPushButton *btnLoadSupplier = nullptr; // 对应供应商

    // ---- the pages ----
    QTabWidget *NxPageControl1 = nullptr;
    QToolBar *tbRows = nullptr;
    QAction *btnAddRes1 = nullptr;       // 增加行
    QAction *btnAddCopyRes = nullptr;    // 新增复制行
    QAction *btnInsertCopyRes = nullptr; // 插入复制行
    QAction *btnDelRes1 = nullptr;       // 删除行
    QAction *btnResDirect = nullptr;     // 材料指引
    QAction *btnLoadResExcel = nullptr;  // 导入Excel
    QAction *btnExportExcel = nullptr;   // 导出Excel
    QAction *TBXItem1 = nullptr;         // 删除对应业务单据
    QAction *TBXItem3 = nullptr;         // 修改日期
    QLineEdit *edtDate = nullptr;
    platform::TdxTreeListView *tlDataView = nullptr;
    platform::TdxTreeList *tlData = nullptr;
    QWidget *pnlBottom = nullptr; // the docked material picker
    QLineEdit *Edit1 = nullptr;   // 查询错误: 项目名称
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr; // 查询
    QPushButton *Button2 = nullptr; // 删除
    platform::TdxTreeListView *DBGrid1View = nullptr;
    platform::TdxTreeList *DBGrid1 = nullptr;

    // ---- commands (the buttons call these) ----
    void NewSheet();
    void AlterSheet();
    void SaveSheet();
    void CancelSheet();
    void DeleteSheet();
    void GenerateDocuments();
    void RemoveGeneratedDocuments();
    void ImportRows();
    void MatchMaterials();
    void MatchSuppliers();
    void ShiftDates();
    void QueryErrors();
    void DeleteErrors();
    void ShowMaterialGuide();
    // Materials chosen in the docked picker or the library window: the first into the focused row, each further
    // one into a copy of it.
    void OnMaterialsChosen(const QList<materials::TResRec> &materials);
    // The progress window of the run under way (nullptr between runs).
    toolkit::TProcessDialog *Progress() const;

private:
    bool Editing() const;
    void BuildHeader(QWidget *host);
    void BuildHelpBoxes(QWidget *host, QHBoxLayout *row);
    void BuildRowsPage(QWidget *host);
    void BuildErrorsPage(QWidget *host);
    void BuildGridHooks();
    void SetEditState(int state);
    void ShowHeader();
    void ReadHeader();
    void SheetChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    void DockPicker();
    void PickIntoColumn(int column);
    void EnterKey();
    TQuickRunHooks RunHooks(toolkit::TLongRun &run, const QString &info);
    // A run over the documents as every long run goes (toolkit/LongRun.h): its window modal to the whole program,
    // nothing else started while it goes. cancellable: the run stops between its steps on 取消 (a run that is one
    // transaction cannot).
    TQuickRunResult RunWithProgress(const QString &title, const QString &info, bool cancellable,
                                    const std::function<TQuickRunResult(const TQuickRunHooks &)> &run);
    // done: nothing failed; partly: some groups failed; failed: every group failed.
    void ShowRunResult(const TQuickRunResult &result, const QString &done, const QString &partly,
                       const QString &failed);
    void Report(const document::TDocResult &r);

    TQuickDataMan *m_man = nullptr;
    std::unique_ptr<materials::TDockedPicker> m_picker;
    // 单价 and 金额 of the rows are the prices and amounts of every document a row makes: withheld while the user's
    // rights withhold them on any of those documents' forms
    document::TWithheldFigures m_figures;
    QString UserRights() const;
    toolkit::TLongRun *m_run = nullptr;
    QString m_errorProNo;
    bool m_saving = false;
    bool m_changingSheet = false;
};

} // namespace senvara::exchange
