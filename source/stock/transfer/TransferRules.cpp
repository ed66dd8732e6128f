/*
 * Describes the stock effect of transfers and losses as three movement kinds, each joining a name,
 * an order, a direction and an SQL reader that yields the stored lines for a replay. Transfers out
 * and in share the same two tables and are told apart by RECKIND 1 and 2. InDocumentBooked puts in
 * C++ the condition that the first half of InReader puts in SQL, so the two have to change
 * together.
 */
#include "stock/transfer/TransferRules.h"

#include "platform/data/SqlDialect.h"
#include "ledger/MovementKinds.h"
#include "stock/transfer/AllocationTable.h"

using namespace senvara::ledger;
using namespace senvara::platform;

namespace senvara::transfer {

// This text serves as the kind's Name, as the RECKIND literal in its reader and as the key for
// unregistering, which is why all three take it from here. It is spliced into SQL between quotes
// and so must not contain one.
QString TransferOutKindName()
{
    return QStringLiteral("调拨出库");
}

QString TransferInKindName()
{
    return QStringLiteral("调拨入库");
}

QString LossKindName()
{
    return QStringLiteral("损耗");
}

// A received document is booked, and so is one with a blank RelationNo whatever its state. A
// document with a partner that is still pending or was refused is not.
bool InDocumentBooked(const TAllocation &header)
{
    return header.IsIn() && (header.Received() || header.RelationNo.trimmed().isEmpty());
}

namespace {

// The readers state the rules above in SQL: one row per line of a document that stands in the ledger.
QString OutReader()
{
    // The receipt state is not consulted: out-lines count from the moment they are stored. A
    // refusal does not remove them here but is balanced by the second half of InReader.
    return QStringLiteral("SELECT A.PRONO AS PRONO, B.LIBNO AS LIBNO, B.RESID AS RESID, B.BATCHNO AS BATCHNO, "
                          "B.QUANTITY AS QUANTITY, B.PRICE AS PRICE, A.ALLOCATIONDATE AS OPDATE, "
                          "A.ALLOCATIONNO AS RECNO, '") +
           TransferOutKindName() +
           QStringLiteral("' AS RECKIND, A.OPUSER AS OPUSER, '' AS REMARK "
                          "FROM tbAllocation A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO "
                          "WHERE A.RECKIND=1");
}

// Booked in-lines at the receiver, and the return of a refused pair: the out-lines at the sender, under the
// in-document's number.
QString InReader()
{
    const QString columns = QStringLiteral(" AS RECNO, '") + TransferInKindName() +
                            QStringLiteral("' AS RECKIND, I.OPUSER AS OPUSER, '' AS REMARK ");
    // For a pair with one line of 5, RECEIVECONFIRM 0 or NULL gives no row, 1 gives 5 at the
    // receiver's project and 2 gives 5 at the sender's. These numbers have to agree with the
    // TReceiptState values that AnswerReceipt stores. UNION ALL is needed because a plain UNION
    // would merge two identical lines and lose a quantity.
    return QStringLiteral("SELECT I.PRONO AS PRONO, B.LIBNO AS LIBNO, B.RESID AS RESID, B.BATCHNO AS BATCHNO, "
                          "B.QUANTITY AS QUANTITY, B.PRICE AS PRICE, I.ALLOCATIONDATE AS OPDATE, I.ALLOCATIONNO") +
           columns +
           QStringLiteral("FROM tbAllocation I JOIN tbAllocationDetail B ON B.ALLOCATIONNO=I.ALLOCATIONNO "
                          "WHERE I.RECKIND=2 AND (COALESCE(I.RECEIVECONFIRM,0)=1 OR COALESCE(I.RELATIONNO,'')='') "
                          "UNION ALL "
                          "SELECT O.PRONO AS PRONO, B.LIBNO AS LIBNO, B.RESID AS RESID, B.BATCHNO AS BATCHNO, "
                          "B.QUANTITY AS QUANTITY, B.PRICE AS PRICE, I.ALLOCATIONDATE AS OPDATE, I.ALLOCATIONNO") +
           columns +
           QStringLiteral("FROM tbAllocation I JOIN tbAllocation O ON O.ALLOCATIONNO=I.RELATIONNO AND O.RECKIND=1 "
                          "JOIN tbAllocationDetail B ON B.ALLOCATIONNO=O.ALLOCATIONNO "
                          "WHERE I.RECKIND=2 AND COALESCE(I.RECEIVECONFIRM,0)=2");
}

QString LossReader()
{
    // There is no state condition: every line of a stored loss document counts.
    return QStringLiteral("SELECT A.PRONO AS PRONO, B.LIBNO AS LIBNO, B.RESID AS RESID, B.BATCHNO AS BATCHNO, "
                          "B.QUANTITY AS QUANTITY, B.PRICE AS PRICE, A.LOSSDATE AS OPDATE, A.RECNO AS RECNO, '") +
           LossKindName() +
           QStringLiteral("' AS RECKIND, A.OPUSER AS OPUSER, '' AS REMARK "
                          "FROM tbLoss A JOIN tbLossDetail B ON B.RECNO=A.RECNO");
}

TMovementKind MakeKind(const QString &name, int order, const QStringList &tables, TStockDirection dir,
                       QString (*reader)())
{
    TMovementKind k;
    k.Name = name;
    k.Order = order;
    k.Tables = tables;
    k.Direction = dir;
    k.Sides = TPostingSides::DepotAndProject;
    // The readers' SQL does not vary with the dialect, so the argument is ignored.
    k.Reader = [reader](const TSqlDialect &) { return reader(); };
    return k;
}

} // namespace

const TMovementKind &TransferOutKind()
{
    // Built on first use and kept for the rest of the program, so the returned reference stays
    // valid.
    static const TMovementKind k = MakeKind(TransferOutKindName(), kind_order::TransferOut,
                                            {QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail")},
                                            TStockDirection::Subtract, &OutReader);
    return k;
}

const TMovementKind &TransferInKind()
{
    // The direction is Add for refusals too, since a refusal gives stock back to the sender.
    // AnswerReceipt posts with this same kind, which keeps live postings and the replay alike.
    static const TMovementKind k = MakeKind(TransferInKindName(), kind_order::TransferIn,
                                            {QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail")},
                                            TStockDirection::Add, &InReader);
    return k;
}

const TMovementKind &LossKind()
{
    static const TMovementKind k =
        MakeKind(LossKindName(), kind_order::Loss, {QStringLiteral("tbLoss"), QStringLiteral("tbLossDetail")},
                 TStockDirection::Subtract, &LossReader);
    return k;
}

void RegisterStockKinds()
{
    RegisterMovementKind(TransferOutKind());
    RegisterMovementKind(TransferInKind());
    RegisterMovementKind(LossKind());
}

void UnregisterStockKinds()
{
    // Goes by name, so the kinds themselves need not be built just to be removed.
    for (const QString &name : {TransferOutKindName(), TransferInKindName(), LossKindName()})
        UnregisterMovementKind(name);
}

} // namespace senvara::transfer
