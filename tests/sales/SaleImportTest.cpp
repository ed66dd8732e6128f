// The import of sale lines across projects: what each source lists (the buyer project's stock-ins received from
// this project, the supplier project's sales to this project, this project's own stock-ins), the refusals before
// the window opens, and the copy, which hands every chosen line or none: a document deleted or changed meanwhile,
// a line removed from it or a material gone from the library stops it. Then the window itself: its pages, the
// lines of the focused document, the double-clicks handing lines on.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleImportForm.h"
#include "sales/SaleTables.h"
#include "stock/in/InLibTable.h"
#include "support/DialogAnswers.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::sales;
using testenv::Backend;

namespace {

QVariant T(const char *text)
{
    return QString::fromUtf8(text);
}

// This project P1 sells to P2 (buyer B2 stands for it) and buys from P3 (supplier S3 stands for it); S1 is the
// supplier that stands for P1 in the other projects' books; SX and B0 stand for no project.
class SaleImport : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        stockin::TInLibTable(&op).EnsureSchema();
        stockin::TInLibDetailTable(&op).EnsureSchema();
        materials::TResourceTable(&op).EnsureSchema();
        organisation::TBuyerTable(&op).EnsureSchema();
        organisation::TSuppliersTable(&op).EnsureSchema();
        EnsureSaleTables(op);
        testenv::StoreMaterials(op, {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")});
        for (const auto &[id, proNo] : {std::pair{"B2", "P2"}, std::pair{"B1", "P1"}, std::pair{"B0", ""}})
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbBuyer"),
                                           {{"ID", T(id)},
                                            {"COMPANYNAME", QVariant(QStringLiteral("买家") + T(id).toString())},
                                            {"PRONO", T(proNo)}}));
        for (const auto &[id, proNo] : {std::pair{"S1", "P1"}, std::pair{"S3", "P3"}, std::pair{"SX", ""}})
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbSuppliers"),
                                           {{"ID", T(id)},
                                            {"COMPANYNAME", QVariant(QStringLiteral("供应商") + T(id).toString())},
                                            {"PRONO", T(proNo)}}));
        // P2's stock-ins from S1 (a return among them), one from SX; P1's own; one of P3 from S1
        StockIn("RK-A", "P2", "S1", 1, 3, {{"A1", "M1", 5, 10, "一号"}, {"A2", "M2", 2, 20, ""}});
        StockIn("RK-B", "P2", "S1", 1, 4, {{"B1", "M3", 1, 30, ""}});
        StockIn("TH-C", "P2", "S1", 2, 5, {{"C1", "M1", 1, 10, ""}});
        StockIn("RK-D", "P2", "SX", 1, 6, {{"D1", "M1", 1, 10, ""}});
        StockIn("RK-E", "P1", "SX", 1, 2, {{"E1", "M2", 7, 21, ""}});
        StockIn("RK-F", "P1", "S3", 1, 7, {{"F1", "M3", 8, 31, ""}});
        StockIn("RK-G", "P3", "S1", 1, 8, {{"G1", "M1", 9, 11, ""}});
        // a document of P2 whose second material is no longer in the library
        StockIn("RK-H", "P2", "S1", 1, 1, {{"H1", "M1", 1, 10, ""}, {"H2", "M9", 1, 10, ""}});
        // P3's sale and sales return to B1 (standing for P1)
        Sale("XS-1", "P3", "B1", 1, {{"X1", "M2", 4, 50, ""}});
        Sale("XSTH-2", "P3", "B1", 2, {{"X2", "M2", 1, 50, ""}});
    }

    struct Line {
        const char *id;
        const char *resId;
        double qty;
        double price;
        const char *remark;
    };
    void StockIn(const char *no, const char *proNo, const char *supplier, int kind, int month, const QList<Line> &lines)
    {
        ASSERT_TRUE(testenv::InsertRow(
            op, QStringLiteral("tbInLib"),
            {{"ID", db::NewObjectID()},
             {"INLIBNO", T(no)},
             {"PRONO", T(proNo)},
             {"SUPPLIERSID", T(supplier)},
             {"SUPPLIERSNAME", QVariant(QStringLiteral("供应商") + QLatin1String(supplier))},
             {"KIND", kind},
             {"INLIBNAME", QVariant(QStringLiteral("入库") + QLatin1String(no))},
             {"HANDLED", QStringLiteral("王五")},
             {"INLIBDATE", platform::TSqlDialect::DateTimeParam(QDateTime(QDate(2026, month, 1), QTime(0, 0)))}}));
        int seq = 0;
        for (const Line &l : lines)
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbInLibDetail"),
                                           {{"ID", T(l.id)},
                                            {"INLIBNO", T(no)},
                                            {"RESID", T(l.resId)},
                                            {"QUANTITY", l.qty},
                                            {"PRICE", l.price},
                                            {"REMARK", T(l.remark)},
                                            {"SEQ", ++seq}}));
    }
    void Sale(const char *no, const char *proNo, const char *buyer, int kind, const QList<Line> &lines)
    {
        ASSERT_TRUE(testenv::InsertRow(
            op, QStringLiteral("tbSale"),
            {{"ID", db::NewObjectID()},
             {"RECNO", T(no)},
             {"PRONO", T(proNo)},
             {"BUYERID", T(buyer)},
             {"KIND", kind},
             {"BUYERNAME", QVariant(QStringLiteral("买家") + QLatin1String(buyer))},
             {"REALSUPPNAME", QStringLiteral("厂家")},
             {"SALEDATE", platform::TSqlDialect::DateTimeParam(QDateTime(QDate(2026, 6, 1), QTime(0, 0)))}}));
        int seq = 0;
        for (const Line &l : lines)
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbSaleDetail"),
                                           {{"ID", T(l.id)},
                                            {"RECNO", T(no)},
                                            {"RESID", T(l.resId)},
                                            {"QUANTITY", l.qty},
                                            {"PRICE", l.price},
                                            {"REMARK", T(l.remark)},
                                            {"SEQ", ++seq}}));
    }
    QStringList Numbers(TSaleImportMode mode, const QString &party)
    {
        QStringList numbers;
        for (const TSaleImportDoc &d : TSaleImportMan(op, mode, QStringLiteral("P1"), party).Documents())
            numbers << d.No;
        return numbers;
    }

    testenv::TestDatabase db{GetParam()};
    db::TInstAdoOp op;
    platform::TScriptedPresenterScope messages;
};

// Each source lists its documents newest first: stock-ins only (never a return), of the party's project and from
// the supplier that stands for this project; a party standing for no project, or an identifier that is SQL text,
// lists nothing.
TEST_P(SaleImport, EachSourceListsItsDocuments)
{
    using M = TSaleImportMode;
    struct Case {
        M mode;
        const char *party;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {M::BuyerStockIns, "B2", {"RK-B", "RK-A", "RK-H"}},
        {M::BuyerStockIns, "B0", {}},
        {M::BuyerStockIns, "B2' OR '1'='1", {}},
        {M::OwnStockIns, "", {"RK-F", "RK-E"}},
        {M::OwnStockIns, "SX", {"RK-E"}},
        {M::SupplierSales, "S3", {"XS-1"}},
        {M::SupplierSales, "SX", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers(c.mode, QString::fromUtf8(c.party)), c.numbers) << int(c.mode) << " " << c.party;
    const QList<TSaleImportDoc> docs = TSaleImportMan(op, M::SupplierSales, QStringLiteral("P1"), "S3").Documents();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].Party, QStringLiteral("买家B1"));
    EXPECT_EQ(docs[0].RealSupplier, QStringLiteral("厂家"));
    EXPECT_EQ(docs[0].Date, QDate(2026, 6, 1));
    EXPECT_TRUE(messages->Texts().isEmpty());
}

TEST_P(SaleImport, TheSourceNeedsItsPartyAndAProject)
{
    using M = TSaleImportMode;
    EXPECT_EQ(TSaleImportMan::OpenRefusal(M::BuyerStockIns, "P1", " "), QStringLiteral("请先选择买家！"));
    EXPECT_EQ(TSaleImportMan::OpenRefusal(M::SupplierSales, "P1", ""), QStringLiteral("请先选择供应商！"));
    EXPECT_EQ(TSaleImportMan::OpenRefusal(M::OwnStockIns, "P1", ""), QString());
    EXPECT_EQ(TSaleImportMan::OpenRefusal(M::OwnStockIns, "", ""), QStringLiteral("请先打开项目！"));
    // refused before any window: nothing is handed on
    bool handed = false;
    int windows = 0;
    auto count = testenv::AnswerDialogs<TImportSaleDataForm>([&windows](TImportSaleDataForm &d) {
        ++windows;
        d.reject();
    });
    EXPECT_FALSE(ImportSaleLines(
        M::BuyerStockIns, &op, "P1", [&handed](const auto &) { handed = true; }, ""));
    EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("请先选择买家！")});
    EXPECT_EQ(windows, 0);
    EXPECT_FALSE(handed);
}

// A copy hands the document's lines as stored now, with the library's texts, or none of them.
TEST_P(SaleImport, ACopyHandsEveryChosenLineOrNone)
{
    const TSaleImportMan man(op, TSaleImportMode::BuyerStockIns, QStringLiteral("P1"), QStringLiteral("B2"));
    TSaleImportCopy copy = man.Copy(QStringLiteral("RK-A"));
    ASSERT_TRUE(copy.Ok()) << copy.Refusal.toStdString();
    ASSERT_EQ(copy.Lines.size(), 2);
    EXPECT_EQ(copy.Lines[0].ID, QStringLiteral("M1"));
    EXPECT_EQ(copy.Lines[0].ResNo, QStringLiteral("M1-NO"));
    EXPECT_EQ(copy.Lines[0].Name, QStringLiteral("材料M1"));
    EXPECT_DOUBLE_EQ(copy.Lines[0].Quantity, 5);
    EXPECT_DOUBLE_EQ(copy.Lines[0].Price, 10);
    EXPECT_EQ(copy.Lines[0].Remark, QStringLiteral("一号"));
    EXPECT_EQ(copy.Lines[1].ID, QStringLiteral("M2"));
    // one line by itself
    copy = man.Copy(QStringLiteral("RK-A"), {QStringLiteral("A2")});
    ASSERT_EQ(copy.Lines.size(), 1);
    EXPECT_EQ(copy.Lines[0].ID, QStringLiteral("M2"));

    struct Case {
        const char *name;
        std::function<void()> change;
        QString number;
        QStringList lines;
        QString refusal;
    };
    const QString stale = QStringLiteral("单据已被他人修改，请刷新后查看！");
    const QList<Case> refused = {
        // the second material is gone from the library: not even the first line is copied
        {"material gone",
         [] {},
         QStringLiteral("RK-H"),
         {},
         QStringLiteral("单据中的材料在材料库中不存在，不能导入：M9")},
        // a return and another project's stock-in are no documents of the source
        {"a return", [] {}, QStringLiteral("TH-C"), {}, stale},
        {"another project", [] {}, QStringLiteral("RK-G"), {}, stale},
        {"line removed",
         [this] { ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbInLibDetail WHERE ID='B1'"))); },
         QStringLiteral("RK-B"),
         {QStringLiteral("B1")},
         stale},
        {"supplier changed",
         [this] {
             ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbInLib SET SUPPLIERSID='SX' WHERE INLIBNO='RK-A'")));
         },
         QStringLiteral("RK-A"),
         {},
         stale},
        {"deleted",
         [this] { ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbInLib WHERE INLIBNO='RK-H'"))); },
         QStringLiteral("RK-H"),
         {},
         stale},
    };
    for (const Case &c : refused) {
        c.change();
        copy = man.Copy(c.number, c.lines);
        EXPECT_EQ(copy.Refusal, c.refusal) << c.name;
        EXPECT_EQ(copy.Stale, c.refusal == stale) << c.name;
        EXPECT_TRUE(copy.Lines.isEmpty()) << c.name;
    }
    EXPECT_EQ(op.TransLevel(), 0);
}

// The window: mode 1 and 3 on the stock-in page, mode 2 on the sale page, the first document focused with its lines;
// a double-click on the list hands every line, one on the lines the selected ones; the window stays open.
TEST_P(SaleImport, TheWindowHandsTheLinesOfItsDocuments)
{
    QList<materials::TResRecArray> handed;
    const auto receive = [&handed](const materials::TResRecArray &lines) { handed << lines; };
    {
        TImportSaleDataForm form(op, TSaleImportMode::BuyerStockIns, QStringLiteral("P1"), QStringLiteral("B2"),
                                 receive);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("导入"));
        EXPECT_EQ(form.pgcMain->currentIndex(), 0);
        ASSERT_EQ(form.tlInLibList->count(), 3);
        EXPECT_EQ(form.tlInLibList->focusedNode()->text(sdcNo), QStringLiteral("RK-B"));
        EXPECT_EQ(form.tlInLibList->item(0)->text(6), QStringLiteral("2026-04-01"));
        ASSERT_EQ(form.tlInLibMat->count(), 1);
        EXPECT_EQ(form.tlInLibMat->item(0)->text(slcResNo), QStringLiteral("M3-NO"));
        // another document focused: its lines
        form.tlInLibList->setFocusedNode(form.tlInLibList->item(1));
        ASSERT_EQ(form.tlInLibMat->count(), 2);
        EXPECT_DOUBLE_EQ(form.tlInLibMat->item(0)->number(slcAmount), 50);
        ASSERT_TRUE(form.tlInLibList->OnDblClick);
        form.tlInLibList->OnDblClick(form.tlInLibList);
        ASSERT_EQ(handed.size(), 1);
        EXPECT_EQ(handed[0].size(), 2);
        form.tlInLibMat->setFocusedNode(form.tlInLibMat->item(1));
        form.tlInLibMat->OnDblClick(form.tlInLibMat);
        ASSERT_EQ(handed.size(), 2);
        ASSERT_EQ(handed[1].size(), 1);
        EXPECT_EQ(handed[1][0].ID, QStringLiteral("M2"));
        // the document with a material gone: refused with its message, nothing handed
        form.tlInLibList->setFocusedNode(form.tlInLibList->item(2));
        EXPECT_FALSE(form.CopyDocument());
        EXPECT_EQ(handed.size(), 2);
        EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("单据中的材料在材料库中不存在，不能导入：M9")});
        if (const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !shots.isEmpty()) {
            form.show();
            form.grab().save(QDir(shots).filePath(QStringLiteral("dlg-saleimport.png")));
        }
        form.SetPriceVisible(false);
        EXPECT_FALSE(form.tlInLibMat->column(slcPrice)->isVisible());
        EXPECT_FALSE(form.tlInLibMat->column(slcAmount)->isVisible());
    }
    TImportSaleDataForm sales(op, TSaleImportMode::SupplierSales, QStringLiteral("P1"), QStringLiteral("S3"), receive);
    EXPECT_EQ(sales.pgcMain->currentIndex(), 1);
    ASSERT_EQ(sales.tlSaleList->count(), 1);
    EXPECT_EQ(sales.tlSaleList->item(0)->text(4), QStringLiteral("买家B1"));
    EXPECT_EQ(sales.tlSaleList->item(0)->text(7), QStringLiteral("厂家"));
    ASSERT_EQ(sales.tlSaleDetail->count(), 1);
    EXPECT_FALSE(sales.CopyLines()); // no line chosen
    sales.tlSaleDetail->setFocusedNode(sales.tlSaleDetail->item(0));
    EXPECT_TRUE(sales.CopyLines());
    ASSERT_EQ(handed.size(), 3);
    EXPECT_DOUBLE_EQ(handed[2][0].Quantity, 4);
    EXPECT_DOUBLE_EQ(handed[2][0].Price, 50);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleImport, testenv::AllBackends(), testenv::BackendName);

} // namespace
