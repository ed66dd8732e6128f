// Document numbers of every module of the table: the project's prefix (not for the modules whose documents name
// their own project), the module's prefix, the server date and the first free serial; a reserved number that is
// given up is free again, and a new document cancelled in its form gives its number up.
#include "DocCoreFixture.h"
#include "document/GroupModules.h"
#include "shell/DocumentMan.h"
#include "support/DatabaseDay.h"
#include "toolkit/DocRoutines.h"

using namespace senvara;
using namespace senvara::document;
using namespace doccoretest;
using Seed = testenv::TestProgram::Seed;

namespace {

class DocumentNumbers : public DocCoreFixture {};

TEST_P(DocumentNumbers, EveryModuleNumbersWithItsPrefixAndGivesUpWhatItDoesNotKeep)
{
    const QString stamp = testenv::DatabaseDayStamp(&app().Db());
    // By hand: the number prefix of each module (the seeded project's prefix is "YH").
    const QMap<TDocModule, QString> prefix = {
        {TDocModule::StockIn, "YHRK"},
        {TDocModule::ReturnToSupplier, "YHTH"},
        {TDocModule::PartyAStockIn, "YHJGCRK"},
        {TDocModule::PartyAReturn, "YHJGCTH"},
        {TDocModule::Issue, "YHCK"},
        {TDocModule::ReturnToStore, "YHFK"},
        {TDocModule::PartyAIssue, "YHJGCCK"},
        {TDocModule::PartyAReturnToStore, "YHJGCFK"},
        {TDocModule::TransferOut, "YHDBOUT"},
        {TDocModule::TransferIn, "YHDBIN"},
        {TDocModule::Loss, "YHSH"},
        {TDocModule::DirectInOut, "YHZJZC"},
        {TDocModule::StockCount, "PD"},
        {TDocModule::OpeningRegistration, "CLCQDJ"},
        {TDocModule::OpeningEntry, "QCKC"},
        {TDocModule::BudgetPlan, "YHYS"},
        {TDocModule::PurchaseRequisition, "YHSQCG"},
        {TDocModule::PurchasePlan, "YHCG"},
        {TDocModule::PurchaseContract, "YHCGHT"},
        {TDocModule::Sale, "YHXS"},
        {TDocModule::SalesReturn, "YHXSTH"},
        {TDocModule::LeaseIn, "YHZR"},
        {TDocModule::LeaseInReturn, "YHZRGH"},
        {TDocModule::LeaseOut, "YHZC"},
        {TDocModule::LeaseOutReturn, "YHZCGH"},
        {document::kLeaseStop, "YHZLBT"},
        {document::kLeaseOtherFee, "YHZLFY"},
        {document::kDepreciation, "YHZJ"},
        {document::kToolBorrow, "YHJY"},
        {document::kToolReturn, "YHGH"},
    };
    const auto reserved = [&](const QString &number) {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt();
    };
    for (const TDocModuleRow &row : DocumentModules()) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(prefix.contains(row.module)) << "a module without its expected prefix";
        const QString first = prefix.value(row.module) + stamp + QStringLiteral("001");
        const QString title = QString::fromUtf8(row.tabTitle);
        // a module no tab shows is numbered by its manager in the workspace
        TDocModuleMan *man = title.isEmpty() ? qobject_cast<TDocModuleMan *>(app().Workspace().Manager(row.managerSlot))
                                             : Man(row.module);
        if (title.isEmpty() && (!man || &man->Module() != &row)) {
            // The opening entry has neither a tab nor a document manager of its own in the program (its slot holds
            // the stock manager); its numbers are tested with its manager in tests/stock/count.
            EXPECT_EQ(row.module, TDocModule::OpeningEntry);
            continue;
        }
        ASSERT_NE(man, nullptr);
        man->OpenDocumentTable(); // its tables exist once the module was used
        man->OpenDetailTable();
        // Reserved numbers count up; one given up is the next again.
        QString a, b, c;
        ASSERT_TRUE(man->NewDocumentNumber(a));
        EXPECT_EQ(a, first);
        ASSERT_TRUE(man->NewDocumentNumber(b));
        EXPECT_EQ(b, prefix.value(row.module) + stamp + QStringLiteral("002"));
        EXPECT_TRUE(man->ReleaseNumber(a));
        EXPECT_EQ(reserved(a), 0);
        ASSERT_TRUE(man->NewDocumentNumber(c));
        EXPECT_EQ(c, first);
        for (const QString &n : {b, c})
            EXPECT_TRUE(man->ReleaseNumber(n));

        // In the form of a project's module: "新增单据" shows the number, "取消单据" gives it up.
        if (!man->ProjectBound() || title.isEmpty())
            continue;
        TDocModuleForm *form = Form(row.module);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
        EXPECT_EQ(form->DocNo(), first);
        EXPECT_EQ(reserved(first), 1);
        ASSERT_TRUE(app().Click(form, QStringLiteral("取消单据")));
        EXPECT_EQ(reserved(first), 0) << "a cancelled new document frees its number";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentNumbers, testenv::AllBackends(), testenv::BackendName);

} // namespace
