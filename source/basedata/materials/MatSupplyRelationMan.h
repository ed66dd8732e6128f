#pragma once
// The supply records manager: the supply history of a material (records entered by hand and the bought
// stock-in lines no record names yet), the history and the materials of a supplier, the supplier quotes, the
// records documents write for their lines and delete with them, and the lookups the supply pane lends.
//
// The stock-in tables belong to another module and may not exist yet; the queries then list the records
// entered by hand alone. Suppliers and projects may be missing the same way: their names stay empty.
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/MaterialTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

class TMaterialsHub;
class TResource;

// One row of a supply history as the pane lists it.
struct TSupplyRow {
    QString DetailID; // the supply record; empty for a stock-in line
    QString SupplyID;
    QString SupplyName;
    QString Brand;
    double Price = 0;
    QDateTime Date;
    QString LevelInfo;
    QString Remark;
    QString ProName;
    QString Place;
};
using TSupplyRows = QVector<TSupplyRow>;

// One supplier quote of a material.
struct TQuoteRow {
    QString SupplyID;
    QString SupplyName;
    QString Brand;
    QDateTime QuoteTime;
    double DebtPrice = 0;
    double TaxPrice = 0;
    double QuotedPrice = 0;
};

class TMatSupplyRelationMan : public QObject {
    Q_OBJECT
public:
    explicit TMatSupplyRelationMan(TMaterialsHub *hub = nullptr, QObject *parent = nullptr);
    ~TMatSupplyRelationMan() override;

    // A hub the manager owns from now on (the program's adapter over the master-data hub).
    void AdoptHub(std::unique_ptr<TMaterialsHub> hub);

    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }
    TMaterialsHub *Hub() const { return m_hub; }

    // The supply table over one material's records (read again on every call); nullptr without a connection.
    TMatSupplyDetailTable *OpenTable(const QString &resId);
    TMatSupplyDetailTable *Table() const { return m_table.get(); }
    // The record entered by hand with that identifier among the material's records: the table is read for that
    // material when it holds another's (or misses the record); none for a row of a stock-in line.
    TMatSupplyDetail *FindRecord(const QString &resId, const QString &detailId);

    // ---- queries (newest first; nullptr for a blank identifier or a query that could not run) ----
    // Columns: PLACE, ID, RESID, PRICE, QUANTITY, LASTDATE, LEVELINFO, REMARK, BRAND, SUPPLYID, PRONO, PRONAME,
    // SUPPLYNAME.
    std::unique_ptr<platform::TDataSet> QueryMaterialRecords(const QString &resId);
    // The supplier's records entered by hand and its bought stock-in lines (PLACE, ID, RESID, PRICE, QUANTITY,
    // LASTDATE, LEVELINFO, REMARK, BRAND, PRONAME, SUPPLYNAME).
    std::unique_ptr<platform::TDataSet> QuerySupplierRecords(const QString &supplierId);
    // The distinct materials of the supplier's records and bought stock-in lines (RESID).
    std::unique_ptr<platform::TDataSet> QuerySupplierMaterials(const QString &supplierId);
    TSupplyRows MaterialRows(const QString &resId);
    QVector<TQuoteRow> QuoteRows(const QString &resId);

    // ---- records of documents ----
    // Stores the supply record of a document line (one per line and material; a second save of the line
    // updates it). False when material or line is blank.
    bool SaveLineRecord(const TMatSupplyRec &rec);
    // Deletes the supply records of the document line the record names; nothing for a blank line. The number
    // of records deleted.
    int DeleteLineRecords(const TMatSupplyRec &rec);
    int DeleteLinesRecords(const TMatSupplyRecArray &recs);

    // ---- lookups lent to the panes ----
    void SetMaterialFinder(std::function<TResource *(const QString &id)> finder) { m_findMaterial = std::move(finder); }
    TResource *FindMaterial(const QString &id) const { return m_findMaterial ? m_findMaterial(id) : nullptr; }
    QString LookupSupplierName(const QString &supplierId) const;
    bool PickSupplier(QString &supplierId, QString &name) const;
    QString GetUserRights() const;
    void WriteSupplyLog(const QString &recordId, const QString &content) const;

private:
    bool Exists(const QString &table) const;
    bool HasColumns(const QString &table, const QStringList &columns) const;
    // The stock-in part of the supply queries can run (both stock-in tables with the columns it reads).
    bool StockInReadable() const;
    // "B.<name>" of the stock-in line table, or an empty text where it lacks that column.
    QString StockInDetailColumn(const char *name) const;
    std::unique_ptr<platform::TDataSet> Run(const QString &sql, const QVariantList &params) const;

    TMaterialsHub *m_hub = nullptr;
    std::unique_ptr<TMaterialsHub> m_ownHub;
    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TMatSupplyDetailTable> m_table;
    QString m_tableResId; // the material whose records m_table holds
    std::function<TResource *(const QString &id)> m_findMaterial;
};

// Whether the user's rights withhold the supply records' prices (the prices of the stock-ins that wrote them), in
// every window that lists them: the rule the stock documents register; shown while none is registered.
void SetSupplyPriceRule(std::function<bool(const QString &rights)> withheld);
bool SupplyPriceWithheld(const QString &rights);

} // namespace senvara::materials
