#pragma once
// How a count books its differences: each change of a line's difference is spread over the batches of the
// material in the count's project and depot (oldest first, rest on the default batch), every share is posted
// through the stock ledger and kept in tbCheckShare, and taking a line or a count back posts exactly the stored
// shares negated. Everything runs inside the caller's transaction; a failed posting or write throws
// db::EDatabaseError, so the caller's save rolls back. Every share posts by the rule of the movement kind "盘点"
// (RegisterCountKinds), the rule by which the full recalculation replays the stored shares.
#include "stock/count/CountRules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::count {

class TCheckShareTable;

// The movement kind of counts.
inline const QString kCountRecKind = QStringLiteral("盘点");

class TCountPoster {
public:
    TCountPoster(db::TIntfDbOp &db, const QString &checkNo, const QString &opUser);
    ~TCountPoster();

    // Takes back every share of one line (or of the whole count with an empty detail ID) and removes them.
    void ReverseShares(const QString &detailId, const QString &remark = QStringLiteral("删除"));
    // The batches of these materials in the project and depot, read once (after any reversal of this save).
    void LoadBatches(const QString &proNo, const QString &libNo, const QStringList &resIds);
    // Spreads a change of a line's difference and posts the shares; returns the first batch used (empty when
    // nothing was posted).
    QString PostChange(const QString &detailId, const QString &resId, double change, double price);
    // The first loaded batch of a material (the default batch when it has none).
    QString FirstBatch(const QString &resId) const;

private:
    void Post(const QString &detailId, const QString &proNo, const QString &libNo, const QString &resId,
              const QString &batchNo, double quantity, double price, const QString &remark, bool store);

    db::TIntfDbOp &m_db;
    QString m_checkNo;
    QString m_opUser;
    QString m_proNo, m_libNo;
    QHash<QString, QVector<TCountBatch>> m_batches; // material -> working copy of its batches
    std::unique_ptr<TCheckShareTable> m_shares;
    int m_seq = 0;
};

class TCheck;
class TCheckDetail;

// The postings of a count's save, inside the save's transaction and before its rows are written: stored lines
// that are gone take back their shares; a changed project or depot takes back every share and books every line
// anew; otherwise each line books the change of its difference. Lines without a batch get the first batch their
// difference went to (the default batch when none). Then every journal row of the count takes the count date.
void PostCountSave(db::TIntfDbOp &db, const TCheck &header, const QList<TCheckDetail *> &lines, const QString &opUser);
// The postings of a count's deletion: every share taken back.
void PostCountDeletion(db::TIntfDbOp &db, const QString &checkNo, const QString &opUser);

// Registers the movement kinds of this module with the ledger: counts ("盘点", from the stored shares), opening
// stock registrations ("材料期初登记") and the opening stock entry ("材料登记").
void RegisterCountKinds();
void UnregisterCountKinds();

} // namespace senvara::count
