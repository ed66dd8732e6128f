#pragma once
// What the two company registers (suppliers and buyers) share: their tables, the category tree, the lists the
// pickers show (by typed initials, by category), renaming and deleting a company, looking one up by ID and the
// operation log. TSuppliersMan and TBuyerMan are this manager configured for their tables.
#include "basedata/organisation/CategoryTree.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/OrganisationHub.h"

#include <QObject>
#include <functional>
#include <memory>

namespace senvara::organisation {

class TSysUser;

// What differs between the registers.
struct TCompanyRegisterInfo {
    QString ModuleName;         // operation type of the log ("供应商管理")
    QString TreeCaption;        // caption of the category column ("供应商分类")
    QString PickerCaption;      // caption of the picker ("查询供应商")
    QString UsedRefusal;        // why companies in use are not deleted
    bool PickerRefresh = false; // the picker has "刷新"
    QString PartyName;          // the party in the details dialog's title and messages ("供应商")
    bool TaxFields = false;     // the details dialog has 纳税类型 and 综合税率 (columns TAXKIND and TAXRATE)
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

    // ---- tables (each reopen frees the records of the old table) ----
    virtual bool OpenIndexTable() = 0;
    virtual bool OpenCompanyTable() = 0;
    virtual db::TIoDataTable *CompanyTable() const = 0;
    virtual db::TIoDataTable *IndexTable() const = 0;
    // Opens the tables that are not open; false when one cannot be.
    bool EnsureTables();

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
    // Renames a company in place: the name must not be blank nor another company's.
    bool RenameCompany(TCompanyRecord *company, const QString &name);
    // The IDs among ids that documents use (none: every company may be deleted). A query that cannot run
    // raises an error, so the delete stops.
    virtual QStringList UsedCompanyIDs(const QStringList &ids);
    // Deletes the companies in one transaction, refused with Info().UsedRefusal when one is in use; each is
    // logged. True when all were deleted (their records are freed then).
    bool DeleteCompanies(const QList<TCompanyRecord *> &companies);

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
    // The delete log's action text.
    virtual QString DeleteLogAction() const = 0;
    // After a delete: the lists of the register's own forms drop the rows of the deleted companies.
    virtual void CompaniesDeleted(const QStringList &ids) {}
    bool HoldsRight(const QString &code) const;
    // The IDs among ids that the column of the table holds (none while the table or column does not exist); a
    // query that cannot run raises an error.
    QStringList IDsUsedIn(const QString &table, const QString &column, const QStringList &ids);

    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    TCompanyRegisterInfo m_info;
    QString m_filterText;
};

} // namespace senvara::organisation
