#pragma once
// "材料盘点单列表": the stored counts of every project, searched by number, project, counter and dates, with the
// lines of the focused count and the prints "盘点单" and "盘点单列表". Below the list, "新增盘点单" and "修改盘点单"
// (also a double-click on a count) take the user to the count form ("材料盘点单") with a new count or the count
// chosen here being altered; "删除盘点单" deletes the count chosen here through the count form's deletion.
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

class TStockCountForm;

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
    QPushButton *btnNewRec = nullptr;      // 新增盘点单
    QPushButton *btnNewAlter = nullptr;    // 修改盘点单
    QPushButton *btnDelStockRec = nullptr; // 删除盘点单
    QToolButton *mnuPrint = nullptr;
    QAction *btnStockCountRpt = nullptr;
    QAction *btnStockCountListRpt = nullptr;
    platform::TdxTreeList *tlStockRec = nullptr;
    platform::TdxTreeList *tlStockRecDetail = nullptr;

    void btnSearchClick();
    void PrintCount();
    void PrintList();
    void NewCount();
    void AlterCount();
    void DeleteCount();

private:
    void ShowFocusedLines();
    // The number of the count focused in the list; "" with "请先选中一张单据！" when none is.
    QString ChosenCount() const;
    // The count form, its tab opened (every pending edit settled first); nullptr when it did not open.
    TStockCountForm *OpenCountForm();
    // The count shown in the count form; false (the user told, the list read again when it is gone) when not.
    bool ShowInCountForm(TStockCountForm *form, const QString &number);

    platform::TdxTreeListView *m_listView = nullptr;
    platform::TdxTreeListView *m_lineView = nullptr;
    QString m_proNo; // the picked project
    std::unique_ptr<organisation::TRightsControlList> m_rights;
};

} // namespace senvara::count
