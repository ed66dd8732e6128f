/*
 * Loads, lists, searches, creates, changes and deletes depots. TLibMan holds one depot table at a
 * time, either the user's browse list or every depot, and fills the grid from it. A row carries
 * its depot and the depot's LinkObject points back at the row, so the grid is cleared before the
 * table is replaced. Creating and changing go through ShowDepotDialog, which writes the texts into
 * the record; the caller then saves it and takes the change back when that fails. Deleting counts
 * the rows that name the depot number in the other tables and refuses when there are some.
 */
#include "basedata/organisation/LibMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridSetup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

namespace {
// The leading blank lets it be appended straight to a condition; LoadAllDepots passes it alone,
// which gives an order but no restriction.
const char kOrderByLibNo[] = " ORDER BY LIBNO ";
}

// The order goes on last because ORDER BY has to follow the condition. For an empty user name Sql
// holds nothing but the order.
TSqlFilter DepotBrowseCondition(const QString &userName)
{
    TSqlFilter f;
    if (!userName.isEmpty())
        f = BrowseListFilter(QStringLiteral("RIGHTS"), userName);
    f.Sql += QString::fromLatin1(kOrderByLibNo);
    return f;
}

namespace {

// Where a depot number is stored: the table, its depot column and what a row of it is.
struct TDepotColumn {
    // Table and column become part of the statement text in DepotUsage, so they have to be
    // constants of the program. The kind is UTF-8 and is the key by which counts are added up.
    const char *table;
    const char *column;
    const char *kind;
};

// A table that stores a depot number is counted only when it has an entry here. TBALLOCATION has
// two entries for its two depot columns, so one row naming the same depot in both adds 2 to "单据".
const TDepotColumn kDepotColumns[] = {
    {"TBPROJECTINFO", "LIBNO", "工程"},
    {"TBSTOCK", "LIBNO", "库存"},
    {"TBPROSTOCK", "LIBNO", "库存"},
    {"TBBATCHSTOCK", "LIBNO", "库存"},
    {"TBSTOCKRUNACCOUNT", "LIBNO", "库存"},
    {"TBPROSTOCKRUNACCOUNT", "LIBNO", "库存"},
    {"TBINLIB", "LIBNO", "单据"},
    {"TBINLIBDETAIL", "LIBNO", "单据"},
    {"TBOUTLIB", "LIBNO", "单据"},
    {"TBOUTLIBDETAIL", "LIBNO", "单据"},
    {"TBALLOCATION", "OUTLIBNO", "单据"},
    {"TBALLOCATION", "INLIBNO", "单据"},
    {"TBALLOCATIONDETAIL", "LIBNO", "单据"},
    {"TBLOSS", "LIBNO", "单据"},
    {"TBLOSSDETAIL", "LIBNO", "单据"},
    {"TBDIRECTINOUTDETAIL", "LIBNO", "单据"},
    {"TBCHECK", "LIBNO", "单据"},
    {"TBMATREG", "LIBNO", "单据"},
    {"TBMATREGDETAIL", "LIBNO", "单据"},
    {"TBPURCHASECONTRACT", "LIBNO", "单据"},
    {"TBMATBALANCE", "LIBNO", "单据"},
    {"TBSALEDETAIL", "LIBNO", "单据"},
    {"TBLEASE", "LIBNO", "单据"},
    {"TBLEASEDETAIL", "LIBNO", "单据"},
    {"TBLEASESTOPDETAIL", "LIBNO", "单据"},
    {"TBLEASEOTHERFEE", "LIBNO", "单据"},
    {"TBLEASEOTHERFEEDETAIL", "LIBNO", "单据"},
    {"TBDEPRECIATIONDETAIL", "LIBNO", "单据"},
    {"TBMATBORROWDETAIL", "LIBNO", "单据"},
};

} // namespace

// Runs one COUNT for each usable entry of kDepotColumns and adds the results by kind, in the order
// the kinds first turn up. With 2 rows in TBSTOCK, 3 in TBPROSTOCK and 1 in TBINLIB the result is
// "库存" 5, "单据" 1.
QList<TDepotUse> DepotUsage(TIntfDbOp &db, const QString &libNo)
{
    QList<TDepotUse> uses;
    if (libNo.trimmed().isEmpty())
        return uses;
    // Tables of modules that are not part of this database are not asked (a failing statement would abort a
    // PostgreSQL transaction and prove nothing).
    const bool describe = db.CanDescribeSchema();
    // Remembers the columns by table, so a table with several entries is described once. A table
    // the database does not have is stored with an empty list, and the column test then skips its
    // entries.
    QHash<QString, QStringList> columnsOf;
    for (const TDepotColumn &c : kDepotColumns) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        if (describe) {
            if (!columnsOf.contains(table))
                columnsOf.insert(table, db.TableExists(table) ? db.TableColumns(table) : QStringList());
            // Databases differ in the case in which they report names (PostgreSQL folds unquoted
            // ones to lower case), so an exact comparison could skip a column that is there and
            // miss its uses.
            if (!columnsOf.value(table).contains(column, Qt::CaseInsensitive))
                continue;
        }
        // Names of tables and columns cannot be bound as parameters, so they are put into the
        // text; the depot number is bound.
        const int rows =
            db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(table, column), {libNo}).toInt();
        if (rows <= 0)
            continue;
        const QString kind = QString::fromUtf8(c.kind);
        auto it = std::find_if(uses.begin(), uses.end(), [&](const TDepotUse &u) { return u.Kind == kind; });
        if (it == uses.end())
            uses.append({kind, rows});
        else
            it->Rows += rows;
    }
    return uses;
}

// "工程" is recognised by its text and counted with "个", other kinds as "记录 … 条", so the kind texts
// here and in kDepotColumns have to agree. Stock 3 and documents 1 give "库存记录 3 条、单据记录 1 条"; an
// empty list gives an empty text.
QString DepotUsageText(const QList<TDepotUse> &uses)
{
    QStringList parts;
    for (const TDepotUse &u : uses) {
        if (u.Kind == QStringLiteral("工程"))
            parts << QStringLiteral("工程 %1 个").arg(u.Rows);
        else
            parts << QStringLiteral("%1记录 %2 条").arg(u.Kind).arg(u.Rows);
    }
    return parts.join(QStringLiteral("、"));
}

// The columns are added in the order of TLibColumn, because FillDepotRow and the depot form
// address them by those values. A new column needs its place in both.
void SetupDepotGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addColumn(QStringLiteral("编号"), TdxColumnKind::Text, QStringLiteral("tlcLibNo"));
    grid.addColumn(QStringLiteral("名称"), TdxColumnKind::Text, QStringLiteral("tlcName"));
    grid.addColumn(QStringLiteral("负责人"), TdxColumnKind::Text, QStringLiteral("tlcWorkers"));
    grid.addColumn(QStringLiteral("电话"), TdxColumnKind::Text, QStringLiteral("tlcTel"));
    grid.addColumn(QStringLiteral("地点"), TdxColumnKind::Text, QStringLiteral("tlcAddress"));
    grid.addColumn(QStringLiteral("备注"), TdxColumnKind::Text, QStringLiteral("tlcRemark"));
    grid.addColumn(QStringLiteral("浏览权限"), TdxColumnKind::Button, QStringLiteral("tlcRights"));
    // Stops before lcRights: that cell has to stay editable for its button to be usable.
    for (int c = lcLibNo; c < lcRights; ++c)
        grid.column(c)->setReadOnly(true);
}

TLibMan::TLibMan(TOrganisationHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}

TLibMan::~TLibMan() = default;

TSysUser *TLibMan::LoggedInUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

bool TLibMan::PickEmployeeName(QString &name)
{
    return m_hub && m_hub->PickEmployeeName(name);
}

// ---- the table -------------------------------------------------------------------------------------------------

TLibInfo *TLibMan::FindDepot(const QString &libNo)
{
    if (libNo.trimmed().isEmpty())
        return nullptr;
    // A table that is already there is searched as it is, so what can be found depends on whether
    // the browse list or every depot is loaded.
    if (!m_table && !OpenDepotsTable())
        return nullptr;
    for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true)) {
        auto *depot = qobject_cast<TLibInfo *>(o);
        // The number is compared exactly, including case and blanks: " A1" does not find "A1".
        if (depot && depot->LibNo == libNo)
            return depot;
    }
    return nullptr;
}

// The old table goes before the connection is checked, so without a connection neither table nor
// rows remain. Depot pointers obtained earlier must not be used after this call.
bool TLibMan::OpenDepotsTable()
{
    if (m_grid)
        m_grid->clearNodes(); // its rows carry records of the table about to go
    m_table.reset();
    m_allLoaded = false;
    if (!m_db)
        return false;
    const TSysUser *user = LoggedInUser();
    // Without a logged-in user the name is empty and the table holds every depot. m_allLoaded
    // stays false even then, as it marks only a table made by LoadAllDepots.
    const TSqlFilter where = DepotBrowseCondition(user ? user->SysUserName : QString());
    m_table = TIoTable::Create<TLibInfoTable>(m_db, where.Sql, where.Params);
    return m_table->Open();
}

// A table of every depot does not count as usable here, so that LoadDepots returns to the user's
// browse list after LoadAllDepots.
bool TLibMan::EnsureTable()
{
    if (m_table && m_table->Active() && !m_allLoaded)
        return true;
    return OpenDepotsTable();
}

// ---- the grid --------------------------------------------------------------------------------------------------

void TLibMan::SetDepotGrid(TdxTreeList *grid)
{
    m_grid = grid;
    if (!grid)
        return;
    // SetupDepotGrid clears the columns first. Running it on a grid that is already set up would
    // discard them together with the button handler the depot form put on lcRights.
    if (grid->columnCount() == 0)
        SetupDepotGrid(*grid);
    // The grid's edit hooks of the depot form do nothing.
    grid->OnEditChange = nullptr;
    grid->OnEdited = nullptr;
}

// Fills a new row and also refreshes one after a change. The link is made in both directions:
// FocusedDepot gets from the row to the depot, EditDepotRights from the depot to its row. Later
// changes of the depot have to be written to the cells again.
void TLibMan::FillDepotRow(TdxTreeListNode *row, TLibInfo *depot)
{
    if (!row || !depot)
        return;
    row->setValue(lcLibNo, depot->LibNo);
    row->setValue(lcName, depot->Name);
    row->setValue(lcWorkers, depot->Workers);
    row->setValue(lcTel, depot->Tel);
    row->setValue(lcAddress, depot->Address);
    row->setValue(lcRemark, depot->Remark);
    row->setValue(lcRights, depot->Rights);
    row->setRecord(depot);
    depot->LinkObject = row;
}

TLibInfo *TLibMan::FocusedDepot() const
{
    if (!m_grid || !m_grid->focusedNode())
        return nullptr;
    return m_grid->focusedNode()->recordAs<TLibInfo>();
}

namespace {

// Replaces all rows, in the order of the array. The depots are linked, not copied, so the array
// has to come from the table the manager currently holds.
void FillGrid(TLibMan &man, TdxTreeList *grid, const TIoObjectArray &depots)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (TIoObject *o : depots)
        if (auto *depot = qobject_cast<TLibInfo *>(o))
            man.FillDepotRow(grid->add(), depot);
    grid->endUpdate();
    PrepareTreeList(grid, true);
}

// Collects the records by moving the table's own cursor to the end and puts it back on the first
// record afterwards. A table that is not open gives an empty array, and the grid then becomes
// empty.
TIoObjectArray LoadedDepots(TLibInfoTable &table)
{
    TIoObjectArray out;
    if (!table.Active())
        return out;
    for (table.First(); !table.Eof(); table.Next())
        out << table.CurrentRecord();
    table.First();
    return out;
}

} // namespace

void TLibMan::LoadDepots()
{
    // The table is opened even when there is no grid; only the filling needs one.
    if (!EnsureTable() || !m_grid)
        return;
    FillGrid(*this, m_grid, LoadedDepots(*m_table));
}

void TLibMan::LoadAllDepots()
{
    // Rows first, then the table, as in OpenDepotsTable: the rows point at records of that table.
    if (m_grid)
        m_grid->clearNodes();
    m_table.reset();
    m_allLoaded = false;
    if (!m_db)
        return;
    m_table = TIoTable::Create<TLibInfoTable>(m_db, QString::fromLatin1(kOrderByLibNo));
    if (!m_table->Open())
        return;
    // Set only after a successful opening, so AllDepotsLoaded is not true for a table that could
    // not be read.
    m_allLoaded = true;
    if (m_grid)
        FillGrid(*this, m_grid, LoadedDepots(*m_table));
}

// Keeps whichever table is loaded, also the one of every depot, so a search stays within the set
// the window is showing. Only a missing or closed table is opened with the browse condition.
void TLibMan::LoadDepotsWhere(const TSqlFilter &condition)
{
    if (!m_grid)
        return;
    if (!(m_table && m_table->Active()) && !OpenDepotsTable())
        return;
    TIoObjectArray depots;
    // Depots the loaded table does not hold (hidden by the browse condition) come back as none and are skipped.
    const QString where = condition.IsEmpty() ? QStringLiteral("1=1") : condition.Sql;
    // The "1=1" gives the order a condition to follow: an empty search becomes "1=1 ORDER BY
    // LIBNO" and brings back all loaded depots.
    m_table->GetRecords(where + QString::fromLatin1(kOrderByLibNo), depots, condition.Params);
    FillGrid(*this, m_grid, depots);
}

void TLibMan::SearchDepots()
{
    if (!m_db)
        return;
    // Each entry pairs the caption the user sees with the database column the condition is built
    // on; these are the grid's columns without remark and browse list.
    const QList<TSearchField> fields{
        {QStringLiteral("编号"), QStringLiteral("LIBNO"), true},
        {QStringLiteral("名称"), QStringLiteral("NAME"), true},
        {QStringLiteral("负责人"), QStringLiteral("WORKERS"), true},
        {QStringLiteral("电话"), QStringLiteral("TEL"), true},
        {QStringLiteral("地点"), QStringLiteral("ADDRESS"), true},
    };
    TSqlFilter where;
    // The dialect is passed along because the condition is run as SQL by the database. When the
    // dialog returns false the grid keeps its present rows.
    if (EditSearchCondition(&fields, where, m_db->Dialect()))
        LoadDepotsWhere(where);
}

// ---- commands --------------------------------------------------------------------------------------------------

void TLibMan::WriteDepotLog(const QString &libNo, const QString &action)
{
    // Callers log after the change has been stored. Without a hub or a user the log row is left
    // out and the change stands.
    const TSysUser *user = LoggedInUser();
    if (m_hub && user)
        m_hub->WriteLog(libNo, action, user->SysUserName);
}

// The dialog creates the record in the loaded table, so the table has to be open first. The
// returned depot is a record of that table and is usable only until the table is replaced.
TLibInfo *TLibMan::NewDepot(bool addRow)
{
    if (!(m_table && m_table->Active()) && !OpenDepotsTable())
        return nullptr;
    TLibInfo *depot = nullptr;
    if (!ShowDepotDialog(this, m_table.get(), depot) || !depot)
        return nullptr;
    // The record is in the table before it is stored. When Save fails it has to be taken out
    // again, or the loaded table would hold a depot the database does not have.
    if (!depot->Save()) {
        m_table->Uncache(depot); // the data layer has told the user
        return nullptr;
    }
    // Without addRow the depot has no row until the grid is next filled.
    if (addRow && m_grid) {
        TdxTreeListNode *row = m_grid->add();
        FillDepotRow(row, depot);
        m_grid->setFocusedNode(row);
        m_grid->makeNodeVisible(row);
    }
    WriteDepotLog(depot->LibNo, QStringLiteral("增加仓库"));
    return depot;
}

void TLibMan::EditDepot()
{
    if (!m_grid || !m_table)
        return;
    TdxTreeListNode *row = m_grid->focusedNode();
    auto *depot = row ? row->recordAs<TLibInfo>() : nullptr;
    if (!depot)
        return;
    // The dialog writes its texts into the record itself before Save, so the old values have to be
    // copied beforehand. A cancelled dialog has written nothing and needs no restoring.
    const std::unique_ptr<TIoObject> before = depot->Clone();
    // The dialog takes the pointer by reference and replaces only a null one, so edited still
    // names the same record as depot afterwards.
    TLibInfo *edited = depot;
    if (!ShowDepotDialog(this, m_table.get(), edited))
        return;
    if (!depot->Save()) {
        depot->Assign(*before); // the stored depot is unchanged
        return;
    }
    FillDepotRow(row, depot);
    m_grid->setFocusedNode(row);
    m_grid->makeNodeVisible(row);
    WriteDepotLog(depot->LibNo, QStringLiteral("修改仓库"));
}

namespace {

// Why a depot is not deleted: the check could not run (failure), or what uses it.
void TellDepotKept(const QString &libNo, const QList<TDepotUse> &uses, const QString &failure)
{
    // A failure takes precedence over uses. With neither, nothing is shown, which lets
    // CheckDepotUnused call this for an unused depot too.
    if (!failure.isEmpty())
        ErrorBox(QStringLiteral("无法检查仓库是否已被使用，不能删除！\n") + failure);
    else if (!uses.isEmpty())
        HintBox(QStringLiteral("仓库“%1”已被使用（%2），不能删除！").arg(libNo, DepotUsageText(uses)));
}

} // namespace

bool TLibMan::CheckDepotUnused(const TLibInfo *depot)
{
    // No depot gives false. A depot without a connection gives true, as nothing can be asked;
    // DeleteDepot stops by itself when there is no connection.
    if (!depot || !m_db)
        return depot != nullptr;
    QList<TDepotUse> uses;
    try {
        uses = DepotUsage(*m_db, depot->LibNo);
    } catch (const EDatabaseError &e) {
        TellDepotKept(depot->LibNo, {}, QString::fromUtf8(e.what()));
        return false;
    }
    TellDepotKept(depot->LibNo, uses, {});
    return uses.isEmpty();
}

void TLibMan::DeleteDepot()
{
    if (!m_grid || !m_db)
        return;
    TdxTreeListNode *row = m_grid->focusedNode();
    if (!row)
        return;
    if (auto *depot = row->recordAs<TLibInfo>()) {
        // Kept as a copy, because the number is still needed for the log and the messages after
        // the record has been deleted.
        const QString libNo = depot->LibNo;
        // The check and the deletion share a transaction that first holds the depot's row (on PostgreSQL): a save
        // whose lines name the depot is waited for and its lines are seen by the check; a save that comes later
        // finds the depot gone.
        QList<TDepotUse> uses;
        QString failure;
        // The lambda leaves its reason in uses or failure and shows no box itself. The messages
        // wait until RunInTransaction has returned, so that no dialog stands open while the row is
        // held.
        const bool deleted = RunInTransaction(*m_db, [&] {
            try {
                // The value read is not used; the statement is there for its lock clause. It has
                // to run before DepotUsage, otherwise a save could add a line between the count
                // and the deletion.
                m_db->QueryValue(QStringLiteral("SELECT LIBNO FROM TBLIBINFO WHERE LIBNO=?") +
                                     RowLockClause(*m_db, TRowLock::Exclusive),
                                 {libNo});
                uses = DepotUsage(*m_db, libNo);
            } catch (const EDatabaseError &e) {
                failure = QString::fromUtf8(e.what());
                return false;
            }
            if (!uses.isEmpty())
                return false;
            depot->LinkObject = nullptr;
            return depot->Delete();
        });
        if (!deleted) {
            depot->LinkObject = row; // still stored: keep its row
            // With both empty the check ran and found nothing, so it was the deletion itself that
            // did not succeed and only the general message fits.
            if (failure.isEmpty() && uses.isEmpty())
                HintBox(QStringLiteral("删除失败！"));
            else
                TellDepotKept(libNo, uses, failure);
            return;
        }
        WriteDepotLog(libNo, QStringLiteral("删除仓库"));
    }
    // Also reached for a row that carries no depot; such a row is simply removed.
    m_grid->deleteNode(row);
}

void TLibMan::EditDepotRights()
{
    TLibInfo *depot = FocusedDepot();
    if (!depot)
        return;
    // The picker works on a copy, so a cancelled choice leaves the depot untouched.
    QString list = depot->Rights;
    if (!SelectSysUsers(m_db, list))
        return;
    // Save stores what is in the record, so the new list has to be set first; the old one is kept
    // to undo that when saving fails.
    const QString old = depot->Rights;
    depot->Rights = list;
    if (!depot->Save()) {
        depot->Rights = old;
        return;
    }
    // The depot keeps its row even when the new list no longer names the user, because the browse
    // condition takes effect only when the table is opened again.
    if (auto *row = static_cast<TdxTreeListNode *>(depot->LinkObject))
        row->setValue(lcRights, depot->Rights);
    HintBox(QStringLiteral("修改成功！"));
}

// ---- "新建仓库" ----------------------------------------------------------------------------------------------------

TNewDepotForm::TNewDepotForm(TLibMan *man, TLibInfoTable *table, QWidget *parent)
    : QDialog(parent), m_man(man), m_table(table)
{
    setWindowTitle(QStringLiteral("新建仓库"));
    setObjectName(QStringLiteral("NewDepotForm"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("仓库信息"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    auto *form = new QFormLayout;
    // The fields are made without a parent. Adding the form layout to the dialog's layout gives
    // them one, and the dialog deletes them with itself.
    auto edit = [](const char *name, int maxLength) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    edtLibNo = edit("edtLibNo", 50);
    edtName = edit("edtName", 100);
    edtWorkers = edit("edtWorkers", 20);
    btnWorkers = new QPushButton(QStringLiteral("..."));
    btnWorkers->setObjectName(QStringLiteral("btnWorkers"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could press the
    // picker button.
    btnWorkers->setAutoDefault(false);
    auto *workers = new QHBoxLayout;
    workers->addWidget(edtWorkers);
    workers->addWidget(btnWorkers);
    edtAddress = edit("edtAddress", 200);
    edtTel = edit("edtTel", 20);
    mmRemark = new QPlainTextEdit;
    mmRemark->setObjectName(QStringLiteral("mmRemark"));
    // QPlainTextEdit has no maximum length of its own, so the limit comes from the Remark property
    // of TLibInfo.
    LimitToColumn(mmRemark, TLibInfo::staticMetaObject, QStringLiteral("Remark"));
    form->addRow(QStringLiteral("仓库编号*："), edtLibNo);
    form->addRow(QStringLiteral("仓库名称*："), edtName);
    form->addRow(QStringLiteral("  负 责 人："), workers);
    lblWorkersHint =
        new QLabel(QStringLiteral("员工在“员工管理”（基础数据 → 部门员工）中添加，也可在选择窗口中点“新增”。"));
    lblWorkersHint->setObjectName(QStringLiteral("lblWorkersHint"));
    lblWorkersHint->setWordWrap(true);
    lblWorkersHint->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(QString(), lblWorkersHint);
    form->addRow(QStringLiteral("仓库地点："), edtAddress);
    form->addRow(QStringLiteral("仓库电话："), edtTel);
    form->addRow(QStringLiteral("仓库备注："), mmRemark);
    layout->addLayout(form);
    layout->addLayout(
        OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确定"), true, nullptr, QStringLiteral("btnOk")));
    btnCancel->setAutoDefault(false);
    connect(btnWorkers, &QPushButton::clicked, this, Guarded([this] { btnWorkersClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a suggestion that can be overwritten, so btnOkClick still checks the number. For a
    // stored depot ShowDepot replaces it afterwards.
    if (m_table)
        edtLibNo->setText(m_table->NextLibNo());
    // A button that could do nothing is not offered.
    btnWorkers->setVisible(m_man && m_man->HasEmployeePicker());
    // The keeper is one of the employees: a click or a typed key in the field opens the picker, and the dialog
    // says where employees come from (on the first day there are none yet).
    const bool picker = btnWorkers->isVisibleTo(this);
    // The state was read with isVisibleTo, which tells whether the button will show together with
    // the dialog; isVisible is still false while the dialog has not been shown.
    MakePickerField(edtWorkers, btnWorkers, picker ? QStringLiteral("点“...”从员工中选择") : QString());
    lblWorkersHint->setVisible(picker);
}

void TNewDepotForm::ShowDepot(const TLibInfo &depot)
{
    // a stored depot is changed, not made: the title says so, in the words its log row uses
    setWindowTitle(QStringLiteral("修改仓库"));
    // Projects, stock and documents refer to a depot by this number, so a stored depot keeps it.
    edtLibNo->setEnabled(false);
    edtLibNo->setText(depot.LibNo);
    edtName->setText(depot.Name);
    edtWorkers->setText(depot.Workers);
    edtTel->setText(depot.Tel);
    edtAddress->setText(depot.Address);
    mmRemark->setPlainText(depot.Remark);
    // Lets btnOkClick tell this depot's own row from others with the same number.
    m_id = depot.ID;
}

void TNewDepotForm::btnWorkersClick()
{
    QString name;
    if (m_man && m_man->PickEmployeeName(name))
        edtWorkers->setText(name);
}

// The first check that fails tells the user, puts the focus in its field and returns without
// accept(), so the dialog stays open with the entries kept.
void TNewDepotForm::btnOkClick()
{
    const QString libNo = edtLibNo->text().trimmed();
    if (libNo.isEmpty()) {
        HintBox(QStringLiteral("请输入仓库编号！"));
        edtLibNo->setFocus();
        return;
    }
    if (edtName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入仓库名称！"));
        edtName->setFocus();
        return;
    }
    // Every depot counts, also those the user's browse list hides.
    if (TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr) {
        std::unique_ptr<TDataSet> same =
            db->OpenQuery(QStringLiteral("SELECT ID FROM tbLibInfo WHERE LIBNO=?"), {libNo});
        // Without a result the number is unchecked; raising an error here keeps accept() from
        // being reached.
        if (!same)
            RaiseError(QStringLiteral("数据库未连接。"));
        int others = 0;
        // A changed depot finds its own row, whose ID equals m_id, and others stays 0. A new depot
        // with a taken number finds a row with a different ID, others becomes 1 and the number is
        // refused.
        for (same->First(); !same->Eof(); same->Next())
            if (same->Value(0).toString().compare(m_id, Qt::CaseInsensitive) != 0)
                ++others;
        if (others > 0) {
            HintBox(QStringLiteral("仓库编号已存在！"));
            edtLibNo->setFocus();
            return;
        }
    }
    accept();
}

bool ShowDepotDialog(TLibMan *man, TLibInfoTable *table, TLibInfo *&depot, QWidget *parent)
{
    if (!table)
        return false;
    TNewDepotForm dlg(man, table, parent);
    if (depot)
        dlg.ShowDepot(*depot);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Created only after OK, so a cancelled dialog leaves no unsaved record in the table.
    if (!depot)
        depot = table->NewRecordAs<TLibInfo>();
    // Trimmed as in btnOkClick, so the number stored is the one that was checked. Rights is not
    // part of the dialog and keeps its value.
    depot->LibNo = dlg.edtLibNo->text().trimmed();
    depot->Name = dlg.edtName->text().trimmed();
    depot->Workers = dlg.edtWorkers->text().trimmed();
    depot->Tel = dlg.edtTel->text().trimmed();
    depot->Address = dlg.edtAddress->text().trimmed();
    depot->Remark = dlg.mmRemark->toPlainText().trimmed();
    return true;
}

} // namespace senvara::organisation
