// "进度计划" of the labour-cost manager: the open project's items, with their progress, in the schedule chart.
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "projectcost/ConstructionScheduleForm.h"
#include "projectcost/LaborCostsMan.h"

#include <QApplication>

namespace senvara::projectcost {

void TLaborCostsMan::ShowSchedule()
{
    const QString proNo = Project() ? Project()->ProNo.trimmed() : QString();
    if (proNo.isEmpty())
        return;
    TScheduleItems items;
    for (TLaborCosts *item : ProjectItems(proNo)) {
        TLaborProgress progress;
        // the red bar stands for the work records: a chart drawn without them would show no work as done
        if (!ReadLaborProgress(DbOp(), item->ID, progress))
            platform::RaiseError(QStringLiteral("读取施工记录失败！"));
        items << TScheduleItem{item->ItemName, item->BeginDate, item->EndDate, item->Quantity, progress.CompletedQty};
    }
    TConstructionScheduleForm form(QApplication::activeWindow());
    form.LoadSchedule(items);
    platform::RunModal(form);
}

} // namespace senvara::projectcost
