// The sale and the sales return as a store keeper uses them in the running program: each tab opened from the main
// window, a document entered (the buyer picked, a material picked in the docked browser, its figures typed), saved
// (the stock leaves or comes back with the ledger consistent), approved and printed on its own paper, A4 and
// three-part, the PDF's text read back; the sale's attachments kept in the store below the project's folder
// "材料销售" and listed in its FILELIST.
#include "DB/Engine/IntfDbOp.h"
#include "QueryFixture.h"
#include "StockWalk.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseAttachments.h"
#include "sales/SaleForms.h"
#include "sales/SaleMatMan.h"
#include "shell/AppBuilder.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace senvara;
using namespace programtest;
using testenv::PrintedPages;

namespace salesprogramtest {

QString Packed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class SalesProgram : public testenv::ProgramFixture {
protected:
    // A clerk who sees prices and amounts (the rights that hide them withheld) and who may print only approved
    // sales on A4 ("258-9" held).
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QStringList rights = ClerkRights(app()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const char *hiding : {"192-12", "192-13", "193-12", "193-13"})
            rights.removeAll(QString::fromLatin1(hiding));
        rights << QStringLiteral("258-9");
        app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    }

    // 10 t of rebar at 4000 received from the supplier, approved: the stock the sale takes.
    void ReceiveRebar()
    {
        ASSERT_FALSE(
            EnterDocument(app(), Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                .isEmpty());
        ASSERT_TRUE(Approve(app(), app().TabForm(QStringLiteral("材料入库"))));
    }

    // The rebar received, then 4 t of it sold at 4400 in the sale tab (sale: its form); the sale's number, "" when
    // the sale was not saved.
    QString SellRebar(sales::TMatSaleForm *&sale)
    {
        ReceiveRebar();
        sale = app().OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
        if (HasFatalFailure() || !sale)
            return {};
        return Enter(sale, QStringLiteral("钢材外售"), QStringLiteral("4"),
                     {{QStringLiteral("单价"), QStringLiteral("4400")}});
    }

    // 新增单据 in the form, the seeded buyer picked, the document named, the material picked and its quantity typed
    // (then, where given, the cells of those captions); 保存单据 answering the batch split with Yes. The saved number,
    // "" when the save did not succeed.
    QString Enter(sales::TMatSaleForm *form, const QString &name, const QString &quantity,
                  const QList<QPair<QString, QString>> &cells = {})
    {
        return EnterTyped(form, name, QList<QPair<QString, QString>>{{QStringLiteral("数量"), quantity}} + cells);
    }

    // The same with the cells typed in the order given (the quantity among them); before the save, lines (when
    // given) receives the picked line as the typing left it: base price, ratio, price, amount.
    // Cells whose captions are in locked must not open an editor (what is typed there goes nowhere).
    QString EnterTyped(sales::TMatSaleForm *form, const QString &name, const QList<QPair<QString, QString>> &cells,
                       QList<double> *typed = nullptr, const QStringList &locked = {})
    {
        TestProgram &p = app();
        if (!p.Click(form, QStringLiteral("新增单据")))
            return {};
        p.AnswerPicker(Seed::Buyer);
        TestProgram::Press(form->btnBuy);
        TestProgram::TypeInto(form->edtName, name);
        if (!p.Pick(form, Seed::Rebar))
            return {};
        platform::TdxTreeList *lines = form->LineGrid();
        const int row = lines->count() - 1;
        for (const auto &[caption, text] : cells)
            EXPECT_EQ(p.TypeCell(lines, row, caption, text, Qt::Key_Tab), !locked.contains(caption))
                << caption.toStdString();
        if (typed) {
            const sales::TSaleLineColumns &c = sales::SaleLineColumns();
            for (int col : {c.OrgPrice, c.Ratio, c.Price, c.Amount})
                *typed << lines->item(row)->number(col);
        }
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("是 自动分解批次"), platform::mrYes);
        p.Click(form, QStringLiteral("保存单据"));
        if (!p.Messages().HasText(QStringLiteral("保存成功！"))) {
            // a line split over the batches is saved again as the split left it
            p.Messages().Clear();
            p.Click(form, QStringLiteral("保存单据"));
        }
        if (!p.Messages().HasText(QStringLiteral("保存成功！")))
            return {};
        p.Messages().Clear();
        return form->DocNo();
    }

    // What the print shows, read without blanks (pdftotext spreads a label and its value apart).
    void ExpectPrinted(const PrintedPages &printed, const QString &templateFile, const QStringList &texts)
    {
        ASSERT_TRUE(printed.printed) << app().MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(QLatin1Char('/') + templateFile))
            << printed.templateFile.toStdString();
        const QString text = Packed(printed.text);
        for (const QString &t : texts)
            EXPECT_TRUE(text.contains(Packed(t))) << t.toStdString() << " missing in\n" << printed.text.toStdString();
        for (const char *internal : {"ResID", "State", "RecNo"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(internal))) << internal;
    }

    QString BatchOf(const QString &saleNo)
    {
        return app().Value(QStringLiteral("SELECT BATCHNO FROM tbSaleDetail WHERE RECNO=?"), {saleNo}).toString();
    }
};

// Sale and return walked through: pick, save (the stock goes out and comes back, the ledger consistent after each
// step), approve, print on each paper; the sale's A4 waits for its approval for a holder of "258-9", the
// three-part paper does not.
TEST_P(SalesProgram, SaleAndReturnFromPickToPrint)
{
    TestProgram &p = app();
    sales::TMatSaleForm *sale = nullptr;
    const QString saleNo = SellRebar(sale);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(saleNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(saleNo.startsWith(Seed::ProPrefix + QStringLiteral("XS"))) << saleNo.toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 6);
    EXPECT_TRUE(p.LedgerConsistent());
    EXPECT_EQ(p.Value(QStringLiteral("SELECT BUYERNAME FROM tbSale WHERE RECNO=?"), {saleNo}).toString(), Seed::Buyer);

    // not approved yet: no A4 paper for this clerk, the three-part one prints
    p.Messages().Clear();
    EXPECT_FALSE(p.Print(sale, QStringLiteral("打印A4")).printed);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据没有审核，不允许打印！")));
    const QStringList saleTexts = {saleNo,
                                   Seed::ProName,
                                   Seed::Buyer,
                                   QStringLiteral("螺纹钢"),
                                   Seed::Rebar,
                                   QStringLiteral("4,400.00"),
                                   QStringLiteral("17,600.00"),
                                   QStringLiteral("壹万柒仟陆佰元整")};
    ExpectPrinted(p.Print(sale, QStringLiteral("打印三联")), QStringLiteral("销售单-三联.xml"),
                  saleTexts +
                      QStringList{QStringLiteral("材料销售单"), Seed::DepotName, QStringLiteral("运杂费：0.00")});
    testenv::ExpectSentAsDeclared(p, sales::SalePrintCodes(TDocModule::Sale).threePart);

    ASSERT_TRUE(Approve(p, sale));
    ExpectPrinted(p.Print(sale, QStringLiteral("打印A4")), QStringLiteral("销售单.xml"),
                  saleTexts + QStringList{QStringLiteral("买家：") + Seed::Buyer, QStringLiteral("钢材外售")});
    testenv::ExpectSentAsDeclared(p, sales::SalePrintCodes(TDocModule::Sale).a4);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                      {saleNo, QStringLiteral("打印报表")})
                  .toInt(),
              2);

    // the buyer brings 1.5 t back into the batch it bought
    auto *back = p.OpenTab<sales::TMatSalesReturnForm>(QStringLiteral("材料销售退货单"));
    ASSERT_NE(back, nullptr);
    const QString batch = BatchOf(saleNo);
    ASSERT_FALSE(batch.isEmpty());
    const QString returnNo =
        Enter(back, QStringLiteral("钢材退回"), QStringLiteral("1.5"),
              {{QStringLiteral("批次编号"), batch}, {QStringLiteral("单价"), QStringLiteral("4400")}});
    ASSERT_FALSE(returnNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(returnNo.startsWith(Seed::ProPrefix + QStringLiteral("XSTH"))) << returnNo.toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 7.5);
    EXPECT_TRUE(p.LedgerConsistent());
    ASSERT_TRUE(Approve(p, back));
    const QStringList returnTexts = {returnNo,
                                     Seed::ProName,
                                     Seed::Buyer,
                                     QStringLiteral("螺纹钢"),
                                     Seed::Rebar,
                                     QStringLiteral("1.5"),
                                     QStringLiteral("6,600.00"),
                                     QStringLiteral("陆仟陆佰元整")};
    ExpectPrinted(p.Print(back, QStringLiteral("打印A4")), QStringLiteral("销售退货单.xml"),
                  returnTexts + QStringList{QStringLiteral("材料销售退货单"), QStringLiteral("买家：") + Seed::Buyer,
                                            QStringLiteral("钢材退回")});
    testenv::ExpectSentAsDeclared(p, sales::SalePrintCodes(TDocModule::SalesReturn).a4);
    ExpectPrinted(p.Print(back, QStringLiteral("打印三联")), QStringLiteral("销售退货单-三联.xml"), returnTexts);
    testenv::ExpectSentAsDeclared(p, sales::SalePrintCodes(TDocModule::SalesReturn).threePart);

    // more than the buyer bought of the batch does not come back
    p.Messages().Clear();
    EXPECT_TRUE(
        Enter(back, QStringLiteral("多退"), QStringLiteral("3"), {{QStringLiteral("批次编号"), batch}}).isEmpty());
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 7.5);
    EXPECT_TRUE(p.LedgerConsistent());
    // the refusal is said, and the clerk keeps the return being entered with its line to correct it
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("退货数量大于库存数量,标记为红色")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(back->EditStatus(), shell::esAdd);
    ASSERT_EQ(back->LineGrid()->count(), 1);
    const document::TDocLineColumns &c = back->DocManager()->LineColumns();
    EXPECT_EQ(back->LineGrid()->item(0)->text(c.ResNo), Seed::Rebar);
    EXPECT_DOUBLE_EQ(back->LineGrid()->item(0)->value(c.Qty).toDouble(), 3);
    EXPECT_EQ(back->LineGrid()->item(0)->text(c.BatchNo), batch);
}

// The figures of a sale line typed through the cell editors in any order: the quantity spread over the batch
// gives the line its batch and the batch's price as its base price, the selling price typed before or after it
// stays, and the ratio follows the price (a typed ratio or amount gives the price); the same figures are saved. The
// base price opens no editor: it stays the batch's whatever is typed over it.
TEST_P(SalesProgram, ASaleLineKeepsItsTypedPriceInAnyOrder)
{
    TestProgram &p = app();
    ReceiveRebar();
    ASSERT_FALSE(HasFatalFailure());
    auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    const QString qty = QStringLiteral("数量"), price = QStringLiteral("单价");
    const QString base = QStringLiteral("原单价");
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> cells;
        QStringList locked; // captions whose cells open no editor
    };
    const Case cases[] = {
        {"price before quantity", {{price, QStringLiteral("4400")}, {qty, QStringLiteral("2")}}, {}},
        {"quantity before price", {{qty, QStringLiteral("2")}, {price, QStringLiteral("4400")}}, {}},
        {"ratio typed", {{qty, QStringLiteral("2")}, {QStringLiteral("调价比例"), QStringLiteral("110")}}, {}},
        {"amount typed", {{qty, QStringLiteral("2")}, {QStringLiteral("金额"), QStringLiteral("8800")}}, {}},
        // the base price is the batch's: typing over it changes nothing, the ratio still reprices the line
        {"base price locked",
         {{qty, QStringLiteral("2")},
          {base, QStringLiteral("5000")},
          {QStringLiteral("调价比例"), QStringLiteral("110")}},
         {base}},
    };
    double left = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<double> typed;
        const QString saleNo = EnterTyped(sale, QString::fromUtf8(c.what), c.cells, &typed, c.locked);
        ASSERT_FALSE(saleNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
        // base price, ratio, price, amount
        EXPECT_EQ(typed, (QList<double>{4000, 110, 4400, 8800}));
        const QVariantList stored =
            p.Rows(QStringLiteral("SELECT ORGPRICE, RATIO, PRICE, QUANTITY FROM tbSaleDetail WHERE RECNO=?"), {saleNo})
                .value(0);
        ASSERT_EQ(stored.size(), 4);
        EXPECT_DOUBLE_EQ(stored[0].toDouble(), 4000);
        EXPECT_DOUBLE_EQ(stored[1].toDouble(), 110);
        EXPECT_DOUBLE_EQ(stored[2].toDouble(), 4400);
        EXPECT_DOUBLE_EQ(stored[3].toDouble(), 2);
        left -= 2;
        EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), left);
        EXPECT_TRUE(p.LedgerConsistent());
    }
}

// One batch of 10 t; a sale of rebar on two lines: 4 t at 4400, then 2 t at 4600 (the batch already stands on the first
// line, so the second gets none as it is typed). The save's split may not put the second line's 2 t into the first
// line (the 4600 would be sold at 4400): it keeps the lines as typed, the second red, and says why; nothing is sold.
TEST_P(SalesProgram, TheSplitNeverSellsALineAtAnotherLinesPrice)
{
    TestProgram &p = app();
    ReceiveRebar();
    ASSERT_FALSE(HasFatalFailure());
    auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(p.Click(sale, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Buyer);
    TestProgram::Press(sale->btnBuy);
    TestProgram::TypeInto(sale->edtName, QStringLiteral("两种售价"));
    platform::TdxTreeList *lines = sale->LineGrid();
    p.Messages().AnswerWhenText(QStringLiteral("单据中已有此材料，是否继续增加"), platform::mrYes);
    for (const auto &[qty, price] : {std::pair{QStringLiteral("4"), QStringLiteral("4400")},
                                     std::pair{QStringLiteral("2"), QStringLiteral("4600")}}) {
        ASSERT_TRUE(p.Pick(sale, Seed::Rebar));
        const int row = lines->count() - 1;
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("数量"), qty, Qt::Key_Tab));
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), price, Qt::Key_Tab));
    }
    ASSERT_EQ(lines->count(), 2);
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("是 自动分解批次"), platform::mrYes);
    p.Click(sale, QStringLiteral("保存单据"));
    if (!p.Messages().HasText(QStringLiteral("保存成功！")))
        p.Click(sale, QStringLiteral("保存单据"));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.MessageTexts().join('|').contains(QStringLiteral("请手动调整")))
        << p.MessageTexts().join('|').toStdString();
    QStringList typed;
    for (int i = 0; i < lines->count(); ++i)
        typed << TestProgram::Cell(lines, i, QStringLiteral("数量")) + QLatin1Char('@') +
                     TestProgram::Cell(lines, i, QStringLiteral("单价"));
    EXPECT_EQ(typed.size(), 2) << typed.join(' ').toStdString();
    for (const QString &price : {QStringLiteral("4400"), QStringLiteral("4600")})
        EXPECT_EQ(typed.filter(price).size(), 1) << typed.join(' ').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSaleDetail")).toInt(), 0);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 10);
    ASSERT_TRUE(p.Click(sale, QStringLiteral("取消单据")));
}

// The sale form's header: a save without a buyer or handler is refused with the form's own words and stays in its
// edit; the return is refused without its buyer under the words of its paper ("请选择供应商！").
TEST_P(SalesProgram, HeaderChecksKeepTheEditOpen)
{
    TestProgram &p = app();
    struct Case {
        const char *tab;
        bool clearHandler;
        const char *message;
    };
    const Case cases[] = {{"材料销售单", false, "请选择买家！"},
                          {"材料销售单", true, "请输入经办人！"},
                          {"材料销售退货单", false, "请选择供应商！"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        auto *form = p.OpenTab<sales::TMatSaleForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        EXPECT_EQ(form->edtOrgRecNo->text(), form->DocNo());
        EXPECT_EQ(form->edtLibNo->text(), Seed::Depot);
        if (c.clearHandler) {
            p.AnswerPicker(Seed::Buyer);
            TestProgram::Press(form->btnBuy);
            TestProgram::TypeInto(form->edtHandled, QString());
        }
        ASSERT_TRUE(p.Pick(form, Seed::Rebar));
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.message))) << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(form->EditStatus(), shell::esAdd);
        EXPECT_EQ(form->LineGrid()->count(), 1);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// The sale's attachments: uploaded below the project's folder "材料销售" and the sale's number, listed in FILELIST,
// refused while the sale is edited; deleted from the list and the store.
TEST_P(SalesProgram, SaleAttachmentsLiveBelowItsNumber)
{
    TestProgram &p = app();
    ReceiveRebar();
    ASSERT_FALSE(HasFatalFailure());
    auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    const QString number = Enter(sale, QStringLiteral("钢材外售"), QStringLiteral("2"));
    ASSERT_FALSE(number.isEmpty()) << p.MessageTexts().join('|').toStdString();
    ASSERT_NE(sale->Attachments(), nullptr);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("送货单.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("delivery note");
    f.close();

    ASSERT_TRUE(p.Click(sale, QStringLiteral("修改单据")));
    p.Messages().Clear();
    p.Click(sale, QStringLiteral("upload"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据保存后，才能上传文件！")));
    ASSERT_TRUE(p.Click(sale, QStringLiteral("取消单据")));
    ASSERT_TRUE(ShowDocument(p, sale, number));

    p.Messages().QueueFile(f.fileName());
    ASSERT_TRUE(p.Click(sale, QStringLiteral("upload")));
    const QString stored = flow::TAttachmentMan::StoreFolder() + Seed::ProNo + QStringLiteral("/材料销售/") + number +
                           QStringLiteral("/送货单.pdf");
    EXPECT_TRUE(QFile::exists(stored)) << stored.toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT FILELIST FROM tbSale WHERE RECNO=?"), {number}).toString(), stored);
    ASSERT_EQ(sale->Attachments()->List()->count(), 1);

    TestProgram::Choose(sale->Attachments()->List(), sale->Attachments()->List()->item(0));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(sale, QStringLiteral("delfile")));
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_TRUE(p.Value(QStringLiteral("SELECT FILELIST FROM tbSale WHERE RECNO=?"), {number}).toString().isEmpty());
    EXPECT_EQ(sale->Attachments()->List()->count(), 0);
}

// A sale took the whole batch (10 t at 4400, bought at 4000). The return's browser lists what the project sold of the
// rebar; picked there, the return line is priced at what the buyer paid and goes back into the sold-out batch and
// its depot, with no batch typed by hand.
TEST_P(SalesProgram, AReturnPickedIsPricedAndBatchedAsItWasSold)
{
    TestProgram &p = app();
    ReceiveRebar();
    ASSERT_FALSE(HasFatalFailure());
    auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    const QString saleNo = Enter(sale, QStringLiteral("钢材外售"), QStringLiteral("10"),
                                 {{QStringLiteral("单价"), QStringLiteral("4400")}});
    ASSERT_FALSE(saleNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);
    const QString batch = BatchOf(saleNo);
    ASSERT_FALSE(batch.isEmpty());

    auto *back = p.OpenTab<sales::TMatSalesReturnForm>(QStringLiteral("材料销售退货单"));
    ASSERT_NE(back, nullptr);
    materials::TResInfoForm *browser = p.Browser(back);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->PaneDocked(materials::TResPaneKind::SalePrice));
    const QString returnNo = Enter(back, QStringLiteral("钢材退回"), QStringLiteral("2"));
    ASSERT_FALSE(returnNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> lines =
        p.Rows(QStringLiteral("SELECT PRICE, BATCHNO, LIBNO FROM tbSaleDetail WHERE RECNO=?"), {returnNo});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0][0].toDouble(), 4400);
    EXPECT_EQ(lines[0][1].toString(), batch);
    EXPECT_EQ(lines[0][2].toString(), Seed::Depot);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTALMONEY FROM tbSale WHERE RECNO=?"), {returnNo}).toDouble(),
                     8800);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 2);
    EXPECT_TRUE(p.LedgerConsistent());
}

// The sale's fees are an amount of the document: the three-part paper prints them for a clerk who sees the amounts
// and leaves them blank for one whose rights hide the amounts ("192-13").
TEST_P(SalesProgram, FeesPrintOnlyForAClerkWhoSeesTheAmounts)
{
    TestProgram &p = app();
    sales::TMatSaleForm *sale = nullptr;
    const QString saleNo = SellRebar(sale);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(saleNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("INSERT INTO tbSaleFee (ID, RECNO, SEQ, FEENAME, QUANTITY, PRICE, "
                                      "TOTAL, MARK) VALUES ('FEE0000000000001', ?, 1, '运费', 1, 365.5, 365.5, 0)"),
                       {saleNo}));
    const QString seeing = p.Builder().User()->Permission;
    const struct {
        QString rights;
        bool shown;
    } cases[] = {{seeing, true}, {seeing + QStringLiteral("192-13;"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        p.SetRights(c.rights);
        const PrintedPages printed = p.Print(sale, QStringLiteral("打印三联"));
        ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
        const QString text = Packed(printed.text);
        EXPECT_TRUE(text.contains(QStringLiteral("运杂费："))) << printed.text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("运杂费：365.50")), c.shown) << printed.text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("365.50")), c.shown) << printed.text.toStdString();
        EXPECT_TRUE(text.contains(saleNo));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace salesprogramtest
