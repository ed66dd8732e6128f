#pragma once
// "项目信息": the project list (the window in which the user opens a project, and the project picker of other
// modules), and the project dialog "新建项目".
#include "basedata/organisation/RightsControl.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TItemInfoMan;
class TProjectInfo;
class TProjectInfoTable;

// ---- "新建项目" ----
class TNewItemForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewItemForm(TItemInfoMan *man, QWidget *parent = nullptr);

    QLineEdit *edtProNo = nullptr;  // "项目编号"
    QLineEdit *edtName = nullptr;   // "项目名称"
    QLineEdit *edtRecNo = nullptr;  // "单号前缀"
    QComboBox *cbResSpec = nullptr; // "材料库": "", "建筑", "装饰", "安装"
    QLineEdit *edtLib = nullptr;    // "所属仓库" (the depot's name; filled by the button beside it)
    QPushButton *btnLib = nullptr;
    QDateEdit *dtpBegin = nullptr;      // "开工日期"
    QDateEdit *dtpEnd = nullptr;        // "竣工日期"
    QLineEdit *edtProKind = nullptr;    // "工程类型"
    QLineEdit *edtManager = nullptr;    // "项目经理"
    QLineEdit *edtArea = nullptr;       // "建筑面积"
    QLineEdit *edtTel = nullptr;        // "工地电话"
    QLineEdit *edtBuildUnit = nullptr;  // "建设单位"
    QLineEdit *edtSuperUnit = nullptr;  // "监理单位"
    QLineEdit *edtLocation = nullptr;   // "建设地点"
    QPlainTextEdit *mmRemark = nullptr; // "项目备注"
    QPushButton *btnOk = nullptr;       // "确定"
    QPushButton *btnCancel = nullptr;   // "取消"

    // A new project: the number is proposed as "XM" + the server's date and time "yyyyMMddHHmm".
    void PresetNewProject();
    // An existing project (its number cannot be changed).
    void ShowProject(const TProjectInfo &project);
    // The depot's number behind the depot field.
    QString LibNo() const { return m_libNo; }

    // Leaving the name with an empty prefix: the prefix becomes the first 6 initial letters of the name.
    void edtNameExit();
    // The depot picker; cancelled, the depot field is emptied.
    void btnLibClick();
    // Number, name, prefix and depot must be given; a new project's number and prefix must be unused.
    void btnOkClick();
    // The information items of the dialog: those of the template file, then the dialog's items in their order.
    QByteArray InfoBytes() const;
    // Copies the dialog into the project, with the information items given.
    void ApplyTo(TProjectInfo &project, const QByteArray &info) const;

private:
    TItemInfoMan *m_man;
    bool m_isNew = true;
    QString m_libNo;
};

// The project dialog: a new project of the table (project none) or a change of the given one. On OK the project
// holds the dialog's values (a new one is created in the table, not yet saved) and the result is true; on cancel
// nothing changes. False without a table.
bool ShowProjectDialog(TProjectInfoTable *table, TProjectInfo *&project, TItemInfoMan *man, QWidget *parent = nullptr);

// ---- "项目信息" ----
class TItemInfoForm : public QDialog {
    Q_OBJECT
public:
    // Modes: open a project, pick one, pick one from every project (browse lists not applied).
    enum { omOpen = 0, omPick = 1, omPickAll = 2 };

    explicit TItemInfoForm(QWidget *parent = nullptr);
    ~TItemInfoForm() override;

    // Binds the manager and hands it the project tree and the information grid.
    void SetItemInfoMan(TItemInfoMan *man);
    TItemInfoMan *ItemInfoMan() const { return m_man; }
    void SetOpenMode(int mode);
    int OpenMode() const { return m_mode; }
    // The project picked in modes 1 and 2 (none before); valid until the list is shown again.
    TProjectInfo *PickedProject() const { return m_picked; }
    // Which projects a pick may take (pick modes; none: every project). A project it refuses is still shown when
    // projects below it are (its row greyed), but picking it says why and keeps the list open. Cleared when the
    // list goes back to mode 0.
    using TPickFilter = std::function<bool(const TProjectInfo &project)>;
    void SetPickFilter(TPickFilter filter) { m_pickFilter = std::move(filter); }
    bool Pickable(const TProjectInfo *project) const;
    TRightsControlList &Rights() { return m_rights; }
    // True while the browse list shown on "项目权限控制" has unsaved ticks.
    bool RightsChanged() const { return m_rightsChanged; }
    bool InfoPanelVisible() const;

    // Left side.
    QLineEdit *edtSearch = nullptr;
    QPushButton *btnSearch = nullptr; // "查找"
    QToolButton *btnAdd = nullptr;    // "增加" drop-down
    QAction *actAdd = nullptr;        // "增加"
    QAction *actAddChild = nullptr;   // "增加子节点"
    QPushButton *btnEdit = nullptr;   // "修改"
    QPushButton *btnDelete = nullptr; // "删除"
    QPushButton *btnPurge = nullptr;  // "清空已删"
    QPushButton *btnRights = nullptr; // "项目浏览权限"
    QPushButton *btnInfo = nullptr;   // "项目信息>>"
    platform::TdxTreeListView *tlItemInfoView = nullptr;
    platform::TdxTreeList *tlItemInfo = nullptr;
    QMenu *pmTree = nullptr; // "上移", "下移"
    QAction *mnuUp = nullptr;
    QAction *mnuDown = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnOpen = nullptr;   // "打开" (mode 0)
    QPushButton *btnPick = nullptr;   // "确定" (pick modes): takes the focused project, as a double click does
    QPushButton *btnCancel = nullptr; // "取消"
    // Right side.
    QWidget *pnlRight = nullptr;
    QTabWidget *pcRight = nullptr; // "项目信息", "项目权限控制"
    QWidget *tsInfo = nullptr;
    QWidget *tsRights = nullptr;
    platform::TdxTreeListView *tlInfoView = nullptr;
    platform::TdxTreeList *tlInfo = nullptr; // "名称", "值"
    QMenu *pmInfo = nullptr;                 // "增加", "删除", "存为默认模板"
    QAction *mnuInfoAdd = nullptr;
    QAction *mnuInfoDelete = nullptr;
    QAction *mnuInfoTemplate = nullptr;
    platform::TdxTreeListView *tlUsersView = nullptr;
    platform::TdxTreeList *tlUsers = nullptr; // "用户名称", "勾选", hidden user name
    QPushButton *btnSaveRights = nullptr;     // "保存"

    void FormShow();
    void btnOpenClick();
    void btnPickClick();
    void btnAddClick();
    void btnAddChildClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnPurgeClick();
    void btnSearchClick();
    void btnInfoClick();
    void btnRightsClick();
    void btnSaveRightsClick();
    void MoveClick(bool up);
    void tlItemInfoDblClick();
    void InfoAddClick();
    void InfoDeleteClick();
    void InfoTemplateClick();
    // A node dragged from the tree onto another node or onto empty space (target none).
    void TreeDragDrop(platform::TdxTreeListNode *node, platform::TdxTreeListNode *target);
    // Whether dragging projects is allowed (right 206).
    bool CanDragProjects() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FocusChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    void ShowNodeInfo(platform::TdxTreeListNode *node);
    void LoadUsers();
    void TickUsers(const QString &browseList);
    QString TickedBrowseList() const;
    bool SaveRights(TProjectInfo *project);

    TItemInfoMan *m_man = nullptr;
    int m_mode = omOpen;
    TProjectInfo *m_picked = nullptr;
    TPickFilter m_pickFilter;
    TRightsControlList m_rights;
    bool m_rightsChanged = false;
    bool m_refocusing = false;
    int m_leftWidth = 0;
};

} // namespace senvara::organisation
