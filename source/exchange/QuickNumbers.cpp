/*
 * Builds document and batch numbers as a stem plus a formatted serial and reserves them in the
 * registry before handing them out. A document number leaves the search for a free serial to the
 * registry function. A batch number starts from the highest one in the batch stock and tries
 * serials upward until one is free in both places.
 */
#include "exchange/QuickNumbers.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"

using namespace senvara::db;

namespace senvara::exchange {

QString KindCode(TQuickDocKind kind)
{
    switch (kind) {
    case TQuickDocKind::StockIn: return QStringLiteral("RK");
    case TQuickDocKind::Issue: return QStringLiteral("CK");
    case TQuickDocKind::DirectInOut: return QStringLiteral("ZJZC");
    case TQuickDocKind::ReturnToSupplier: return QStringLiteral("TH");
    case TQuickDocKind::ReturnToStore: return QStringLiteral("FK");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString FormatSerial(int serial)
{
    const QString digits = QString::number(serial);
    return digits.size() > 3 ? QStringLiteral("00") + digits : digits.rightJustified(3, QLatin1Char('0'));
}

int NextBatchSerial(const QString &stem, const QString &highest)
{
    QString rest = highest;
    if (!stem.isEmpty())
        rest.remove(stem);
    // With the zeros gone, "000" leaves an empty text that does not read as an integer, so the
    // value counts as 1 and the result is 2. A rest such as "A5" gives 2 in the same way.
    int i = 0;
    while (i < rest.size() && rest.at(i) == QLatin1Char('0'))
        ++i;
    bool ok = false;
    const int value = rest.mid(i).toInt(&ok);
    return (ok ? value : 1) + 1;
}

QString ReserveDocumentNumber(TIntfDbOp &db, const QString &projectPrefix, TQuickDocKind kind, const QDate &date)
{
    return ReserveNextRecNo(db, projectPrefix.trimmed() + KindCode(kind) + date.toString(QStringLiteral("yyyyMMdd")),
                            FormatSerial, kMaxQuickDocSerial);
}

QString ReserveBatchNumber(TIntfDbOp &db, const QDate &date)
{
    const QString stem = date.toString(QStringLiteral("yyyyMMdd"));
    // the batch stock exists once the stock ledger has run; before that no batch of any date does
    const bool batchStock = !db.CanDescribeSchema() || db.TableExists(QStringLiteral("TBBATCHSTOCK"));
    int serial = 1;
    if (batchStock) {
        const QString highest = db.QueryValue(QStringLiteral("SELECT MAX(BATCHNO) FROM TBBATCHSTOCK WHERE BATCHNO "
                                                             "LIKE ?"),
                                              {QString(stem + QLatin1Char('%'))})
                                    .toString()
                                    .trimmed();
        if (!highest.isEmpty())
            serial = NextBatchSerial(stem, highest);
    }
    // Both ways of failing move to the next serial. Starting at 8, the last candidate tried has
    // serial 1007.
    for (int tried = 0; tried < kBatchSearchBound; ++tried, ++serial) {
        const QString candidate = stem + FormatSerial(serial);
        // The stock is asked before the registry, so a number already used there is skipped
        // without being reserved.
        if (batchStock &&
            db.QueryValue(QStringLiteral("SELECT 1 FROM TBBATCHSTOCK WHERE BATCHNO=?"), {candidate}).isValid())
            continue;
        if (ReserveRecNo(db, candidate))
            return candidate;
    }
    throw EDatabaseError(QStringLiteral("批次编号已用完：%1（已试%2个序号）").arg(stem).arg(kBatchSearchBound));
}

} // namespace senvara::exchange
