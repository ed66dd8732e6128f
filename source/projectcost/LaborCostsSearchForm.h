#pragma once
// "人工成本查询": the labour items of a project, of every project or of a period, found by project, name and dates,
// with the work records of the focused item below. It shows and changes nothing: no toolbar, and a double-click
// edits nothing (the manager's query mode).
#include "shell/WorkspaceModule.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::projectcost {

class TLaborCostsMan;
struct TLaborItemFilter;

class TLaborCostsSearchForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TLaborCostsSearchForm(QWidget *parent = nullptr);

    // Binds the form's two grids to the manager and enters query mode; lists nothing.
    void ReloadModule() override;

    // The criteria as the boxes give them now: the picked project while its box is not blank (typing over the
    // name names no project), the name, and the dates while 时间 is ticked.
    TLaborItemFilter Filter() const;
    // "查询": the items the criteria select, the first one focused with its work records. A project box whose
    // text names no picked project finds nothing.
    void Search();

    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QLineEdit *edtItemName = nullptr;
    QCheckBox *cbDate = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QPushButton *btnSearch = nullptr;
    platform::TdxTreeList *tlLaborList = nullptr;
    platform::TdxTreeList *tlLaborDetail = nullptr;

protected:
    // Each time the tab is opened: the period of the last month, unticked, and the open project.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TLaborCostsMan *LaborMan() const;

    settlement::TPickedBox *m_project = nullptr;
    platform::TdxTreeListView *m_itemView = nullptr;
    platform::TdxTreeListView *m_detailView = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_opening = true; // the next show opens the tab
};

} // namespace senvara::projectcost
