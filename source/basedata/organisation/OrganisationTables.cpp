/*
 * Declares the unique index on SYSUSERID, so the database itself refuses a second user with the
 * same account.
 */
#include "basedata/organisation/OrganisationTables.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

void TSysUserTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSYSUSER_SYSUSERID"), {QStringLiteral("SYSUSERID")}, true};
}

} // namespace senvara::organisation
