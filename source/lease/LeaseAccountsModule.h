#pragma once
// The lease accounts' registration with the shell: the rent bills (manager and form, tab "材料租费单"), the lease
// settlement (manager in the shared lease slot and form, tab "租赁结算信息") and the tool borrow ledger (tab
// "工具借用归还往来账").
namespace senvara::lease {

void RegisterLeaseAccounts();
void UnregisterLeaseAccounts();

} // namespace senvara::lease
