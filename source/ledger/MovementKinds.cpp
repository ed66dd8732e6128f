/*
 * Keeps one process-wide list of movement kinds behind a mutex and turns document movements into
 * stock postings. The registry functions hand out copies, while the posting functions take the
 * kind as an argument and never look it up. PostLineChanges breaks changed document lines into
 * movements and passes each to PostMovement, which picks the posting services by the kind's Sides.
 * Both stop at the first failure and undo nothing, so the caller must roll back its transaction
 * when they return false.
 */
#include "ledger/MovementKinds.h"

#include "DB/Engine/IntfDbOp.h"
#include "ledger/StockPosting.h"

#include <QMutex>
#include <algorithm>
#include <stdexcept>

namespace senvara::ledger {

using namespace senvara::db;

namespace {

struct TRegistry {
    QMutex mutex;
    QList<TMovementKind> kinds; // in registration order
};

// The function-local static is built on the first call, so kinds can be registered during static
// initialisation whatever the order of the source files.
TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterMovementKind(TMovementKind kind)
{
    // Only the blank test trims: the name is stored and compared as given, so "A" and "A " would
    // be two kinds.
    if (kind.Name.trimmed().isEmpty() || !kind.Reader)
        throw std::invalid_argument("a movement kind needs a name and a reader");
    if (kind.Direction != TStockDirection::Add && kind.Direction != TStockDirection::Subtract)
        throw std::invalid_argument("a movement kind adds or subtracts");
    TRegistry &r = Registry();
    QMutexLocker lock(&r.mutex);
    for (TMovementKind &k : r.kinds)
        if (k.Name == kind.Name) {
            // Replacing in place keeps the kind's position, and with it its turn among kinds of
            // equal Order.
            k = std::move(kind);
            return;
        }
    r.kinds.append(std::move(kind));
}

void UnregisterMovementKind(const QString &name)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.mutex);
    r.kinds.removeIf([&name](const TMovementKind &k) { return k.Name == name; });
}

std::optional<TMovementKind> FindMovementKind(const QString &name)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.mutex);
    for (const TMovementKind &k : std::as_const(r.kinds))
        if (k.Name == name)
            return k;
    return std::nullopt;
}

QList<TMovementKind> MovementKinds()
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.mutex);
    // Sorts a copy, so the registry stays in registration order, which the stable sort needs for
    // ties.
    QList<TMovementKind> kinds = r.kinds;
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const TMovementKind &a, const TMovementKind &b) { return a.Order < b.Order; });
    return kinds;
}

bool PostMovement(TIntfDbOp &db, const TMovementKind &kind, const TMovement &m)
{
    TResRunAccountInfo info;
    info.ProNo = m.ProNo;
    info.BatchNo = m.BatchNo;
    info.RecNo = m.RecNo;
    info.RecKind = m.RecKind.isEmpty() ? kind.Name : m.RecKind;
    info.OpUser = m.OpUser;
    info.Price = m.Price;
    info.Quantity = m.Quantity;
    info.LibNo = m.LibNo;
    info.OpDate = m.OpDate;
    info.Remark = m.Remark;
    // A movement without depot takes the project's default depot on both sides.
    QString libNo = m.LibNo.trimmed();
    // The resolved depot goes to the postings as an argument; info.LibNo keeps what the movement
    // gave.
    if (libNo.isEmpty())
        libNo = ProjectDefaultDepot(db, m.ProNo);
    switch (kind.Sides) {
    case TPostingSides::DepotAndProject:
        // The project side is posted only after the depot side succeeded.
        return PostDepotStock(db, info, libNo, m.ResID, m.Quantity, kind.Direction) &&
               PostProjectStock(db, info, libNo, m.ProNo, m.ResID, m.Quantity, kind.Direction);
    case TPostingSides::ProjectOnly:
        return PostProjectStock(db, info, libNo, m.ProNo, m.ResID, m.Quantity, kind.Direction);
    case TPostingSides::DepotOnly: return PostDepotStock(db, info, libNo, m.ResID, m.Quantity, kind.Direction);
    case TPostingSides::Opening: return PostOpeningStock(db, info, libNo, m.ProNo, m.ResID, m.Quantity, kind.Direction);
    }
    return false;
}

bool PostLineChanges(TIntfDbOp &db, const TMovementKind &kind, const TResRunAccountInfo &base,
                     const TMatInfoRecArray &lines)
{
    for (const TMatInfoRec &line : lines) {
        TMovement m;
        m.ProNo = base.ProNo;
        m.ResID = line.ResID;
        m.Price = line.Price;
        m.OpDate = base.OpDate;
        m.RecNo = base.RecNo;
        m.RecKind = base.RecKind;
        m.OpUser = base.OpUser;
        m.Remark = line.Remark.isEmpty() ? base.Remark : line.Remark;
        // No OldBatchNo means the batch is unchanged, whereas a present but empty one counts as a
        // move when BatchNo has text.
        const QString oldBatch = line.OldBatchNo.value_or(line.BatchNo);
        const bool moved =
            line.OldLibNo.trimmed() != line.NewLibNo.trimmed() || oldBatch.trimmed() != line.BatchNo.trimmed();
        if (moved) {
            // A line changed from 10 to 12 has NewQty 12 and QtyChange 2, so 10 goes out at the
            // old place and 12 in at the new. A new line gives 0 here and only posts in.
            const double stored = line.NewQty - line.QtyChange;
            if (stored != 0) {
                TMovement out = m;
                out.LibNo = line.OldLibNo;
                out.BatchNo = oldBatch;
                out.Quantity = -stored;
                if (!PostMovement(db, kind, out))
                    return false;
            }
            if (line.NewQty != 0) {
                TMovement in = m;
                in.LibNo = line.NewLibNo;
                in.BatchNo = line.BatchNo;
                in.Quantity = line.NewQty;
                if (!PostMovement(db, kind, in))
                    return false;
            }
        } else if (line.QtyChange != 0) {
            // Same depot and batch: only the difference is posted, and a change of price or remark
            // alone posts nothing.
            m.LibNo = line.NewLibNo;
            m.BatchNo = line.BatchNo;
            m.Quantity = line.QtyChange;
            if (!PostMovement(db, kind, m))
                return false;
        }
    }
    return true;
}

} // namespace senvara::ledger
