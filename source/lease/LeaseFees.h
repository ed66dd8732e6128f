#pragma once
// The other fees of a lease document (page " 其他费用"): freight, tolls, loading and sundries, stored in
// tbLeaseFeeDetail by the document's number. One editor for every lease document that keeps fees (the lease-in, the
// lease-in return, the other lease fees), bound to the page's grid by its manager:
//   增加行 appends a numbered row and opens "费用名称"; 删除行 takes the selected rows (or the focused one) away
//   and numbers the rest again; only while the document is edited.
//   The save (inside the document's transaction, the header row locked) writes each row whose "费用名称" is not
//   blank: a row that names a stored fee of the document updates it, any other row is a new fee, and a stored fee
//   no row names any more is deleted. The fees stored must be the ones shown: a fee another client added or deleted
//   since the document was shown refuses the save (the document's stale-copy message) instead of deleting or
//   reviving it.
//   Deleting the document deletes its fees with it.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::lease {

// The fee grid's columns.
// "租赁单号" (fcLeaseNo) names the lease document a fee belongs to; shown where the fees are a document of their own.
enum TLeaseFeeColumn : int { fcID = 0, fcSeq, fcName, fcKind, fcTotal, fcLeaseNo, fcCount };

class TLeaseFeeLines {
public:
    // The fee kinds the "类型" list offers.
    static const QStringList &FeeKinds();
    // The grid's columns (in TLeaseFeeColumn order); "租赁单号" shown when showLeaseNo.
    static void DefineColumns(platform::TdxTreeList *grid, bool showLeaseNo = false);

    // Binds the grid; editing tells whether the document is being edited (the grid takes no typing otherwise).
    void Bind(platform::TdxTreeList *grid, std::function<bool()> editing);
    platform::TdxTreeList *Grid() const { return m_grid; }

    // The document's fees as stored (read from the database every time).
    void Load(db::TIntfDbOp &db, const QString &docNo);
    void Clear();
    // A numbered row, "费用名称" opened; with a lease document's number in "租赁单号".
    void AddRow(const QString &leaseNo = QString());
    void DeleteRows();
    // The total of the rows' amounts.
    double Total() const;
    // The rows a save stores (those with a "费用名称").
    int NamedRows() const;

    // Inside the document's transaction: the rows written as fees of docNo (above). Raises platform::EAppError with
    // staleMessage when the stored fees are not the ones shown, and on a failed write.
    void Save(db::TIntfDbOp &db, const QString &docNo, const QString &staleMessage);
    // After the save committed: what it stored is what is shown.
    void Saved();
    // Inside the deletion's transaction: every fee of the document.
    static void DeleteAll(db::TIntfDbOp &db, const QString &docNo);

private:
    platform::TdxTreeList *m_grid = nullptr;
    QString m_shownDocNo;    // the document whose stored fees the grid showed
    QSet<QString> m_shown;   // their identifiers
    QString m_writtenDocNo;  // the document the save in progress writes
    QSet<QString> m_written; // what it leaves stored
};

} // namespace senvara::lease
