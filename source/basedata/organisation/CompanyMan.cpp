#include "basedata/organisation/CompanyMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "util/Pinyin.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

TCompanyMan::TCompanyMan(TOrganisationHub *hub, TCompanyRegisterInfo info, QObject *parent)
    : QObject(parent), m_hub(hub), m_info(std::move(info))
{}

TCompanyMan::~TCompanyMan() = default;

TSysUser *TCompanyMan::CurrentUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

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

bool TCompanyMan::EnsureTables()
{
    const bool index = (IndexTable() && IndexTable()->Active()) || OpenIndexTable();
    const bool companies = (CompanyTable() && CompanyTable()->Active()) || OpenCompanyTable();
    return index && companies;
}

void TCompanyMan::ListByInitials(const QString &text, TIoObjectArray &list)
{
    list.clear();
    m_filterText = text.trimmed();
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return;
    TIoDataTable *table = CompanyTable();
    const auto collect = [&] {
        for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true)) {
            auto *c = qobject_cast<TCompanyRecord *>(o);
            if (!c)
                continue;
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

void TCompanyMan::ListCategoryCompanies(const QStringList &categoryIds, TIoObjectArray &list)
{
    list.clear();
    if (!(CompanyTable() && CompanyTable()->Active()) && !OpenCompanyTable())
        return;
    TIoDataTable *table = CompanyTable();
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

bool TCompanyMan::NameTaken(const QString &name, const QString &exceptId) const
{
    if (!m_db || name.trimmed().isEmpty() || !CompanyTable())
        return false;
    return m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + CompanyTable()->GetTableName() +
                                QStringLiteral(" WHERE COMPANYNAME=? AND ID<>?"),
                            {name.trimmed(), exceptId.isNull() ? QStringLiteral("") : exceptId})
               .toInt() > 0;
}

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
    if (!company->Save()) {
        company->CompanyName = old;
        return false;
    }
    return true;
}

QStringList TCompanyMan::UsedCompanyIDs(const QStringList &)
{
    return {};
}

QStringList TCompanyMan::IDsUsedIn(const QString &table, const QString &column, const QStringList &ids)
{
    QStringList used;
    if (!m_db || ids.isEmpty())
        return used;
    if (!m_db->TableExists(table) || !m_db->TableColumns(table).contains(column, Qt::CaseInsensitive))
        return used;
    QVariantList params;
    for (const QString &id : ids)
        params << id;
    std::unique_ptr<TDataSet> rows = m_db->OpenQuery(
        QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IN (%3)").arg(column, table, BindMarks(int(ids.size()))),
        params);
    if (!rows)
        throw EDatabaseError(QStringLiteral("数据库未连接。"));
    for (rows->First(); !rows->Eof(); rows->Next())
        used << rows->Value(0).toString();
    return used;
}

bool TCompanyMan::DeleteCompanies(const QList<TCompanyRecord *> &companies)
{
    if (companies.isEmpty() || !m_db || !CompanyTable())
        return false;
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
    CompaniesDeleted(ids);
    for (const QString &name : std::as_const(names))
        LogAction(DeleteLogAction(), name);
    return true;
}

} // namespace senvara::organisation
