#include "basedata/organisation/OrganisationTables.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

void TUserTypeTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("NAME"), ckString, 50);
    AddField(fields, QStringLiteral("COMPETENCE"), ckMemo);
    AddField(fields, QStringLiteral("SEQ"), ckInteger);
    AddField(fields, QStringLiteral("MARK"), ckInteger);
}

void TSysUserTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("SYSUSERID"), ckString, 50);
    AddField(fields, QStringLiteral("SYSPASSWORD"), ckString, 50);
    AddField(fields, QStringLiteral("SYSUSERNAME"), ckString, 20);
    AddField(fields, QStringLiteral("PERMISSION"), ckMemo);
    AddField(fields, QStringLiteral("SYSUSERTYPEID"), ckString, 20);
    AddField(fields, QStringLiteral("SYSISUSE"), ckInteger);
    AddField(fields, QStringLiteral("USEING"), ckInteger);
    AddField(fields, QStringLiteral("ISMOBILE"), ckInteger);
}

void TSysUserTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSYSUSER_SYSUSERID"), {QStringLiteral("SYSUSERID")}, true};
}

} // namespace senvara::organisation
