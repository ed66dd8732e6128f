#pragma once
// The plain records that travel between the material pickers, their panes and the documents. A record handed
// to a document is always built from a cleared one, so every field its producer leaves alone reads 0 or "".
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace senvara::materials {

// A supplier's quote chosen in the supply pane: the document takes supplier, price, date and brand.
struct TSupplierRec {
    QString SupplierID;
    QString SupplierName;
    double Price = 0;
    QDateTime Date;
    QString Brand;
    bool PriceWithheld = false; // the pane's price is withheld: Price is none (PickedPrice)
};
using TSupplierRecArray = QVector<TSupplierRec>;

// One usage entry of a material; nothing in the program fills one, they only travel.
struct TResUsageRec {
    QString Text;
};
using TResUsageArray = QVector<TResUsageRec>;

// The material line record every picker hands to a document.
struct TResRec {
    QString ID;         // material identifier (ID of tbResource)
    QString ResIndexID; // category identifier
    int Seq = 0;        // order within the category
    QString ResNo;      // material number
    QString Name;
    QString Spec;
    QString Unt; // unit
    QString Brand;
    double Price = 0;    // unit price; from the library: the reference price
    double Quantity = 0; // 0 from the library
    int Kind = 0;
    TResUsageArray ResUsage;
    TSupplierRecArray Suppliers;
    QString ResType; // category name
    int Disable = 0;
    int Mark = 0;
    QString Remark;
    double PanePrice = 0; // price taken from the history pane the user had open
    QString LibNo;        // depot number taken from that pane
    QString BatchNo;      // batch number taken from that pane
    QString Text1;        // Text1..Text7, Int1, Int2: filled by document modules, carried unchanged here
    QString Text2;
    QString Picture; // picture file names, one per line
    int Int1 = 0;
    QString SourceNo; // source document of a line copied between documents (lease modules)
    QString Text3;
    QString Text4;
    QString Text5;
    QString Text6;
    double DayPrice = 0;   // lease lines: daily rent
    double MonthPrice = 0; // lease lines: monthly rent
    QDateTime InDate;      // lease lines: date the item came in
    double RepairFee = 0;
    double Compensation = 0;
    int Int2 = 0;
    QString Text7;

    // Back to zero and empty texts.
    void Clear() { *this = TResRec(); }
};
using TResRecArray = QVector<TResRec>;

// A supply record as documents pass it (which document line supplied which material).
struct TMatSupplyRec {
    QString ProNo;
    QString RecDetailID; // the document line
    QString ResID;
    QString SupplyID;
    int Reserved = 0;
    double Price = 0;
    double Quantity = 0;
    QDateTime SupplyDate;
    QString LevelInfo;
    QString LevelRemark;
    QString Brand;
};
using TMatSupplyRecArray = QVector<TMatSupplyRec>;

// A row chosen in the stock-in price pane or the batch stock pane.
struct TInLibPriceRec {
    QString InLibNo;
    QString InLibDetailID;
    QDateTime Date;
    double Quantity = 0;
    double Price = 0;
    QString RecNo;
    QString BatchNo;
    QString LibNo;
    QString ResID;
    bool PriceWithheld = false; // the pane's price is withheld: Price is none (PickedPrice)
};

// A row chosen in the issue price pane.
struct TOutLibPriceRec {
    QString OutLibNo;
    QString OutLibDetailID;
    QDateTime Date;
    double Quantity = 0;
    double Price = 0;
    QString BatchNo;
    QString LibNo;
    QString ResID;
    bool PriceWithheld = false; // the pane's price is withheld: Price is none (PickedPrice)
};

// The price a row picked in a pane of the material browser gives a line: none when the pane withholds it (the line
// keeps its own).
template <class TPicked>
std::optional<double> PickedPrice(const TPicked &row)
{
    return row.PriceWithheld ? std::nullopt : std::optional<double>(row.Price);
}

// One share of a requested quantity taken from one batch.
struct TBatchInfoRec {
    QString ResID;
    QString BatchNo;
    QString LibNo;
    double Quantity = 0;
    double Price = 0;
};
using TBatchInfoRecArray = QVector<TBatchInfoRec>;

} // namespace senvara::materials
