#pragma once
// Departments and employees: the department tree and the employee grid of "员工管理", the rules of adding,
// changing, deleting, disabling and moving them, dragging, the Excel import, the lists of the pickers and the
// fingerprint template of an employee. No widgets: the grids are the headless tree-list grids of the form.
#include "DB/Engine/ChangeCounts.h"
#include "basedata/organisation/CategoryTree.h"
#include "basedata/organisation/EmployeeTables.h"
#include "basedata/organisation/OrganisationHub.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SearchFilter.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::organisation {

class TSysUser;

// Columns of the department tree.
enum TDepartColumn {
    dcNodeName = 0, // "部门名称" (the tree column)
    dcNodeID,       // hidden
    dcID,           // hidden
};

// Columns of the employee grid; the captions are also the field names of the Excel import.
enum TStaffColumn {
    scName = 0,     // "姓名"
    scPost,         // "职务"
    scSex,          // "性别"
    scAge,          // "年龄"
    scCardID,       // "身份证号码"
    scTel,          // "电话"
    scBirthPlace,   // "籍贯"
    scEmergContact, // "紧急联系人"
    scEmergTel,     // "紧急联系电话"
    scRemark,       // "备注"
    scID,           // "ID" (hidden)
};

void SetupDepartTree(platform::TdxTreeList &grid);
void SetupEmployeeGrid(platform::TdxTreeList &grid);
// The captions of the employee grid's visible columns, in column order.
QStringList EmployeeColumnCaptions();

class TEmployeeMan : public QObject {
    Q_OBJECT
public:
    explicit TEmployeeMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TEmployeeMan() override;

    TOrganisationHub *Hub() const { return m_hub; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }

    // ---- tables ----
    // Each reopens its table (the records of the old one are freed; grids showing them are cleared).
    bool OpenDepartTable();
    bool OpenStaffTable();
    // Opens the tables that are not open; false when one cannot be.
    bool EnsureTables();
    // Whether a save (another clerk's or this program's) changed the employees or the departments since their
    // tables were read.
    bool TablesOutOfDate() { return m_changes.Moved(m_db); }
    TDepartIndexTable *DepartTable() const { return m_departs.get(); }
    TStaffIndexTable *StaffTable() const { return m_staff.get(); }

    // ---- the grids of the management form ----
    void SetDepartTree(platform::TdxTreeList *grid);
    void SetEmployeeGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *DepartTree() const { return m_tree.Grid(); }
    platform::TdxTreeList *EmployeeGrid() const { return m_grid; }
    // The department tree's rules (numbers, add, rename, delete, move, drag).
    TCategoryTree &Departments() { return m_tree; }

    // Fills the department tree, fully expanded; false without a tree or without departments.
    bool LoadDepartTree();
    // Fills the employee grid: with a condition the employees matching it; otherwise the department's own
    // employees followed by those of every department below it, depth first.
    bool ShowEmployees(const QString &departId, const toolkit::TSqlFilter &condition = {});
    // The employees of the focused department (an empty grid without one).
    void ShowFocusedEmployees();
    void FillEmployeeRow(platform::TdxTreeListNode *row, TStaffIndex *staff) const;
    TDepartIndex *FocusedDepartment() const;
    TStaffIndex *FocusedEmployee() const;

    // ---- departments (the form asks before a delete) ----
    QString NextNodeID(bool child) const { return m_tree.NextNodeID(child); }
    TDepartIndex *AddDepartment(bool sibling);
    bool RenameDepartment();
    // Refused while the department has employees of its own or departments below it.
    bool DeleteDepartment();
    bool MoveDepartment(bool up);

    // ---- employees ----
    // Whether an employee (enabled or disabled) has that name (trimmed).
    bool NameTaken(const QString &name) const;
    // "增加": the employee dialog for the focused department; the stored employee or none.
    TStaffIndex *NewEmployee();
    // Stores a new employee of values' department with values' texts (not Disable, not the fingerprint),
    // shows it in the grid and logs it; none when it could not be stored.
    TStaffIndex *AddEmployee(const TStaffIndex &values);
    // "修改": the employee dialog for the focused employee.
    bool EditEmployee();
    bool SaveEmployee(TStaffIndex *staff);
    // Deletes the focused employee (the form has asked).
    bool DeleteEmployee();
    // "停用" / "恢复" of the focused employee.
    bool SetEmployeeDisabled(bool disabled);

    // ---- dragging ----
    // Rights "430-1" (departments) and "430-2" (employees) of the logged-in user.
    bool CanDragDepartments() const;
    bool CanDragEmployees() const;
    // The selected employees, or the focused one when none is selected.
    QList<TStaffIndex *> DraggedEmployees() const;
    // Moves the employees into the target's department (stored in one transaction) and shows the focused
    // department's employees again.
    bool DropEmployees(const QList<TStaffIndex *> &staff, platform::TdxTreeListNode *target);
    bool DropDepartment(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target);

    // ---- Excel import into the focused department ----
    // The import dialog, then ImportRows; "导入成功！" when employees were stored.
    bool ImportExcel();
    // The in-memory table of the import (ten text fields named after the grid's columns).
    static std::unique_ptr<platform::TDataSet> NewImportTable();
    // Adds the rows of an import table that are not yet in the grid (key: name, post and identity card number)
    // as employees of the focused department, in one transaction; the sheet's title row is left out. The number of
    // employees stored; -1 when the save failed (nothing stored) or there is no focused department. Rows whose texts
    // are too long for their columns are skipped and counted in skipped.
    int ImportRows(platform::TDataSet &rows, int *skipped = nullptr);

    // ---- the pickers ----
    // The enabled employees whose names pass the typed text (first initials, see MatchesTypedInitials); the
    // text is remembered for the department listing.
    void FilterEmployees(const QString &text, db::TIoObjectArray &list);
    // The enabled employees of the departments (IDs in order) that pass the remembered text, each once.
    void ListDepartmentEmployees(const QStringList &departIds, db::TIoObjectArray &list);
    // The departments whose initials contain the typed text (all for an empty text).
    void FilterDepartments(const QString &text, db::TIoObjectArray &list);
    // The employee with that ID with its department's name filled in; none when there is no such employee.
    TStaffIndex *EmployeeWithDepartment(const QString &id);
    QString DepartmentName(const QString &departId);

    // ---- fingerprints ----
    // Stores the template in the focused employee of the grid: "指纹信息保存成功！" or "指纹信息保存失败！" (the
    // employee keeps the old template). False, without a message, when no employee is focused.
    bool FingerprintRegistered(const QString &templateText);

    // ---- log and user ----
    // One entry (action, "员工管理", content) when the content is not blank.
    void WriteLog(const QString &action, const QString &content);
    TSysUser *CurrentUser() const;

    // Shows the management form modally (the employee picker's "新增"); set by whoever owns the form.
    std::function<void()> ShowManagementForm;

private:
    void AddEmployeesOf(const QString &departId, QSet<QString> &visited, db::TIoObjectArray &out) const;
    bool HoldsRight(const QString &code) const;

    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    // the change counter as it was when the tables were last read
    db::TMasterDataWatch m_changes{db::TMasterData::Employees};
    std::unique_ptr<TDepartIndexTable> m_departs;
    std::unique_ptr<TStaffIndexTable> m_staff;
    TCategoryTree m_tree;
    QPointer<platform::TdxTreeList> m_grid;
    QString m_filterText; // the last text of the employee picker
};

} // namespace senvara::organisation
