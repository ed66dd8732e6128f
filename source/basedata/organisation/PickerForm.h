#pragma once
// The picker dialogs of the registers (employees, departments, suppliers, buyers): a category tree on the left
// (hidden when a register has none), the matching entries on the right, a box for typed initial letters, and
// "确定" / "取消". A picker is this dialog configured by its register: the columns, how entries are listed for
// a typed text or a category, and its own toolbar buttons.
#include "DB/Engine/IoTable.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TTreePickerForm : public QDialog {
    Q_OBJECT
public:
    // withTree false: the list alone.
    TTreePickerForm(const QString &caption, bool withTree, QWidget *parent = nullptr);
    ~TTreePickerForm() override;

    QToolBar *tbTools = nullptr;
    QLabel *lblFilter = nullptr; // "查询(首字母)："
    QLineEdit *edtFilter = nullptr;
    platform::TdxTreeListView *tlTreeView = nullptr;
    platform::TdxTreeList *tlTree = nullptr;
    platform::TdxTreeListView *tlListView = nullptr;
    platform::TdxTreeList *tlList = nullptr;
    QPushButton *btnOK = nullptr;     // "确定"
    QPushButton *btnCancel = nullptr; // "取消"

    // The entries for a typed text (trimmed) and for a focused category.
    std::function<void(const QString &text, db::TIoObjectArray &list)> ListByText;
    std::function<void(platform::TdxTreeListNode *category, db::TIoObjectArray &list)> ListByCategory;
    // Fills a row of the list for an entry (the row's record is set by the form).
    std::function<void(platform::TdxTreeListNode *row, db::TIoObject *record)> FillRow;
    // Fills the category tree from the register's (opened) tables; reads the register's tables again.
    std::function<void(platform::TdxTreeList *tree)> FillTree;
    std::function<void()> ReopenTables;
    // Whether the register's tables are out of date (a save changed it since they were read): every showing asks,
    // and reopens them first when they are.
    std::function<bool()> TablesOutOfDate;
    // "确定" without a focused row: "请选择一行!" when set; otherwise the dialog closes with no entry.
    bool RequireRow = false;

    // The category tree (fully expanded) and the entries for the filter box's text; run on every showing.
    void ShowLists();
    // "刷新" (button disabled and hourglass meanwhile): the tables are read again, then both lists.
    void RefreshLists(QAction *button);
    // Runs work that may read the register's tables again (a maintenance form), then rebuilds both lists with
    // an empty filter text.
    void RebuildAfter(const std::function<void()> &work);

    // Gives the first (name) columns of the tree and the list the width of their views; called once the
    // columns are made.
    void FitNameColumns();
    // Lists the entries for the filter box's text; for the focused category.
    void ListText();
    void ListCategory();
    void ShowRecords(const db::TIoObjectArray &records);
    // The focused row's entry (none when no row is focused).
    db::TIoObject *FocusedRecord() const;
    template <class T>
    T *FocusedAs() const
    {
        return qobject_cast<T *>(FocusedRecord());
    }
    void btnOKClick();
    // A double click on a row of the list closes with OK.
    void tlListDblClick();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace senvara::organisation
