/*
 * Gives the employee table an index on the column that ties an employee to a department.
 */
#include "basedata/organisation/EmployeeTables.h"

using namespace senvara::db;

namespace senvara::organisation {

void TStaffIndexTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSTAFFINDEX_DEPART"), {QStringLiteral("STAFFINDEXID")}, false};
}

} // namespace senvara::organisation
