#pragma once
// Depots: the depot table opened with the logged-in user's browse condition, the depot grid of the depot form,
// and new, change, delete and browse list of a depot.
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationHub.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SearchFilter.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::organisation {

class TSysUser;

// Columns of the depot grid.
enum TLibColumn {
    lcLibNo = 0, // "编号"
    lcName,      // "名称"
    lcWorkers,   // "负责人"
    lcTel,       // "电话"
    lcAddress,   // "地点"
    lcRemark,    // "备注"
    lcRights,    // "浏览权限" (with a button)
};

// The columns of a depot grid (see TLibColumn).
void SetupDepotGrid(platform::TdxTreeList &grid);

// The depots a user may browse: an empty or NULL list, or a list naming the user as a whole entry ("name;" at
// the start or after ";"), ordered by number. Without a user name: every depot.
toolkit::TSqlFilter DepotBrowseCondition(const QString &userName);

// What uses a depot, by kind ("工程", "库存", "单据") with the number of rows naming its number.
struct TDepotUse {
    QString Kind;
    int Rows = 0;
};
// The rows of this database that name the depot number: projects (default depot), stock and journal rows,
// and document headers and lines of every module. Only tables and columns the database has are asked, each
// with the number bound. A query that cannot run raises EDatabaseError. Empty: nothing uses the depot.
QList<TDepotUse> DepotUsage(db::TIntfDbOp &db, const QString &libNo);
// "工程 1 个、库存记录 3 条": the uses in words.
QString DepotUsageText(const QList<TDepotUse> &uses);

class TLibMan : public QObject {
    Q_OBJECT
public:
    explicit TLibMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TLibMan() override;

    TOrganisationHub *Hub() const { return m_hub; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }

    // ---- the table ----
    // A new table (the previous one is freed) with the browse condition of the logged-in user.
    bool OpenDepotsTable();
    TLibInfoTable *DepotsTable() const { return m_table.get(); }
    // The depot with that number in the loaded table (opened first when none is); none for a blank number.
    TLibInfo *FindDepot(const QString &libNo);
    // True while the loaded table is the one of every depot (LoadAllDepots).
    bool AllDepotsLoaded() const { return m_allLoaded; }

    // ---- the grid ----
    void SetDepotGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *DepotGrid() const { return m_grid; }
    // Fills the grid from the loaded table (opened with the browse condition first when none is loaded, and
    // when the loaded one is the table of every depot); no new query while the browse table is loaded.
    void LoadDepots();
    // Replaces the table by one of every depot (no browse condition) and fills the grid from it.
    void LoadAllDepots();
    // Fills the grid with the loaded depots that match the condition in the database.
    void LoadDepotsWhere(const toolkit::TSqlFilter &condition);
    // "查询": the condition dialog over number, name, keeper, telephone and location.
    void SearchDepots();
    void FillDepotRow(platform::TdxTreeListNode *row, TLibInfo *depot);
    TLibInfo *FocusedDepot() const;

    // ---- commands ----
    // The depot dialog for a new depot; the saved depot (with a grid row when addRow), or none when cancelled
    // or not saved.
    TLibInfo *NewDepot(bool addRow);
    // The depot dialog for the focused row's depot.
    void EditDepot();
    // False (after saying what uses it) when a project, a stock row or a document names the depot: deleting
    // it would leave them pointing at a depot that no longer exists. A check that cannot run refuses too.
    bool CheckDepotUnused(const TLibInfo *depot);
    // Deletes the focused row's depot unless it is in use (the caller has asked "确定删除？"). The check is made
    // again inside the deletion's transaction, after the depot's row is held against the saves that name it.
    void DeleteDepot();
    // The browse list of the focused row's depot, chosen in the user picker.
    void EditDepotRights();

    TSysUser *LoggedInUser() const;
    // The employee picker of the hub for the keeper field.
    bool PickEmployeeName(QString &name);
    bool HasEmployeePicker() const { return m_hub && m_hub->HasEmployeePicker(); }

private:
    bool EnsureTable();
    // A log row under the logged-in user: number, action and the user's display name.
    void WriteDepotLog(const QString &libNo, const QString &action);

    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    std::unique_ptr<TLibInfoTable> m_table;
    QPointer<platform::TdxTreeList> m_grid;
    bool m_allLoaded = false;
};

// ---- "新建仓库" ----
class TNewDepotForm : public QDialog {
    Q_OBJECT
public:
    TNewDepotForm(TLibMan *man, TLibInfoTable *table, QWidget *parent = nullptr);
    QLineEdit *edtLibNo = nullptr;      // "仓库编号*："
    QLineEdit *edtName = nullptr;       // "仓库名称*："
    QLineEdit *edtWorkers = nullptr;    // "  负 责 人：" (filled by the button beside it)
    QPushButton *btnWorkers = nullptr;  // the employee picker; hidden while the program has no employee register
    QLabel *lblWorkersHint = nullptr;   // where employees come from (with the picker)
    QLineEdit *edtAddress = nullptr;    // "仓库地点："
    QLineEdit *edtTel = nullptr;        // "仓库电话："
    QPlainTextEdit *mmRemark = nullptr; // "仓库备注："
    QPushButton *btnOk = nullptr;       // "确定"
    QPushButton *btnCancel = nullptr;   // "取消"

    // Shows a depot being changed (its number cannot be changed).
    void ShowDepot(const TLibInfo &depot);
    void btnWorkersClick();
    // Number and name must be given, and the number must not be another depot's.
    void btnOkClick();

private:
    TLibMan *m_man;
    TLibInfoTable *m_table;
    QString m_id; // the depot being changed
};

// The depot dialog: a new depot of the table (depot none) or a change of the given one. On OK the depot holds the
// trimmed texts (a new one is created in the table, not yet saved) and the result is true; on cancel nothing
// changes. False without a table.
bool ShowDepotDialog(TLibMan *man, TLibInfoTable *table, TLibInfo *&depot, QWidget *parent = nullptr);

} // namespace senvara::organisation
