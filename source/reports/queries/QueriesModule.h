#pragma once
// The query windows' registration with the shell: the workspace creates "单据明细查询" (TRecDetailQueryForm), bound
// to the workspace itself, and shows it in its tab from the main window or with another window's conditions; the
// document category service (TInvoiceTypeMan) with its two windows "单据分类查询" and "甲供材单据查询".
namespace senvara::queries {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::queries
