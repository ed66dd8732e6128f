#pragma once
// What the units of the document manager (DocModuleMan, DocModuleList, DocModuleLines, DocModuleSave,
// DocModuleState) share and no module needs: not installed beside the public headers' API.
#include <QString>

namespace senvara::document::detail {

// The header column of the approval state.
inline const QString kAuditStatus = QStringLiteral("AUDITSTATUS");

} // namespace senvara::document::detail
