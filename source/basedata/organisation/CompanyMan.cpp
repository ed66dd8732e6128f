/*
 * Runs a register of companies sorted into a category tree: it opens the category and company
 * tables when they are first needed, lists and searches companies, and adds, edits, deletes, drags
 * and imports them. Category work goes to a TCategoryTree that the constructor configures; full
 * listings end in ShowCompanies, which refills the list grid. Grid rows point at the company
 * table's records, so reopening that table clears the list first. Name changes and imports check
 * for duplicates under a lock in the transaction that stores them, and after a failure the records
 * in memory are put back, dropped or read again.
 */
#include "basedata/organisation/CompanyMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RegisterValues.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"
#include "util/Pinyin.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

// The category tree writes its cells by column position, so the order matters here: FillIndexTree,
// for one, expects the name in column 0 and the ID in column 1.
void SetupCompanyCategoryTree(TdxTreeList &grid, const QString &caption)
{
    grid.clearColumns();
    grid.addColumn(caption, TdxColumnKind::Text, QStringLiteral("tlcNodeName"))->setWidth(200);
    grid.addColumn(QStringLiteral("索引ID"), TdxColumnKind::Text, QStringLiteral("tlcIndexID"))->setVisible(false);
    grid.setOption(aoEditing, false);
}

// Columns follow the order of the fields because FillCompanyRow writes field c into cell c. The
// hidden ID column comes last: with three fields they take columns 0 to 2 and the ID column 3.
void SetupCompanyList(TdxTreeList &grid, const QList<TCompanyField> &fields)
{
    grid.clearColumns();
    for (const TCompanyField &f : fields)
        grid.addColumn(f.Caption, TdxColumnKind::Text, QStringLiteral("tlc") + f.Property);
    grid.addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlcID"))->setVisible(false);
    // Changes go through the details dialog: a cell typed in place would be lost.
    grid.setOption(aoEditing, false);
    grid.setOption(aoRowSelect, true);
    grid.setOption(aoMultiSelect, true);
}

// The log texts are built from m_info, not from info, which has been moved from by then; m_info
// must therefore stay declared before m_tree in the class. The two move texts are left empty, so
// moving a category up or down is not logged.
TCompanyMan::TCompanyMan(TOrganisationHub *hub, TCompanyRegisterInfo info, QObject *parent)
    : QObject(parent), m_hub(hub), m_info(std::move(info)),
      m_tree({sccName, sccID, -1},
             {QStringLiteral("增加%1分类").arg(m_info.PartyName), QStringLiteral("修改%1分类").arg(m_info.PartyName),
              QStringLiteral("删除%1分类").arg(m_info.PartyName), QStringLiteral("拖动-%1分类").arg(m_info.PartyName)})
{
    m_changes = db::TMasterDataWatch{m_info.Kind};
    m_tree.Log = [this](const QString &action, const QString &content) { LogAction(action, content); };
    m_tree.DeleteRefusal = [this](TIoObject *c, TdxTreeListNode *node) -> QString {
        // The grid node answers first; the index table is scanned only when the node shows no
        // children, which also finds subcategories that are stored but not shown in the grid.
        bool children = node && node->hasChildren();
        TIoDataTable *index = IndexTable();
        for (TIoObject *o = index ? index->FirstRecord(true) : nullptr; o && !children; o = index->NextRecord(true))
            children = TCategoryTree::ParentIdOf(o).compare(c->ID, Qt::CaseInsensitive) == 0;
        if (children)
            return QStringLiteral("请先删除子节点！");
        // Without the company table nobody can tell whether the category is still in use, so the
        // delete is refused instead of let through.
        if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
            return QStringLiteral("数据库未连接。");
        for (TIoObject *o = CompanyTable()->FirstRecord(true); o; o = CompanyTable()->NextRecord(true))
            if (qobject_cast<TCompanyRecord *>(o)->OwnCategoryID().compare(c->ID, Qt::CaseInsensitive) == 0)
                return QStringLiteral("请先删除该分类的%1！").arg(m_info.PartyName);
        return {};
    };
}

TCompanyMan::~TCompanyMan() = default;

TSysUser *TCompanyMan::CurrentUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

// Without a logged-in user no right is held.
bool TCompanyMan::HoldsRight(const QString &code) const
{
    const TSysUser *user = CurrentUser();
    return user && IsRightHeld(user->Permission, code);
}

void TCompanyMan::LogAction(const QString &action, const QString &content)
{
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(action, m_info.ModuleName, content);
}

// The tree is emptied and detached from the old table before RenewIndexTable replaces it, so
// neither its nodes nor m_tree refer to the old table meanwhile. If the open fails the new table
// stays set but inactive, and the next caller that needs it tries again.
bool TCompanyMan::OpenIndexTable()
{
    m_changes.Mark(m_db); // before the rows are read
    if (CategoryTree())
        CategoryTree()->clearNodes();
    m_tree.SetTable(nullptr);
    TIoDataTable *table = RenewIndexTable();
    m_tree.SetTable(table);
    return table && table->Open();
}

// Clears the list before the table is renewed, since its rows point at the old table's records.
// Record pointers a caller took earlier must not be used after this call.
bool TCompanyMan::OpenCompanyTable()
{
    m_changes.Mark(m_db);
    if (m_list)
        m_list->clearNodes();
    TIoDataTable *table = RenewCompanyTable();
    return table && table->Open();
}

bool TCompanyMan::EnsureTables()
{
    // Each table gets its own statement so that a failure to open the first does not keep the
    // second from being opened.
    const bool index = (IndexTable() && IndexTable()->Active()) || OpenIndexTable();
    const bool companies = (CompanyTable() && CompanyTable()->Active()) || OpenCompanyTable();
    return index && companies;
}

// Fills list with the companies whose name matches the typed initials and keeps the trimmed text
// in m_filterText. A table that cannot be opened leaves the list empty.
void TCompanyMan::ListByInitials(const QString &text, TIoObjectArray &list)
{
    list.clear();
    m_filterText = text.trimmed();
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return;
    // Fetched only after the open above, which may have put a new table object in place.
    TIoDataTable *table = CompanyTable();
    // May run twice: the second pass happens only when the first found nothing, so no company gets
    // into the list twice.
    const auto collect = [&] {
        for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true)) {
            auto *c = qobject_cast<TCompanyRecord *>(o);
            if (!c)
                continue;
            // Disabled companies are held back only while something is typed; with an empty text
            // this test lets them through.
            if (!m_filterText.isEmpty() && c->Disable == 1)
                continue;
            if (util::MatchesTypedInitials(c->CompanyName, m_filterText, true))
                list << c;
        }
    };
    collect();
    // a typed name that matches none here may be a company another clerk added since the table was read
    if (list.isEmpty() && !m_filterText.isEmpty() && table->FetchNewRows() > 0)
        collect();
}

// Lists companies in the order of the category IDs given and, within one category, in table order.
// The table is walked once per category.
void TCompanyMan::ListCategoryCompanies(const QStringList &categoryIds, TIoObjectArray &list)
{
    list.clear();
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return;
    TIoDataTable *table = CompanyTable();
    // InCategory may hold for more than one of the IDs, so a company is listed under the first
    // that matches. With the IDs A and B, a company that is in both appears once, among those of
    // A.
    QSet<QString> shown;
    for (const QString &id : categoryIds)
        for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true)) {
            auto *c = qobject_cast<TCompanyRecord *>(o);
            if (c && !shown.contains(c->ID) && c->InCategory(id)) {
                shown.insert(c->ID);
                list << c;
            }
        }
}

// Fills a tree that belongs to someone else, for instance in a dialog, through a temporary
// TCategoryTree. m_tree keeps its own grid, and the temporary one has no log attached.
bool TCompanyMan::FillIndexTree(TdxTreeList *tree)
{
    if (!tree)
        return false;
    if (!(IndexTable() && IndexTable()->Active()) && !OpenIndexTable())
        return false;
    TCategoryTree fill({0, 1, -1}, {});
    fill.SetTable(IndexTable());
    fill.SetGrid(tree);
    return fill.Fill();
}

// A blank ID returns none before any table is opened. The ID is trimmed for the lookup.
TCompanyRecord *TCompanyMan::FindCompany(const QString &id)
{
    if (id.trimmed().isEmpty())
        return nullptr;
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return nullptr;
    // a company another clerk added since the table was read is asked of the database
    return qobject_cast<TCompanyRecord *>(CompanyTable()->FetchByID(id.trimmed()));
}

QString TCompanyMan::CompanyName(const QString &id)
{
    const TCompanyRecord *c = FindCompany(id);
    return c ? c->CompanyName : QString();
}

// Asks the database, not the loaded records, so names stored by other workstations count too.
// exceptId leaves out the company being saved, which would otherwise clash with its own stored
// name.
bool TCompanyMan::NameTaken(const QString &name, const QString &exceptId) const
{
    if (!m_db || name.trimmed().isEmpty() || !CompanyTable())
        return false;
    // A null exceptId is replaced because a comparison with SQL NULL is true for no row: the count
    // would then be 0 and each name would look free.
    return m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + CompanyTable()->GetTableName() +
                                QStringLiteral(" WHERE COMPANYNAME=? AND ID<>?"),
                            {name.trimmed(), exceptId.isNull() ? QStringLiteral("") : exceptId})
               .toInt() > 0;
}

// False without a message when the name is blank or unchanged. The check here catches a taken name
// before the record is touched; SaveCompany repeats it under the lock, and if that save fails the
// old name is put back into the record.
bool TCompanyMan::RenameCompany(TCompanyRecord *company, const QString &name)
{
    const QString n = name.trimmed();
    if (!company || n.isEmpty() || n == company->CompanyName)
        return false;
    if (NameTaken(n, company->ID)) {
        HintBox(QStringLiteral("单位名称已存在!"));
        return false;
    }
    const QString old = company->CompanyName;
    company->CompanyName = n;
    if (!SaveCompany(company)) {
        company->CompanyName = old;
        return false;
    }
    return true;
}

// The key class of the company registers' names among the server's advisory locks.
constexpr int kCompanyNamesLock = 0x434F4E4D;

// Takes a PostgreSQL advisory lock that lasts until the transaction ends, which is why it does
// nothing outside one. The second key comes from the table name, in upper case so that its
// spelling makes no difference; registers kept in different tables thus normally do not wait for
// each other. Other databases take no lock here.
void TCompanyMan::HoldCompanyNames()
{
    if (m_db && CompanyTable() && m_db->InTransaction() && m_db->Dialect().IsPostgreSQL())
        m_db->OpenQuery(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"),
                        {kCompanyNamesLock, CompanyTable()->GetTableName().toUpper()});
}

// The order is lock, check, save. When two PostgreSQL workstations store the same new name, the
// second waits at the lock until the first has committed, and its check then finds the name. On
// false the record still holds the refused values, so the caller has to restore or uncache it.
bool TCompanyMan::SaveCompany(TCompanyRecord *company)
{
    if (!company || !m_db || !CompanyTable())
        return false;
    bool taken = false;
    const bool saved = RunInTransaction(*m_db, [&] {
        HoldCompanyNames();
        taken = NameTaken(company->CompanyName, company->ID);
        return taken || company->Save(); // a refusal has written nothing: the transaction just ends
    });
    // Shown after the transaction has ended, so the names' lock is not held while the message box
    // waits for the user.
    if (taken)
        HintBox(QStringLiteral("单位名称已存在!"));
    // A taken name ends the transaction with success, so saved alone does not mean that the
    // company was stored.
    return saved && !taken;
}

// Reports no company as used, so with this version DeleteCompanies is never refused for use.
// IDsUsedIn does the lookup in one table and column for a register that has documents to check.
QStringList TCompanyMan::UsedCompanyIDs(const QStringList &)
{
    return {};
}

QStringList TCompanyMan::IDsUsedIn(const QString &table, const QString &column, const QStringList &ids)
{
    QStringList used;
    if (!m_db || ids.isEmpty())
        return used;
    // A table or column that the database does not have counts as no use instead of raising an
    // error.
    if (!m_db->TableExists(table) || !m_db->TableColumns(table).contains(column, Qt::CaseInsensitive))
        return used;
    QVariantList params;
    for (const QString &id : ids)
        params << id;
    // Table and column names cannot be bound, so they go into the SQL text, while the IDs are
    // bound, one mark for each. DISTINCT returns an ID once however many rows name it.
    std::unique_ptr<TDataSet> rows = m_db->OpenQuery(
        QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IN (%3)").arg(column, table, BindMarks(int(ids.size()))),
        params);
    // An empty answer would read as "not used" and let the deletion go on, so a query that could
    // not run is raised as an error.
    if (!rows)
        throw EDatabaseError(QStringLiteral("数据库未连接。"));
    for (rows->First(); !rows->Eof(); rows->Next())
        used << rows->Value(0).toString();
    return used;
}

// Deletes all of the companies or none. False covers a refusal because of use, which shows a
// message, and a failure, which reads the table again and so makes the passed pointers unusable.
bool TCompanyMan::DeleteCompanies(const QList<TCompanyRecord *> &companies)
{
    if (companies.isEmpty() || !m_db || !CompanyTable())
        return false;
    // IDs and names are copied before anything is deleted: the list rows and the log entries need
    // them when the records are gone.
    QStringList ids;
    for (const TCompanyRecord *c : companies)
        ids << c->ID;
    QStringList names;
    for (const TCompanyRecord *c : companies)
        names << c->CompanyName;
    // The use is read inside the deletion's transaction, before anything is deleted: a refusal commits nothing.
    // The companies' rows are locked first: a document that names one locks it as it is saved, so a document
    // saved meanwhile is either seen by the use read here or waits and finds the company gone.
    bool used = false;
    const bool deleted = RunInTransaction(*m_db, [&] {
        QVariantList params;
        for (const QString &id : ids)
            params << id;
        // Setting ID to itself changes no value but makes the database lock the rows. A negative
        // result means that the statement failed.
        if (m_db->ExecSQLRows(QStringLiteral("UPDATE ") + CompanyTable()->GetTableName() +
                                  QStringLiteral(" SET ID=ID WHERE ID IN (") + BindMarks(int(ids.size())) +
                                  QLatin1Char(')'),
                              params) < 0)
            return false;
        if (!UsedCompanyIDs(ids).isEmpty()) {
            used = true;
            return true;
        }
        for (TCompanyRecord *c : companies)
            if (!c->Delete())
                return false;
        return true;
    });
    if (used) {
        HintBox(m_info.UsedRefusal);
        return false;
    }
    if (!deleted) {
        // Records deleted before the failure are gone from the table object though the database kept them.
        OpenCompanyTable();
        return false;
    }
    // Reached only after the deletion is committed, so rows vanish and entries are logged only for
    // companies that are really gone.
    CompaniesDeleted(ids);
    for (const QString &name : std::as_const(names))
        LogAction(QStringLiteral("删除") + m_info.PartyName, name);
    return true;
}

// ---- grids -----------------------------------------------------------------------------------------------------

void TCompanyMan::SetCategoryTree(TdxTreeList *grid)
{
    m_tree.SetGrid(grid);
    if (grid && grid->columnCount() == 0)
        SetupCompanyCategoryTree(*grid, m_info.TreeCaption);
}

// A grid that already has columns keeps them; they must then follow the order of
// m_info.ListFields, since rows are filled by position.
void TCompanyMan::SetCompanyList(TdxTreeList *grid)
{
    m_list = grid;
    if (grid && grid->columnCount() == 0)
        SetupCompanyList(*grid, m_info.ListFields);
}

bool TCompanyMan::FillCategoryTree()
{
    if (!CategoryTree())
        return false;
    if (!(IndexTable() && IndexTable()->Active()) && !OpenIndexTable())
        return false;
    return m_tree.Fill();
}

TCategoryIndex *TCompanyMan::FocusedCategory() const
{
    return qobject_cast<TCategoryIndex *>(m_tree.Focused());
}

TCompanyRecord *TCompanyMan::FocusedCompany() const
{
    return m_list && m_list->focusedNode() ? m_list->focusedNode()->recordAs<TCompanyRecord>() : nullptr;
}

// Besides the cells the row gets the record itself, which FocusedCompany and SelectedCompanies
// read back, and the ID as text, which CompaniesDeleted compares. Disabled companies are flagged.
void TCompanyMan::FillCompanyRow(TdxTreeListNode *row, TCompanyRecord *company) const
{
    if (!row || !company)
        return;
    for (int c = 0; c < m_info.ListFields.size(); ++c)
        row->setValue(c, company->Value(m_info.ListFields[c].Property));
    row->setValue(IdColumn(), company->ID);
    row->setRecord(company);
    row->setFlagged(company->Disable == 1);
}

// ---- categories ------------------------------------------------------------------------------------------------

TCategoryIndex *TCompanyMan::AddCategory(bool sibling)
{
    if (!(IndexTable() && IndexTable()->Active()) && !OpenIndexTable())
        return nullptr;
    auto *c = qobject_cast<TCategoryIndex *>(m_tree.AddWithDialog(sibling));
    // The new category has the focus now, so the list is refilled for it.
    if (c)
        ShowCategoryCompanies();
    return c;
}

bool TCompanyMan::RenameCategory()
{
    return m_tree.RenameWithDialog();
}

bool TCompanyMan::DeleteCategory()
{
    if (!m_tree.DeleteFocused())
        return false;
    ShowCategoryCompanies();
    return true;
}

bool TCompanyMan::MoveCategory(bool up)
{
    return m_tree.Move(up);
}

// The companies are listed again after a drop because the subtree of the focused category may have
// gained or lost categories.
bool TCompanyMan::DropCategory(TdxTreeListNode *dragged, TdxTreeListNode *target)
{
    if (!m_tree.Drop(dragged, target))
        return false;
    ShowCategoryCompanies();
    return true;
}

bool TCompanyMan::CanDragCategories() const
{
    return HoldsRight(QStringLiteral("450-1"));
}

bool TCompanyMan::CanDragCompanies() const
{
    return HoldsRight(QStringLiteral("450-2"));
}

// ---- listing ---------------------------------------------------------------------------------------------------

void TCompanyMan::ShowCompanies(const TIoObjectArray &companies)
{
    if (!m_list)
        return;
    // The grid is filled between beginUpdate and endUpdate so that it need not refresh for each
    // row.
    m_list->beginUpdate();
    m_list->clearNodes();
    for (TIoObject *o : companies)
        if (auto *c = qobject_cast<TCompanyRecord *>(o))
            FillCompanyRow(m_list->add(), c);
    m_list->endUpdate();
    PrepareTreeList(m_list, true);
    if (m_list->count() > 0)
        m_list->setFocusedNode(m_list->item(0));
}

// Lists the companies of the category and of the categories below it. Without an argument the
// focused category is used, and without that one the list is emptied.
void TCompanyMan::ShowCategoryCompanies(TdxTreeListNode *category)
{
    if (!category && CategoryTree())
        category = CategoryTree()->focusedNode();
    TIoObjectArray list;
    if (category)
        ListCategoryCompanies(TCategoryTree::SubtreeIDs(category), list);
    ShowCompanies(list);
}

// An empty condition lists the whole register, as "1=1" holds for each row.
void TCompanyMan::ShowCompaniesWhere(const TSqlFilter &condition)
{
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return;
    TIoObjectArray list;
    CompanyTable()->GetRecords(condition.IsEmpty() ? QStringLiteral("1=1") : condition.Sql, list, condition.Params);
    ShowCompanies(list);
}

// A blank text gives an empty condition, which ShowCompaniesWhere takes as the whole register.
// Otherwise the columns are joined by OR, and the parentheses keep that group together when a
// caller adds further conditions with AND.
TSqlFilter TCompanyMan::FindCondition(const QString &text) const
{
    TSqlFilter where;
    const QString t = text.trimmed();
    if (t.isEmpty() || !m_db)
        return where;
    for (const char *column : {"COMPANYNAME", "COMPANYADDR", "LEGALPEO", "TEL", "FAXNUM", "CONTACT", "REMARK", "TAXNO",
                               "BANKNAME", "BANKNO"})
        AppendCondition(where, QString::fromLatin1(column), t, 1, QStringLiteral("OR"), QStringLiteral("LIKE"),
                        m_db->Dialect());
    where.Sql = QLatin1Char('(') + where.Sql + QLatin1Char(')');
    return where;
}

QList<TSearchField> TCompanyMan::SearchFields()
{
    return {
        {QStringLiteral("单位名称"), QStringLiteral("COMPANYNAME"), true},
        {QStringLiteral("单位地址"), QStringLiteral("COMPANYADDR"), true},
        {QStringLiteral("税务登记号"), QStringLiteral("TAXNO"), true},
        {QStringLiteral("电话号码"), QStringLiteral("TEL"), true},
        {QStringLiteral("传真号码"), QStringLiteral("FAXNUM"), true},
        {QStringLiteral("联系人"), QStringLiteral("CONTACT"), true},
        {QStringLiteral("性别"), QStringLiteral("SEX"), true},
        {QStringLiteral("年龄"), QStringLiteral("AGE"), false},
    };
}

void TCompanyMan::SearchCompanies()
{
    if (!m_db)
        return;
    const QList<TSearchField> fields = SearchFields();
    TSqlFilter where;
    // A cancelled dialog leaves the list as it was.
    if (EditSearchCondition(&fields, where, m_db->Dialect()))
        ShowCompaniesWhere(where);
}

// ---- companies -------------------------------------------------------------------------------------------------

bool TCompanyMan::EditDetails(TCompanyRecord *&company, const QString &categoryText)
{
    return ShowCompanyEditor(this, company, categoryText);
}

TCompanyRecord *TCompanyMan::AddCompany()
{
    const TCategoryIndex *c = FocusedCategory();
    if (!c) {
        HintBox(QStringLiteral("请选择一个分类再操作！"));
        return nullptr;
    }
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return nullptr;
    // Passed as null to ask for a new company: the editor hands the record back through the
    // reference, so a null pointer is checked for even when it reports success.
    TCompanyRecord *company = nullptr;
    if (!EditDetails(company, c->NodeName) || !company)
        return nullptr;
    // The company goes into the category that was focused when the call began; the editor received
    // only that category's name, as a text.
    company->IndexID = c->ID;
    if (!SaveCompany(company)) {
        // The record was never stored, so it is taken out of the table object, where later
        // listings would otherwise find it.
        CompanyTable()->Uncache(company);
        return nullptr;
    }
    if (m_list) {
        TdxTreeListNode *row = m_list->add();
        FillCompanyRow(row, company);
        m_list->setFocusedNode(row);
        m_list->makeNodeVisible(row);
    }
    LogAction(QStringLiteral("增加") + m_info.PartyName, company->CompanyName);
    return company;
}

bool TCompanyMan::EditCompany()
{
    TdxTreeListNode *row = m_list ? m_list->focusedNode() : nullptr;
    TCompanyRecord *company = row ? row->recordAs<TCompanyRecord>() : nullptr;
    if (!company)
        return false;
    const TCategoryIndex *c = FocusedCategory();
    // A copy of the values before editing: if the save is refused or fails, the record goes back
    // to them and again matches what the database holds.
    const std::unique_ptr<TIoObject> before = company->Clone();
    TCompanyRecord *edited = company;
    if (!EditDetails(edited, c ? c->NodeName : QStringLiteral("-")))
        return false;
    if (!SaveCompany(company)) {
        company->Assign(*before);
        return false;
    }
    FillCompanyRow(row, company);
    m_list->setFocusedNode(row);
    LogAction(QStringLiteral("修改") + m_info.PartyName, company->CompanyName);
    return true;
}

// The selected rows count first; the focused company stands in only when the selection yields
// none.
QList<TCompanyRecord *> TCompanyMan::SelectedCompanies() const
{
    QList<TCompanyRecord *> out;
    if (!m_list)
        return out;
    for (TdxTreeListNode *row : m_list->selectedNodes())
        if (auto *c = row->recordAs<TCompanyRecord>())
            out << c;
    if (out.isEmpty())
        if (TCompanyRecord *c = FocusedCompany())
            out << c;
    return out;
}

bool TCompanyMan::DeleteSelectedCompanies()
{
    const QList<TCompanyRecord *> companies = SelectedCompanies();
    if (companies.isEmpty())
        return false;
    if (DeleteCompanies(companies))
        return true;
    if (m_list && m_list->count() == 0) // the table was read again after a failure: list the category again
        ShowCategoryCompanies();
    return false;
}

// Rows are matched by the hidden ID cell, not by their records, which are already deleted at this
// point. They are collected first and removed together, because removing one inside the loop would
// shift the positions still to be visited.
void TCompanyMan::CompaniesDeleted(const QStringList &ids)
{
    if (!m_list)
        return;
    QList<TdxTreeListNode *> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (ids.contains(m_list->item(i)->text(IdColumn()), Qt::CaseInsensitive))
            rows << m_list->item(i);
    m_list->deleteNodes(rows);
}

// Saves without the duplicate check of SaveCompany, as the name does not change. If the save
// fails, the former value is put back.
bool TCompanyMan::SetCompanyDisabled(bool disabled)
{
    TdxTreeListNode *row = m_list ? m_list->focusedNode() : nullptr;
    TCompanyRecord *company = row ? row->recordAs<TCompanyRecord>() : nullptr;
    if (!company)
        return false;
    const int old = company->Disable;
    company->Disable = disabled ? 1 : 0;
    if (!company->Save()) {
        company->Disable = old;
        return false;
    }
    FillCompanyRow(row, company);
    LogAction((disabled ? QStringLiteral("停用") : QStringLiteral("恢复")) + m_info.PartyName, company->CompanyName);
    return true;
}

// Moves the companies to the target category in one transaction, all or none. The list shows the
// target category afterwards, even when the move failed.
bool TCompanyMan::DropCompanies(const QList<TCompanyRecord *> &companies, TdxTreeListNode *target)
{
    const TIoObject *c = TCategoryTree::CategoryOf(target);
    if (companies.isEmpty() || !c || !m_db)
        return false;
    // Kept in the order of companies, so that old[i] belongs to companies[i] when a failed move is
    // undone. The rollback restores only the database; the records in memory have to be set back
    // here.
    QStringList old;
    for (const TCompanyRecord *company : companies)
        old << company->IndexID;
    const bool stored = RunInTransaction(*m_db, [&] {
        for (TCompanyRecord *company : companies) {
            company->IndexID = c->ID;
            if (!company->Save())
                return false;
        }
        return true;
    });
    if (!stored)
        for (int i = 0; i < companies.size(); ++i)
            companies[i]->IndexID = old[i];
    if (CategoryTree() && CategoryTree()->focusedNode() != target)
        CategoryTree()->setFocusedNode(target); // the form lists the focused category
    ShowCategoryCompanies(target);
    return stored;
}

// ---- Excel import ----------------------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TCompanyMan::NewImportTable() const
{
    auto table = std::make_unique<TDataSet>();
    // Long texts are read whole (a text too long for its column is refused with its row afterwards).
    static const QSet<QString> wide{QStringLiteral("CompanyName"), QStringLiteral("ComPanyAddr"),
                                    QStringLiteral("BankName"), QStringLiteral("BankNo"), QStringLiteral("Remark")};
    // The captions serve as field names, so ImportRows reads each cell by its field's caption.
    for (const TCompanyField &f : m_info.ImportFields)
        if (f.Property == QLatin1String("Age")) // ages 0 to 150: the import dialog refuses any other cell
            table->AddField(f.Caption, TFieldType::Integer);
        else
            table->AddField(f.Caption, TFieldType::String, wide.contains(f.Property) ? 500 : 50);
    table->CreateDataSet();
    return table;
}

bool TCompanyMan::ImportFromExcel()
{
    if (!FocusedCategory()) {
        HintBox(QStringLiteral("请选择一个分类再操作！"));
        return false;
    }
    std::unique_ptr<TDataSet> table = NewImportTable();
    int mode = 0;
    ImportExcelData(mode, table.get(), 1, QStringLiteral("数据导入"), {}, {},
                    {{QStringLiteral("年龄"), kMinAge, kMaxAge}});
    // No rows means there is nothing to import, and the call ends without a message.
    if (table->RecordCount() == 0)
        return false;
    int skipped = 0;
    const int stored = ImportRows(*table, &skipped);
    if (stored < 0) {
        HintBox(QStringLiteral("导入失败！"));
        return false;
    }
    QString message = QStringLiteral("导入成功！");
    if (skipped > 0)
        message += QStringLiteral("\n有%1行单位名称已存在或内容超出长度，未导入。").arg(skipped);
    HintBox(message);
    ShowCategoryCompanies();
    return true;
}

// Returns the number of companies stored, 0 when no row qualified, or -1 when the import could not
// run or was rolled back. skipped counts rows refused for a taken name or a text too long, but not
// blank rows, title rows or repeats of a known row.
int TCompanyMan::ImportRows(TDataSet &rows, int *skipped)
{
    if (skipped)
        *skipped = 0;
    const TCategoryIndex *c = FocusedCategory();
    if (!c || !m_db || m_info.ImportFields.isEmpty())
        return -1;
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return -1;
    TIoDataTable *table = CompanyTable();
    auto key = [](const QString &name, const QString &contact, const QString &legal) -> QString {
        return name.trimmed() + QLatin1Char(',') + contact.trimmed() + QLatin1Char(',') + legal.trimmed();
    };
    const auto listColumn = [this](const char *property) {
        for (int i = 0; i < m_info.ListFields.size(); ++i)
            if (m_info.ListFields[i].Property == QLatin1String(property))
                return i;
        return -1;
    };
    const int nameColumn = listColumn("CompanyName"), contactColumn = listColumn("ConTact"),
              legalColumn = listColumn("LegalPeo");
    // Two separate tests: known holds name, contact and legal person joined by commas, from the
    // listed rows and the sheet rows read so far; names holds only the names, from the whole
    // company table and the rows accepted so far.
    QSet<QString> known, names;
    if (m_list)
        for (int i = 0; i < m_list->count(); ++i) {
            const TdxTreeListNode *row = m_list->item(i);
            known.insert(key(row->text(nameColumn), row->text(contactColumn), row->text(legalColumn)));
        }
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        names.insert(qobject_cast<TCompanyRecord *>(o)->CompanyName.trimmed());
    // Keyed in upper case, so the lookup of COMPANYNAME below works however the property is
    // spelled.
    QHash<QString, QString> captions;
    for (const TCompanyField &f : m_info.ImportFields)
        captions.insert(f.Property.toUpper(), f.Caption);
    const auto text = [&](const char *property) {
        for (const TCompanyField &f : m_info.ImportFields)
            if (f.Property == QLatin1String(property))
                return rows.Value(f.Caption).toString().trimmed();
        return QString();
    };
    const QString nameCaption = captions.value(QStringLiteral("COMPANYNAME"));
    QList<TCompanyRecord *> added;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString name = text("CompanyName");
        // A blank name, or the title row of the sheet (its name cell is the column's caption), is no company.
        if (name.isEmpty() || name == nameCaption)
            continue;
        // Suppose the sheet has "A, Li, Wu" twice and then "A, Xu, Wu", with no A in the register.
        // The first row is accepted, the second has a known key and is passed over uncounted, and
        // the third has a new key but a taken name, so it counts as skipped.
        const QString k = key(name, text("ConTact"), text("LegalPeo"));
        if (known.contains(k))
            continue;
        known.insert(k);
        if (names.contains(name)) {
            if (skipped)
                ++*skipped;
            continue;
        }
        // The record is in the table object from here on, though not stored yet; a row refused
        // further down has to be uncached.
        auto *company = qobject_cast<TCompanyRecord *>(table->NewRecord());
        company->IndexID = c->ID;
        for (const TCompanyField &f : m_info.ImportFields)
            if (f.Property == QLatin1String("Age"))
                company->Age = TypedInteger(rows.Value(f.Caption).toString().trimmed());
            else
                company->SetValue(f.Property, rows.Value(f.Caption).toString().trimmed());
        if (company->Sex.isEmpty())
            company->Sex = QStringLiteral("男");
        if (!TextWidthRefusal(*company, captions).isEmpty()) {
            table->Uncache(company);
            if (skipped)
                ++*skipped;
            continue;
        }
        // Added only once the row is accepted, so a row refused for its width does not block a
        // later row with the same name.
        names.insert(company->CompanyName);
        added << company;
    }
    if (added.isEmpty())
        return 0;
    // The names are checked again on the database inside the import's transaction, under the names' lock (as a
    // save checks them): a company another workstation stored after this window read its table is not made twice.
    QList<TCompanyRecord *> taken;
    const bool stored = RunInTransaction(*m_db, [&] {
        HoldCompanyNames();
        // Read after the lock is taken, so on PostgreSQL no other save that uses the lock can add
        // a name between this read and the end of the import.
        QSet<QString> storedNames;
        std::unique_ptr<TDataSet> ds =
            m_db->OpenQuery(QStringLiteral("SELECT COMPANYNAME FROM ") + table->GetTableName());
        if (!ds)
            return false;
        for (ds->First(); !ds->Eof(); ds->Next())
            storedNames.insert(ds->Value(0).toString().trimmed());
        // The batch flag must be cleared on success and on failure alike, which is why the loop
        // below leaves by break and not by return.
        table->SetBatchFlag(true);
        bool ok = true;
        for (TCompanyRecord *company : std::as_const(added)) {
            // A name stored meanwhile does not fail the import: the company is set aside and the
            // others are still saved.
            if (storedNames.contains(company->CompanyName.trimmed())) {
                taken << company;
                continue;
            }
            if (!(ok = company->Save()))
                break;
        }
        table->SetBatchFlag(false);
        return ok;
    });
    if (!stored) {
        OpenCompanyTable(); // nothing of the import is stored: read the table again
        return -1;
    }
    // These companies were never saved, so their records leave the table object, and they are
    // reported as skipped.
    for (TCompanyRecord *company : std::as_const(taken))
        table->Uncache(company);
    if (skipped)
        *skipped += int(taken.size());
    // With five companies accepted and two found taken in the transaction, three were imported.
    // The log gets a single entry for the whole import, and none when all were taken.
    const int imported = int(added.size() - taken.size());
    if (imported > 0)
        LogAction(QString(), QStringLiteral("导入%1信息").arg(m_info.PartyName));
    return imported;
}

} // namespace senvara::organisation
