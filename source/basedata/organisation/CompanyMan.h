#pragma once
// What the two company registers (suppliers and buyers) share: their tables, the category tree, the lists the
// pickers show (by typed initials, by category), the maintenance window's category tree and company list (new,
// changed, disabled, found, dragged and deleted companies), looking one up by ID and the operation log.
// TSuppliersMan and TBuyerMan are this manager configured for their tables. No widgets of its own.
#include "DB/Engine/ChangeCounts.h"
#include "basedata/organisation/CategoryTree.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/OrganisationHub.h"
#include "toolkit/SearchFilter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::organisation {

class TSysUser;

// A column of the maintenance list: its caption and the record's property it shows.
struct TCompanyField {
    QString Caption;
    QString Property;
};

// Columns of the category tree of the maintenance window.
enum TCompanyCategoryColumn { sccName = 0, sccID };

void SetupCompanyCategoryTree(platform::TdxTreeList &grid, const QString &caption);
// The fields' columns, then the hidden "ID"; rows are selected whole, several at once, and never typed in.
void SetupCompanyList(platform::TdxTreeList &grid, const QList<TCompanyField> &fields);

// What differs between the registers.
struct TCompanyRegisterInfo {
    QString ModuleName;         // operation type of the log ("供应商管理")
    QString TreeCaption;        // caption of the category column ("供应商分类")
    QString PickerCaption;      // caption of the picker ("查询供应商")
    QString UsedRefusal;        // why companies in use are not deleted
    bool PickerRefresh = false; // the picker has "刷新"
    QString PartyName;          // the party in the details dialog's title and messages ("供应商")
    bool TaxFields = false;     // the details dialog has 纳税类型 and 综合税率 (columns TAXKIND and TAXRATE)
    QList<TCompanyField> ListFields; // the maintenance list's columns (before the hidden ID)
    // The columns of the Excel import, in sheet order (none: the register has no import). "年龄" is read as an
    // integer; the list must show CompanyName, ConTact and LegalPeo.
    QList<TCompanyField> ImportFields;
    // The master data the register's tables are (their change counter).
    db::TMasterData Kind = db::TMasterData::Suppliers;
};

class TCompanyMan : public QObject {
    Q_OBJECT
public:
    TCompanyMan(TOrganisationHub *hub, TCompanyRegisterInfo info, QObject *parent = nullptr);
    ~TCompanyMan() override;

    const TCompanyRegisterInfo &Info() const { return m_info; }
    TOrganisationHub *Hub() const { return m_hub; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }
    TSysUser *CurrentUser() const;

    // ---- tables (each reopen frees the records of the old table and empties the grids showing them) ----
    bool OpenIndexTable();
    bool OpenCompanyTable();
    virtual db::TIoDataTable *CompanyTable() const = 0;
    virtual db::TIoDataTable *IndexTable() const = 0;
    // Opens the tables that are not open; false when one cannot be.
    bool EnsureTables();
    // Whether a save (another clerk's or this program's) changed the register since its tables were read.
    bool TablesOutOfDate() { return m_changes.Moved(m_db); }

    // ---- lists of the pickers ----
    // The companies whose names pass the typed text (initials anywhere, see MatchesTypedInitials), in table
    // order: every company for an empty text, disabled ones included; only enabled ones once a text is typed.
    // The text is remembered as the filter text.
    void ListByInitials(const QString &text, db::TIoObjectArray &list);
    QString FilterText() const { return m_filterText; }
    // The companies filed or linked under the categories (IDs in order), each once, disabled ones included.
    void ListCategoryCompanies(const QStringList &categoryIds, db::TIoObjectArray &list);
    // Fills a picker's category tree (name in column 0, ID in column 1) from the category table.
    bool FillIndexTree(platform::TdxTreeList *tree);

    // ---- companies ----
    TCompanyRecord *FindCompany(const QString &id);
    // The company's name; empty for a blank ID or no such company.
    QString CompanyName(const QString &id);
    // Whether another company (than exceptId) has the name (trimmed), asked of the database.
    bool NameTaken(const QString &name, const QString &exceptId = {}) const;
    // Inside a transaction that writes companies: holds the register's names until it ends, so a second workstation
    // storing the same name waits and then finds the first one's company (on the server; the file engine runs one
    // writing transaction at a time).
    void HoldCompanyNames();
    // Renames a company in place: the name must not be blank nor another company's.
    bool RenameCompany(TCompanyRecord *company, const QString &name);
    // Saves a new or changed company in one transaction that first holds the register's names (on the server: a
    // second workstation saving the same name waits, then finds the first one's) and asks the database whether
    // another company has the name: then "单位名称已存在!" and nothing is written.
    bool SaveCompany(TCompanyRecord *company);
    // The IDs among ids that documents use (none: every company may be deleted). A query that cannot run
    // raises an error, so the delete stops.
    virtual QStringList UsedCompanyIDs(const QStringList &ids);
    // Deletes the companies in one transaction, refused with Info().UsedRefusal when one is in use; each is
    // logged. True when all were deleted (their records are freed then).
    bool DeleteCompanies(const QList<TCompanyRecord *> &companies);

    // ---- the grids of the maintenance window ----
    void SetCategoryTree(platform::TdxTreeList *grid);
    void SetCompanyList(platform::TdxTreeList *grid);
    platform::TdxTreeList *CategoryTree() const { return m_tree.Grid(); }
    platform::TdxTreeList *CompanyList() const { return m_list; }
    // The list's hidden ID column (after the register's fields).
    int IdColumn() const { return int(m_info.ListFields.size()); }
    TCategoryTree &Categories() { return m_tree; }
    bool FillCategoryTree();
    TCategoryIndex *FocusedCategory() const;
    TCompanyRecord *FocusedCompany() const;
    virtual void FillCompanyRow(platform::TdxTreeListNode *row, TCompanyRecord *company) const;

    // ---- categories (the form asks before a delete) ----
    TCategoryIndex *AddCategory(bool sibling);
    bool RenameCategory();
    // Refused while the category has sub-categories or is some company's own category.
    bool DeleteCategory();
    bool MoveCategory(bool up);
    bool DropCategory(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target);
    // Rights "450-1" (categories) and "450-2" (companies) of the logged-in user.
    bool CanDragCategories() const;
    bool CanDragCompanies() const;

    // ---- listing ----
    // The companies of the category and of every category below it, each once (the focused category when
    // none is given); an empty list without one.
    void ShowCategoryCompanies(platform::TdxTreeListNode *category = nullptr);
    // The companies matching the condition (every company for an empty one), asked of the database.
    void ShowCompaniesWhere(const toolkit::TSqlFilter &condition);
    // "查找": the text (trimmed) anywhere in name, address, legal representative, telephone, fax, contact,
    // remark, tax number, bank or account; empty for a blank text.
    toolkit::TSqlFilter FindCondition(const QString &text) const;
    void FindCompanies(const QString &text) { ShowCompaniesWhere(FindCondition(text)); }
    // "查询": the condition dialog over these fields.
    static QList<toolkit::TSearchField> SearchFields();
    void SearchCompanies();

    // ---- companies of the maintenance list ----
    // "增加": the details dialog for a new company of the focused category.
    TCompanyRecord *AddCompany();
    // "修改": the details dialog for the focused company.
    bool EditCompany();
    // The selected companies, or the focused one when none is selected.
    QList<TCompanyRecord *> SelectedCompanies() const;
    // "删除" of the selected companies (the form has asked): refused when one is in use.
    bool DeleteSelectedCompanies();
    bool SetCompanyDisabled(bool disabled);
    // Dragging companies onto a category: it becomes their one category.
    bool DropCompanies(const QList<TCompanyRecord *> &companies, platform::TdxTreeListNode *target);

    // ---- Excel import into the focused category ----
    // The import dialog's table: the register's import fields.
    std::unique_ptr<platform::TDataSet> NewImportTable() const;
    bool ImportFromExcel();
    // Adds the rows whose company name is not blank, whose (name, contact, legal representative) is not listed
    // yet and whose name no company has, in one transaction. The number stored; -1 when nothing could be
    // stored or no category is focused. Rows refused for a taken name or too long a text are counted in skipped.
    int ImportRows(platform::TDataSet &rows, int *skipped = nullptr);

    // ---- log ----
    // One entry (action, module name, content) when the content is not blank.
    void LogAction(const QString &action, const QString &content);

    // The maintenance form of the register, shown modally (mode 1) or not (0); set by whoever owns the form.
    // The pickers' "增加", "新增" and "修改" call it.
    std::function<void(int mode)> ShowMaintenanceForm;
    // The workspace's project picker: the number and name of the project a company stands for (PRONO: trade
    // between projects); unset, a company's project can only be cleared.
    std::function<bool(QString &proNo, QString &name)> PickProject;

protected:
    // The details dialog of a new company (company none; created in the register's table on OK) or of a change;
    // true on OK.
    virtual bool EditDetails(TCompanyRecord *&company, const QString &categoryText);
    // The register's tables made anew (the old one freed), not yet opened; null without a database.
    virtual db::TIoDataTable *RenewIndexTable() = 0;
    virtual db::TIoDataTable *RenewCompanyTable() = 0;
    // After a delete: the list drops the rows of the deleted companies.
    void CompaniesDeleted(const QStringList &ids);
    void ShowCompanies(const db::TIoObjectArray &companies);
    bool HoldsRight(const QString &code) const;
    // The IDs among ids that the column of the table holds (none while the table or column does not exist); a
    // query that cannot run raises an error.
    QStringList IDsUsedIn(const QString &table, const QString &column, const QStringList &ids);

    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    TCompanyRegisterInfo m_info;
    // the register's change counter as it was when its tables were last read
    db::TMasterDataWatch m_changes;
    QString m_filterText;
    TCategoryTree m_tree;
    QPointer<platform::TdxTreeList> m_list;
};

} // namespace senvara::organisation
