// "单据分类查询" (应用管理) and "甲供材单据查询" (甲供材 popup) reached from the main window, over one or two stored
// documents of every kind in 一号楼 and one in 二号楼: the kinds of each window, the lists of the open project with
// the lines of the top document that follow the focused one, typed conditions taken as they stand, the date range,
// a double click that opens the document in its module (and asks about the direct in-out document behind a
// generated stock-in), the print rights applied on both tabs, and every print read back from its PDF with the names
// the table of print names declares.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "purchase/QueryTables.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "reports/queries/InvoiceTypeForm.h"
#include "shell/AppBuilder.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/MasterData.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::queries;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;
using Values = QList<std::pair<QString, QVariant>>;

const QString kOwnTab = QStringLiteral("单据分类查询");
const QString kPartyATab = QStringLiteral("甲供材单据查询");

// The fields that make a header one of the kind's.
Values KindFields(const TInvoiceKind &kind)
{
    const QString name = QString::fromUtf8(kind.name);
    const bool partyA = kind.partyA;
    const QVariant mark = partyA ? QVariant(1) : QVariant(); // no mark: bought
    if (QLatin1String(kind.header) == QLatin1String("tbInLib") ||
        QLatin1String(kind.header) == QLatin1String("tbOutLib"))
        return {{"KIND", name.contains(QStringLiteral("退货")) || name.contains(QStringLiteral("返料")) ? 2 : 1},
                {"PARTYAMAT", mark}};
    if (QLatin1String(kind.header) == QLatin1String("tbAllocation"))
        return {{"RECKIND", name.contains(QStringLiteral("入库")) ? 2 : 1}};
    return {};
}

// The numbers of the documents of a kind: "<index>-1" (two lines) and "<index>-2" (one line) in 一号楼, "<index>-9"
// in 二号楼.
QString Number(const TInvoiceKind &kind, int n)
{
    return QStringLiteral("D%1-%2").arg(int(&kind - InvoiceKinds().constData()), 2, 10, QLatin1Char('0')).arg(n);
}

bool StoreDocument(TestProgram &app, const TInvoiceKind &kind, const QString &no, const QString &proNo,
                   const QList<std::pair<QString, double>> &lines, Values header = {})
{
    db::TIntfDbOp *db = &app.Db();
    header += KindFields(kind);
    header += Values{{"ID", db::NewObjectID()},
                     {QString::fromLatin1(kind.key), no},
                     {"PRONO", proNo},
                     {QString::fromLatin1(kind.dateColumn).mid(2),
                      db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 3, 10), QTime(9, 0)))}};
    if (!InsertRow(*db, QString::fromLatin1(kind.header), header))
        return false;
    int seq = 0;
    for (const auto &[resNo, qty] : lines) {
        Values line{{"ID", db::NewObjectID()},
                    {QString::fromLatin1(kind.key), no},
                    {"RESID", app.MaterialId(resNo)},
                    {"QUANTITY", qty},
                    {"SEQ", ++seq}};
        if (QLatin1String(kind.lineTable) != QLatin1String("tbPurchaseRequisitionDetail"))
            line.append({"PRICE", 100.0});
        if (!InsertRow(*db, QString::fromLatin1(kind.lineTable), line))
            return false;
    }
    return true;
}

bool StoreDocuments(TestProgram &app)
{
    purchase::EnsureQueryTables(&app.Workspace());
    db::TIntfDbOp *db = &app.Db();
    const QString none = QStringLiteral("1=0");
    if (!(db::TIoTable::Create<purchase::TBudgetPlanTable>(db)->Open(none) &&
          db::TIoTable::Create<purchase::TBudgetPlanDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<purchase::TPurchaseRequisitionTable>(db)->Open(none) &&
          db::TIoTable::Create<purchase::TPurchaseRequisitionDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<purchase::TPurChasePlanTable>(db)->Open(none) &&
          db::TIoTable::Create<purchase::TPurchasePlanDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<stockin::TInLibTable>(db)->Open(none) &&
          db::TIoTable::Create<stockin::TInLibDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<transfer::TAllocationTable>(db)->Open(none) &&
          db::TIoTable::Create<transfer::TAllocationDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<transfer::TLossTable>(db)->Open(none) &&
          db::TIoTable::Create<transfer::TLossDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<direct::TDirectInOutTable>(db)->Open(none) &&
          db::TIoTable::Create<direct::TDirectInOutDetailTable>(db)->Open(none)))
        return false;
    for (const TInvoiceKind &kind : InvoiceKinds()) {
        if (!StoreDocument(app, kind, Number(kind, 1), Seed::ProNo, {{Seed::Rebar, 2}, {Seed::Cement, 3}}) ||
            !StoreDocument(app, kind, Number(kind, 2), Seed::ProNo, {{Seed::Rebar, 1}}) ||
            !StoreDocument(app, kind, Number(kind, 9), Seed::OtherProNo, {{Seed::Rebar, 50}}))
            return false;
    }
    // a stock-in made by a direct in-out document, named after it
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    return StoreDocument(app, inLib, QStringLiteral("ZJ-001_IN"), Seed::ProNo, {{Seed::Cement, 1}},
                         {{"INLIBNAME", QStringLiteral("直进直出入库")}});
}

class InvoiceTypeTest : public SeededProgramFixture {
protected:
    InvoiceTypeTest() : SeededProgramFixture(StoreDocuments) {}

    // The window of the kind's tab, the kind shown (searched).
    TInvoiceTypeForm *Show(const TInvoiceKind &kind)
    {
        auto *form = OpenForm<TInvoiceTypeForm>(kind.partyA ? kPartyATab : kOwnTab);
        if (!form)
            return nullptr;
        const int index = int(form->Kinds().indexOf(&kind));
        EXPECT_GE(index, 0) << kind.name;
        TestProgram::Choose(form->cbbRecType, index);
        EXPECT_EQ(form->CurrentKind(), &kind);
        return form;
    }
    static QStringList Numbers(TInvoiceTypeForm *form, const TInvoiceKind &kind)
    {
        return ColumnTexts(form->ListGrid(kind), kind.numberColumn);
    }
    static QStringList LineMaterials(TInvoiceTypeForm *form, const TInvoiceKind &kind)
    {
        return ColumnTexts(form->LineGrid(kind), 1);
    }
};

TEST_P(InvoiceTypeTest, EachWindowListsItsKindsOfTheOpenProjectWithTheLinesOfTheFocusedDocument)
{
    auto *own = OpenForm<TInvoiceTypeForm>(kOwnTab);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->lbltitle->text().trimmed(), kOwnTab);
    EXPECT_EQ(own->cbbRecType->count(), 11);
    EXPECT_EQ(own->cbbRecType->itemText(0), QStringLiteral("材料预算单"));
    // shown at once: the first kind searched, its lines those of the top document
    const TInvoiceKind &budget = *own->Kinds().first();
    EXPECT_EQ(Numbers(own, budget), (QStringList{Number(budget, 1), Number(budget, 2)}));
    EXPECT_EQ(LineMaterials(own, budget), (QStringList{Seed::Rebar, Seed::Cement}));
    EXPECT_FALSE(own->dtpStartDate->isEnabled());

    for (const TInvoiceKind &kind : InvoiceKinds()) {
        SCOPED_TRACE(kind.name);
        TInvoiceTypeForm *form = Show(kind);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->PartyAMat(), kind.partyA);
        // the open project's documents only; the lines follow the focused document
        EXPECT_EQ(Numbers(form, kind), (QStringList{Number(kind, 1), Number(kind, 2)} +
                                        (QString::fromUtf8(kind.name) == QStringLiteral("材料入库单")
                                             ? QStringList{QStringLiteral("ZJ-001_IN")}
                                             : QStringList())));
        EXPECT_EQ(LineMaterials(form, kind), (QStringList{Seed::Rebar, Seed::Cement}));
        ASSERT_TRUE(TestProgram::ClickRow(form->ListView(kind), Number(kind, 2)));
        EXPECT_EQ(LineMaterials(form, kind), QStringList{Seed::Rebar});
        // 查询 again: the lines of the top document, whatever row had the focus
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(LineMaterials(form, kind), (QStringList{Seed::Rebar, Seed::Cement}));
    }

    const TInvoiceKind &partyAInLib = *FindInvoiceKind(true, QStringLiteral("甲供材入库"));
    auto *partyA = Show(partyAInLib);
    ASSERT_NE(partyA, nullptr);
    EXPECT_NE(partyA, own);
    EXPECT_EQ(partyA->lbltitle->text(), kPartyATab);
    EXPECT_EQ(partyA->cbbRecType->count(), 4);
    // the owner-supplied project box is the user's: empty and open; the bought one shows the open project, closed
    EXPECT_TRUE(partyA->ConditionBox(partyAInLib, 0)->isEnabled());
    EXPECT_TRUE(partyA->ConditionBox(partyAInLib, 0)->text().isEmpty());
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    EXPECT_FALSE(own->ConditionBox(inLib, 0)->isEnabled());
    EXPECT_EQ(own->ConditionBox(inLib, 0)->text(), Seed::ProNo);
    // another project typed into the owner-supplied box finds nothing of the open project
    TestProgram::TypeInto(partyA->ConditionBox(partyAInLib, 0), Seed::OtherProNo);
    ASSERT_TRUE(app().Click(partyA, QStringLiteral("查询")));
    EXPECT_EQ(partyA->ListGrid(partyAInLib)->count(), 0);
    EXPECT_EQ(partyA->LineGrid(partyAInLib)->count(), 0);
}

// Typed texts are matched as they stand; the date range covers whole days and is used only while ticked.
TEST_P(InvoiceTypeTest, ConditionsAreTakenAsTypedAndTheDatesAsWholeDays)
{
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    TInvoiceTypeForm *form = Show(inLib);
    ASSERT_NE(form, nullptr);
    QLineEdit *name = form->ConditionBox(inLib, 2); // 入库单名称
    for (const auto &[typed, expected] : QList<std::pair<QString, QStringList>>{
             {QStringLiteral("直进直出"), {QStringLiteral("ZJ-001_IN")}},
             {QStringLiteral("%"), {}},
             {QStringLiteral("_"), {}},
             {QStringLiteral("x' OR '1'='1"), {}},
             {QString(), {Number(inLib, 1), Number(inLib, 2), QStringLiteral("ZJ-001_IN")}}}) {
        TestProgram::TypeInto(name, typed);
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(Numbers(form, inLib), expected) << typed.toStdString();
    }
    // the documents were saved (OPERATDATE) on 2026-03-10
    TestProgram::Tick(form->chbDate, true);
    EXPECT_TRUE(form->dtpStartDate->isEnabled() && form->dtpEndDate->isEnabled());
    TestProgram::PickDate(form->dtpStartDate, QDate(2026, 3, 10));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 10));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->ListGrid(inLib)->count(), 3);
    TestProgram::PickDate(form->dtpStartDate, QDate(2026, 3, 11));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 31));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->ListGrid(inLib)->count(), 0);
    TestProgram::PickDate(form->dtpStartDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 9));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->ListGrid(inLib)->count(), 0);
    TestProgram::Tick(form->chbDate, false);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->ListGrid(inLib)->count(), 3);
    // with SENVARA_PRINT_SHOTS=<folder> both windows are kept there as pictures to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 700);
        form->grab().save(QDir(folder).filePath(QStringLiteral("单据分类查询.png")));
        const TInvoiceKind &partyAOut = *FindInvoiceKind(true, QStringLiteral("甲供材出库"));
        TInvoiceTypeForm *partyA = Show(partyAOut);
        partyA->resize(1366, 700);
        partyA->grab().save(QDir(folder).filePath(QStringLiteral("甲供材单据查询.png")));
    }
}

// A list longer than its first screen: the first rows are shown when the click returns and the rest come while the
// window answers, counted under the list; the finished list is the one read whole (every cell, 序号); "停止" keeps
// what was shown and says so, its list print asks first, and a search read again is whole.
TEST_P(InvoiceTypeTest, ALongListShowsItsFirstScreenAtOnceAndStops)
{
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    db::TIntfDbOp &db = app().Db();
    // n more stock-ins of the open project, numbered from `from` on, every third one without a date
    const auto addDocuments = [&db](int n, int from) {
        const auto insert = [&](bool dated) {
            return AddNumberedRows(
                db, n,
                {QStringLiteral("tbInLib (ID,INLIBNO,PRONO,KIND,INLIBNAME,OPUSER%1)")
                     .arg(dated ? QStringLiteral(",OPERATDATE") : QString()),
                 QStringLiteral("'X' || CAST(N+%1 AS VARCHAR(12)),'R-' || CAST(N+%1 AS VARCHAR(12)),?,1,"
                                "'  名称 ' || CAST(N AS VARCHAR(12)) || '  ','张三'%2")
                     .arg(from)
                     .arg(dated ? QStringLiteral(",?") : QString()),
                 {},
                 QStringLiteral("(N-3*(N/3)=0) = %1").arg(dated ? QStringLiteral("(1=0)") : QStringLiteral("(1=1)"))},
                dated ? QVariantList{Seed::ProNo,
                                     db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 4, 2), QTime(15, 30)))}
                      : QVariantList{Seed::ProNo});
        };
        return insert(true) && insert(false);
    };
    constexpr int kMore = 257; // with the three of the seed: 260, the first screen is 100 rows
    ASSERT_TRUE(addDocuments(kMore, 100000));
    TInvoiceTypeForm *form = Show(inLib);
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->ListGrid(inLib);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(grid->hasRowStore());
    EXPECT_GE(grid->count(), 100); // the first screen is in when the click returns
    ASSERT_TRUE(platform::WaitForRows(grid));
    const int listed = kMore + 3;
    ASSERT_EQ(grid->count(), listed);
    EXPECT_FALSE(grid->rowsStopped());
    EXPECT_EQ(LineMaterials(form, inLib), (QStringList{Seed::Rebar, Seed::Cement})); // the top document's lines

    // the project's bought stock-ins as stored, in number order, each cell as its column shows it
    ASSERT_EQ(inLib.listColumns.size(), 12);
    auto whole = db.OpenQuery(QStringLiteral("SELECT ID,PRONO,INLIBNO,ORIGINALNO,INLIBNAME,SUPPLIERSNAME,HANDLED,"
                                             "INLIBDATE,OPERATDATE,OPUSER,LASTDATE,LIBNO,REMARK FROM tbInLib WHERE "
                                             "PRONO=? AND KIND=1 AND COALESCE(PARTYAMAT,0)<>1 ORDER BY INLIBNO"),
                              {Seed::ProNo});
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->RecordCount(), listed);
    int r = 0;
    for (whole->First(); !whole->Eof(); whole->Next(), ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(grid->rowText(r, 0), whole->Fields(0).AsString().trimmed());
        ASSERT_EQ(grid->rowText(r, 1), QString::number(r + 1));
        for (int c = 0; c < inLib.listColumns.size(); ++c) {
            const platform::TField field = whole->Fields(c + 1);
            switch (inLib.listColumns[c].cell) {
            case TInvoiceCell::Number:
            case TInvoiceCell::Price:
            case TInvoiceCell::Amount: {
                double v = 0;
                ASSERT_EQ(grid->rowNumber(r, c + 2, v), !field.IsNull()) << c;
                if (!field.IsNull()) {
                    ASSERT_EQ(v, field.AsFloat()) << c;
                }
                break;
            }
            case TInvoiceCell::Date: {
                const QDateTime d = platform::TSqlDialect::DateTimeFromValue(field.AsVariant());
                ASSERT_EQ(grid->rowText(r, c + 2), d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString())
                    << c;
                break;
            }
            case TInvoiceCell::Flag:
                ASSERT_EQ(grid->rowText(r, c + 2), field.AsInteger() == 1 ? QStringLiteral("是") : QString()) << c;
                break;
            case TInvoiceCell::Text:
            case TInvoiceCell::Hidden: ASSERT_EQ(grid->rowText(r, c + 2), field.AsString().trimmed()) << c; break;
            }
        }
    }
    EXPECT_TRUE(ColumnTexts(grid, 5).contains(QStringLiteral("名称 7"))); // 入库单名称, trimmed

    // "停止" while the rest comes (many more documents than the reader takes ahead of the window)
    constexpr int kMany = 60000;
    ASSERT_TRUE(addDocuments(kMany, 200000));
    // its rows are read quickly: "停止" right after the search returns, before the window turns to the rest
    const int kept = StopWhileStreaming(
        app(), [form] { form->Search(); }, grid, form->btnSearch, 1);
    ASSERT_GE(kept, 100);
    EXPECT_LT(kept, listed + kMany);
    platform::TdxTreeListView *view = form->ListView(inLib);
    // the list print asks first: declined, nothing printed
    app().Messages().Clear();
    app().Messages().QueueButton(platform::mrNo);
    EXPECT_FALSE(app().Print(form, QString::fromLatin1(inLib.listItem)).printed);
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("列表没有读完（已停止）")))
        << app().MessageTexts().join('|').toStdString();
    // read again to the end: whole, no mark
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(platform::WaitForRows(grid));
    EXPECT_FALSE(grid->rowsStopped());
    EXPECT_EQ(grid->count(), listed + kMany);
    EXPECT_FALSE(view->streamBar()->isVisible());
}

TEST_P(InvoiceTypeTest, ADoubleClickOpensTheDocumentInItsModule)
{
    const QString ask = QStringLiteral("是否定位到直进直出单？");
    for (const auto &[kindName, partyA, tab] :
         QList<std::tuple<const char *, bool, const char *>>{{"材料入库单", false, "材料入库"},
                                                             {"领料出库单", false, "领料出库"},
                                                             {"材料调拨入库单", false, "材料调拨入库"},
                                                             {"材料损耗单", false, "材料损耗"},
                                                             {"甲供材出库", true, "甲供材出库"}}) {
        SCOPED_TRACE(kindName);
        const TInvoiceKind &kind = *FindInvoiceKind(partyA, QString::fromUtf8(kindName));
        TInvoiceTypeForm *form = Show(kind);
        ASSERT_NE(form, nullptr);
        app().Messages().Clear();
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(kind), Number(kind, 2)));
        EXPECT_FALSE(app().MessageTexts().contains(ask));
        ExpectShowsDocument(app(), QString::fromUtf8(tab), Number(kind, 2));
    }
    // the stock-in half of a direct in-out document: No opens the stock-in, Yes the direct in-out document
    ASSERT_TRUE(StoreDirectInOut(app(), QStringLiteral("ZJ-001"), Seed::ProNo));
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    TInvoiceTypeForm *form = Show(inLib);
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(inLib), QStringLiteral("ZJ-001_IN")));
    EXPECT_TRUE(app().MessageTexts().contains(ask));
    ExpectShowsDocument(app(), QStringLiteral("直进直出"), QStringLiteral("ZJ-001"));
}

// Sorted by its number column (either way), a kind's list opens the document of the row double-clicked, wherever
// the sort put it.
TEST_P(InvoiceTypeTest, ASortedListOpensTheDocumentOfTheRowClicked)
{
    const struct Case {
        const char *kindName;
        bool partyA;
        const char *tab;
        int clicks, serial;
    } cases[] = {
        {"材料入库单", false, "材料入库", 1, 1},
        {"材料入库单", false, "材料入库", 2, 2},
        {"领料出库单", false, "领料出库", 2, 1},
        {"甲供材出库", true, "甲供材出库", 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kindName) + " " + std::to_string(c.clicks));
        const TInvoiceKind &kind = *FindInvoiceKind(c.partyA, QString::fromUtf8(c.kindName));
        TInvoiceTypeForm *form = Show(kind);
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < c.clicks; ++i)
            ASSERT_TRUE(ClickHeader(form->ListView(kind), kind.numberColumn));
        EXPECT_EQ(form->ListGrid(kind)->sortedColumn(), kind.numberColumn);
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(kind), Number(kind, c.serial)));
        ExpectShowsDocument(app(), QString::fromUtf8(c.tab), Number(kind, c.serial));
    }
}

// Sorted by a header, a kind's list shows the lines of the row clicked and prints that document with its lines.
TEST_P(InvoiceTypeTest, ASortedListShowsAndPrintsTheDocumentOfTheRowClicked)
{
    const struct Case {
        const char *kindName;
        bool partyA;
        int clicks, serial;
        QStringList lines;
    } cases[] = {
        {"材料入库单", false, 2, 1, {Seed::Rebar, Seed::Cement}},
        {"领料出库单", false, 1, 2, {Seed::Rebar}},
        {"甲供材出库", true, 2, 2, {Seed::Rebar}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kindName) + " " + std::to_string(c.clicks));
        const TInvoiceKind &kind = *FindInvoiceKind(c.partyA, QString::fromUtf8(c.kindName));
        TInvoiceTypeForm *form = Show(kind);
        ASSERT_NE(form, nullptr);
        const QStringList before = Numbers(form, kind);
        for (int i = 0; i < c.clicks; ++i)
            ASSERT_TRUE(ClickHeader(form->ListView(kind), kind.numberColumn));
        if (c.clicks == 2) {
            EXPECT_NE(Numbers(form, kind), before); // the other way round
        }
        ASSERT_TRUE(TestProgram::ClickRow(form->ListView(kind), Number(kind, 3 - c.serial)));
        ASSERT_TRUE(TestProgram::ClickRow(form->ListView(kind), Number(kind, c.serial)));
        EXPECT_EQ(LineMaterials(form, kind), c.lines);
        const PrintedPages printed = app().Print(form, QString::fromLatin1(kind.docItem));
        ASSERT_TRUE(printed.printed);
        EXPECT_TRUE(printed.text.contains(Number(kind, c.serial))) << printed.text.toStdString();
        EXPECT_FALSE(printed.text.contains(Number(kind, 3 - c.serial))) << printed.text.toStdString();
        EXPECT_EQ(printed.text.contains(QStringLiteral("水泥")), c.lines.contains(Seed::Cement))
            << printed.text.toStdString();
    }
}

// The print submenu of a kind and both of its items follow the user's right, in either window, each time its tab
// becomes active; a right is held as a whole ("32031" is not "3203").
TEST_P(InvoiceTypeTest, ThePrintRightsGuardTheSubmenusOnBothTabs)
{
    QStringList all{QStringLiteral("117"), QStringLiteral("128")};
    for (int code = 3200; code <= 3214; ++code)
        all << QString::number(code);
    struct Case {
        bool partyA;
        const char *kind;
        const char *right;
    };
    const QList<Case> cases = {
        {false, "材料预算单", "3201"},     {false, "材料采购单", "3202"},     {false, "材料入库单", "3203"},
        {false, "领料出库单", "3204"},     {false, "材料退货单", "3205"},     {false, "返料归库单", "3206"},
        {false, "材料调拨出库单", "3207"}, {false, "材料调拨入库单", "3208"}, {false, "直进直出单", "3209"},
        {false, "材料损耗单", "3210"},     {true, "甲供材入库", "3211"},      {true, "甲供材退货", "3212"},
        {true, "甲供材出库", "3213"},      {true, "甲供材返料归库", "3214"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const TInvoiceKind &kind = *FindInvoiceKind(c.partyA, QString::fromUtf8(c.kind));
        for (const auto &[rights, held] : QList<std::pair<QStringList, bool>>{
                 {all, true},
                 {QStringList(all).replaceInStrings(QRegularExpression(QStringLiteral("^") + c.right + "$"),
                                                    QString::fromLatin1(c.right) + QStringLiteral("1")),
                  false}}) {
            app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
            TInvoiceTypeForm *form = Show(kind);
            ASSERT_NE(form, nullptr);
            const CommandState expected = held ? CommandState::Enabled : CommandState::Disabled;
            for (const QAction *item : {form->SubMenu(kind), form->DocumentPrint(kind), form->ListPrint(kind)})
                EXPECT_EQ(app().FormCommand(form, item->objectName()), expected)
                    << item->objectName().toStdString() << " held " << held;
        }
    }
    // the requisitions' submenu 申请单报表打印 is there, guarded by no right, with its two items, which have no print
    // behind them (a requisition prints from its own module)
    app().SetRights(QStringLiteral("117;3200;"));
    const TInvoiceKind &requisition = *FindInvoiceKind(false, QStringLiteral("材料申请单"));
    TInvoiceTypeForm *form = Show(requisition);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->SubMenu(requisition), nullptr);
    EXPECT_EQ(form->SubMenu(requisition)->text(), QStringLiteral("申请单报表打印"));
    EXPECT_EQ(form->DocumentPrint(requisition)->text(), QStringLiteral("申请单"));
    EXPECT_EQ(form->ListPrint(requisition)->text(), QStringLiteral("申请单列表"));
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("mnuPurReq")), CommandState::Enabled);
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnPurReqRpt")), CommandState::Disabled);
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnPurReqRptList")), CommandState::Disabled);
}

// Every print item of both windows: the focused document with its lines, and the list under the dates and the
// project, each read back from its PDF and sending what the table of print names declares.
TEST_P(InvoiceTypeTest, EveryPrintShowsItsDocumentOrItsList)
{
    const auto expectDeclared = [this](int code) { ExpectSentAsDeclared(app(), code); };
    for (const TInvoiceKind &kind : InvoiceKinds()) {
        if (!kind.menu || !kind.docCode)
            continue;
        SCOPED_TRACE(kind.name);
        TInvoiceTypeForm *form = Show(kind);
        ASSERT_NE(form, nullptr);
        // the document: no row focused, the top one is printed with its two lines
        PrintedPages printed = app().Print(form, QString::fromLatin1(kind.docItem));
        ASSERT_TRUE(printed.printed);
        EXPECT_FALSE(printed.templateFile.isEmpty());
        for (const QString &s : {Number(kind, 1), QStringLiteral("螺纹钢"), QStringLiteral("水泥")})
            EXPECT_TRUE(printed.text.contains(s)) << s.toStdString() << "\n" << printed.text.toStdString();
        EXPECT_FALSE(printed.text.contains(Number(kind, 2))) << printed.text.toStdString();
        expectDeclared(kind.docCode);
        // a kind without a list print (the requisitions) has only its document's
        if (!kind.listCode)
            continue;
        // the list: every document listed, none of the other project; the dates in its head also while unticked
        printed = app().Print(form, QString::fromLatin1(kind.listItem));
        ASSERT_TRUE(printed.printed);
        EXPECT_FALSE(printed.templateFile.isEmpty());
        QStringList expected{Number(kind, 1), Number(kind, 2),
                             form->dtpStartDate->date().toString(QStringLiteral("yyyy-MM-dd"))};
        if (!kind.transferHeader)
            expected << Seed::ProName;
        for (const QString &s : expected)
            EXPECT_TRUE(printed.text.contains(s)) << s.toStdString() << "\n" << printed.text.toStdString();
        EXPECT_FALSE(printed.text.contains(Number(kind, 9)));
        expectDeclared(kind.listCode);
        if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
            QFile::copy(printed.pdf, QDir(folder).filePath(QString::fromUtf8(kind.name) + QStringLiteral(".pdf")));
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, InvoiceTypeTest, AllBackends(), BackendName);

} // namespace testenv
