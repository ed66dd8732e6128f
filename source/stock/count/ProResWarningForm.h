/*
 * Declares a page that hands its work to a bound manager and keeps just its widgets and a flag for
 * unsaved edits.
 */
#pragma once
// "材料警戒设置": the warning levels of the open project's materials (a thin form over TProResWarningMan).
#include "shell/WorkspaceModule.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::count {

class TProResWarningMan;

class TProResWarningForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TProResWarningForm(QWidget *parent = nullptr);
    ~TProResWarningForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    void ReloadModule() override;
    bool CanCloseModule() override;
    bool Modified() const { return m_modified; }

    // These pointers do not own what they point to: the constructor creates the widgets and
    // actions under Qt parents.
    QCheckBox *ckbWarnFilter = nullptr;
    QLineEdit *edtSearch = nullptr;
    QAction *btnSearch = nullptr;
    QAction *btnSave = nullptr;
    platform::TdxTreeListView *tlProResListView = nullptr;
    platform::TdxTreeList *tlProResList = nullptr;

    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Null until SetManager receives a TProResWarningMan.
    TProResWarningMan *m_man = nullptr;
    QToolBar *m_toolbar = nullptr;
    // Set by edits in the grid, cleared by a reload or a successful save.
    bool m_modified = false;
};

} // namespace senvara::count
