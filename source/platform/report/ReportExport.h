#pragma once
// Exports of a report's data: every table as a sheet of an .xlsx workbook, or the report as an OpenDocument
// text (.odt, which word processors open): the title, the fields of the first table and a table of the rows
// of the next one. Files are written whole or not at all.
#include "platform/report/ReportLayout.h"

#include <QString>
#include <vector>

namespace senvara::platform {

bool ExportReportTablesXlsx(const std::vector<TReportTable> &tables, const QString &fileName, QString *error = nullptr);
bool ExportReportTablesOdt(const std::vector<TReportTable> &tables, const QString &title, const QString &fileName,
                           QString *error = nullptr);

} // namespace senvara::platform
