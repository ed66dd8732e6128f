#pragma once
// The stock rules of transfers and losses, in one place: which stored documents stand in the ledger, under
// which project, and the movement kinds through which the saves post and the full recalculation replays them.
//
// A transfer-out document stands in its project's stock with every line taken out (at the line's depot and
// batch) for as long as it is stored: the out-side of a transfer is always the document's own project. A
// transfer-in document stands in the receiving project's stock (its lines under the document's batch) once it
// is received, or at once when it was entered on its own (no out-document behind it). A refused pair stands with
// the out-lines given back to the sender under the in-document's number, so sender and receiver are as before.
// Approval and un-audit move no stock: a stored document's effect is decided by these facts alone, and the
// recalculation reads the very same facts.
#include <QString>

namespace senvara::ledger {
struct TMovementKind;
}

namespace senvara::transfer {

class TAllocation;

// Movement kind texts.
QString TransferOutKindName(); // "调拨出库"
QString TransferInKindName();  // "调拨入库"
QString LossKindName();        // "损耗"

// Whether the stored in-document's lines stand booked at the receiver.
bool InDocumentBooked(const TAllocation &header);

// The registered kinds (RegisterStockKinds registers all three; it is idempotent).
void RegisterStockKinds();
void UnregisterStockKinds();
const ledger::TMovementKind &TransferOutKind();
const ledger::TMovementKind &TransferInKind();
const ledger::TMovementKind &LossKind();

} // namespace senvara::transfer
