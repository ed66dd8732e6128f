// Loss documents on both backends: approval and un-audit move nothing, an approved document is not deleted, a
// deletion gives the stored lines back once at their stored price, approval refuses a batch left short; the
// ledger equals the recalculation after every operation. What each save posts is in tests/document.
#include "DB/Engine/IntfDbOp.h"
#include "TransferFixture.h"
#include "platform/data/DataSet.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/LedgerCheck.h"
#include "toolkit/DocRoutines.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::transfer;
using namespace transfertest;
using testenv::Backend;

namespace losstest {

const QString P1 = QStringLiteral("P1");
const QString L1 = QStringLiteral("L1"), L2 = QStringLiteral("L2");
const QString M1 = QStringLiteral("M000000001");
const QString B1 = QStringLiteral("20261201001"), B2 = QStringLiteral("20261202001");

class LossDocuments : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TransferEnv>(GetParam());
        SENVARA_REQUIRE_DB(env->Database());
        ASSERT_TRUE(env->ready()) << env->error().toStdString();
        env->Opening(P1, L1, M1, B1, 10, 4);
        env->Opening(P1, L2, M1, B1, 10, 4);
        env->Opening(P1, L1, M1, B2, 10, 6);
    }
    std::unique_ptr<TransferEnv> env;
};

// Approval and un-audit move nothing; approved documents are neither deleted nor taken back twice; deleting
// gives the stored lines back once, at their stored price, and frees the number.
TEST_P(LossDocuments, ApprovalUnauditAndDeletion)
{
    const QString no = env->NewLoss({{M1, L1, B1, 4, 4}, {M1, L1, B2, 3, 6}});
    ASSERT_TRUE(env->Audit(env->Loss(), no));
    EXPECT_EQ(env->Value(QStringLiteral("SELECT AUDITSTATUS FROM tbLoss WHERE RECNO=?"), {no}).toInt(), 2);
    EXPECT_FALSE(env->Delete(env->Loss(), no));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("单据参与审核不能删除！")));
    ASSERT_TRUE(env->Unaudit(env->Loss(), no));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 6);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B2), 7);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    ASSERT_TRUE(env->Delete(env->Loss(), no));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 10);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B2), 10);
    // the reversals carry the lines' prices, never 0
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT SUM(PRICE) FROM tbProStockRunAccount WHERE RECNO=? AND "
                                               "QUANTITY<0"),
                                {no})
                         .toDouble(),
                     10);
    EXPECT_FALSE(env->Value(QStringLiteral("SELECT 1 FROM TBRECNO WHERE RECNO=?"), {no}).isValid());
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The check before approval looks at what the batches hold when the loss is approved: a batch left at zero
// passes; one that later work took below zero (by more than 0.001) is short, its line marked and selected.
TEST_P(LossDocuments, ApprovalRefusesOnlyABatchLeftShort)
{
    const QString exact = env->NewLoss({{M1, L1, B1, 10, 4}});
    EXPECT_TRUE(env->Audit(env->Loss(), exact));
    const QString over = env->NewLoss({{M1, L2, B1, 10, 4}});
    env->Opening(P1, L2, M1, B1, -0.01, 4); // a later movement takes what the loss left and more
    env->Messages().Clear();
    EXPECT_FALSE(env->Audit(env->Loss(), over));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("明细中,被选中的材料对应的批次库存数量不足,请修改!")));
    EXPECT_EQ(env->Value(QStringLiteral("SELECT AUDITSTATUS FROM tbLoss WHERE RECNO=?"), {over}).toInt(), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The header's fields are rules of the save, whoever saves: a loss or a transfer-out without one of them is
// refused in the form's words and nothing is stored or taken from stock.
TEST_P(LossDocuments, ASaveWithoutAHeaderFieldIsRefusedInTheFormsWords)
{
    const QString P2 = QStringLiteral("P2"), L3 = QStringLiteral("L3");
    auto fillTransfer = [&](db::TIoObject *record) {
        auto *h = qobject_cast<TAllocation *>(record);
        h->Handled = QStringLiteral("测试员");
        h->AllocationDate = QDate(2026, 12, 10).startOfDay();
        h->Kind = int(TTransferKind::ProjectToProject);
        h->OutProjectNo = h->ProNo;
        h->InProjectNo = P2;
        h->OutLibNo = L1;
        h->InLibNo = L3;
    };
    auto fillLoss = [&](db::TIoObject *record) {
        auto *h = qobject_cast<TLoss *>(record);
        h->Handled = QStringLiteral("测试员");
        h->LossDate = QDate(2026, 12, 11).startOfDay();
    };
    const struct {
        bool transfer;
        const char *column;
        const char *said;
    } cases[] = {{false, "RECNO", "单据编号有误，请取消此单据重新增加！"},
                 {false, "LOSSDATE", "请选择损耗日期! "},
                 {true, "HANDLED", "请选择经办人！"},
                 {true, "ALLOCATIONDATE", "请选择调拨时间! "},
                 {true, "OUTPROJECTNO", "请选择调出工程！"},
                 {true, "OUTLIBNO", "请选择调出工程对应的仓库！"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        document::TDocModuleMan &man = c.transfer ? static_cast<document::TDocModuleMan &>(env->Out())
                                                  : static_cast<document::TDocModuleMan &>(env->Loss());
        const QString no = env->SaveNew(man,
                                        [&](db::TIoObject *record) {
                                            c.transfer ? fillTransfer(record) : fillLoss(record);
                                            record->SetValue(QString::fromLatin1(c.column), QVariant());
                                        },
                                        {{M1, L1, B1, 4, 4}});
        EXPECT_TRUE(no.isEmpty());
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.said)));
        EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbLoss")).toInt(), 0);
        EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbAllocation")).toInt(), 0);
        EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 10);
    }
    EXPECT_FALSE(env->SaveNew(env->Loss(), fillLoss, {{M1, L1, B1, 4, 4}}).isEmpty());
    EXPECT_FALSE(env->SaveNew(env->Out(), fillTransfer, {{M1, L1, B1, 4, 4}}).isEmpty());
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, LossDocuments, testenv::AllBackends(), testenv::BackendName);

} // namespace
