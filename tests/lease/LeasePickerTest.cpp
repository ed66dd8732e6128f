// The lease document picker over the project's lease-ins, and its lines handed to a lease-in return being entered:
// the lessor's documents alone when a name is given, every document otherwise; a line's amount as the document shows
// it and the quantity it still has out; all lines of a document or the focused one; a return holding lines of one
// lease date.
#include "lease/LeasePicker.h"

#include "DB/Engine/IntfDbOp.h"
#include "LeaseFixture.h"
#include "lease/LeaseRent.h"
#include "platform/grid/TreeList.h"

#include <QHeaderView>
#include <QSplitter>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using namespace leasetest;
using Seed = testenv::TestProgram::Seed;

namespace {

using LeasePicker = LeaseFixture;

QStringList Column(platform::TdxTreeList *grid, const QString &caption)
{
    QStringList values;
    const int c = testenv::TestProgram::Column(grid, caption);
    for (int i = 0; i < grid->count(); ++i)
        values << grid->item(i)->text(c).trimmed();
    return values;
}

QList<double> Numbers(platform::TdxTreeList *grid, const QString &caption)
{
    QList<double> values;
    const int c = testenv::TestProgram::Column(grid, caption);
    for (int i = 0; i < grid->count(); ++i)
        values << grid->item(i)->number(c);
    return values;
}

bool FocusDocument(TLeaseListForm &form, TLeaseListForm::TPage page, const QString &docNo)
{
    platform::TdxTreeList *list = form.DocumentList(page);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(1).trimmed() == docNo) {
            list->setFocusedNode(list->item(i));
            return true;
        }
    return false;
}

TEST_P(LeasePicker, HandsTheLinesALeaseInStillHasOut)
{
    const QString a = New(TDocModule::LeaseIn,
                          {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}, {Seed::Cement, Seed::Depot, "", 3, 1, 450}});
    m_leaseDate = QDate(2026, 12, 5);
    m_supplierId = app().SupplierId(Seed::OtherSupplier);
    const QString b = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 4, 2, 4000}});
    // B names the other lessor by its identifier; its stored name is the seeded one all the same (the fixture's)
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET SUPPLIERSNAME=? WHERE RECNO=?"),
                                   {Seed::OtherSupplier, b}));
    m_leaseDate = QDate(2026, 12, 1);
    m_supplierId = app().SupplierId(Seed::Supplier);
    const QString c = New(TDocModule::LeaseIn, {{Seed::RoundBar, Seed::Depot, "", 2, 1.5, 3900}});
    ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty());
    // 3 of A's rebar given back already
    m_backDate = QDate(2026, 12, 4);
    const QString returned = New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, BatchOf(a), 3, 2, 4000, 0, a}});
    ASSERT_FALSE(returned.isEmpty());

    QList<materials::TResRec> handed;
    int calls = 0;
    TLeaseListForm form(app().Db(), Seed::ProNo, [&](QObject *, const materials::TResRecArray &records) {
        ++calls;
        handed = QList<materials::TResRec>(records.begin(), records.end());
    });
    form.LoadDocuments(TLeaseListForm::pgLeaseIn, QString(), QStringLiteral("   "));
    EXPECT_EQ(form.DocumentList(TLeaseListForm::pgLeaseIn)->count(), 3);
    // a lessor is its identifier: B under the lessor's name is the other lessor's all the same, and a lessor without
    // an identifier takes none of the identified lessors' documents of its name
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET SUPPLIERSNAME=? WHERE RECNO=?"), {Seed::Supplier, b}));
    form.LoadDocuments(TLeaseListForm::pgLeaseIn, m_supplierId, Seed::Supplier);
    platform::TdxTreeList *docs = form.DocumentList(TLeaseListForm::pgLeaseIn);
    QStringList offered = Column(docs, QStringLiteral("单据编号")), expected{a, c};
    offered.sort();
    expected.sort();
    EXPECT_EQ(offered, expected);
    form.LoadDocuments(TLeaseListForm::pgLeaseIn, QString(), Seed::Supplier);
    EXPECT_EQ(docs->count(), 0);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET SUPPLIERSNAME=? WHERE RECNO=?"),
                                   {Seed::OtherSupplier, b}));
    form.LoadDocuments(TLeaseListForm::pgLeaseIn, m_supplierId, Seed::Supplier);
    EXPECT_EQ(docs->count(), 2);
    EXPECT_FALSE(Column(docs, QStringLiteral("单据编号")).contains(b));
    EXPECT_EQ(Column(docs, QStringLiteral("计算方式")),
              (QStringList{QStringLiteral("记头记尾"), QStringLiteral("记头记尾")}));

    ASSERT_TRUE(FocusDocument(form, TLeaseListForm::pgLeaseIn, a));
    platform::TdxTreeList *lines = form.LineGrid(TLeaseListForm::pgLeaseIn);
    // 10 days x 10 x 2; 10 x 3 x 1; of the rebar 7 are still out
    EXPECT_EQ(Numbers(lines, QStringLiteral("金额")), (QList<double>{200, 30}));
    EXPECT_EQ(Numbers(lines, QStringLiteral("未归还数量")), (QList<double>{7, 3}));
    // the figures with three places
    EXPECT_EQ(Column(lines, QStringLiteral("日租金")), (QStringList{QStringLiteral("2.000"), QStringLiteral("1.000")}));
    EXPECT_EQ(Column(lines, QStringLiteral("金额")),
              (QStringList{QStringLiteral("200.000"), QStringLiteral("30.000")}));

    // a new return takes A's lines: the lease date of A, what is still out, A's batch and number
    TLeaseMan *man = Lease(TDocModule::LeaseInReturn);
    Lines(TDocModule::LeaseInReturn).clearNodes();
    man->SetEditStatus(shell::esAdd);
    man->SetPeriod({QDate(2026, 11, 1), QDate(2026, 12, 8), 1});
    QStringList refusals;
    QDate leaseDate;
    const auto import = [&] { refusals << man->ImportLeaseLines(handed, &leaseDate); };
    form.HandLines(TLeaseListForm::pgLeaseIn, false);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].SourceNo, a);
    EXPECT_EQ(handed[0].InDate.date(), QDate(2026, 12, 1));
    EXPECT_EQ(handed[0].BatchNo, BatchOf(a));
    EXPECT_DOUBLE_EQ(handed[0].Quantity, 7);
    EXPECT_DOUBLE_EQ(handed[0].DayPrice, 2);
    EXPECT_DOUBLE_EQ(handed[0].Compensation, 4000);
    import();
    EXPECT_EQ(leaseDate, QDate(2026, 12, 1));
    platform::TdxTreeList &grid = Lines(TDocModule::LeaseInReturn);
    ASSERT_EQ(grid.count(), 2);
    const TLeaseLineColumns &col = LeaseLineColumns();
    // 1 to 8 December, the first day counted: 7 days
    EXPECT_EQ(grid.item(0)->number(col.Days), 7);
    EXPECT_DOUBLE_EQ(grid.item(0)->number(col.Qty), 7);
    EXPECT_DOUBLE_EQ(grid.item(0)->number(col.RentAmount), 7 * 7 * 2);
    EXPECT_EQ(grid.item(0)->text(col.SourceNo), a);

    // another lease date is refused, the same date from another document is taken (the focused line alone)
    form.LoadDocuments(TLeaseListForm::pgLeaseIn);
    ASSERT_TRUE(FocusDocument(form, TLeaseListForm::pgLeaseIn, b));
    form.HandLines(TLeaseListForm::pgLeaseIn, false);
    import();
    EXPECT_EQ(refusals.last(), QStringLiteral("此材料的租入时间与其他材料不同，不允许加入！"));
    EXPECT_EQ(grid.count(), 2);
    ASSERT_TRUE(FocusDocument(form, TLeaseListForm::pgLeaseIn, c));
    form.LineGrid(TLeaseListForm::pgLeaseIn)->setFocusedNode(form.LineGrid(TLeaseListForm::pgLeaseIn)->item(0));
    form.HandLines(TLeaseListForm::pgLeaseIn, true);
    ASSERT_EQ(handed.size(), 1);
    import();
    EXPECT_TRUE(refusals.last().isEmpty());
    EXPECT_EQ(grid.count(), 3);
    EXPECT_EQ(grid.item(2)->text(col.SourceNo), c);
    man->SetEditStatus(shell::esNone);

    // materials taken into a stored document being altered are logged by the last one's name, but by a lease-in
    // return's import
    const auto logged = [&](const QString &docNo) {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                   {docNo, QStringLiteral("圆钢:修改材料")})
            .toInt();
    };
    ASSERT_TRUE(Show(TDocModule::LeaseInReturn, returned));
    man->SetEditStatus(shell::esAlter);
    import();
    EXPECT_EQ(logged(returned), 0);
    man->SetEditStatus(shell::esNone);
    TLeaseMan *in = Lease(TDocModule::LeaseIn);
    ASSERT_TRUE(Show(TDocModule::LeaseIn, b));
    in->SetEditStatus(shell::esAlter);
    materials::TResRec picked = handed.first();
    picked.SourceNo.clear();
    in->AddPickedMaterials({picked});
    EXPECT_EQ(logged(b), 1);
    in->SetEditStatus(shell::esNone);

    // a project without lease-outs: the page is empty and hands nothing
    const int before = calls;
    form.LoadDocuments(TLeaseListForm::pgLeaseOut);
    EXPECT_EQ(form.DocumentList(TLeaseListForm::pgLeaseOut)->count(), 0);
    form.HandLines(TLeaseListForm::pgLeaseOut, false);
    EXPECT_EQ(calls, before);

    // the grids' headers and the splitters take the colour of the odd rows
    for (QHeaderView *header : form.findChildren<QHeaderView *>())
        EXPECT_TRUE(header->styleSheet().contains(QStringLiteral("213,230,250"))) << header->styleSheet().toStdString();
    const auto splitters = form.findChildren<QSplitter *>();
    EXPECT_EQ(splitters.size(), 3);
    for (QSplitter *splitter : splitters)
        EXPECT_EQ(splitter->palette().color(QPalette::Window), platform::OddRowColor());
}

INSTANTIATE_TEST_SUITE_P(Backends, LeasePicker, testenv::AllBackends(), testenv::BackendName);

} // namespace
