#include "stock/out/StockListCommand.h"

#include "ledger/StockPickers.h"

namespace senvara::out {

void AddStockListCommand(QList<document::TDocCommand> &commands)
{
    const document::TDocCommand stockList{"stocklist", "库存列表", "", document::TDocCommandPlace::LineToolbar,
                                          document::TDocCommandState::Edit};
    for (int i = 0; i < commands.size(); ++i) {
        if (QLatin1String(commands.at(i).id) == QLatin1String("guide")) {
            commands.insert(i + 1, stockList);
            return;
        }
    }
    commands << stockList;
}

bool IsStockListCommand(const QString &id)
{
    return id == QLatin1String("stocklist");
}

void ShowStockList(document::TDocModuleMan *man)
{
    if (!man || !man->DbOp())
        return;
    ledger::ShowStockListDialog(man->ProjectNo(), *man->DbOp(), [man](QWidget *, const materials::TResRecArray &list) {
        man->AddPickedMaterials(QList<materials::TResRec>(list.begin(), list.end()));
    });
}

} // namespace senvara::out
