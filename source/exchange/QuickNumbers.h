#pragma once
// The numbers of what the quick entry generates, each reserved in the number registry TBRECNO (db/RecNo.h):
// - a document's number: the project's own prefix, the kind's fixed code and the movement's date
//   ("YH" + "RK" + "20240305" + "001"): the row's date, not the server's, since the rows are past movements;
// - a stock-in's batch number: the movement's date and the first serial after the highest batch of that date.
// Both searches are bounded: a stem whose serials are used up raises the error the user is shown, and a
// database error ends the search at once (the generation then fails that group and goes on).
#include <QDate>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::exchange {

// The kinds of generated documents and their codes.
enum class TQuickDocKind : int {
    StockIn = 1,           // "RK"
    Issue = 2,             // "CK"
    DirectInOut = 3,       // "ZJZC"
    ReturnToSupplier = 11, // "TH"
    ReturnToStore = 21     // "FK"
};
QString KindCode(TQuickDocKind kind);

// The serial as numbers show it: one to three digits padded to three ("007"), four and more with "00" in front
// ("001000").
QString FormatSerial(int serial);
// The serial after the highest batch number of a stem: the stem taken out of the number, leading zeros
// dropped, the rest read as an integer (1 when it is none) plus 1 ("20240305007" -> 8).
int NextBatchSerial(const QString &stem, const QString &highest);

// The highest serial of a generated document's number: a day of one kind and project has room for as many
// documents as a sheet can give.
inline constexpr int kMaxQuickDocSerial = 99999;
// A new document number of the kind, reserved: prefix + code + date (yyyyMMdd) + the first free serial as
// FormatSerial writes it ("001" … "999", then "001000"). Raises EDatabaseError when the serials of the stem are used
// up or the registry cannot be written.
QString ReserveDocumentNumber(db::TIntfDbOp &db, const QString &projectPrefix, TQuickDocKind kind, const QDate &date);

// How far the batch search goes past the highest batch of a date before it gives up.
inline constexpr int kBatchSearchBound = 1000;
// A new batch number of the date, reserved: the first serial after the highest batch of the date in the batch
// stock that neither the batch stock nor the registry holds. Raises EDatabaseError when kBatchSearchBound
// candidates were all taken or the database cannot be read or written.
QString ReserveBatchNumber(db::TIntfDbOp &db, const QDate &date);

} // namespace senvara::exchange
