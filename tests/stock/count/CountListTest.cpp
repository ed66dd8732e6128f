/*
 * Checks which stock counts the list shows for a given filter. The fixture stores two projects and
 * three counts through their record classes; the test then sends one filter after another through
 * Numbers, which loads the grid and returns the count numbers in row order. The calls share one
 * grid, so a load has to replace the rows of the load before it.
 */
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/count/CountTables.h"
#include "stock/count/ProResWarningMan.h"
#include "stock/count/StockRecList.h"
#include "support/TestEnv.h"

#include <QTime>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::count;
using testenv::Backend;

namespace {

class CountList : public ::testing::TestWithParam<Backend> {
protected:
    CountList() : db(GetParam()) {}
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        SetAppDir(app.path());
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        // The condition 1=0 matches no row, so the table opens empty and serves just to add
        // records.
        auto projects = TIoTable::Create<senvara::organisation::TProjectInfoTable>(&op, QStringLiteral("1=0"));
        projects->Open();
        for (const auto &[no, name] : {std::pair{"P1", "一号楼"}, std::pair{"P2", "二号楼"}}) {
            auto *p = projects->NewRecordAs<senvara::organisation::TProjectInfo>();
            p->ProNo = QString::fromLatin1(no);
            p->Name = QString::fromUtf8(name);
            ASSERT_TRUE(p->Save());
        }
        counts = TIoTable::Create<TCheckTable>(&op, QStringLiteral("1=0"));
        counts->Open();
        // The filters overlap on purpose: two counts belong to P1, and 张三 is also the beginning of
        // 张三丰.
        Count("PD20240301001", "P1", "张三", QDate(2024, 3, 1));
        Count("PD20240315001", "P2", "李四", QDate(2024, 3, 15));
        Count("PD20240320001", "P1", "张三丰", QDate(2024, 3, 20));
    }
    // Returns void because gtest's ASSERT macros require it; Numbers returns a list and therefore
    // uses EXPECT.
    void Count(const char *no, const char *proNo, const char *workers, const QDate &date)
    {
        auto *c = counts->NewRecordAs<TCheck>();
        c->CheckNo = QString::fromLatin1(no);
        c->ProNo = QString::fromLatin1(proNo);
        c->Workers = QString::fromUtf8(workers);
        c->BeginDate = QDateTime(date, QTime(0, 0));
        ASSERT_TRUE(c->Save());
    }
    QStringList Numbers(const TCountListFilter &filter)
    {
        EXPECT_TRUE(LoadCountList(op, filter, grid));
        QStringList out;
        for (int i = 0; i < grid.count(); ++i)
            out << grid.item(i)->text(clCheckNo);
        return out;
    }

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    TScriptedPresenterScope messages;
    TInstAdoOp op;
    // Created with a pointer to op, so it is declared after op and destroyed before it.
    std::unique_ptr<TCheckTable> counts;
    TdxTreeList grid;
};

TEST_P(CountList, FiltersByNumberProjectCounterAndWholeDays)
{
    SetupCountListGrid(grid);
    // The newest count comes first, the reverse of the order in which SetUp stored them.
    EXPECT_EQ(Numbers({}), (QStringList{"PD20240320001", "PD20240315001", "PD20240301001"}));
    EXPECT_EQ(grid.item(1)->text(clProName), QStringLiteral("二号楼"));
    // 0315 stands inside the number, so a part of it is enough to match.
    EXPECT_EQ(Numbers({QStringLiteral("0315"), {}, {}, {}, {}}), QStringList{"PD20240315001"});
    EXPECT_EQ(Numbers({{}, QStringLiteral("P1"), {}, {}, {}}), (QStringList{"PD20240320001", "PD20240301001"}));
    EXPECT_EQ(Numbers({{}, {}, QStringLiteral("张三"), {}, {}}), (QStringList{"PD20240320001", "PD20240301001"}));
    // The end date takes its whole day; a "%" typed by the user is a plain character.
    EXPECT_EQ(Numbers({{}, {}, {}, QDate(2024, 3, 2), QDate(2024, 3, 15)}), QStringList{"PD20240315001"});
    // Taken as a LIKE wildcard, "%" would return all three counts. As a plain character it matches
    // none, since no number contains it.
    EXPECT_TRUE(Numbers({QStringLiteral("%"), {}, {}, {}, {}}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CountList, testenv::AllBackends(), testenv::BackendName);

} // namespace
