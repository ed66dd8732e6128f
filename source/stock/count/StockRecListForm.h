#pragma once
// "材料盘点单列表": the stored counts of every project, searched by number, project, counter and dates, with the
// lines of the focused count and the prints "盘点单" and "盘点单列表".
#include "shell/WorkspaceModule.h"

#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::count {

class TStockRecListForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TStockRecListForm(QWidget *parent = nullptr);
    ~TStockRecListForm() override;

    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;

    QLineEdit *edtCheckNo = nullptr;
    QLineEdit *edtPro = nullptr;
    QPushButton *btnItem = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QDateEdit *DateTimeSta = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QDateEdit *DateTimeEnd = nullptr;
    QLineEdit *edtWorkers = nullptr;
    QPushButton *btnCheckUser = nullptr;
    QPushButton *btnSearch = nullptr;
    QToolButton *mnuPrint = nullptr;
    QAction *btnStockCountRpt = nullptr;
    QAction *btnStockCountListRpt = nullptr;
    platform::TdxTreeList *tlStockRec = nullptr;
    platform::TdxTreeList *tlStockRecDetail = nullptr;

    void btnSearchClick();
    void PrintCount();
    void PrintList();

private:
    void ShowFocusedLines();

    platform::TdxTreeListView *m_listView = nullptr;
    platform::TdxTreeListView *m_lineView = nullptr;
    QString m_proNo; // the picked project
    std::unique_ptr<organisation::TRightsControlList> m_rights;
};

} // namespace senvara::count
