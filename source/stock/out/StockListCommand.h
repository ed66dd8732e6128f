#pragma once
// 库存列表 of the document forms that take material out of the open project's stock (issue, transfer out, return
// to supplier): "库存列表" over the project's stock rows; each double-click adds the material as a new line of
// the document (material fields only: the document's own checks give the line its depot, batch and price).
#include "document/DocModuleForm.h"

#include <QList>

namespace senvara::out {

// The command after 材料指引 on the line toolbar, enabled while editing.
void AddStockListCommand(QList<document::TDocCommand> &commands);
bool IsStockListCommand(const QString &id);
// Shows the list for the manager's project; nothing without a manager or its database.
void ShowStockList(document::TDocModuleMan *man);

} // namespace senvara::out
