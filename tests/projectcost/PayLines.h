#pragma once
// Finance's payment lines as a project cost test needs them: tbPayRecDetail made the way finance's table
// stands (the columns the readers use) and lines added to it. Finance owns the real table; these tests only
// need what a payment leaves behind.
#include "DB/Engine/IntfDbOp.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace projectcosttest {

inline void MakePayRecDetail(senvara::db::TIntfDbOp &db)
{
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE tbPayRecDetail (ID VARCHAR(16) PRIMARY KEY, PAYRECNO "
                                          "VARCHAR(50), RELATIONNO VARCHAR(50), PAIDRECV DOUBLE PRECISION, "
                                          "PAYTOTAL DOUBLE PRECISION, DISCOUNT DOUBLE PRECISION, RELATIONRECKIND "
                                          "VARCHAR(50), LABORCOSTSID VARCHAR(50))"),
                           true));
}

// A line of kind ("其他费", "人工费", ...) naming relationNo (and, for labour, the item's ID).
inline void AddPayLine(senvara::db::TIntfDbOp &db, const char *id, const QString &kind, const QString &relationNo,
                       const QString &laborId, const QVariant &paid, const QVariant &discount)
{
    ASSERT_TRUE(db.ExecSQL(
        QStringLiteral("INSERT INTO tbPayRecDetail (ID, PAYRECNO, RELATIONNO, PAIDRECV, DISCOUNT, "
                       "RELATIONRECKIND, LABORCOSTSID) VALUES (?,?,?,?,?,?,?)"),
        {QString::fromUtf8(id), QStringLiteral("FK20260101001"), relationNo, paid, discount, kind, laborId}));
}

} // namespace projectcosttest
