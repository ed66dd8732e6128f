#pragma once
// The lease documents' registration with the shell: the four lease modules of the document core (lease in, lease-in
// return, lease out, lease-out return), their forms, and the movement kinds of their stock with the ledger.
#include "document/DocModules.h"

#include <QList>

namespace senvara::lease {

// The four lease document modules, in the order of their kinds (RECKIND 1, 3, 2, 4 as the lease table lists them).
const QList<document::TDocModule> &LeaseDocumentModules();

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::lease
