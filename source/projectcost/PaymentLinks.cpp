#include "projectcost/PaymentLinks.h"

#include "DB/Engine/IntfDbOp.h"
#include "shell/PaidAmounts.h"

#include <algorithm>
#include <cmath>

namespace senvara::projectcost {

QString PaidItemKindText(TPaidItemKind kind)
{
    return kind == TPaidItemKind::OtherFee ? QStringLiteral("其他费") : QStringLiteral("人工费");
}

TPaymentLinks ReadPaymentLinks(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key)
{
    TPaymentLinks links;
    const QString k = key.trimmed();
    const QString keyColumn =
        kind == TPaidItemKind::OtherFee ? QStringLiteral("RELATIONNO") : QStringLiteral("LABORCOSTSID");
    // the tables are finance's: asked for by name, never by a query that fails (a failed statement would end the
    // caller's transaction on the server)
    if (k.isEmpty() ||
        !db::TableHasColumns(db, QStringLiteral("TBPAYRECDETAIL"),
                             {QStringLiteral("PAYRECNO"), keyColumn, QStringLiteral("PAIDRECV")}) ||
        !db::TableHasColumns(db, QStringLiteral("TBPAYREC"), {QStringLiteral("PAYRECNO")}))
        return links;
    const shell::TPaidGroup group =
        kind == TPaidItemKind::OtherFee ? shell::TPaidGroup::OtherFee : shell::TPaidGroup::Labour;
    // the lines that name it, counted as the write-back sums them (lines of stored payment documents)
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM TBPAYRECDETAIL D WHERE D.") + keyColumn +
                        QStringLiteral("=? AND EXISTS (SELECT 1 FROM TBPAYREC P WHERE P.PAYRECNO=D.PAYRECNO)");
    const QVariant count = db.QueryValue(sql, {k});
    if (!count.isValid())
        throw db::EDatabaseError(QStringLiteral("读取付款明细失败！"), sql);
    links.Referenced = count.toLongLong() > 0;
    if (links.Referenced)
        links.Paid = shell::PaidByLines(db, group, k);
    return links;
}

TPaymentLinks PaidOf(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key, double storedPaid)
{
    TPaymentLinks links = ReadPaymentLinks(db, kind, key);
    if (std::abs(storedPaid) > kPaidTolerance)
        links.Referenced = true;
    links.Paid = std::max(links.Paid, storedPaid);
    return links;
}

} // namespace senvara::projectcost
