// The sales ledger in the running program: 财务管理 → 销售对账 docks "销售往来对账" in its tab. Its buyer summary is
// checked against figures worked out here from the seeded lines (sold, brought back at the line's discount, the
// cost at the line's stored purchase price, never its batch's price of today): every project, a period,
// a picked project with its sub-project, rows per project, a picked buyer, a buyer with returns alone. Then the
// walk: the buyer's documents, one document's lines, the lines grouped by material, and 定位原始单据 opening a
// sale in the sale module and a sales return in the sales-return module, each focused on the document.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "QueryFixture.h"
#include "document/DocModuleForm.h"
#include "finance/SaleBooksForm.h"
#include "ledger/LedgerTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleTables.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "support/ProgramFixture.h"
#include "support/SheetTexts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <tuple>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace salebooksprogramtest {

const QString kTab = QStringLiteral("销售往来对账查询");
const QString kSubProNo = QStringLiteral("XM-01-D");
const QString kOtherBuyerId = QStringLiteral("B-RET");
const QString kOtherBuyer = QStringLiteral("退货客户");

// One seeded line with its document.
struct SeedLine {
    const char *doc;
    int kind;        // 1 sale, 2 sales return
    bool otherBuyer; // the buyer with returns alone
    QString proNo;
    int daysAgo;
    QString resNo;
    double quantity, price, discount, orgPrice;
    const char *batch; // "" for none
    double batchPrice; // the batch row's price (a batch is stored when named)
};

struct Figures {
    double sale = 0, returned = 0, cost = 0, returnCost = 0;
    double Actual() const { return sale - returned; }
    double Cost() const { return cost - returnCost; }
    double Profit() const { return Actual() - Cost(); }
};

class SaleBooksProgram : public testenv::ProgramFixture {
protected:
    QList<SeedLine> Lines() const
    {
        const QString a = Seed::ProNo, b = Seed::OtherProNo;
        return {
            {"XS-1", 1, false, a, 0, Seed::Rebar, 10, 50, 1, 40, "PC-R", 38},
            {"XS-1", 1, false, a, 0, Seed::Cement, 5, 30, 1, 20, "", 0},
            {"XS-2", 1, false, b, 10, Seed::Rebar, 4, 60, 1, 45, "", 0},
            {"XSTH-1", 2, false, a, 0, Seed::Rebar, 2, 50, 0.9, 39, "PC-R", 38},
            {"XS-3", 1, false, kSubProNo, 0, Seed::Rebar, 3, 55, 1, 41, "", 0},
            {"XSTH-2", 2, true, b, 0, Seed::Cement, 4, 35, 1, 25, "PC-C", 23},
        };
    }

    QString BuyerId() const
    {
        return app()
            .Value(QStringLiteral("SELECT ID FROM tbBuyer WHERE COMPANYNAME=?"), {Seed::Buyer})
            .toString()
            .trimmed();
    }

    void SeedSales()
    {
        TestProgram &p = app();
        db::TIntfDbOp &db = p.Db();
        sales::EnsureSaleTables(db);
        ASSERT_TRUE(db::TIoTable::Create<ledger::TBatchStockTable>(&db)->Open(QStringLiteral("1=0")));
        const QString parentId =
            p.Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo}).toString().trimmed();
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS) VALUES "
                                              "(?,?,?,?,?)"),
                               {db::NewObjectID(), kSubProNo, QStringLiteral("一号楼地下室"), parentId, QString()}));
        const QString buyer = BuyerId();
        ASSERT_FALSE(buyer.isEmpty());
        QStringList docs;
        int seq = 0;
        for (const SeedLine &l : Lines()) {
            const QString doc = QString::fromLatin1(l.doc);
            const QDateTime when(QDate::currentDate().addDays(-l.daysAgo), QTime(10, 0));
            if (!docs.contains(doc)) {
                docs << doc;
                double total = 0;
                for (const SeedLine &o : Lines())
                    if (QString::fromLatin1(o.doc) == doc)
                        total += o.quantity * o.price * o.discount;
                ASSERT_TRUE(db.ExecSQL(
                    QStringLiteral("INSERT INTO tbSale (ID,RECNO,RECNAME,PRONO,KIND,BUYERID,BUYERNAME,SALEDATE,"
                                   "LASTDATE,TOTALMONEY,HANDLED,AUDITSTATUS) VALUES (?,?,?,?,?,?,?,?,?,?,?,0)"),
                    {db::NewObjectID(), doc, QString(doc + QStringLiteral("名称")), l.proNo, l.kind,
                     l.otherBuyer ? kOtherBuyerId : buyer, l.otherBuyer ? kOtherBuyer : Seed::Buyer,
                     db::TIntfDbOp::DateTimeParam(when), db::TIntfDbOp::DateTimeParam(when), total,
                     QStringLiteral("王五")}));
            }
            const QString batch = QString::fromLatin1(l.batch);
            ASSERT_TRUE(db.ExecSQL(
                QStringLiteral("INSERT INTO tbSaleDetail (ID,RECNO,RESID,QUANTITY,PRICE,DISCOUNT,ORGPRICE,SEQ,LIBNO,"
                               "BATCHNO) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                {db::NewObjectID(), doc, p.MaterialId(l.resNo), l.quantity, l.price, l.discount, l.orgPrice, ++seq,
                 Seed::Depot, batch}));
            if (!batch.isEmpty() &&
                p.Value(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock WHERE PRONO=? AND BATCHNO=?"),
                        {l.proNo, batch})
                        .toInt() == 0) {
                ASSERT_TRUE(
                    db.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,PRICE,"
                                              "QUANTITY,ORGQTY) VALUES (?,?,?,?,?,?,0,0)"),
                               {db::NewObjectID(), l.proNo, batch, Seed::Depot, p.MaterialId(l.resNo), l.batchPrice}));
            }
        }
    }

    // The figures of the lines a filter keeps, per buyer name (and project with perProject: "name|project").
    QMap<QString, Figures> Expected(const std::function<bool(const SeedLine &)> &keep, bool perProject) const
    {
        QMap<QString, Figures> out;
        for (const SeedLine &l : Lines()) {
            if (!keep(l))
                continue;
            QString key = l.otherBuyer ? kOtherBuyer : Seed::Buyer;
            if (perProject)
                key += QLatin1Char('|') + l.proNo;
            Figures &f = out[key];
            // the line's stored purchase price, whatever its batch row says today
            const double costPrice = l.orgPrice;
            if (l.kind == 1) {
                f.sale += l.quantity * l.price;
                f.cost += l.quantity * costPrice;
            } else {
                f.returned += l.quantity * l.price * l.discount;
                f.returnCost += l.quantity * costPrice;
            }
        }
        return out;
    }

    TSaleBooksForm *Open()
    {
        if (!app().RunMain(QStringLiteral("销售对账")))
            return nullptr;
        auto *form = qobject_cast<TSaleBooksForm *>(app().TabForm(kTab));
        EXPECT_NE(form, nullptr) << "the tab holds no sales ledger";
        return form;
    }
    // The seeded sales, the ledger opened and queried for the seeded buyer (nullptr and a failure when it did not
    // give the one buyer's row).
    TSaleBooksForm *QueriedForBuyer()
    {
        SeedSales();
        TSaleBooksForm *form = Open();
        if (!form)
            return nullptr;
        app().AnswerPicker(Seed::Buyer);
        EXPECT_TRUE(app().Click(form, QStringLiteral("btnBuyer")));
        EXPECT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(form->tlSaleSum->count(), 1);
        return form->tlSaleSum->count() == 1 ? form : nullptr;
    }

    // The grid's rows as the figures shown, keyed as Expected.
    static QMap<QString, Figures> Shown(TSaleBooksForm &form, bool perProject)
    {
        QMap<QString, Figures> out;
        platform::TdxTreeList *grid = form.tlSaleSum;
        const auto number = [grid](int row, const char *column) {
            return grid->item(row)->value(grid->columnByName(QString::fromLatin1(column))->index()).toDouble();
        };
        for (int i = 0; i < grid->count(); ++i) {
            QString key = TestProgram::Cell(grid, i, QStringLiteral("买家"));
            if (perProject)
                key += QLatin1Char('|') + TestProgram::Cell(grid, i, QStringLiteral("ProNO"));
            Figures f;
            f.sale = number(i, "colSale");
            f.returned = number(i, "colReturn");
            // the shown cost and profit are checked against the sums below
            f.cost = number(i, "colCost");
            EXPECT_NEAR(number(i, "colActual"), f.sale - f.returned, 1e-6) << key.toStdString();
            EXPECT_NEAR(number(i, "colProfit"), f.sale - f.returned - f.cost, 1e-6) << key.toStdString();
            out.insert(key, f);
        }
        return out;
    }
};

TEST_P(SaleBooksProgram, ProfitOfEachBuyerIsWhatWasSoldLessReturnsLessTheirCost)
{
    SeedSales();
    TSaleBooksForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("销售往来对账"));
    EXPECT_EQ(form->pgcBottom->tabText(form->pgcBottom->currentIndex()), QStringLiteral("销售单列表"));

    const QString sub = kSubProNo;
    const struct Case {
        const char *name;
        std::function<void(TestProgram &, TSaleBooksForm &)> set;
        std::function<bool(const SeedLine &)> keep;
        bool perProject;
    } cases[] = {
        {"every project, no period", [](TestProgram &, TSaleBooksForm &) {}, [](const SeedLine &) { return true; },
         false},
        {"today alone", [](TestProgram &, TSaleBooksForm &f) { TestProgram::Tick(f.chkTime, true); },
         [](const SeedLine &l) { return l.daysAgo == 0; }, false},
        {"the first project with its sub-project",
         [](TestProgram &p, TSaleBooksForm &f) {
             TestProgram::Tick(f.chkTime, false);
             p.AnswerProjectPicker(Seed::ProName);
             ASSERT_TRUE(p.Click(&f, QStringLiteral("btnProNo")));
         },
         [sub](const SeedLine &l) { return l.proNo == Seed::ProNo || l.proNo == sub; }, false},
        {"per project",
         [](TestProgram &, TSaleBooksForm &f) {
             TestProgram::TypeInto(f.edtProNO, QString());
             TestProgram::Tick(f.ckbPro, true);
         },
         [](const SeedLine &) { return true; }, true},
        {"the picked buyer",
         [](TestProgram &p, TSaleBooksForm &f) {
             TestProgram::Tick(f.ckbPro, false);
             p.AnswerPicker(Seed::Buyer);
             ASSERT_TRUE(p.Click(&f, QStringLiteral("btnBuyer")));
         },
         [](const SeedLine &l) { return !l.otherBuyer; }, false},
        {"a typed buyer name forgets the pick",
         [](TestProgram &, TSaleBooksForm &f) { TestProgram::TypeInto(f.edtBuyerName, QStringLiteral("城")); },
         [](const SeedLine &) { return true; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(app(), *form);
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        const QMap<QString, Figures> expected = Expected(c.keep, c.perProject);
        const QMap<QString, Figures> shown = Shown(*form, c.perProject);
        ASSERT_EQ(shown.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const Figures &s = shown.value(it.key());
            EXPECT_NEAR(s.sale, it->sale, 1e-6) << it.key().toStdString();
            EXPECT_NEAR(s.returned, it->returned, 1e-6) << it.key().toStdString();
            EXPECT_NEAR(s.cost, it->Cost(), 1e-6) << it.key().toStdString();
        }
    }

    // the buyer with returns alone: nothing sold, the return's value and cost negative, the lost margin
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const Figures only = Shown(*form, false).value(kOtherBuyer);
    EXPECT_DOUBLE_EQ(only.sale, 0);
    EXPECT_DOUBLE_EQ(only.sale - only.returned, -140);
    EXPECT_DOUBLE_EQ(only.cost, -100);
    EXPECT_DOUBLE_EQ(only.sale - only.returned - only.cost, -40);
}

TEST_P(SaleBooksProgram, LowerPagesListTheBuyersDocumentsAndOpenThemInTheirModules)
{
    TestProgram &p = app();
    TSaleBooksForm *form = QueriedForBuyer();
    ASSERT_NE(form, nullptr);

    // the focused buyer's documents, a sale and a return told apart
    QStringList docs;
    for (const TSaleDocumentRow &d : form->Documents())
        docs << d.DocNo + QLatin1Char(':') + d.Kind;
    docs.sort();
    // 金额 of each document its stored total, a return's too (2 at 50 less its discount of 10%)
    QMap<QString, double> amounts;
    for (int i = 0; i < form->tlSaleRecList->count(); ++i)
        amounts.insert(TestProgram::Cell(form->tlSaleRecList, i, QStringLiteral("单据编号")),
                       form->tlSaleRecList->item(i)
                           ->value(TestProgram::Column(form->tlSaleRecList, QStringLiteral("金额")))
                           .toDouble());
    const QMap<QString, double> totals{{QStringLiteral("XS-1"), 500 + 150},
                                       {QStringLiteral("XS-2"), 240},
                                       {QStringLiteral("XS-3"), 165},
                                       {QStringLiteral("XSTH-1"), 90}};
    EXPECT_EQ(amounts, totals);
    EXPECT_EQ(docs, (QStringList{QStringLiteral("XS-1:销售单"), QStringLiteral("XS-2:销售单"),
                                 QStringLiteral("XS-3:销售单"), QStringLiteral("XSTH-1:销售退货单")}));

    const auto focus = [form](const QString &number) {
        platform::TdxTreeList *grid = form->tlSaleRecList;
        for (int i = 0; i < grid->count(); ++i)
            if (TestProgram::Cell(grid, i, QStringLiteral("单据编号")) == number) {
                TestProgram::Choose(grid, grid->item(i));
                return true;
            }
        return false;
    };

    // 查看单据明细: the sale's two lines
    ASSERT_TRUE(focus(QStringLiteral("XS-1")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查看单据明细")));
    EXPECT_EQ(form->pgcBottom->currentIndex(), int(TSaleBooksForm::pgMaterials));
    ASSERT_EQ(form->Materials().size(), 2);
    double total = 0;
    for (const TBooksMaterialRow &m : form->Materials())
        total += m.Total;
    EXPECT_DOUBLE_EQ(total, 650);

    // 按材料分组汇总: the rebar sold (10 + 4 + 3) less the 2 brought back, the return at its discount
    ASSERT_TRUE(p.Click(form, QStringLiteral("按材料分组汇总")));
    bool rebar = false;
    for (const TBooksMaterialRow &m : form->Materials())
        if (m.ResNo == Seed::Rebar) {
            rebar = true;
            EXPECT_DOUBLE_EQ(m.Quantity, 15);
            EXPECT_DOUBLE_EQ(m.Total, 500 + 240 + 165 - 90);
            EXPECT_TRUE(m.DocNo.isEmpty());
        }
    EXPECT_TRUE(rebar);

    // the lists export
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("销售对账.xlsx"));
    p.Messages().QueueFile(file);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnExportExcel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error, 30)) << error.toStdString();
    EXPECT_TRUE(cells.contains(Seed::Buyer));
    EXPECT_TRUE(cells.contains(QStringLiteral("利润金额")));

    const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
    TestProgram::Choose(form->pgcBottom, TSaleBooksForm::pgDocuments);
    if (!folder.isEmpty())
        form->grab().save(QDir(folder).filePath(QStringLiteral("销售往来对账.png")));

    // 定位原始单据: a sale in the sale module, a sales return in the sales-return module, each focused on it
    const auto located = [&](const QString &number) -> QString {
        TestProgram::Choose(form->pgcBottom, TSaleBooksForm::pgDocuments);
        if (!focus(number)) {
            ADD_FAILURE() << number.toStdString() << " is not listed";
            return {};
        }
        const QString before = p.Builder().TabHost()->GetActiveTitle();
        if (!p.Click(form, QStringLiteral("定位原始单据")))
            return {};
        const QString title = p.Builder().TabHost()->GetActiveTitle();
        EXPECT_NE(title, before);
        auto *module = qobject_cast<document::TDocModuleForm *>(p.TabForm(title));
        if (!module || !module->DocumentGrid()->focusedNode()) {
            ADD_FAILURE() << "no document module focused on " << number.toStdString();
            return title;
        }
        EXPECT_EQ(module->DocNo(), number);
        shell::TDocForm *host = p.Builder().TabHost();
        TestProgram::Choose(host->PageControl(), int(host->Titles().indexOf(kTab)));
        return title;
    };
    const QString saleTab = located(QStringLiteral("XS-1"));
    const QString returnTab = located(QStringLiteral("XSTH-1"));
    EXPECT_FALSE(saleTab.isEmpty());
    EXPECT_FALSE(returnTab.isEmpty());
    EXPECT_NE(saleTab, returnTab);
}

// Sorted by a column header (either way), the document list's 查看单据明细 shows the lines of the document clicked,
// wherever the sort put it.
TEST_P(SaleBooksProgram, ASortedDocumentListShowsTheLinesOfTheDocumentClicked)
{
    TestProgram &p = app();
    TSaleBooksForm *form = QueriedForBuyer();
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *docs = form->tlSaleRecList;
    const struct Case {
        const char *column, *docNo;
        double total; // of its lines, worked out from the seed
    } cases[] = {
        {"金额", "XS-2", 240},
        {"金额", "XSTH-1", 90}, // the other way round
        {"单据编号", "XS-3", 165},
        {"时间", "XS-1", 650},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        TestProgram::Choose(form->pgcBottom, TSaleBooksForm::pgDocuments);
        const int column = TestProgram::Column(docs, QString::fromUtf8(c.column));
        ASSERT_TRUE(testenv::ClickHeader(docs->view(), column));
        EXPECT_EQ(docs->sortedColumn(), column);
        ASSERT_TRUE(TestProgram::ClickRow(docs->view(), QString::fromUtf8(c.docNo)));
        ASSERT_TRUE(p.Click(form, QStringLiteral("查看单据明细")));
        double total = 0;
        for (const TBooksMaterialRow &m : form->Materials()) {
            EXPECT_EQ(m.DocNo, QString::fromUtf8(c.docNo));
            total += m.Total;
        }
        EXPECT_DOUBLE_EQ(total, c.total);
    }
}

// The buyer summary sorted by a header (either way): a click on a buyer's row lists that buyer's documents.
TEST_P(SaleBooksProgram, ASortedSummaryListsTheDocumentsOfTheBuyerClicked)
{
    SeedSales();
    TSaleBooksForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->tlSaleSum->count(), 2);
    QMap<QString, QStringList> docsOf; // buyer -> its documents, from the seed
    for (const SeedLine &l : Lines()) {
        QStringList &docs = docsOf[l.otherBuyer ? kOtherBuyer : Seed::Buyer];
        if (!docs.contains(QString::fromLatin1(l.doc)))
            docs << QString::fromLatin1(l.doc);
    }
    const struct Case {
        const char *column;
        QString buyer;
    } cases[] = {{"买家", kOtherBuyer}, {"买家", Seed::Buyer}, {"利润金额", kOtherBuyer}, {"销售总金额", Seed::Buyer}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buyer.toStdString());
        const int column = TestProgram::Column(form->tlSaleSum, QString::fromUtf8(c.column));
        ASSERT_TRUE(testenv::ClickHeader(form->tlSaleSum->view(), column));
        EXPECT_EQ(form->tlSaleSum->sortedColumn(), column);
        ASSERT_TRUE(TestProgram::ClickRow(form->tlSaleSum->view(), c.buyer));
        QStringList shown;
        for (const TSaleDocumentRow &d : form->Documents())
            shown << d.DocNo;
        shown.sort();
        QStringList expected = docsOf.value(c.buyer);
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleBooksProgram, testenv::AllBackends(), testenv::BackendName);

// A database kept from before return lines carried their purchase price: a return stored with ORGPRICE 0. The
// program's start gives it the price of the batch it names (the row in the line's depot before another depot's);
// a sale line keeps what its save stored (0 included), and so does a line whose batch its project never held, or
// one that has its price. From then on the ledger reads the cost from the lines: a batch revalued later changes
// nothing.
class SaleBooksOldLines : public SaleBooksProgram {
protected:
    struct OldLine {
        const char *doc;
        int kind;
        QString resNo;
        double quantity, price, orgPrice;
        const char *batch;
        double stored; // the purchase price the start leaves on the line
    };
    static QList<OldLine> OldLines()
    {
        return {
            {"XS-OLD", 1, Seed::Rebar, 10, 50, 0, "PC-OLD", 0},   {"XS-OLD", 1, Seed::Cement, 5, 30, 0, "", 0},
            {"XS-OLD", 1, Seed::Rebar, 3, 55, 41, "PC-OLD", 41},  {"XS-OLD2", 1, Seed::Rebar, 1, 60, 0, "PC-NONE", 0},
            {"XSTH-OLD", 2, Seed::Rebar, 2, 50, 0, "PC-OLD", 36}, {"XSTH-OLD2", 2, Seed::Rebar, 1, 50, 0, "PC-NONE", 0},
        };
    }

    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [](TestProgram &p) {
            db::TInstAdoOp op;
            ASSERT_TRUE(op.ConnectTo(p.Database().connectionString()));
            sales::EnsureSaleTables(op);
            ASSERT_TRUE(db::TIoTable::Create<ledger::TBatchStockTable>(&op)->Open(QStringLiteral("1=0")));
            auto buyer = op.OpenQuery(QStringLiteral("SELECT ID FROM tbBuyer WHERE COMPANYNAME=?"), {Seed::Buyer});
            ASSERT_TRUE(buyer && !buyer->IsEmpty());
            const QString buyerId = buyer->Value(0).toString().trimmed();
            const QDateTime when(QDate::currentDate(), QTime(9, 0));
            QStringList docs;
            int seq = 0;
            for (const OldLine &l : OldLines()) {
                const QString doc = QString::fromLatin1(l.doc);
                if (!docs.contains(doc)) {
                    docs << doc;
                    ASSERT_TRUE(op.ExecSQL(
                        QStringLiteral("INSERT INTO tbSale (ID,RECNO,RECNAME,PRONO,KIND,BUYERID,BUYERNAME,SALEDATE,"
                                       "LASTDATE,TOTALMONEY,AUDITSTATUS) VALUES (?,?,?,?,?,?,?,?,?,0,0)"),
                        {db::NewObjectID(), doc, doc, Seed::ProNo, l.kind, buyerId, Seed::Buyer,
                         db::TIntfDbOp::DateTimeParam(when), db::TIntfDbOp::DateTimeParam(when)}));
                }
                ASSERT_TRUE(op.ExecSQL(
                    QStringLiteral("INSERT INTO tbSaleDetail (ID,RECNO,RESID,QUANTITY,PRICE,DISCOUNT,ORGPRICE,SEQ,"
                                   "LIBNO,BATCHNO) VALUES (?,?,?,?,?,1,?,?,?,?)"),
                    {db::NewObjectID(), doc, p.MaterialId(l.resNo), l.quantity, l.price, l.orgPrice, ++seq, Seed::Depot,
                     QString::fromLatin1(l.batch)}));
            }
            // the batch in the lines' depot at 36, in the other depot at 99; another project's batch of the name
            for (const auto &[proNo, libNo, price] :
                 {std::tuple{Seed::ProNo, Seed::OtherDepot, 99.0}, std::tuple{Seed::ProNo, Seed::Depot, 36.0},
                  std::tuple{Seed::OtherProNo, Seed::Depot, 77.0}})
                ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,PRICE,"
                                                      "QUANTITY,ORGQTY) VALUES (?,?,'PC-OLD',?,?,?,1,1)"),
                                       {db::NewObjectID(), proNo, libNo, p.MaterialId(Seed::Rebar), price}));
            // a batch the line's project never held
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,PRICE,"
                                                  "QUANTITY,ORGQTY) VALUES (?,?,'PC-NONE',?,?,55,1,1)"),
                                   {db::NewObjectID(), Seed::OtherProNo, Seed::Depot, p.MaterialId(Seed::Rebar)}));
            // kept from before the repair: the tables' upgrade has not marked it done
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("DROP INDEX IF EXISTS ") + sales::kPurchasePricesStoredIndex));
        };
        return options;
    }
};

TEST_P(SaleBooksOldLines, TheStartStoresTheBatchPriceOnceAndTheLedgerReadsTheLines)
{
    TestProgram &p = app();
    // what the start stored, line by line
    QList<double> stored;
    for (const QVariantList &r :
         p.Rows(QStringLiteral("SELECT ORGPRICE FROM tbSaleDetail WHERE RECNO IN (?,?,?,?) ORDER BY SEQ"),
                {QStringLiteral("XS-OLD"), QStringLiteral("XS-OLD2"), QStringLiteral("XSTH-OLD"),
                 QStringLiteral("XSTH-OLD2")}))
        stored << r[0].toDouble();
    QList<double> expected;
    double cost = 0;
    for (const OldLine &l : OldLines()) {
        expected << l.stored;
        cost += (l.kind == 1 ? 1 : -1) * l.quantity * l.stored;
    }
    EXPECT_EQ(stored, expected);
    ASSERT_DOUBLE_EQ(cost, 3 * 41 - 2 * 36);

    TSaleBooksForm *form = Open();
    ASSERT_NE(form, nullptr);
    const auto shownCost = [&] {
        EXPECT_TRUE(p.Click(form, QStringLiteral("查询")));
        return Shown(*form, false).value(Seed::Buyer).cost;
    };
    EXPECT_NEAR(shownCost(), cost, 1e-6);
    // the batch revalued: the lines keep the cost they were stored with
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET PRICE=? WHERE BATCHNO=?"),
                               {1000, QStringLiteral("PC-OLD")}));
    EXPECT_NEAR(shownCost(), cost, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleBooksOldLines, testenv::AllBackends(), testenv::BackendName);

} // namespace salebooksprogramtest
