// The settlement query "材料结算查询" and the project consumption "工程耗料查询", reached from the main window and run
// on stored documents of every kind. Every figure expected is computed here from the list of documents stored
// (the movement rules applied in C++), never through the program's reader.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "SettlementSeed.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/MatSettleQueryForm.h"
#include "settlement/ProMatConsumeForm.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/ProgramFixture.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <map>
#include <optional>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;

const QString kSettleTab = QStringLiteral("材料结算查询");
const QString kConsumeTab = QStringLiteral("工程耗料查询");
const QString kSubProNo = QStringLiteral("XM-01-1");

enum class Kind { StockIn, ReturnToSupplier, Issue, ReturnToStore, TransferOut, TransferIn, Loss, Registration, Count };

// One stored document of one line. `lib` is the depot the document counts for: the line's (a count: the count's
// own); `otherLib`, when given, is the depot of the other record (the document's header, a count's line).
struct Move {
    Kind kind;
    QString proNo;
    const char *at;
    QString resNo;
    double qty;   // a count: the book quantity
    double price; // a count: the average price
    QString lib = Seed::Depot;
    double counted = 0; // a count: the quantity counted
    QString otherLib = {};
};

// The documents stored for both windows.
//   一号楼 XM-01 (the settlement query, March 2026): the rebar moves in every way before, in and after the month
//   (a transfer between its two depots in the month), the round bar only in January, the cement only through a
//   registration and a count; its sub-project and 二号楼 hold rebar that must never count.
//   二号楼 XM-02 (the consumption, March 2026 and May 2026): issues on the edges of the month, one issue line of
//   depot 0001 under a header of depot 0002, counts of both depots (one of depot 0002 with a line naming 0001), the
//   cement only returned to the store, the round bar only transferred in in March and counted with a surplus in May.
QList<Move> Moves()
{
    const QString a = Seed::ProNo, b = Seed::OtherProNo, d1 = Seed::Depot, d2 = Seed::OtherDepot;
    const QString rebar = Seed::Rebar, bar = Seed::RoundBar, cement = Seed::Cement;
    return {
        {Kind::StockIn, a, "2026-02-10T09:00:00", rebar, 100, 4000},
        {Kind::Issue, a, "2026-02-20T09:00:00", rebar, 30, 4000},
        {Kind::Loss, a, "2026-02-25T09:00:00", rebar, 2, 4000},
        {Kind::TransferOut, a, "2026-02-26T09:00:00", rebar, 5, 4000},
        {Kind::StockIn, a, "2026-03-01T00:00:00", rebar, 50, 4100},
        {Kind::ReturnToSupplier, a, "2026-03-31T18:00:00", rebar, 5, 4100},
        {Kind::Issue, a, "2026-03-10T09:00:00", rebar, 20, 4000},
        {Kind::ReturnToStore, a, "2026-03-12T09:00:00", rebar, 2, 4000},
        {Kind::Loss, a, "2026-03-15T09:00:00", rebar, 1, 4000},
        {Kind::TransferOut, a, "2026-03-20T09:00:00", rebar, 10, 4000, d1},
        {Kind::TransferIn, a, "2026-03-20T10:00:00", rebar, 10, 4000, d2},
        {Kind::StockIn, a, "2026-04-01T00:00:00", rebar, 7, 4200},
        {Kind::Issue, a, "2026-04-05T09:00:00", rebar, 3, 4000},
        {Kind::Registration, a, "2026-03-02T09:00:00", rebar, 8, 4000},
        {Kind::Count, a, "2026-03-25T09:00:00", rebar, 5, 4000, d1, 3},
        {Kind::StockIn, a, "2026-01-15T09:00:00", bar, 40, 3900},
        {Kind::Registration, a, "2026-03-03T09:00:00", cement, 50, 450},
        {Kind::Count, a, "2026-03-26T09:00:00", cement, 50, 450, d1, 48},
        {Kind::StockIn, kSubProNo, "2026-03-06T09:00:00", rebar, 60, 4000},

        {Kind::StockIn, b, "2026-02-01T09:00:00", rebar, 999, 1, d2},
        {Kind::Issue, b, "2026-02-28T23:59:59", rebar, 11, 4000, d2},
        {Kind::Issue, b, "2026-03-10T09:00:00", rebar, 20, 4000, d2},
        {Kind::Issue, b, "2026-03-11T09:00:00", rebar, 7, 4000, d1, 0, d2},
        {Kind::Issue, b, "2026-03-31T18:30:00", rebar, 4, 4000, d2},
        {Kind::Issue, b, "2026-04-01T00:00:00", rebar, 9, 4000, d2},
        {Kind::ReturnToStore, b, "2026-03-12T09:00:00", rebar, 2, 4000, d2},
        {Kind::TransferOut, b, "2026-03-20T09:00:00", rebar, 10, 4000, d2},
        {Kind::Loss, b, "2026-03-15T09:00:00", rebar, 1, 4000, d2},
        {Kind::Count, b, "2026-03-25T09:00:00", rebar, 5, 4000, d2, 3, d1},
        {Kind::Count, b, "2026-03-26T09:00:00", rebar, 10, 4000, d1, 6},
        {Kind::ReturnToStore, b, "2026-03-14T09:00:00", cement, 6, 450, d2},
        {Kind::TransferIn, b, "2026-03-20T09:00:00", bar, 15, 3900, d2},
        {Kind::Count, b, "2026-05-10T09:00:00", bar, 3, 3900, d2, 5},
    };
}

QDateTime At(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

class Store {
public:
    explicit Store(TestProgram &app) : m_app(app) {}

    bool Insert(const QString &table, const QList<std::pair<const char *, QVariant>> &values)
    {
        QStringList names, marks;
        QVariantList params;
        for (const auto &[name, value] : values) {
            names << QString::fromLatin1(name);
            marks << QStringLiteral("?");
            params << value;
        }
        try {
            if (m_app.Db().ExecSQL(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                    params))
                return true;
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return false;
        }
        ADD_FAILURE() << "could not store into " << table.toStdString();
        return false;
    }

    bool Document(int n, const Move &m)
    {
        struct Tables {
            const char *header, *lines, *number, *date, *kindColumn;
            int kind;
        };
        Tables t{};
        switch (m.kind) {
        case Kind::StockIn: t = {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1}; break;
        case Kind::ReturnToSupplier: t = {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 2}; break;
        case Kind::Issue: t = {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 1}; break;
        case Kind::ReturnToStore: t = {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 2}; break;
        case Kind::TransferOut:
            t = {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 1};
            break;
        case Kind::TransferIn:
            t = {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 2};
            break;
        case Kind::Loss: t = {"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE", nullptr, 0}; break;
        case Kind::Registration: t = {"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", nullptr, 0}; break;
        case Kind::Count: t = {"tbCheck", "tbCheckDetail", "CHECKNO", "BEGINDATE", nullptr, 0}; break;
        }
        const QString number = QStringLiteral("DOC-%1").arg(n, 3, 10, QLatin1Char('0'));
        const QString other = m.otherLib.isEmpty() ? m.lib : m.otherLib;
        const bool count = m.kind == Kind::Count;
        QList<std::pair<const char *, QVariant>> header = {{"ID", db::NewObjectID()},
                                                           {"PRONO", m.proNo},
                                                           {t.number, number},
                                                           {t.date, db::TIntfDbOp::DateTimeParam(At(m.at))}};
        if (t.kindColumn)
            header.append({t.kindColumn, t.kind});
        // a transfer's header names no depot
        if (QLatin1String(t.header) != QLatin1String("tbAllocation"))
            header.append({"LIBNO", count ? m.lib : other});
        QList<std::pair<const char *, QVariant>> line = {{"ID", db::NewObjectID()},
                                                         {t.number, number},
                                                         {"RESID", m_app.MaterialId(m.resNo)},
                                                         {"SEQ", 1},
                                                         {"LIBNO", count ? other : m.lib}};
        if (count)
            line << std::pair<const char *, QVariant>{"STOCKNUM", m.qty}
                 << std::pair<const char *, QVariant>{"INVENTORYNUM", m.counted}
                 << std::pair<const char *, QVariant>{"AVGPRICE", m.price};
        else
            line << std::pair<const char *, QVariant>{"QUANTITY", m.qty}
                 << std::pair<const char *, QVariant>{"PRICE", m.price};
        return Insert(QString::fromLatin1(t.header), header) && Insert(QString::fromLatin1(t.lines), line);
    }

private:
    TestProgram &m_app;
};

bool StoreMoves(TestProgram &app)
{
    // the document tables come into being as their modules make them
    using db::TIoTable;
    db::TIntfDbOp *db = &app.Db();
    const QString none = QStringLiteral("1=0");
    if (!(TIoTable::Create<stockin::TInLibTable>(db)->Open(none) &&
          TIoTable::Create<stockin::TInLibDetailTable>(db)->Open(none) &&
          TIoTable::Create<out::TOutLibTable>(db)->Open(none) &&
          TIoTable::Create<out::TOutLibDetailTable>(db)->Open(none) &&
          TIoTable::Create<transfer::TAllocationTable>(db)->Open(none) &&
          TIoTable::Create<transfer::TAllocationDetailTable>(db)->Open(none) &&
          TIoTable::Create<transfer::TLossTable>(db)->Open(none) &&
          TIoTable::Create<transfer::TLossDetailTable>(db)->Open(none) &&
          TIoTable::Create<count::TMatRegTable>(db)->Open(none) &&
          TIoTable::Create<count::TMatRegDetailTable>(db)->Open(none) &&
          TIoTable::Create<count::TCheckTable>(db)->Open(none) &&
          TIoTable::Create<count::TCheckDetailTable>(db)->Open(none))) {
        ADD_FAILURE() << "the document tables could not be opened";
        return false;
    }
    Store store(app);
    const QString parentId =
        app.Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo}).toString().trimmed();
    if (!store.Insert(QStringLiteral("tbProjectInfo"), {{"ID", db::NewObjectID()},
                                                        {"PRONO", kSubProNo},
                                                        {"NAME", QStringLiteral("一号楼地下室")},
                                                        {"PARENTID", parentId}}))
        return false;
    int n = 0;
    for (const Move &m : Moves())
        if (!store.Document(++n, m))
            return false;
    return true;
}

// ---- the rules, applied to the list of documents ----

struct Figure {
    double qty = 0, amount = 0;
};

enum class Window { Before, In, After };

Window WindowOf(const char *at, const QDate &begin, const QDate &end)
{
    const QDateTime t = At(at);
    if (t < QDateTime(begin, QTime(0, 0)))
        return Window::Before;
    return t < QDateTime(end.addDays(1), QTime(0, 0)) ? Window::In : Window::After;
}

// 上期结余, 本期购入, 本期发出, 本期结余, 开累购入, 开累发出 of a material of the project.
std::array<Figure, 6> SettleFigures(const QString &proNo, const QString &resNo, const QDate &begin, const QDate &end)
{
    std::array<Figure, 3> bought{}, out{};
    for (const Move &m : Moves()) {
        if (m.proNo != proNo || m.resNo != resNo)
            continue;
        const int w = int(WindowOf(m.at, begin, end));
        const double q = m.qty, a = m.qty * m.price;
        const auto add = [&](std::array<Figure, 3> &f, double sign) {
            f[w].qty += sign * q;
            f[w].amount += sign * a;
        };
        switch (m.kind) {
        case Kind::StockIn: add(bought, 1); break;
        case Kind::ReturnToSupplier: add(bought, -1); break;
        case Kind::Issue:
        case Kind::Loss:
        case Kind::TransferOut: add(out, 1); break;
        case Kind::ReturnToStore:
        case Kind::TransferIn: add(out, -1); break;
        case Kind::Registration:
        case Kind::Count: break;
        }
    }
    const auto life = [](const std::array<Figure, 3> &f) {
        return Figure{f[0].qty + f[1].qty + f[2].qty, f[0].amount + f[1].amount + f[2].amount};
    };
    const Figure opening{bought[0].qty - out[0].qty, bought[0].amount - out[0].amount};
    const Figure closing{opening.qty + bought[1].qty - out[1].qty, opening.amount + bought[1].amount - out[1].amount};
    return {opening, bought[1], out[1], closing, life(bought), life(out)};
}

// 出库, 返料, 调出, 损耗, 盘亏, 总消耗量 of a material of the project in the period (a depot: the depot the
// document counts for); nullopt when the material is not listed.
std::optional<std::array<double, 6>> ConsumeFigures(const QString &proNo, const QString &libNo, const QString &resNo,
                                                    const QDate &begin, const QDate &end)
{
    std::array<double, 6> f{};
    bool listed = false;
    for (const Move &m : Moves()) {
        if (m.proNo != proNo || m.resNo != resNo || (!libNo.isEmpty() && m.lib != libNo) ||
            WindowOf(m.at, begin, end) != Window::In)
            continue;
        switch (m.kind) {
        case Kind::Issue: f[0] += m.qty; break;
        case Kind::ReturnToStore: f[1] += m.qty; break;
        case Kind::TransferOut: f[2] += m.qty; break;
        case Kind::Loss: f[3] += m.qty; break;
        case Kind::Count: f[4] += std::max(0.0, m.qty - m.counted); break;
        default: continue;
        }
        listed = true;
    }
    if (!listed)
        return std::nullopt;
    f[5] = f[0] - f[1] + f[2] + f[3] + f[4];
    return f;
}

class SettlementQueriesTest : public SeededProgramFixture {
protected:
    SettlementQueriesTest() : SeededProgramFixture(StoreMoves) {}
    void Period(QDateEdit *begin, QDateEdit *end, const QDate &from, const QDate &to)
    {
        TestProgram::PickDate(begin, from);
        TestProgram::PickDate(end, to);
    }
};

// ---- 材料结算查询 ----

TEST_P(SettlementQueriesTest, SettlementQueryFiguresFollowTheDocumentsOfTheProject)
{
    auto *form = OpenForm<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(form, nullptr);
    // no project picked: the message, nothing read
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请选择工程！")));
    EXPECT_EQ(form->tlResDetail->count(), 0);

    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(form->btnProNo);
    ASSERT_EQ(form->edtProNo->text(), Seed::ProName);
    const QDate begin(2026, 3, 1), end(2026, 3, 31);
    Period(form->dtpBeginDate, form->dtpEndDate, begin, end);
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    TdxTreeList *grid = form->tlResDetail;
    // the cement, known only from a registration and a count, is not listed; the round bar moved only in January
    ASSERT_EQ(ColumnTexts(grid, sqResNo), (QStringList{Seed::Rebar, Seed::RoundBar}));
    EXPECT_EQ(ColumnTexts(grid, sqSeq), (QStringList{"1", "2"}));
    EXPECT_EQ(grid->item(0)->text(sqName), QStringLiteral("螺纹钢"));
    EXPECT_EQ(grid->item(0)->text(sqResType), QStringLiteral("钢材"));
    for (int row = 0; row < grid->count(); ++row) {
        const QString resNo = grid->item(row)->text(sqResNo);
        SCOPED_TRACE(resNo.toStdString());
        const std::array<Figure, 6> expected = SettleFigures(Seed::ProNo, resNo, begin, end);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(grid->item(row)->text(sqOpeningQty + 2 * i).toStdString(),
                      Shown(expected[i].qty, true).toStdString())
                << "figure " << i;
            EXPECT_EQ(grid->item(row)->text(sqOpeningAmount + 2 * i).toStdString(),
                      Shown(expected[i].amount, true).toStdString())
                << "figure " << i;
        }
    }
    // the rebar, worked out: bought 50 on the first day at 00:00, 5 returned on the last evening; 19 out (the
    // transfer between the two depots cancels); 7 bought and 3 issued in April count only over the whole life
    EXPECT_EQ(grid->item(0)->text(sqOpeningQty), QStringLiteral("63.000"));
    EXPECT_EQ(grid->item(0)->text(sqBoughtQty), QStringLiteral("45.000"));
    EXPECT_EQ(grid->item(0)->text(sqOutQty), QStringLiteral("19.000"));
    EXPECT_EQ(grid->item(0)->text(sqClosingQty), QStringLiteral("89.000"));
    EXPECT_EQ(grid->item(0)->text(sqLifeBoughtQty), QStringLiteral("152.000"));
    EXPECT_EQ(grid->item(0)->text(sqLifeOutQty), QStringLiteral("59.000"));
    // the round bar: its opening balance and empty period columns
    EXPECT_EQ(grid->item(1)->text(sqOpeningQty), QStringLiteral("40.000"));
    EXPECT_EQ(grid->item(1)->text(sqBoughtQty), QString());
    EXPECT_EQ(grid->item(1)->text(sqOutQty), QString());
    EXPECT_EQ(grid->item(1)->text(sqClosingAmount), QStringLiteral("156000.000"));
    // footers: each figure column's sum, "0.000"; none under the texts
    EXPECT_EQ(grid->footerText(sqOpeningQty), QStringLiteral("103.000"));
    EXPECT_EQ(grid->footerText(sqLifeOutAmount),
              Shown(SettleFigures(Seed::ProNo, Seed::Rebar, begin, end)[5].amount, false));
    bool exists = true;
    grid->OnIsExistFooterCell(grid, sqUnt, exists);
    EXPECT_FALSE(exists);
    // the second row in the colour of the odd rows
    platform::TdxCellStyle style;
    grid->OnCustomDrawCell(grid, grid->item(1), sqName, style);
    EXPECT_EQ(style.background, platform::OddRowColor());
    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 600);
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料结算查询.png")));
    }

    // narrowed to the round bar: the footer of a column without a figure reads 0.000
    TestProgram::TypeInto(form->edtResName, QStringLiteral("圆钢"));
    TestProgram::Press(form->btnSearch);
    ASSERT_EQ(ColumnTexts(grid, sqResNo), QStringList{Seed::RoundBar});
    EXPECT_EQ(grid->footerText(sqOutQty), QStringLiteral("0.000"));

    // the name typed over: no project any more
    TestProgram::TypeInto(form->edtProNo, QStringLiteral("一号"));
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请选择工程！")));
}

TEST_P(SettlementQueriesTest, SettlementQueryNarrowsByTheExactNameAndCategory)
{
    auto *form = OpenForm<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(form, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(form->btnProNo);
    Period(form->dtpBeginDate, form->dtpEndDate, QDate(2026, 3, 1), QDate(2026, 3, 31));
    const struct {
        const char *name, *resName, *resType;
        QStringList rows;
    } cases[] = {
        {"nothing", "", "", {Seed::Rebar, Seed::RoundBar}},
        {"the whole name", "螺纹钢", "", {Seed::Rebar}},
        {"the beginning of a name finds nothing", "螺纹", "", {}},
        {"category", "", "钢材", {Seed::Rebar, Seed::RoundBar}},
        {"a wildcard is a character", "%", "", {}},
        {"a wildcard in the category", "", "钢_", {}},
        {"both", "螺纹钢", "钢材", {Seed::Rebar}},
        {"both, one wrong", "螺纹钢", "水泥", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram::TypeInto(form->edtResName, QString::fromUtf8(c.resName));
        TestProgram::TypeInto(form->edtResType, QString::fromUtf8(c.resType));
        TestProgram::Press(form->btnSearch);
        EXPECT_EQ(ColumnTexts(form->tlResDetail, sqResNo), c.rows);
    }
}

// A material removed from the library after it moved: the settlement query still lists it (empty texts, first as
// it has no number) while no name or category narrows it, and drops it once one does; the consumption leaves it out.
TEST_P(SettlementQueriesTest, AMaterialTheLibraryNoLongerHolds)
{
    Store store(app());
    const QString gone = QStringLiteral("GONE-1");
    int n = 900;
    const auto document = [&](const char *header, const char *lines, const char *number, const char *date,
                              const QString &proNo, const char *at, double qty, const QString &lib) {
        const QString no = QStringLiteral("LOST-%1").arg(++n);
        return store.Insert(QString::fromLatin1(header), {{"ID", db::NewObjectID()},
                                                          {"PRONO", proNo},
                                                          {number, no},
                                                          {date, db::TIntfDbOp::DateTimeParam(At(at))},
                                                          {"KIND", 1},
                                                          {"LIBNO", lib}}) &&
               store.Insert(QString::fromLatin1(lines), {{"ID", db::NewObjectID()},
                                                         {number, no},
                                                         {"RESID", gone},
                                                         {"SEQ", 1},
                                                         {"LIBNO", lib},
                                                         {"QUANTITY", qty},
                                                         {"PRICE", 100.0}});
    };
    ASSERT_TRUE(document("tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", Seed::ProNo, "2026-03-05T09:00:00", 12,
                         Seed::Depot));
    ASSERT_TRUE(document("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", Seed::ProNo, "2026-03-06T09:00:00", 5,
                         Seed::Depot));
    ASSERT_TRUE(document("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", Seed::OtherProNo,
                         "2026-03-07T09:00:00", 3, Seed::OtherDepot));
    ASSERT_FALSE(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE ID=?"), {gone}).toInt());

    auto *form = OpenForm<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(form, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(form->btnProNo);
    Period(form->dtpBeginDate, form->dtpEndDate, QDate(2026, 3, 1), QDate(2026, 3, 31));
    TestProgram::Press(form->btnSearch);
    TdxTreeList *grid = form->tlResDetail;
    ASSERT_EQ(ColumnTexts(grid, sqResNo), (QStringList{QString(), Seed::Rebar, Seed::RoundBar}));
    EXPECT_EQ(grid->item(0)->text(sqSeq), QStringLiteral("1"));
    for (const int column : {sqName, sqSpec, sqUnt, sqResType})
        EXPECT_TRUE(grid->item(0)->text(column).isEmpty()) << column;
    EXPECT_EQ(grid->item(0)->text(sqOpeningQty), QString());
    EXPECT_EQ(grid->item(0)->text(sqBoughtQty), QStringLiteral("12.000"));
    EXPECT_EQ(grid->item(0)->text(sqBoughtAmount), QStringLiteral("1200.000"));
    EXPECT_EQ(grid->item(0)->text(sqOutQty), QStringLiteral("5.000"));
    EXPECT_EQ(grid->item(0)->text(sqClosingQty), QStringLiteral("7.000"));
    // the footer counts it with the others
    EXPECT_EQ(grid->footerText(sqBoughtQty),
              Shown(12 + SettleFigures(Seed::ProNo, Seed::Rebar, QDate(2026, 3, 1), QDate(2026, 3, 31))[1].qty +
                        SettleFigures(Seed::ProNo, Seed::RoundBar, QDate(2026, 3, 1), QDate(2026, 3, 31))[1].qty,
                    false));
    const struct {
        const char *name, *resName, *resType;
        QStringList rows;
    } narrowed[] = {
        {"a name", "螺纹钢", "", {Seed::Rebar}},
        {"a category", "", "钢材", {Seed::Rebar, Seed::RoundBar}},
    };
    for (const auto &c : narrowed) {
        SCOPED_TRACE(c.name);
        TestProgram::TypeInto(form->edtResName, QString::fromUtf8(c.resName));
        TestProgram::TypeInto(form->edtResType, QString::fromUtf8(c.resType));
        TestProgram::Press(form->btnSearch);
        EXPECT_EQ(ColumnTexts(grid, sqResNo), c.rows);
    }

    auto *consume = OpenForm<TProMatConsumeForm>(kConsumeTab);
    ASSERT_NE(consume, nullptr);
    app().AnswerProjectPicker(Seed::OtherProName);
    TestProgram::Press(consume->btnProSearch);
    Period(consume->dtpBeginDate, consume->dtpEndDate, QDate(2026, 3, 1), QDate(2026, 3, 31));
    TestProgram::Press(consume->btnSearch);
    EXPECT_EQ(ColumnTexts(consume->tlMatConsume, mcResNo), (QStringList{Seed::Rebar, Seed::Cement}));
}

// ---- 工程耗料查询 ----

TEST_P(SettlementQueriesTest, ConsumptionCountsThePeriodOfTheProjectByDepot)
{
    auto *form = OpenForm<TProMatConsumeForm>(kConsumeTab);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("库存结算"));
    // no widget promises an analysis the window does not have
    for (const QWidget *w : form->findChildren<QWidget *>())
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString() << ": " << w->toolTip().toStdString();
    app().AnswerProjectPicker(Seed::OtherProName);
    TestProgram::Press(form->btnProSearch);
    ASSERT_EQ(form->edtPro->text(), Seed::OtherProName);
    TdxTreeList *grid = form->tlMatConsume;
    const struct {
        const char *name;
        QDate begin, end;
        bool depot; // the depot 0002 picked
        QStringList rows;
    } cases[] = {
        // the cement only returned (a negative total); the round bar only transferred in: not listed
        {"March, every depot", {2026, 3, 1}, {2026, 3, 31}, false, {Seed::Rebar, Seed::Cement}},
        {"March, depot 0002", {2026, 3, 1}, {2026, 3, 31}, true, {Seed::Rebar, Seed::Cement}},
        // the round bar's only line of May is a count with a surplus: listed, nothing consumed
        {"May", {2026, 5, 1}, {2026, 5, 31}, false, {Seed::RoundBar}},
        {"a begin after the end", {2026, 3, 31}, {2026, 3, 1}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.depot && form->edtLibName->text().isEmpty()) {
            app().AnswerRow(QStringLiteral("TLibManForm"), Seed::OtherDepot);
            TestProgram::Press(form->btnGetLib);
            ASSERT_EQ(form->edtLibName->text(), Seed::OtherDepotName);
        } else if (!c.depot) {
            TestProgram::TypeInto(form->edtLibName, QString());
        }
        Period(form->dtpBeginDate, form->dtpEndDate, c.begin, c.end);
        app().Messages().Clear();
        TestProgram::Press(form->btnSearch);
        EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
        ASSERT_EQ(ColumnTexts(grid, mcResNo), c.rows);
        for (int row = 0; row < grid->count(); ++row) {
            const QString resNo = grid->item(row)->text(mcResNo);
            SCOPED_TRACE(resNo.toStdString());
            const auto expected =
                ConsumeFigures(Seed::OtherProNo, c.depot ? Seed::OtherDepot : QString(), resNo, c.begin, c.end);
            ASSERT_TRUE(expected.has_value());
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(grid->item(row)->text(mcIssued + i).toStdString(), Shown((*expected)[i], false).toStdString())
                    << "column " << i;
            EXPECT_EQ(grid->item(row)->text(mcSeq), QString::number(row + 1));
        }
    }
    // worked out for March and every depot: issued 20 + 7 (a line of depot 0001) + 4 on the last evening, not the
    // 11 a second before the month nor the 9 of April 1st; short 2 and 4 at the two depots' counts
    Period(form->dtpBeginDate, form->dtpEndDate, QDate(2026, 3, 1), QDate(2026, 3, 31));
    TestProgram::TypeInto(form->edtLibName, QString());
    TestProgram::Press(form->btnSearch);
    ASSERT_EQ(grid->count(), 2);
    EXPECT_EQ(grid->item(0)->text(mcIssued), QStringLiteral("31.000"));
    EXPECT_EQ(grid->item(0)->text(mcShort), QStringLiteral("6.000"));
    EXPECT_EQ(grid->item(0)->text(mcTotal), QStringLiteral("46.000"));
    EXPECT_EQ(grid->item(1)->text(mcTotal), QStringLiteral("-6.000"));
    EXPECT_EQ(grid->item(1)->text(mcIssued), QStringLiteral("0.000"));

    // a sort by a figure renumbers 序号 in the new order; the second row in the colour of the odd rows
    grid->headerClicked(mcTotal);
    EXPECT_EQ(ColumnTexts(grid, mcResNo), (QStringList{Seed::Cement, Seed::Rebar}));
    EXPECT_EQ(ColumnTexts(grid, mcSeq), (QStringList{"1", "2"}));
    platform::TdxCellStyle style;
    grid->OnCustomDrawCell(grid, grid->item(1), mcName, style);
    EXPECT_EQ(style.background, platform::OddRowColor());

    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 600);
        form->grab().save(QDir(folder).filePath(QStringLiteral("工程耗料查询.png")));
    }

    // typing into the project box drops the project: 查询 then only clears the grid
    TestProgram::TypeInto(form->edtPro, QStringLiteral("二号"));
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_EQ(grid->count(), 0);
    EXPECT_TRUE(app().MessageTexts().isEmpty());
}

// ---- both windows over documents entered in the program ----

// The project's journal (tbProStockRunAccount) per material and kind of row, of the rows dated from `from` 00:00 on
// and before the day after `to` (an invalid date: no bound).
QHash<QString, QHash<QString, double>> JournalOf(TestProgram &app, const QString &proNo, const QDate &from,
                                                 const QDate &to)
{
    QHash<QString, QHash<QString, double>> sums;
    for (const QVariantList &r : app.Rows(
             QStringLiteral("SELECT RESID,RECKIND,QUANTITY,OPDATE FROM tbProStockRunAccount WHERE PRONO=?"), {proNo})) {
        const QDateTime at = platform::TSqlDialect::DateTimeFromValue(r[3]);
        if ((from.isValid() && at < QDateTime(from, QTime(0, 0))) ||
            (to.isValid() && !(at < QDateTime(to.addDays(1), QTime(0, 0)))))
            continue;
        sums[r[0].toString().trimmed().toUpper()][r[1].toString().trimmed()] += r[2].toDouble();
    }
    return sums;
}

// (on a copy of a database the seed was entered into)
class EnteredDocumentsQueries : public Settled<ProgramFixture> {};

// The project 一号楼 of the seed entered through the program (SettlementSeed.h): owner-supplied documents, a direct
// in-out, transfers received, refused and pending, a count and a registration. What the windows show for it alone
// (not its sub-project) equals what its journal booked.
TEST_P(EnteredDocumentsQueries, FiguresEqualWhatTheJournalBooked)
{
    const QDate begin = SettlementSeed::Day(35), end = SettlementSeed::Day(5);
    const auto period = JournalOf(app(), Seed::ProNo, begin, end);
    const auto before = JournalOf(app(), Seed::ProNo, {}, begin.addDays(-1));
    const auto life = JournalOf(app(), Seed::ProNo, {}, {});
    const auto of = [](const QHash<QString, double> &kinds, std::initializer_list<const char *> names) {
        double sum = 0;
        for (const char *name : names)
            sum += kinds.value(QString::fromUtf8(name));
        return sum;
    };
    // bought: stock-in less returns to the supplier; went out: issues less returns, transfers out less in, losses
    const auto bought = [&](const QHash<QString, double> &k) {
        return of(k, {"入库", "甲供入库"}) - of(k, {"退货", "甲供退货"});
    };
    const auto wentOut = [&](const QHash<QString, double> &k) {
        return of(k, {"领料", "甲供领料"}) - of(k, {"返料", "甲供返料"}) + of(k, {"调拨出库", "损耗"}) -
               of(k, {"调拨入库"});
    };
    const auto materialOf = [&](const QString &resNo) { return app().MaterialId(resNo).trimmed().toUpper(); };
    const QStringList materials{Seed::Rebar, Seed::RoundBar, Seed::Cement};

    auto *settle = app().OpenTab<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(settle, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(settle->btnProNo);
    TestProgram::PickDate(settle->dtpBeginDate, begin);
    TestProgram::PickDate(settle->dtpEndDate, end);
    TestProgram::Press(settle->btnSearch);
    TdxTreeList *grid = settle->tlResDetail;
    ASSERT_EQ(ColumnTexts(grid, sqResNo), materials);
    for (int row = 0; row < grid->count(); ++row) {
        const QString key = materialOf(grid->item(row)->text(sqResNo));
        SCOPED_TRACE(grid->item(row)->text(sqResNo).toStdString());
        const double opening = bought(before.value(key)) - wentOut(before.value(key));
        const double closing = opening + bought(period.value(key)) - wentOut(period.value(key));
        EXPECT_EQ(grid->item(row)->text(sqOpeningQty).toStdString(), Shown(opening, true).toStdString());
        EXPECT_EQ(grid->item(row)->text(sqBoughtQty).toStdString(),
                  Shown(bought(period.value(key)), true).toStdString());
        EXPECT_EQ(grid->item(row)->text(sqOutQty).toStdString(), Shown(wentOut(period.value(key)), true).toStdString());
        EXPECT_EQ(grid->item(row)->text(sqClosingQty).toStdString(), Shown(closing, true).toStdString());
        EXPECT_EQ(grid->item(row)->text(sqLifeBoughtQty).toStdString(),
                  Shown(bought(life.value(key)), true).toStdString());
        EXPECT_EQ(grid->item(row)->text(sqLifeOutQty).toStdString(),
                  Shown(wentOut(life.value(key)), true).toStdString());
    }

    auto *consume = app().OpenTab<TProMatConsumeForm>(kConsumeTab);
    ASSERT_NE(consume, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(consume->btnProSearch);
    TestProgram::PickDate(consume->dtpBeginDate, begin);
    TestProgram::PickDate(consume->dtpEndDate, end);
    TestProgram::Press(consume->btnSearch);
    grid = consume->tlMatConsume;
    ASSERT_EQ(ColumnTexts(grid, mcResNo), materials);
    // what the receivers refused came back: the project's refused transfers out of the period, per material, read
    // from the documents themselves
    QHash<QString, double> refused;
    for (const QVariantList &r :
         app().Rows(QStringLiteral("SELECT B.RESID, B.QUANTITY, A.ALLOCATIONDATE FROM tbAllocation A JOIN "
                                   "tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO WHERE A.RECKIND=1 AND "
                                   "A.RECEIVECONFIRM=2 AND A.PRONO=?"),
                    {Seed::ProNo})) {
        const QDate day = platform::TSqlDialect::DateTimeFromValue(r[2]).date();
        if (day >= begin && day <= end)
            refused[r[0].toString().trimmed().toUpper()] += r[1].toDouble();
    }
    // the seed refused GJ-001's 3 in the period
    ASSERT_DOUBLE_EQ(refused.value(materialOf(Seed::Rebar)), 3);
    for (int row = 0; row < grid->count(); ++row) {
        const QString key = materialOf(grid->item(row)->text(mcResNo));
        const QHash<QString, double> k = period.value(key);
        SCOPED_TRACE(grid->item(row)->text(mcResNo).toStdString());
        // a count books counted - book: what it found short is the negative part
        const double shortBy = std::max(0.0, -k.value(QStringLiteral("盘点")));
        const double sent = of(k, {"调拨出库"}) - refused.value(key);
        const double figures[] = {of(k, {"领料", "甲供领料"}),
                                  of(k, {"返料", "甲供返料"}),
                                  sent,
                                  of(k, {"损耗"}),
                                  shortBy,
                                  of(k, {"领料", "甲供领料"}) - of(k, {"返料", "甲供返料"}) + sent + of(k, {"损耗"}) +
                                      shortBy};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(grid->item(row)->text(mcIssued + i).toStdString(), Shown(figures[i], false).toStdString())
                << "column " << i;
    }
    // GJ-001 sent 4 and 5 that were received; the 3 refused are not among them
    EXPECT_EQ(grid->item(0)->text(mcIssued + 2), QStringLiteral("9.000"));
}

// A transfer between the two depots of one project, still waiting for the receiver: the ledger has booked its out
// side and not yet its in side, and so does 材料结算查询 (the terms follow what the ledger books). The project
// XM-01-2 (open when the seed returns) sends 4 of its cement from depot 0002 to its own depot 0001.
TEST_P(EnteredDocumentsQueries, ATransferWaitingForTheReceiverCountsItsOutSideOnly)
{
    programtest::WalkModule transfer = programtest::Walk(programtest::TDocModule::TransferOut);
    transfer.header = [](TestProgram &p, QWidget *form) {
        auto *f = qobject_cast<transfer::TAllocationMatForm *>(form);
        ASSERT_NE(f, nullptr);
        TestProgram::TypeInto(f->edtName, QStringLiteral("水泥移库"));
        p.AnswerProjectPicker(SettlementSeed::SubProName);
        TestProgram::Press(f->btnInProject);
        p.AnswerRow(QStringLiteral("TLibManForm"), Seed::Depot);
        TestProgram::Press(f->btnInLib);
    };
    const QString outNo = programtest::EnterDocument(app(), transfer, Seed::Cement, QStringLiteral("4"));
    ASSERT_FALSE(outNo.isEmpty());
    // the pair: both sides of XM-01-2, the in side in depot 0001 and still pending
    const auto in =
        app().Rows(QStringLiteral("SELECT A.PRONO, A.RECEIVECONFIRM, B.LIBNO, B.QUANTITY FROM tbAllocation A "
                                  "JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO "
                                  "WHERE A.RECKIND=2 AND A.RELATIONNO=?"),
                   {outNo});
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(in[0][0].toString().trimmed(), SettlementSeed::SubProNo);
    EXPECT_EQ(in[0][1].toInt(), 0);
    EXPECT_EQ(in[0][2].toString().trimmed(), Seed::Depot);
    // the ledger: the 4 gone from depot 0002, nothing yet in depot 0001
    const auto stock = [&](const QString &libNo) {
        return app()
            .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbProStock WHERE PRONO=? AND RESID=? AND "
                                  "LIBNO=?"),
                   {SettlementSeed::SubProNo, app().MaterialId(Seed::Cement), libNo})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(stock(Seed::OtherDepot), 30 - 6 - 4);
    EXPECT_DOUBLE_EQ(stock(Seed::Depot), 0);

    auto *settle = app().OpenTab<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(settle, nullptr);
    app().AnswerProjectPicker(SettlementSeed::SubProName);
    TestProgram::Press(settle->btnProNo);
    ASSERT_EQ(settle->edtProNo->text(), SettlementSeed::SubProName);
    TestProgram::PickDate(settle->dtpBeginDate, SettlementSeed::Day(60));
    TestProgram::PickDate(settle->dtpEndDate, SettlementSeed::Day(0));
    TestProgram::Press(settle->btnSearch);
    TdxTreeList *grid = settle->tlResDetail;
    ASSERT_EQ(ColumnTexts(grid, sqResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    // the cement: bought 30; out the 6 issued and the 4 sent, the 4 not back in: closing 20 as the ledger holds
    EXPECT_EQ(grid->item(1)->text(sqBoughtQty), QStringLiteral("30.000"));
    EXPECT_EQ(grid->item(1)->text(sqOutQty), QStringLiteral("10.000"));
    EXPECT_EQ(grid->item(1)->text(sqClosingQty), QStringLiteral("20.000"));
    EXPECT_EQ(grid->item(1)->text(sqLifeOutQty), QStringLiteral("10.000"));
    // every row closes at the project's stock in the ledger (the rebar: 5 received from XM-01, XM-02's 1 unanswered)
    for (int row = 0; row < grid->count(); ++row) {
        const QString resNo = grid->item(row)->text(sqResNo);
        SCOPED_TRACE(resNo.toStdString());
        const double ledger =
            app()
                .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbProStock WHERE PRONO=? AND RESID=?"),
                       {SettlementSeed::SubProNo, app().MaterialId(resNo)})
                .toDouble();
        EXPECT_EQ(grid->item(row)->text(sqClosingQty), Shown(ledger, true));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EnteredDocumentsQueries, AllBackends(), BackendName);

// A program whose user never opened a stock document has none of their tables yet: the queries show
// empty grids, never a database error.
class FreshProgramSettlementQuery : public ProgramFixture {};

TEST_P(FreshProgramSettlementQuery, QueriesRunBeforeAnyStockDocumentTableExists)
{
    auto *form = app().OpenTab<TMatSettleQueryForm>(kSettleTab);
    ASSERT_NE(form, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(form->btnProNo);
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_EQ(form->tlResDetail->count(), 0);
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    EXPECT_TRUE(form->btnSearch->isEnabled());
    // the consumption reads the counts too
    auto *consume = app().OpenTab<TProMatConsumeForm>(kConsumeTab);
    ASSERT_NE(consume, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(consume->btnProSearch);
    TestProgram::Press(consume->btnSearch);
    EXPECT_EQ(consume->tlMatConsume->count(), 0);
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, FreshProgramSettlementQuery, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, SettlementQueriesTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
