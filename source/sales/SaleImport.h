#pragma once
// Lines of a sale copied from stored documents across projects. Projects of the contractor trade with each other:
// a buyer (tbBuyer) or a supplier (tbSuppliers) may stand for a project through its PRONO. A sale to a buyer that
// is a project arrives there as a stock-in whose supplier stands for this project; the clerk copies the lines of
// such documents into the sale instead of typing them. Three sources:
//   1 the buyer project's stock-ins received from this project (the sale's buyer must be picked),
//   2 the supplier project's sales to this project (a supplier must be named),
//   3 this project's own stock-ins, of one supplier when one is named.
// Stock-ins are only KIND 1 and sales only KIND 1: a return's lines never become sale lines.
//
// Every rule is here, not in the dialog: what is listed, and the copy, which reads the chosen document's lines in
// one transaction and hands all of them or none: the document must still be one of the source's (another client
// may have deleted it or changed its supplier), every chosen line must still be on it and every material must still
// be in the library. The copies go to the sale's own pick (the duplicate question, its pricing) exactly as
// materials chosen in the docked browser. Every value is bound.
#include "basedata/materials/MaterialTypes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::sales {

enum class TSaleImportMode : int { BuyerStockIns = 1, SupplierSales = 2, OwnStockIns = 3 };

// One listed document.
struct TSaleImportDoc {
    QString No;
    QString OrgNo;
    QString Name;
    QString Party; // the supplier of a stock-in, the buyer of a sale
    QString Handled;
    QDate Date;
    QString RealSupplier; // sales only
};

// One line of a listed document, the material's texts from the library (blank when it is no longer there).
struct TSaleImportLine {
    QString ID; // the stored line
    QString ResID;
    QString ResNo;
    QString Name;
    QString Spec;
    QString Unit;
    QString ResType;
    double Quantity = 0;
    double Price = 0;
    QString Remark;
    bool Known = false;        // the material is in the library
    double ReferencePrice = 0; // the material's own (参考价)
};

// What a copy gave: the lines as picks (in the document's order), or the refusal that stopped it (nothing copied).
struct TSaleImportCopy {
    materials::TResRecArray Lines;
    QString Refusal;
    bool Failed = false; // a database error, already told
    bool Stale = false;  // the document or line is no longer what was listed
    bool Ok() const { return Refusal.isEmpty() && !Failed; }
};

class TSaleImportMan {
public:
    // proNo: the open project; partyId: the buyer (mode 1), the supplier (modes 2 and 3, blank for every supplier
    // in mode 3).
    TSaleImportMan(db::TIntfDbOp &db, TSaleImportMode mode, const QString &proNo, const QString &partyId);

    // Why the source cannot be opened: mode 1 without a buyer "请先选择买家！", mode 2 without a supplier
    // "请先选择供应商！", any mode without an open project; empty when it can.
    static QString OpenRefusal(TSaleImportMode mode, const QString &proNo, const QString &partyId);

    TSaleImportMode Mode() const { return m_mode; }
    // The source lists sales (mode 2), else stock-ins.
    bool ListsSales() const { return m_mode == TSaleImportMode::SupplierSales; }

    // The source's documents, newest first; none when its tables were never made or the party stands for no
    // project. A database error is told and lists nothing.
    QList<TSaleImportDoc> Documents() const;
    // The lines of a listed document, in its order (none for a blank number or a document no longer listed).
    QList<TSaleImportLine> Lines(const QString &number) const;

    // The copies of the document's lines (lineIds empty: every line), read in one transaction; all or nothing.
    // withPrices false: the lines' prices are withheld from the user, each copy takes its material's own price as a
    // material picked in the browser does
    TSaleImportCopy Copy(const QString &number, const QStringList &lineIds = {}, bool withPrices = true) const;

    // The tables and the condition of a source (SaleImport.cpp).
    struct TSource;

private:
    const TSource &Source() const;
    QVariantList ConditionParams() const;
    QList<TSaleImportLine> ReadLines(const QString &number) const;
    bool StillListed(const QString &number) const;

    db::TIntfDbOp &m_db;
    TSaleImportMode m_mode;
    QString m_proNo;
    QString m_partyId;
};

} // namespace senvara::sales
