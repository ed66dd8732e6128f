#include "projectcost/PaymentLinks.h"

#include "DB/Engine/IntfDbOp.h"

namespace senvara::projectcost {

QString PaidItemKindText(TPaidItemKind kind)
{
    return kind == TPaidItemKind::OtherFee ? QStringLiteral("其他费") : QStringLiteral("人工费");
}

TPaymentLinks ReadPaymentLinks(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key)
{
    TPaymentLinks links;
    const QString k = key.trimmed();
    // the table is finance's: asked for by name, never by a query that fails (a failed statement would end
    // the caller's transaction on the server)
    if (k.isEmpty() || !db.TableExists(QStringLiteral("TBPAYRECDETAIL")))
        return links;
    const QString keyColumn =
        kind == TPaidItemKind::OtherFee ? QStringLiteral("RELATIONNO") : QStringLiteral("LABORCOSTSID");
    const QString sql = QStringLiteral("SELECT COUNT(*), SUM(COALESCE(PAIDRECV,0)+COALESCE(DISCOUNT,0)) "
                                       "FROM tbPayRecDetail WHERE ") +
                        keyColumn + QStringLiteral("=? AND RELATIONRECKIND=?");
    std::unique_ptr<platform::TDataSet> ds = db.OpenQuery(sql, {k, PaidItemKindText(kind)});
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    if (!ds->Eof()) {
        links.Referenced = ds->Value(0).toLongLong() > 0;
        links.Paid = ds->Value(1).toDouble();
    }
    return links;
}

} // namespace senvara::projectcost
