#pragma once
// The purchasing queries read the document tables of many modules at once; the program makes a module's tables when
// its manager first opens them, so a query run before the user ever opened, say, a transfer finds no table. This
// makes every table the per-material reader (MaterialSums.h) reads, through the managers that own them.
namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::purchase {

// Budget plans, requisitions, purchase plans, contracts, stock-in, transfers, issues and the material library:
// each made when it does not exist yet (nothing for a missing workspace).
void EnsureQueryTables(shell::TDocumentMan *workspace);

} // namespace senvara::purchase
