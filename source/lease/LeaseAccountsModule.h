#pragma once
// The lease accounts' registration with the shell: the rent bills (manager and form, tab "材料租费单") and the lease
// settlement's form (tab "租赁结算信息").
namespace senvara::lease {

void RegisterLeaseAccounts();
void UnregisterLeaseAccounts();

} // namespace senvara::lease
