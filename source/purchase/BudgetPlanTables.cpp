/*
 * Declares the indexes of the budget plan's header and line tables, by plan number, project and
 * material.
 */
#include "purchase/BudgetPlanTables.h"

using namespace senvara::db;

namespace senvara::purchase {

void TBudgetPlanTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // a plan number is unique over every project
    indexes << TIoIndexInfo{QStringLiteral("IX_TBBUDGETPLAN_PLANNO"), {QStringLiteral("PLANNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBBUDGETPLAN_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TBudgetPlanDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // Not unique, so the database accepts two lines of one material in the same plan.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBBUDGETPLANDETAIL_NO"), {QStringLiteral("PLANNO"), QStringLiteral("RESID")}, false};
}

} // namespace senvara::purchase
