// The material browser: its rules headless on both backends, and the form docked into a document offscreen.
#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResInfoMan.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace mattest;
using testenv::Backend;

namespace {

// A history pane that records what it is asked and gives the reference it is told.
class FakePane : public QWidget, public TResHistoryPane {
public:
    QWidget *Widget() override { return this; }
    bool ShowMaterial(const QString &resId, const QString &proNo) override
    {
        shown << resId + QLatin1Char('@') + proNo;
        return true;
    }
    TReference Reference() override { return ref; }
    void SetPriceVisible(bool visible) override { priceVisible = visible; }
    void SetPartyAMode(bool on) override { partyA = on; }
    TReference ref;
    QStringList shown;
    bool priceVisible = true;
    bool partyA = false;
};

QStringList Names(const TResListRows &rows)
{
    QStringList names;
    for (const TResListRow &r : rows)
        names << r.Name;
    return names;
}

const QList<Mat> kLibrary = {
    {QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), 3900},
    {QStringLiteral("G-002"), QStringLiteral("钢管"), QStringLiteral("DN50"), QStringLiteral("米"), 25},
    {QStringLiteral("G-003"), QStringLiteral("钢板"), QStringLiteral("δ10"), QStringLiteral("张"), 800},
    {QStringLiteral("S-001"), QStringLiteral("水泥"), QStringLiteral("P.O42.5"), QStringLiteral("袋"), 28},
    {QStringLiteral("S-002"), QStringLiteral("砂"), QString(), QStringLiteral("立方米"), 90},
    {QStringLiteral("X-50%"), QStringLiteral("外加剂50%"), QString(), QStringLiteral("桶"), 120},
    {QStringLiteral("X-5_0"), QStringLiteral("外加剂500"), QString(), QStringLiteral("桶"), 110},
    {QStringLiteral("Q-'1"), QStringLiteral("O'Neil胶"), QString(), QStringLiteral("支"), 12},
};

class ResInfoRules : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<MatEnv>(GetParam());
        if (!env->ready())
            return;
        ids = StoreMaterials(env->op, kLibrary);
        man.SetDbOp(&env->op);
        man.Cache().LoadCache();
    }
    std::unique_ptr<MatEnv> env;
    TResInfoMan man;
    QStringList ids;
};

TEST_P(ResInfoRules, SearchesBindTheTextAndMatchPinyinInitials)
{
    MAT_REQUIRE(*env);
    struct Case {
        int mode;
        const char *field;
        QString text;
        QStringList names; // sorted
    };
    QStringList steel = {QStringLiteral("钢板"), QStringLiteral("钢管"), QStringLiteral("钢筋")};
    steel.sort();
    const Case cases[] = {
        {0, "NAME", QStringLiteral("钢"), steel},
        {1, "NAME", QStringLiteral("钢"), steel},
        {1, "NAME", QStringLiteral("g"), steel}, // initials, typed in lower case
        {1, "NAME", QStringLiteral("GJ"), {QStringLiteral("钢筋")}},
        {1, "NAME", QStringLiteral("sn"), {QStringLiteral("水泥")}},
        {1, "RESNO", QStringLiteral("g-00"), steel},
        {0, "NAME", QStringLiteral("50%"), {QStringLiteral("外加剂50%")}}, // wildcards taken literally
        {0, "RESNO", QStringLiteral("5_0"), {QStringLiteral("外加剂500")}},
        {0, "RESNO", QStringLiteral("'1"), {QStringLiteral("O'Neil胶")}},
        {0, "NAME", QStringLiteral("钢' OR '1'='1"), {}},
        {1, "SPEC", QStringLiteral("dn"), {QStringLiteral("钢管")}},
    };
    for (const Case &c : cases) {
        TResListRows rows;
        ASSERT_TRUE(man.ListMaterials(c.mode, QString::fromLatin1(c.field), c.text, rows)) << c.field;
        QStringList names = Names(rows);
        names.sort();
        EXPECT_EQ(names, c.names) << c.mode << " " << c.field << " " << c.text.toStdString();
    }
    // A field that is not a text column of the material table is never put into a statement.
    TResListRows rows;
    EXPECT_FALSE(man.ListMaterials(0, QStringLiteral("NAME=NAME OR 1"), QStringLiteral("x"), rows));
    EXPECT_FALSE(man.ListMaterials(1, QStringLiteral("NOSUCH"), QStringLiteral("x"), rows));
    EXPECT_FALSE(man.ListMaterials(2, QStringLiteral("NAME"), QStringLiteral("x"), rows));
    // A blank text lists every material.
    ASSERT_TRUE(man.ListMaterials(0, QStringLiteral("NAME"), QStringLiteral("  "), rows));
    EXPECT_EQ(rows.size(), kLibrary.size());
}

TEST_P(ResInfoRules, ListsStopAtFiftyInNumberOrder)
{
    MAT_REQUIRE(*env);
    QList<Mat> many;
    // stored in an order of their own: the lists do not follow the order of storing or of the identifiers
    for (int i = 79; i >= 0; --i)
        many << Mat{QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("钢材%1").arg(i),
                    {},
                    QStringLiteral("吨"),
                    1};
    QStringList all = ids + StoreMaterials(env->op, many);
    man.Cache().LoadCache();
    const auto numbers = [](const TResListRows &rows) {
        QStringList out;
        for (const TResListRow &r : rows)
            out << r.ResNo;
        return out;
    };
    QStringList firstNumbers = {QStringLiteral("G-001"), QStringLiteral("G-002"), QStringLiteral("G-003")};
    for (int i = 0; i < kResListCap - 3; ++i)
        firstNumbers << QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(numbers(man.DefaultRows()), firstNumbers);
    // the materials named 钢材.. in the order of their numbers
    TResListRows rows;
    ASSERT_TRUE(man.ListMaterials(1, QStringLiteral("NAME"), QStringLiteral("gc"), rows));
    QStringList named;
    for (int i = 0; i < kResListCap; ++i)
        named << QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(numbers(rows), named);
    all.sort();
    // The other 30 stay reachable through the lookups.
    TResRec rec;
    EXPECT_TRUE(man.FindResRecByID(all.last(), rec));
    EXPECT_TRUE(man.FindResRecByNo(QStringLiteral("M79"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("钢材79"));
}

TEST_P(ResInfoRules, LookupsByNumberNameSpecificationAndUnit)
{
    MAT_REQUIRE(*env);
    // One material only in the table (added after the cache was loaded).
    const QString late = StoreMaterials(env->op, {{QStringLiteral("L-1"), QStringLiteral("铁丝"), QStringLiteral("8#"),
                                                   QStringLiteral("公斤"), 6.5}})
                             .first();
    struct Case {
        QString no, name, spec, unit;
        QString expectId;
    };
    const Case cases[] = {
        {QStringLiteral("G-002"), QStringLiteral("钢管"), QStringLiteral("DN50"), QStringLiteral("米"), ids[1]},
        {QString(), QStringLiteral("钢管"), QStringLiteral("DN50"), QStringLiteral("米"), ids[1]}, // no number
        {QStringLiteral("WRONG"), QStringLiteral(" 钢管 "), QStringLiteral("DN50"), QStringLiteral("米"), ids[1]},
        {QStringLiteral("S-002"), QStringLiteral("砂"), QString(), QStringLiteral("立方米"), ids[4]}, // empty spec
        {QString(), QString(), QString(), QStringLiteral("米"), QString()},                      // nothing to search by
        {QString(), QStringLiteral("铁丝"), QStringLiteral("8#"), QStringLiteral("公斤"), late}, // the table
        {QStringLiteral("L-1"), QStringLiteral("铁丝"), QStringLiteral("8#"), QStringLiteral("公斤"), late},
        {QString(), QStringLiteral("钢管"), QStringLiteral("DN50"), QStringLiteral("根"), QString()},
    };
    for (const Case &c : cases) {
        TResRec rec;
        rec.Brand = QStringLiteral("left over");
        EXPECT_EQ(man.FindResRec(c.no, c.name, c.spec, c.unit, rec), !c.expectId.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(rec.ID, c.expectId) << c.name.toStdString();
        EXPECT_TRUE(rec.Brand.isEmpty()); // cleared first
    }
    TResRec rec;
    ASSERT_TRUE(man.FindResRecByNo(QStringLiteral("G-003"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("钢板"));
    EXPECT_DOUBLE_EQ(rec.Price, 800);
    EXPECT_EQ(rec.ResType, QStringLiteral("钢材"));
    EXPECT_FALSE(man.FindResRecByNo(QStringLiteral("  "), rec));
    EXPECT_TRUE(man.FindResRecByNo(QStringLiteral("L-1"), rec));
}

TEST_P(ResInfoRules, PickedMaterialTakesThePaneOfItsKind)
{
    MAT_REQUIRE(*env);
    FakePane batch, inLib, outLib;
    batch.ref = {ids[0], 3888.125, QStringLiteral("B001"), QStringLiteral("L01")};
    inLib.ref = {ids[1], 24.5, {}, {}};
    outLib.ref = {ids[2], 777.5, QStringLiteral("B9"), QStringLiteral("L02")};
    const std::map<TResPaneKind, TResHistoryPane *> all = {
        {TResPaneKind::BatchStock, &batch}, {TResPaneKind::InLibPrice, &inLib}, {TResPaneKind::OutLibPrice, &outLib}};
    const std::map<TResPaneKind, TResHistoryPane *> noBatch = {{TResPaneKind::InLibPrice, &inLib},
                                                               {TResPaneKind::OutLibPrice, &outLib}};
    struct Case {
        int kind;
        int material;
        bool withBatch;
        double price;
        const char *batchNo;
        const char *libNo;
        bool given = true; // whether the picker may hand out the pane's price (the form's rights say)
    };
    const Case cases[] = {
        {5, 0, true, 3888.125, "B001", "L01"}, // the batch pane shows this material
        {5, 1, true, 0, "", ""},               // the batch pane shows another one: nothing from the stock-in pane
        {5, 1, false, 24.5, "", ""},           // without a batch pane the stock-in pane's price
        {7, 0, true, 3888.125, "B001", "L01"},
        {8, 0, true, 3888.125, "B001", "L01"},
        {6, 2, true, 777.5, "B9", "L02"}, // the issue pane's focused row
        {6, 0, true, 0, "", ""},          // its focused row is another material: empty batch
        {3, 0, true, 0, "", ""},          // stock-in takes nothing from the panes
        // a pane whose price is withheld hands out its batch and depot, never its price
        {6, 2, true, 0, "B9", "L02", false},
        {5, 1, false, 0, "", "", false},
    };
    for (const Case &c : cases) {
        TResRec rec;
        ASSERT_TRUE(man.PickedRecord(
            ids[c.material], c.kind, c.withBatch ? all : noBatch, [&c](TResPaneKind) { return c.given; }, rec));
        EXPECT_EQ(rec.ID, ids[c.material]);
        EXPECT_EQ(rec.Name, kLibrary[c.material].name);
        EXPECT_DOUBLE_EQ(rec.Price, kLibrary[c.material].price); // the reference price stays the price
        EXPECT_DOUBLE_EQ(rec.PanePrice, c.price) << c.kind << "/" << c.material;
        EXPECT_EQ(rec.BatchNo, QString::fromLatin1(c.batchNo)) << c.kind << "/" << c.material;
        EXPECT_EQ(rec.LibNo, QString::fromLatin1(c.libNo)) << c.kind << "/" << c.material;
        EXPECT_DOUBLE_EQ(rec.Quantity, 0);
        EXPECT_TRUE(rec.Brand.isEmpty());
    }
    TResRec rec;
    EXPECT_FALSE(man.PickedRecord(QStringLiteral("NOSUCHMATERIAL00"), 5, all, {}, rec));
}

INSTANTIATE_TEST_SUITE_P(Backends, ResInfoRules, testenv::AllBackends(), testenv::BackendName);

TEST(ResInfoLayout, KindsArrangeColumnsAndPanes)
{
    using K = TResPaneKind;
    struct Case {
        int kind;
        bool sets, stock, panel;
        std::optional<K> show;
    };
    const Case cases[] = {
        {1, true, false, true, K::Supply},
        {2, true, false, true, K::Supply},
        {3, true, true, true, K::Supply},
        {4, true, true, true, K::BatchStock},
        {5, true, true, true, K::BatchStock},
        {6, true, true, true, K::OutLibPrice},
        {7, true, true, true, K::BatchStock},
        {8, true, true, true, K::BatchStock},
        {9, true, false, false, {}},
        {10, true, true, true, K::Supply},
        {11, true, true, true, K::BatchStock},
        // a sale lists the project's batches; a sales return what the buyer bought, at the price paid
        {12, false, false, true, K::BatchStock},
        {13, false, false, true, K::SalePrice},
    };
    for (const Case &c : cases) {
        const TResLayout l = LayoutForKind(c.kind);
        EXPECT_EQ(l.setsColumns, c.sets) << c.kind;
        if (c.sets) {
            EXPECT_EQ(l.stockVisible, c.stock) << c.kind;
        }
        EXPECT_EQ(l.panelVisible, c.panel) << c.kind;
        EXPECT_EQ(l.show, c.show) << c.kind;
    }
    FakePane batch, inLib, outLib, supply;
    const std::map<K, TResHistoryPane *> all = {
        {K::BatchStock, &batch}, {K::InLibPrice, &inLib}, {K::OutLibPrice, &outLib}, {K::Supply, &supply}};
    EXPECT_EQ(FocusPane(5, all, true), K::BatchStock);
    EXPECT_EQ(FocusPane(5, all, false), K::Supply); // no project: only the supply pane lists anything
    EXPECT_EQ(FocusPane(5, {{K::InLibPrice, &inLib}}, true), K::InLibPrice);
    EXPECT_EQ(FocusPane(6, all, true), K::OutLibPrice);
    EXPECT_EQ(FocusPane(3, all, true), K::Supply);
    EXPECT_EQ(FocusPane(3, {}, true), std::nullopt);
}

// ---- the form, docked into a document offscreen -----------------------------------------------------------------

class ResInfoFormTest : public ResInfoRules {};

TEST_P(ResInfoFormTest, DockSearchPickTwoRowsAndReceiveTheArrays)
{
    MAT_REQUIRE(*env);
    QWidget document;
    auto *layout = new QVBoxLayout(&document);
    auto *lines = new QWidget(&document);
    auto *pnlClientBottom = new QWidget(&document);
    layout->addWidget(lines);
    layout->addWidget(pnlClientBottom);
    document.resize(1000, 700);
    document.show();

    auto form = std::make_unique<TResInfoForm>();
    form->SetDbOp(&env->op);
    auto batchPane = std::make_unique<FakePane>();
    FakePane *batch = batchPane.get();
    auto supplyPane = std::make_unique<FakePane>();
    FakePane *supply = supplyPane.get();
    form->SetPane(TResPaneKind::Supply, std::move(supplyPane));
    form->SetPane(TResPaneKind::BatchStock, std::move(batchPane));
    senvara::organisation::TProjectInfo project;
    project.ProNo = QStringLiteral("P-01");

    QList<TResRecArray> received;
    {
        TDockedPicker picker(form.get(), pnlClientBottom);
        picker->SetOnSelectMaterials([&](QObject *sender, const TResRecArray &materials) {
            EXPECT_EQ(sender, form.get());
            received << materials;
        });
        picker->SetProject(&project);
        picker->SetReceiptKind(TReceiptKind::Issue);
        EXPECT_EQ(form->parentWidget(), pnlClientBottom);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->PaneDocked(TResPaneKind::BatchStock));
        EXPECT_FALSE(form->Pane(TResPaneKind::Supply)->Widget()->parentWidget()); // undocked for an issue
        ASSERT_TRUE(form->Cache().WaitForLoad(10000)); // the first showing started the background load
        EXPECT_EQ(form->tlResInfo->count(), kLibrary.size());

        picker->ListMaterials(1, QStringLiteral("NAME"), QStringLiteral("g"));
        ASSERT_EQ(form->tlResInfo->count(), 3);
        // The focused steel shows its batches in the document's project; the batch pane names the second.
        TdxTreeListNode *first = form->tlResInfo->item(0);
        TdxTreeListNode *second = form->tlResInfo->item(1);
        batch->ref = {second->text(rcResID), 12.5, QStringLiteral("B7"), QStringLiteral("L3")};
        form->tlResInfo->setFocusedNode(first);
        EXPECT_EQ(batch->shown.last(), first->text(rcResID) + QStringLiteral("@P-01"));
        QTreeView *view = form->tlResInfoView->treeView();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, form->tlResInfoView->cellRect(first, rcName).center());
        form->tlResInfo->setFocusedNode(second);
        form->tlResInfoDblClick();
    }
    // The hold is dropped with the document's form: the picker is out of the document, alive and hidden.
    EXPECT_FALSE(form->parentWidget());
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(received.size(), 2);
    ASSERT_EQ(received[0].size(), 1);
    ASSERT_EQ(received[1].size(), 1);
    EXPECT_EQ(received[0][0].Name.left(1), QStringLiteral("钢"));
    EXPECT_DOUBLE_EQ(received[0][0].PanePrice, 0); // the batch pane showed another material
    EXPECT_EQ(received[1][0].BatchNo, QStringLiteral("B7"));
    EXPECT_EQ(received[1][0].LibNo, QStringLiteral("L3"));
    EXPECT_DOUBLE_EQ(received[1][0].PanePrice, 12.5);
    EXPECT_TRUE(supply->shown.isEmpty());

    // Without a document's callback a double-click does nothing; kind 9 hides the panes, kind 1 shows them
    // again with the supply pane in front.
    form->SetOnSelectMaterials(nullptr);
    form->tlResInfoDblClick();
    EXPECT_EQ(received.size(), 2);
    form->SetReceiptKind(TReceiptKind::Requisition);
    EXPECT_FALSE(form->PanePanelVisible());
    form->SetReceiptKind(TReceiptKind::BudgetPlan);
    EXPECT_TRUE(form->PanePanelVisible());
    EXPECT_TRUE(form->PaneDocked(TResPaneKind::Supply));
    EXPECT_FALSE(form->tlResInfo->column(rcStockQty)->isVisible());
    form->SetReceiptKind(TReceiptKind::StockIn);
    EXPECT_TRUE(form->tlResInfo->column(rcStockQty)->isVisible());
    form->SetPriceColumnsVisible(false);
    EXPECT_FALSE(batch->priceVisible);
    EXPECT_FALSE(supply->priceVisible);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResInfoFormTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
