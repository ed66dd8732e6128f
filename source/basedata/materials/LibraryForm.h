#pragma once
// The window of a material library: the category tree on the left (with its toolbar and search), the
// material list on the right with a toolbar of its own, and a bottom panel. "材料管理" and "材料替换关系建立"
// are both built on it; each adds its material commands and binds its manager.
#include "basedata/organisation/RightsControl.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

class TLibraryMan;
class TMaterialsHub;

class TLibraryForm : public QDialog {
    Q_OBJECT
public:
    TLibraryForm(const QString &caption, const QString &objectName, QWidget *parent = nullptr);
    ~TLibraryForm() override;

    organisation::TRightsControlList &Rights() { return m_rights; }
    // The user's rights (empty: nobody logged in, nothing is disabled).
    std::function<QString()> UserRights;

    // Category toolbar.
    QToolBar *tbIndex = nullptr;
    QToolButton *mnuAddIndex = nullptr;
    QAction *btnAddIndex = nullptr;      // "增加节点"
    QAction *btnAddChildIndex = nullptr; // "增加子节点"
    QAction *btnAlterResIndex = nullptr; // "修改"
    QAction *btnDelResIndex = nullptr;   // "删除"
    QCheckBox *chkFilter = nullptr;      // "过滤"
    QCheckBox *ckbLoadChild = nullptr;   // "子项"
    QAction *btnResIndexUp = nullptr;
    QAction *btnResIndexDown = nullptr;
    QAction *btnLoadExcel = nullptr; // categories "导入Excel"
    platform::TdxTreeListView *tlResIndexView = nullptr;
    platform::TdxTreeList *tlResIndex = nullptr;
    QLineEdit *edtIndexFilter = nullptr;
    QAction *btnIndexSearch = nullptr; // "查询"
    // Material side.
    QToolBar *tbResource = nullptr;
    QLineEdit *edtFilter = nullptr;
    QAction *btnSearch = nullptr; // "查找"
    platform::TdxTreeListView *tlResourceView = nullptr;
    platform::TdxTreeList *tlResource = nullptr;
    QWidget *pnlBottom = nullptr;
    QVBoxLayout *BottomLayout() const { return m_bottomLayout; }

    // The steps of every showing: the tree read again, "过滤" ticked, the first category focused, rights.
    virtual void FormShow();
    // "删除" of a category after "确定删除？".
    void DeleteIndexClick();
    void IndexSearchClick();

protected:
    void Bind(TLibraryMan *man);
    // The search ("查找" after the text edit) and "导入Excel", "导出Excel" on the material toolbar.
    void AddFindAndExcel(QAction *&importRes, QAction *&exportRes);
    // The rights of the library windows ("400" ... "412-3"), the material controls given.
    void AddLibraryRights(QObject *addRes, QObject *copyAddRes, QObject *alterRes, QObject *delRes, QObject *disable,
                          QObject *enable, QObject *importRes, QObject *exportRes);
    // The supply pane's 新增, 修改 and 删除 put under the rights 412-1, 412-2 and 412-3 (registered without
    // controls until a window docks a pane).
    void GuardSupplyCommands(QObject *add, QObject *edit, QObject *remove);
    TLibraryMan *LibraryMan() const { return m_man; }
    // Runs a command (the action disabled while it runs); errors reach the user.
    void Run(QAction *action, const std::function<void()> &fn);
    bool Holds(const QString &code) const;
    void showEvent(QShowEvent *event) override;
    // The clerk comes back to the window: what other clerks saved meanwhile is read.
    bool event(QEvent *event) override;
    bool m_placed = false;
    // The rows of the material list painted: odd rows light blue, rows to attend to red (and yellow).
    virtual QColor RowColour(platform::TdxTreeListNode *node) const;

    organisation::TRightsControlList m_rights;

private:
    TLibraryMan *m_man = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    platform::TdxTreeListNode *m_searchNode = nullptr;
    QString m_searchText;
};

} // namespace senvara::materials
