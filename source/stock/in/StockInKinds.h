#pragma once
// The movement kinds of the stock-in documents in the ledger's registry: "入库", "退货", "甲供入库" and "甲供退货",
// each read back by the full recalculation from the stored lines of its module (document::StoredLinesReader), in
// the module's direction, so the recalculation replays what the saves posted.
namespace senvara::stockin {

void RegisterStockInMovementKinds();
void UnregisterStockInMovementKinds();

} // namespace senvara::stockin
