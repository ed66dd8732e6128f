#pragma once
// One list of the machinery ledger with its commands ("增加", "修改", "删除", "导出Excel", "打印"), built from the
// kind's row (JXKinds.h): the machine list, and each of the five record pages below it. Each row of the grid
// carries its record (owned by the manager's table object of the kind).
#include "lease/machinery/JXKinds.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QAction;
class QToolBar;

namespace senvara::db {
class TIoObject;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::machinery {

class TJXRecordPage : public QWidget {
    Q_OBJECT
public:
    explicit TJXRecordPage(TJXKind kind, QWidget *parent = nullptr);
    ~TJXRecordPage() override;

    TJXKind Kind() const { return m_kind; }
    platform::TdxTreeList *Grid() const { return m_grid; }
    platform::TdxTreeListView *View() const { return m_view; }

    // The rows of the records in the order given (projectNames: number -> name), the grid set up afresh.
    void Show(const QList<db::TIoObject *> &records, const QHash<QString, QString> &projectNames);
    void Clear();
    // A row for the record at the end, and a row filled again from its record.
    platform::TdxTreeListNode *Append(db::TIoObject *record, const QHash<QString, QString> &projectNames);
    void Refill(platform::TdxTreeListNode *node, const QHash<QString, QString> &projectNames);
    // The record of the focused row (nullptr when none).
    db::TIoObject *FocusedRecord() const;
    // Removes the focused row and focuses the next one (the previous one for the last row).
    void RemoveFocused();
    // The project numbers the records name.
    static QStringList ProjectsOf(const QList<db::TIoObject *> &records);

    QToolBar *Commands = nullptr;
    QAction *AddCommand = nullptr;
    QAction *AlterCommand = nullptr;
    QAction *DeleteCommand = nullptr;
    QAction *ExportCommand = nullptr;
    QAction *PrintCommand = nullptr;

private:
    void Fill(platform::TdxTreeListNode *node, db::TIoObject *record, const QHash<QString, QString> &projectNames);

    TJXKind m_kind;
    QHash<const char *, int> m_names; // where the columns are among the records' properties
    platform::TdxTreeListView *m_view = nullptr;
    platform::TdxTreeList *m_grid = nullptr;
};

} // namespace senvara::machinery
