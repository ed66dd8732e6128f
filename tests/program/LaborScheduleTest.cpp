// "进度计划" of "人工成本管理" reached from the main window: the schedule chart of the open project's items in their
// list order, the red bar standing for the work records, and nothing without an open project.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "projectcost/ConstructionScheduleForm.h"
#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsTables.h"
#include "support/ProgramFixture.h"

namespace testenv {
namespace laborscheduletest {

using namespace senvara;
using namespace senvara::projectcost;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("人工成本管理");

// The items of both projects around today, stored as the labour tables keep them (SEQ out of storing order), the
// first with work records: 50 and 30 of 200 done, a record of no quantity that does not count.
void StoreItems(TestProgram &app)
{
    db::TIntfDbOp *db = &app.Db();
    EnsureLaborCostsTables(db);
    auto items = db::TIoTable::Create<TLaborCostsTable>(db, QStringLiteral("1=0"));
    ASSERT_TRUE(items->Open());
    const QDate today = QDate::currentDate();
    struct Item {
        QString proNo;
        int seq;
        const char *name;
        int begin, end; // days from today
        double qty;
    };
    const Item stored[] = {
        {Seed::ProNo, 2, "主体浇筑", 3, 20, 500},
        {Seed::ProNo, 1, "土方开挖", -4, 5, 200},
        {Seed::OtherProNo, 1, "二号楼砌筑", -2, 2, 10},
    };
    QString digging;
    for (const Item &s : stored) {
        auto *item = items->NewRecordAs<TLaborCosts>();
        item->ProNo = s.proNo;
        item->Seq = s.seq;
        item->ItemName = QString::fromUtf8(s.name);
        item->BeginDate = today.addDays(s.begin).startOfDay();
        item->EndDate = today.addDays(s.end).startOfDay();
        item->Quantity = s.qty;
        ASSERT_TRUE(item->Save());
        if (item->ItemName == QStringLiteral("土方开挖"))
            digging = item->ID;
    }
    auto details = db::TIoTable::Create<TLaborCostsDetailTable>(db, QStringLiteral("1=0"));
    ASSERT_TRUE(details->Open());
    for (const auto &[day, qty] : {std::pair{-4, 50.0}, std::pair{-3, 30.0}, std::pair{-2, 0.0}}) {
        auto *detail = details->NewRecordAs<TLaborCostsDetail>();
        detail->MasterID = digging;
        detail->CompleteDate = today.addDays(day).startOfDay();
        detail->Quantity = qty;
        ASSERT_TRUE(detail->Save());
    }
}

// What the chart showed, read while it was open.
struct Shown {
    bool shown = false;
    QString title;
    QStringList rows;
    QList<TScheduleBar> bars;
};

void ReadChart(TestProgram &app, Shown &shown)
{
    app.AnswerNext<TConstructionScheduleForm>([&shown](TConstructionScheduleForm &form) {
        shown.shown = form.isVisible();
        shown.title = form.windowTitle();
        shown.rows = form.ScheduleChart()->RowLabels();
        shown.bars = form.ScheduleChart()->Bars();
    });
}

using LaborSchedule = ProgramFixture;

TEST_P(LaborSchedule, DrawsTheOpenProjectsItemsWithTheirProgress)
{
    StoreItems(app());
    auto *form = app().OpenTab<TLaborCostsForm>(kTab);
    ASSERT_NE(form, nullptr);
    Shown shown;
    ReadChart(app(), shown);
    ASSERT_TRUE(app().Click(form, QStringLiteral("进度计划")));
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(shown.title, QStringLiteral("施工进度计划"));
    // the project's items in their list order; 二号楼's item is not drawn
    EXPECT_EQ(shown.rows, (QStringList{QStringLiteral("土方开挖"), QStringLiteral("主体浇筑")}));
    ASSERT_EQ(shown.bars.size(), 6);

    const QDate today = QDate::currentDate();
    const auto at = [&today](int days) { return today.addDays(days).startOfDay(); };
    // 土方开挖: nine planned days, four of them passed, 80 of 200 done (the record of no quantity left out)
    EXPECT_EQ(shown.bars[0].Span, (TScheduleSpan{at(-4), at(5)}));
    EXPECT_EQ(shown.bars[1].Span, (TScheduleSpan{at(-4), at(0)}));
    EXPECT_EQ(shown.bars[2].Span, (TScheduleSpan{at(-4), at(-4).addMSecs(qint64(9) * 86400000 * 2 / 5)}));
    // 主体浇筑 starts in three days: its grey and red bars have no length
    EXPECT_EQ(shown.bars[3].Span, (TScheduleSpan{at(3), at(20)}));
    EXPECT_EQ(shown.bars[4].Span, (TScheduleSpan{at(3), at(3)}));
    EXPECT_EQ(shown.bars[5].Span, (TScheduleSpan{at(3), at(3)}));
}

class LaborScheduleWithoutProject : public ProgramFixture {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.openProject = false;
        return options;
    }
};

TEST_P(LaborScheduleWithoutProject, ShowsNothing)
{
    StoreItems(app());
    auto *form = app().OpenTab<TLaborCostsForm>(kTab);
    ASSERT_NE(form, nullptr);
    Shown shown;
    ReadChart(app(), shown);
    EXPECT_TRUE(app().Click(form, QStringLiteral("进度计划")));
    EXPECT_FALSE(shown.shown);
    EXPECT_FALSE(app().DialogsSeen().join('|').contains(QStringLiteral("TConstructionScheduleForm")));
    app().ForgetAnswers(QStringLiteral("TConstructionScheduleForm"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LaborSchedule, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, LaborScheduleWithoutProject, AllBackends(), BackendName);

} // namespace
} // namespace testenv
