/*
 * Manages departments and their employees: it loads both tables, fills the department tree and the
 * employee grid, and carries out adding, editing, moving, disabling, deleting and importing.
 * Tables are opened on first need, and tree nodes and grid rows point at the records those tables
 * hold, so reopening a table clears its view first. Changes are made on the in-memory record and
 * then saved; where a save fails, the old values are put back or the new record is dropped, so
 * memory keeps agreeing with the database. Department work is handed to the category tree helper,
 * followed by a refresh of the employee grid where the shown set may have changed. Most successful
 * employee changes are written to the log through WriteLog.
 */
#include "basedata/organisation/EmployeeMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/EmployeeDlg.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RegisterValues.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"
#include "util/Pinyin.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

namespace {

const char kModuleName[] = "员工管理";

// The grid's captions and the record's properties, column by column.
struct TStaffField {
    const char *caption;
    const char *property;
};
// The order is binding: the sc column constants index this table, the grid columns and the values
// of an import row alike. Moving or inserting an entry means changing those constants too.
const TStaffField kStaffFields[] = {
    {"姓名", "Name"},
    {"职务", "Post"},
    {"性别", "Sex"},
    {"年龄", "Age"},
    {"身份证号码", "CardID"},
    {"电话", "Tel"},
    {"籍贯", "BirthPlace"},
    {"紧急联系人", "EmergContact"},
    {"紧急联系电话", "EmergTel"},
    {"备注", "Remark"},
};

// Maps upper-cased property names to captions, for example "CARDID" to "身份证号码", for the width
// check of the import.
QHash<QString, QString> StaffCaptions()
{
    QHash<QString, QString> captions;
    for (const TStaffField &f : kStaffFields)
        captions.insert(QString::fromLatin1(f.property).toUpper(), QString::fromUtf8(f.caption));
    return captions;
}

} // namespace

void SetupDepartTree(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addColumn(QStringLiteral("部门名称"), TdxColumnKind::Text, QStringLiteral("tlcNodeName"))->setWidth(200);
    grid.addColumn(QStringLiteral("部门编号"), TdxColumnKind::Text, QStringLiteral("tlcNodeID"))->setVisible(false);
    grid.addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlcID"))->setVisible(false);
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.column(c)->setReadOnly(true);
}

QStringList EmployeeColumnCaptions()
{
    QStringList captions;
    for (const TStaffField &f : kStaffFields)
        captions << QString::fromUtf8(f.caption);
    return captions;
}

void SetupEmployeeGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    for (const TStaffField &f : kStaffFields)
        grid.addColumn(QString::fromUtf8(f.caption), TdxColumnKind::Text,
                       QStringLiteral("tlc") + QString::fromLatin1(f.property));
    // The hidden ID column comes after the ten table columns; FillEmployeeRow writes it separately
    // through scID.
    grid.addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlcID"))->setVisible(false);
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.column(c)->setReadOnly(true);
}

TEmployeeMan::TEmployeeMan(TOrganisationHub *hub, QObject *parent)
    : QObject(parent), m_hub(hub),
      m_tree({dcNodeName, dcID, dcNodeID}, {QStringLiteral("增加部门"), QStringLiteral("修改索引节点"),
                                            QStringLiteral("删除部门"), QStringLiteral("拖动员工部门")})
{
    // Routed through WriteLog so that tree actions get the same module name and blank contents are
    // left out.
    m_tree.Log = [this](const QString &action, const QString &content) { WriteLog(action, content); };
    // Returns the reason why a department may not be deleted; an empty text lets the delete go on.
    // Both counts are asked of the database rather than of the loaded tables, so rows added
    // elsewhere since the last read count too.
    m_tree.DeleteRefusal = [this](TIoObject *c, TdxTreeListNode *) -> QString {
        if (!m_db)
            return QStringLiteral("数据库未连接。");
        if (m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE STAFFINDEXID=?"), {c->ID})
                .toInt() > 0)
            return QStringLiteral("请先删除该部门对应的员工!");
        if (m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbDepartIndex WHERE PARENTID=?"), {c->ID}).toInt() >
            0)
            return QStringLiteral("请先删除子节点！");
        return {};
    };
}

TEmployeeMan::~TEmployeeMan() = default;

TSysUser *TEmployeeMan::CurrentUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

void TEmployeeMan::WriteLog(const QString &action, const QString &content)
{
    // An entry without content is dropped silently, as is every entry when there is no hub.
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(action, QString::fromUtf8(kModuleName), content);
}

bool TEmployeeMan::HoldsRight(const QString &code) const
{
    // With nobody logged in no right is held.
    const TSysUser *user = CurrentUser();
    return user && IsRightHeld(user->Permission, code);
}

// ---- tables ----------------------------------------------------------------------------------------------------

bool TEmployeeMan::OpenDepartTable()
{
    m_changes.Mark(m_db); // before the rows are read
    // The nodes and the tree helper both refer to the old table, so they let go of it before it is
    // destroyed. Without a database everything stays empty and the result is false.
    if (DepartTree())
        DepartTree()->clearNodes();
    m_tree.SetTable(nullptr);
    m_departs.reset();
    if (!m_db)
        return false;
    m_departs = TIoTable::Create<TDepartIndexTable>(m_db, CategoryTableCondition());
    m_tree.SetTable(m_departs.get());
    return m_departs->Open();
}

bool TEmployeeMan::OpenStaffTable()
{
    // Same order as for the departments: mark, clear the rows that point at the old records, then
    // drop the table. Pointers to employees taken before this call must not be used after it.
    m_changes.Mark(m_db);
    if (m_grid)
        m_grid->clearNodes();
    m_staff.reset();
    if (!m_db)
        return false;
    m_staff = TIoTable::Create<TStaffIndexTable>(m_db);
    return m_staff->Open();
}

bool TEmployeeMan::EnsureTables()
{
    // Two separate values, so that a failure with the departments does not keep the employees from
    // being opened.
    const bool departs = (m_departs && m_departs->Active()) || OpenDepartTable();
    const bool staff = (m_staff && m_staff->Active()) || OpenStaffTable();
    return departs && staff;
}

// ---- grids -----------------------------------------------------------------------------------------------------

void TEmployeeMan::SetDepartTree(TdxTreeList *grid)
{
    m_tree.SetGrid(grid);
    // Columns are set up only on a grid that has none; a layout made by the caller is kept.
    if (grid && grid->columnCount() == 0)
        SetupDepartTree(*grid);
}

void TEmployeeMan::SetEmployeeGrid(TdxTreeList *grid)
{
    m_grid = grid;
    if (grid && grid->columnCount() == 0)
        SetupEmployeeGrid(*grid);
}

bool TEmployeeMan::LoadDepartTree()
{
    if (!DepartTree())
        return false;
    if (!(m_departs && m_departs->Active()) && !OpenDepartTable())
        return false;
    const bool filled = m_tree.Fill();
    DepartTree()->fullExpand();
    return filled;
}

void TEmployeeMan::FillEmployeeRow(TdxTreeListNode *row, TStaffIndex *staff) const
{
    if (!row || !staff)
        return;
    // Values are fetched by property name, so this loop follows kStaffFields without naming any
    // field.
    for (int c = scName; c <= scRemark; ++c)
        row->setValue(c, staff->Value(QString::fromLatin1(kStaffFields[c].property)));
    row->setValue(scID, staff->ID);
    // The attached record is what FocusedEmployee, DraggedEmployees and SaveEmployee later read
    // from the row.
    row->setRecord(staff);
    row->setFlagged(staff->Disable == 1);
}

// Collects the employees of a department, then those of its subdepartments, depth first. IDs are
// compared trimmed and in upper case. The staff table must be open; with the department table
// closed only the direct employees are found.
void TEmployeeMan::AddEmployeesOf(const QString &departId, QSet<QString> &visited, TIoObjectArray &out) const
{
    const QString key = departId.trimmed().toUpper();
    // The visited set ends the recursion if parent links form a ring: with A under B and B under
    // A, the second visit to A returns at once.
    if (key.isEmpty() || visited.contains(key))
        return;
    visited.insert(key);
    for (TIoObject *o = m_staff->FirstRecord(true); o; o = m_staff->NextRecord(true))
        if (auto *s = qobject_cast<TStaffIndex *>(o); s && s->StaffIndexID.trimmed().toUpper() == key)
            out << s;
    if (!m_departs || !m_departs->Active())
        return;
    // The children are gathered before any recursion because FirstRecord and NextRecord move a
    // position kept in the table; a nested call would shift it under this loop.
    QStringList children;
    for (TIoObject *o = m_departs->FirstRecord(true); o; o = m_departs->NextRecord(true))
        if (auto *d = qobject_cast<TDepartIndex *>(o); d && d->ParentID.trimmed().toUpper() == key)
            children << d->ID;
    for (const QString &child : children)
        AddEmployeesOf(child, visited, out);
}

bool TEmployeeMan::ShowEmployees(const QString &departId, const TSqlFilter &condition)
{
    if (!m_grid)
        return false;
    if (!(m_staff && m_staff->Active()) && !OpenStaffTable())
        return false;
    TIoObjectArray staff;
    // A condition replaces the department: departId is then ignored and the matches may come from
    // anywhere in the table.
    if (!condition.IsEmpty()) {
        m_staff->GetRecords(condition.Sql, staff, condition.Params);
    } else {
        QSet<QString> visited;
        AddEmployeesOf(departId, visited, staff);
    }
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (TIoObject *o : std::as_const(staff))
        if (auto *s = qobject_cast<TStaffIndex *>(o))
            FillEmployeeRow(m_grid->add(), s);
    m_grid->endUpdate();
    PrepareTreeList(m_grid, true);
    return true;
}

void TEmployeeMan::ShowFocusedEmployees()
{
    // With no department focused the grid is emptied, so it does not go on showing the previous
    // one's employees.
    if (TDepartIndex *d = FocusedDepartment())
        ShowEmployees(d->ID);
    else if (m_grid)
        m_grid->clearNodes();
}

TDepartIndex *TEmployeeMan::FocusedDepartment() const
{
    return qobject_cast<TDepartIndex *>(m_tree.Focused());
}

TStaffIndex *TEmployeeMan::FocusedEmployee() const
{
    return m_grid && m_grid->focusedNode() ? m_grid->focusedNode()->recordAs<TStaffIndex>() : nullptr;
}

// ---- departments -----------------------------------------------------------------------------------------------

TDepartIndex *TEmployeeMan::AddDepartment(bool sibling)
{
    if (!(m_departs && m_departs->Active()) && !OpenDepartTable())
        return nullptr;
    auto *d = qobject_cast<TDepartIndex *>(m_tree.AddWithDialog(sibling));
    if (d)
        ShowFocusedEmployees();
    return d;
}

bool TEmployeeMan::RenameDepartment()
{
    if (!m_tree.RenameWithDialog())
        return false;
    DepartTree()->fullExpand();
    return true;
}

bool TEmployeeMan::DeleteDepartment()
{
    if (!m_tree.DeleteFocused())
        return false;
    ShowFocusedEmployees();
    return true;
}

bool TEmployeeMan::MoveDepartment(bool up)
{
    return m_tree.Move(up);
}

// ---- employees -------------------------------------------------------------------------------------------------

bool TEmployeeMan::NameTaken(const QString &name) const
{
    // A blank name or a missing database counts as not taken; the dialog refuses blank names
    // itself.
    if (!m_db || name.trimmed().isEmpty())
        return false;
    // Searches the whole table, so a name used in another department or by a disabled employee is
    // taken as well.
    return m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE NAME=?"), {name.trimmed()})
               .toInt() > 0;
}

TStaffIndex *TEmployeeMan::NewEmployee()
{
    TDepartIndex *d = FocusedDepartment();
    if (!d) {
        HintBox(QStringLiteral("请先增加部门信息！"));
        return nullptr;
    }
    // A loose record that belongs to no table and only carries the dialog's values; after a cancel
    // there is nothing to clean up.
    TStaffIndex values;
    values.StaffIndexID = d->ID;
    values.Sex = QStringLiteral("男");
    if (!NewEmployeeDialog(this, values, d->NodeName))
        return nullptr;
    return AddEmployee(values);
}

// Copies the values field by field into a record made by the table, which keeps its own ID.
// Returns null if the table cannot be opened or the save fails.
TStaffIndex *TEmployeeMan::AddEmployee(const TStaffIndex &values)
{
    if (!(m_staff && m_staff->Active()) && !OpenStaffTable())
        return nullptr;
    auto *s = m_staff->NewRecordAs<TStaffIndex>();
    if (!s)
        return nullptr;
    s->StaffIndexID = values.StaffIndexID;
    s->Name = values.Name;
    s->Post = values.Post;
    s->Sex = values.Sex;
    s->Age = values.Age;
    s->CardID = values.CardID;
    s->Tel = values.Tel;
    s->BirthPlace = values.BirthPlace;
    s->EmergContact = values.EmergContact;
    s->EmergTel = values.EmergTel;
    s->Remark = values.Remark;
    if (!s->Save()) {
        // The unsaved record is taken out of the table's cache, or later listings would show an
        // employee who is not stored.
        m_staff->Uncache(s);
        return nullptr;
    }
    if (m_grid) {
        TdxTreeListNode *row = m_grid->add();
        FillEmployeeRow(row, s);
        m_grid->setFocusedNode(row);
        m_grid->makeNodeVisible(row);
    }
    WriteLog(QStringLiteral("增加员工信息"), s->Name);
    return s;
}

bool TEmployeeMan::EditEmployee()
{
    TStaffIndex *s = FocusedEmployee();
    if (!s || !(m_departs && m_departs->Active()))
        return false;
    // An employee whose department is not in the loaded table cannot be edited, since the dialog
    // needs the department's name.
    auto *d = qobject_cast<TDepartIndex *>(m_departs->FindByID(s->StaffIndexID));
    if (!d)
        return false;
    // The dialog writes into the live record, so a copy is kept to restore it should the save
    // fail.
    const std::unique_ptr<TIoObject> before = s->Clone();
    if (!EditEmployeeDialog(this, *s, d->NodeName))
        return false;
    if (!SaveEmployee(s)) {
        s->Assign(*before);
        return false;
    }
    WriteLog(QStringLiteral("修改员工信息"), s->Name);
    return true;
}

bool TEmployeeMan::SaveEmployee(TStaffIndex *staff)
{
    if (!staff || !staff->Save())
        return false;
    // Redraws the row only if the focused one shows this very record; a record saved from
    // elsewhere leaves the grid alone.
    if (m_grid && m_grid->focusedNode() && m_grid->focusedNode()->record() == staff)
        FillEmployeeRow(m_grid->focusedNode(), staff);
    return true;
}

bool TEmployeeMan::DeleteEmployee()
{
    TdxTreeListNode *row = m_grid ? m_grid->focusedNode() : nullptr;
    auto *s = row ? row->recordAs<TStaffIndex>() : nullptr;
    if (!s)
        return false;
    // Copied beforehand because the log entry is written after the record has been deleted.
    const QString name = s->Name;
    if (!s->Delete())
        return false;
    m_grid->deleteNode(row);
    WriteLog(QStringLiteral("删除员工"), name);
    return true;
}

bool TEmployeeMan::SetEmployeeDisabled(bool disabled)
{
    TStaffIndex *s = FocusedEmployee();
    if (!s)
        return false;
    // Kept so that a failed save leaves the flag, and with it the row's mark, as it was.
    const int old = s->Disable;
    s->Disable = disabled ? 1 : 0;
    if (!SaveEmployee(s)) {
        s->Disable = old;
        return false;
    }
    WriteLog(disabled ? QStringLiteral("停用员工") : QStringLiteral("恢复员工"), s->Name);
    return true;
}

// ---- dragging --------------------------------------------------------------------------------------------------

bool TEmployeeMan::CanDragDepartments() const
{
    return HoldsRight(QStringLiteral("430-1"));
}

bool TEmployeeMan::CanDragEmployees() const
{
    return HoldsRight(QStringLiteral("430-2"));
}

QList<TStaffIndex *> TEmployeeMan::DraggedEmployees() const
{
    QList<TStaffIndex *> out;
    if (!m_grid)
        return out;
    for (TdxTreeListNode *row : m_grid->selectedNodes())
        if (auto *s = row->recordAs<TStaffIndex>())
            out << s;
    // Without a selected employee row the focused employee is dragged.
    if (out.isEmpty())
        if (TStaffIndex *s = FocusedEmployee())
            out << s;
    return out;
}

bool TEmployeeMan::DropEmployees(const QList<TStaffIndex *> &staff, TdxTreeListNode *target)
{
    const TIoObject *d = TCategoryTree::CategoryOf(target);
    if (staff.isEmpty() || !d || !m_db)
        return false;
    // The old departments are kept in the order of staff, so old[i] belongs to staff[i] when they
    // are put back.
    QStringList old;
    for (TStaffIndex *s : staff)
        old << s->StaffIndexID;
    // All moves are stored or none. If the second of three saves fails, the first is undone in the
    // database, while the records in memory already carry the new ID and are reset below.
    const bool stored = RunInTransaction(*m_db, [&] {
        for (TStaffIndex *s : staff) {
            s->StaffIndexID = d->ID;
            if (!s->Save())
                return false;
        }
        return true;
    });
    if (!stored)
        for (int i = 0; i < staff.size(); ++i)
            staff[i]->StaffIndexID = old[i];
    // Refreshed on failure too, so the grid shows the restored state.
    ShowFocusedEmployees();
    return stored;
}

bool TEmployeeMan::DropDepartment(TdxTreeListNode *dragged, TdxTreeListNode *target)
{
    if (!m_tree.Drop(dragged, target))
        return false;
    ShowFocusedEmployees();
    return true;
}

// ---- Excel import ----------------------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TEmployeeMan::NewImportTable()
{
    auto table = std::make_unique<TDataSet>();
    // Fields are named by the grid captions, and ImportRows reads them by the same captions.
    const QStringList captions = EmployeeColumnCaptions();
    for (int c = 0; c < captions.size(); ++c)
        if (c == scAge) // ages 0 to 150: the import dialog refuses any other cell, naming its row and column
            table->AddField(captions[c], TFieldType::Integer);
        else
            table->AddField(captions[c], TFieldType::String, 50);
    table->CreateDataSet();
    return table;
}

bool TEmployeeMan::ImportExcel()
{
    if (!FocusedDepartment()) {
        HintBox(QStringLiteral("请选中部门再导入员工信息!"));
        return false;
    }
    std::unique_ptr<TDataSet> table = NewImportTable();
    int mode = 0;
    // The ten numbers are the positions of the kStaffFields columns and have to grow with that
    // table.
    ImportExcelData(mode, table.get(), 1, QStringLiteral("数据导入"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {},
                    {{QStringLiteral("年龄"), kMinAge, kMaxAge}});
    // An empty table after the dialog means there is nothing to import, and no message is shown.
    if (table->RecordCount() == 0)
        return false;
    int skipped = 0;
    const int stored = ImportRows(*table, &skipped);
    if (stored < 0)
        return false;
    QString message = QStringLiteral("导入成功！");
    if (skipped > 0)
        message += QStringLiteral("\n有%1行内容超出长度，未导入。").arg(skipped);
    HintBox(message);
    return true;
}

// Adds the rows to the focused department and returns how many were stored: 0 when no row was fit
// to add, -1 when a precondition or the save failed. Rows too wide for a column are counted in
// skipped, which may be null; blank and duplicate rows are passed over uncounted.
int TEmployeeMan::ImportRows(TDataSet &rows, int *skipped)
{
    if (skipped)
        *skipped = 0;
    TDepartIndex *d = FocusedDepartment();
    if (!d || !m_grid || !m_db)
        return -1;
    if (!(m_staff && m_staff->Active()) && !OpenStaffTable())
        return -1;
    // Two rows are the same employee when name, post and card number agree; a clerk A without a
    // card number gives "A,Clerk,".
    auto key = [](const QString &name, const QString &post, const QString &card) -> QString {
        return name.trimmed() + QLatin1Char(',') + post.trimmed() + QLatin1Char(',') + card.trimmed();
    };
    QSet<QString> known;
    // Duplicates are looked for among the rows the grid shows at this moment, and further down
    // among the rows accepted from the sheet.
    for (int i = 0; i < m_grid->count(); ++i) {
        const TdxTreeListNode *row = m_grid->item(i);
        known.insert(key(row->text(scName), row->text(scPost), row->text(scCardID)));
    }
    const QStringList captions = EmployeeColumnCaptions();
    const QHash<QString, QString> widthCaptions = StaffCaptions();
    QList<TStaffIndex *> added;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList v;
        for (const QString &caption : captions)
            v << rows.Value(caption).toString().trimmed();
        // A blank name, or the title row of the sheet (its name cell is the column's caption), is no employee.
        if (v[scName].isEmpty() || v[scName] == captions[scName])
            continue;
        const QString k = key(v[scName], v[scPost], v[scCardID]);
        if (known.contains(k))
            continue;
        auto *s = m_staff->NewRecordAs<TStaffIndex>();
        s->StaffIndexID = d->ID;
        // Age is left out of the loop because it is an integer property; its text is converted on
        // its own below.
        for (int c = scName; c <= scRemark; ++c)
            if (c != scAge)
                s->SetValue(QString::fromLatin1(kStaffFields[c].property), v[c]);
        s->Age = TypedInteger(v[scAge]);
        // A refused row leaves the cache and its key is not remembered, so a later row with the
        // same key but shorter texts can still be imported.
        if (!TextWidthRefusal(*s, widthCaptions).isEmpty()) {
            m_staff->Uncache(s);
            if (skipped)
                ++*skipped;
            continue;
        }
        known.insert(k);
        added << s;
    }
    // Returns before a transaction is opened or a log entry written.
    if (added.isEmpty())
        return 0;
    const bool stored = RunInTransaction(*m_db, [&] {
        // The batch flag covers just the saves of this import; each way out of the lambda has to
        // clear it, or later single saves would run in batch mode.
        m_staff->SetBatchFlag(true);
        for (TStaffIndex *s : std::as_const(added))
            if (!s->Save()) {
                m_staff->SetBatchFlag(false);
                return false;
            }
        m_staff->SetBatchFlag(false);
        return true;
    });
    if (!stored) {
        // Nothing of the import is stored: the table is read again so it holds what the database holds.
        OpenStaffTable();
        // Reopening the table emptied the grid and made the records in added invalid, so the rows
        // are built anew from the table.
        ShowFocusedEmployees();
        return -1;
    }
    m_grid->beginUpdate();
    for (TStaffIndex *s : std::as_const(added))
        FillEmployeeRow(m_grid->add(), s);
    m_grid->endUpdate();
    // One entry stands for the whole import and names the department, not the employees.
    WriteLog(QStringLiteral("导入员工信息"), d->NodeName);
    return int(added.size());
}

// ---- pickers ---------------------------------------------------------------------------------------------------

void TEmployeeMan::FilterEmployees(const QString &text, TIoObjectArray &list)
{
    // Kept beyond this call: ListDepartmentEmployees applies the same typed text when the user
    // then changes the department.
    m_filterText = text.trimmed().toUpper();
    list.clear();
    if (!(m_staff && m_staff->Active()) && !OpenStaffTable())
        return;
    for (TIoObject *o = m_staff->FirstRecord(true); o; o = m_staff->NextRecord(true))
        if (auto *s = qobject_cast<TStaffIndex *>(o);
            s && s->Disable == 0 && util::MatchesTypedInitials(s->Name, m_filterText, false))
            list << s;
}

void TEmployeeMan::ListDepartmentEmployees(const QStringList &departIds, TIoObjectArray &list)
{
    list.clear();
    if (!(m_staff && m_staff->Active()) && !OpenStaffTable())
        return;
    // Guards against listing an employee twice when departIds names a department more than once.
    QSet<QString> shown;
    // The departments form the outer loop, so the list follows the order of departIds and not that
    // of the staff table.
    for (const QString &id : departIds) {
        const QString key = id.trimmed().toUpper();
        for (TIoObject *o = m_staff->FirstRecord(true); o; o = m_staff->NextRecord(true)) {
            auto *s = qobject_cast<TStaffIndex *>(o);
            // Disabled employees are left out, as in FilterEmployees.
            if (!s || s->Disable != 0 || s->StaffIndexID.trimmed().toUpper() != key || shown.contains(s->ID))
                continue;
            if (!util::MatchesTypedInitials(s->Name, m_filterText, false))
                continue;
            shown.insert(s->ID);
            list << s;
        }
    }
}

void TEmployeeMan::FilterDepartments(const QString &text, TIoObjectArray &list)
{
    // Works on the passed text alone; the remembered employee filter is neither read nor changed.
    list.clear();
    if (!(m_departs && m_departs->Active()) && !OpenDepartTable())
        return;
    for (TIoObject *o = m_departs->FirstRecord(true); o; o = m_departs->NextRecord(true))
        if (auto *d = qobject_cast<TDepartIndex *>(o); d && util::MatchesTypedInitials(d->NodeName, text, true))
            list << d;
}

QString TEmployeeMan::DepartmentName(const QString &departId)
{
    // An unknown department and a table that cannot be opened both give an empty name.
    if (!(m_departs && m_departs->Active()) && !OpenDepartTable())
        return {};
    auto *d = qobject_cast<TDepartIndex *>(m_departs->FindByID(departId));
    return d ? d->NodeName : QString();
}

TStaffIndex *TEmployeeMan::EmployeeWithDepartment(const QString &id)
{
    if (id.trimmed().isEmpty() || (!(m_staff && m_staff->Active()) && !OpenStaffTable()))
        return nullptr;
    auto *s = qobject_cast<TStaffIndex *>(m_staff->FindByID(id.trimmed()));
    if (!s)
        return nullptr;
    if (!(m_departs && m_departs->Active()))
        OpenDepartTable();
    // The table may still be missing after the attempt to open it. DepartName is set on the
    // table's own record and keeps its earlier value if the department is not found.
    if (m_departs)
        if (auto *d = qobject_cast<TDepartIndex *>(m_departs->FindByID(s->StaffIndexID)))
            s->DepartName = d->NodeName;
    return s;
}

// ---- fingerprints ----------------------------------------------------------------------------------------------

bool TEmployeeMan::FingerprintRegistered(const QString &templateText)
{
    TStaffIndex *s = FocusedEmployee();
    if (!s)
        return false;
    // The previous template is put back if the save fails, so the record does not claim a
    // fingerprint that is not stored.
    const QString old = s->ZWInfo;
    s->ZWInfo = templateText;
    if (!s->Save()) {
        s->ZWInfo = old;
        HintBox(QStringLiteral("指纹信息保存失败！"));
        return false;
    }
    HintBox(QStringLiteral("指纹信息保存成功！"));
    return true;
}

} // namespace senvara::organisation
