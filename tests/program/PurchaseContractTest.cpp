// The purchase contract (材料采购合同) as a buyer uses it in the running program: the tab opened from the main
// window's 采购合同, 新增单据, the supplier picked, a material double-clicked in the docked browser and its
// quantity and price typed, lines imported from Excel (a row already on the contract is skipped), the contract's
// text typed on its page, 保存单据, 审核, and the three prints (打印A4, 打印三联, 合同打印) into PDFs whose text
// shows the contract with the supplier's bank data; then the rules a contract keeps: what a save refuses and
// asks, a contract in approval neither altered nor deleted (also when another client sent it meanwhile), the
// approval commands and the price columns following their rights, the footer, repeated materials, and the
// stock-in's 采购合同 button that picks a contract of the project.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/ImportPlanResFrm.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchaseContractMan.h"
#include "shell/DocumentMan.h"
#include "stock/in/MatStorageFrm.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SmallDialogs.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace senvara;
using namespace programtest;

namespace purchasecontracttest {

const QString kTab = QStringLiteral("材料采购合同");

class PurchaseContract : public testenv::ProgramFixture {
protected:
    // Every right but those named, and the ones added.
    QString RightsWithout(const QStringList &removed, const QString &added = {})
    {
        return app().EveryRightBut(removed, added);
    }
    purchase::TPurchaseContractForm *Open() { return app().OpenTab<purchase::TPurchaseContractForm>(kTab); }
    int Row(platform::TdxTreeList *lines, const QString &resNo) { return TestProgram::LineOfMaterial(lines, resNo); }
    // The supplier chosen in its picker.
    void PickSupplier(purchase::TPurchaseContractForm *form, const QString &supplier)
    {
        app().AnswerPicker(supplier);
        TestProgram::Press(form->btnSupplier);
    }
    // 新增单据, the name typed, the supplier picked (when given), one line of the material with quantity and price.
    bool StartContract(purchase::TPurchaseContractForm *form, const QString &resNo, const QString &quantity,
                       const QString &price, const QString &supplier = TestProgram::Seed::Supplier)
    {
        TestProgram &p = app();
        if (!p.Click(form, QStringLiteral("新增单据")))
            return false;
        TestProgram::TypeInto(form->edtRecName, QStringLiteral("钢材采购合同"));
        if (!supplier.isEmpty())
            PickSupplier(form, supplier);
        if (!p.Pick(form, resNo))
            return false;
        const int row = Row(form->LineGrid(), resNo);
        return row >= 0 && p.TypeCell(form->LineGrid(), row, QStringLiteral("数量"), quantity) &&
               p.TypeCell(form->LineGrid(), row, QStringLiteral("单价"), price, Qt::Key_Tab);
    }
    // 保存单据; the messages the save gave.
    QStringList Save(purchase::TPurchaseContractForm *form)
    {
        return app().ClickMessages(form, QStringLiteral("保存单据"));
    }
    QString SavedContract(const QString &resNo, const QString &quantity, const QString &price)
    {
        purchase::TPurchaseContractForm *form = Open();
        if (!form || !StartContract(form, resNo, quantity, price))
            return QString();
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
        return form->DocNo();
    }
    int Stored(const QString &number)
    {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM tbPurchaseContract WHERE CONTRACTNO=?"), {number})
            .toInt();
    }
};

TEST_P(PurchaseContract, FromTheMainWindowThroughExcelApprovalAndPrints)
{
    TestProgram &p = app();
    // the supplier's bank data, an account written with blanks
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("UPDATE tbSuppliers SET BANKNAME=?, BANKNO=?, TAXNO=?, FAXNUM=? WHERE COMPANYNAME=?"),
        {QStringLiteral("工商银行城东支行"), QStringLiteral("6222 0210 0101"), QStringLiteral("91320100MA1X"),
         QStringLiteral("025-86001234"), Seed::Supplier}));
    ASSERT_TRUE(p.RunMain(QStringLiteral("采购合同")));
    auto *form = qobject_cast<purchase::TPurchaseContractForm *>(p.TabForm(kTab));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StartContract(form, Seed::Rebar, QStringLiteral("12.5"), QStringLiteral("3980")));
    // the number: project prefix + CG + HT + the date + serial; the paper number starts as the contract's own
    const QString number = form->DocNo();
    EXPECT_TRUE(number.startsWith(Seed::ProPrefix + QStringLiteral("CGHT") + testenv::DatabaseDayStamp(&p.Db())))
        << number.toStdString();
    EXPECT_EQ(form->edtOrgRecNo->text(), number);
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    EXPECT_FALSE(form->edtHandled->text().isEmpty()); // the buyer is the handler of a new contract
    platform::TdxTreeList *lines = form->LineGrid();
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("金额")).toDouble(), 49750);

    // a sheet: the rebar again (skipped: on the contract already), the round bar twice (the second skipped)
    QTemporaryDir dir;
    const auto sheetRow = [](const QString &resNo, const char *name, const char *spec, double qty, double price) {
        return QVariantList{resNo,
                            QString::fromUtf8(name),
                            QString::fromUtf8(spec),
                            QStringLiteral("吨"),
                            QString(),
                            QString(),
                            QString(),
                            qty,
                            price,
                            QString()};
    };
    testenv::AnswerExcelImport(p, testenv::WriteLineSheet(dir.filePath(QStringLiteral("合同.xlsx")),
                                                          {sheetRow(Seed::Rebar, "螺纹钢", "HRB400 Φ12", 7, 1),
                                                           sheetRow(Seed::RoundBar, "圆钢", "HPB300 Φ8", 2, 10),
                                                           sheetRow(Seed::RoundBar, "圆钢", "HPB300 Φ8", 3, 20)}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    ASSERT_EQ(lines->count(), 2);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("数量")).toDouble(), 12.5);
    const int round = Row(lines, Seed::RoundBar);
    ASSERT_GE(round, 0);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, round, QStringLiteral("数量")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, round, QStringLiteral("金额")).toDouble(), 20);

    // the contract's text on its page, several lines kept exactly
    const QString content = QStringLiteral("一、交货地点：一号楼工地\n二、付款方式：到货验收后三十日内付清");
    TestProgram::Choose(form->Pages(), form->mmoContent);
    TestProgram::TypeInto(form->mmoContent, content);
    const QDate arrival = QDate::currentDate().addDays(10);
    TestProgram::PickDate(form->dtpContractDate, arrival);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    const auto stored = p.Rows(QStringLiteral("SELECT PRONO, SUPPLIERID, SUPPLIERNAME, CONTENT, CONTRACTDATE, "
                                              "CONTRACTORGNO, ARRIVALREMIND, AUDITSTATUS FROM tbPurchaseContract "
                                              "WHERE CONTRACTNO=?"),
                               {number});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), Seed::ProNo);
    EXPECT_EQ(stored[0][1].toString(), p.SupplierId(Seed::Supplier));
    EXPECT_EQ(stored[0][2].toString(), Seed::Supplier);
    EXPECT_EQ(stored[0][3].toString(), content);
    EXPECT_EQ(stored[0][4].toDateTime().date(), arrival);
    EXPECT_EQ(stored[0][5].toString(), number);
    EXPECT_EQ(stored[0][6].toInt(), 0); // no command of the contract sets the reminder
    EXPECT_EQ(stored[0][7].toInt(), 0);
    const auto storedLines =
        p.Rows(QStringLiteral(
                   "SELECT RESID, QUANTITY, PRICE, SEQ FROM tbPurchaseContractDetail WHERE CONTRACTNO=? ORDER BY SEQ"),
               {number});
    ASSERT_EQ(storedLines.size(), 2);
    EXPECT_EQ(storedLines[0][0].toString(), p.MaterialId(Seed::Rebar));
    EXPECT_DOUBLE_EQ(storedLines[0][1].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(storedLines[0][2].toDouble(), 3980);
    EXPECT_EQ(storedLines[1][3].toInt(), 2);
    // a contract moves no stock
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);

    // shown again: the header and the text as saved
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_EQ(form->mmoContent->toPlainText(), content);
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);

    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbPurchaseContract WHERE CONTRACTNO=?"), {number}).toInt(), 2);
    // an approved contract is neither altered nor deleted
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);

    struct PrintCase {
        const char *command, *layout, *log;
        bool bank, text;
    };
    const PrintCase prints[] = {
        {"打印A4", "采购合同表.xml", "打印报表", true, false},
        {"打印三联", "采购合同表-三联.xml", "打印报表", false, false},
        {"合同打印", "采购合同表-合同.xml", "打印合同", true, true},
    };
    for (const PrintCase &c : prints) {
        SCOPED_TRACE(c.command);
        const int logs =
            p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=? AND OPTYPE=?"),
                    {number, QString::fromUtf8(c.log), QStringLiteral("采购合同")})
                .toInt();
        const testenv::PrintedPages printed = p.Print(form, QString::fromUtf8(c.command));
        ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(QString::fromUtf8(c.layout))) << printed.templateFile.toStdString();
        QStringList expected = {number,
                                QStringLiteral("螺纹钢"),
                                QStringLiteral("12.5"),
                                QStringLiteral("圆钢"),
                                QStringLiteral("49,770.00"),
                                Seed::Supplier,
                                Seed::ProName};
        if (c.bank)
            expected << QStringLiteral("工商银行城东支行") << QStringLiteral("0210") << QStringLiteral("91320100MA1X");
        if (c.text)
            expected << QStringLiteral("交货地点：一号楼工地") << QStringLiteral("025-86001234");
        for (const QString &text : expected)
            EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << " not in " << printed.text.toStdString();
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=? AND OPTYPE=?"),
                          {number, QString::fromUtf8(c.log), QStringLiteral("采购合同")})
                      .toInt(),
                  logs + 1);
    }
}

// What a save refuses of the header: a contract without its name or its supplier; every refusal keeps the edit
// with its lines, and nothing is stored (the line rules every purchase document keeps alike are tested over the
// four in PurchaseDocRulesTest).
TEST_P(PurchaseContract, ASaveRefusesWhatIsMissingAndKeepsTheEdit)
{
    TestProgram &p = app();
    struct Case {
        const char *name, *supplier, *quantity, *price, *rights;
        const char *said; // the refusal or question answered No, or "保存成功！"
    };
    const Case cases[] = {
        {"", "华东建材有限公司", "3", "10", "", "请输入合同名称！"},
        {"钢材", "", "3", "10", "", "请选择供应商！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.supplier) + " " + c.quantity + " " + c.price + " " + c.rights);
        p.SetRights(RightsWithout({QStringLiteral("247-6")}, QString::fromUtf8(c.rights)));
        purchase::TPurchaseContractForm *form = Open();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(StartContract(form, Seed::Cement, QString::fromUtf8(c.quantity), QString::fromUtf8(c.price),
                                  QString::fromUtf8(c.supplier)));
        TestProgram::TypeInto(form->edtRecName, QString::fromUtf8(c.name));
        if (QString::fromUtf8(c.quantity) == QStringLiteral("0"))
            p.Messages().QueueButton(platform::mrNo);
        const QString number = form->DocNo();
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.join('|').toStdString();
        const bool saved = QString::fromUtf8(c.said) == QStringLiteral("保存成功！");
        EXPECT_EQ(said.contains(QStringLiteral("保存成功！")), saved);
        EXPECT_EQ(Stored(number), saved ? 1 : 0);
        if (!saved) {
            // the edit stays with its line, and is given up
            EXPECT_NE(form->EditStatus(), shell::esNone);
            EXPECT_EQ(Row(form->LineGrid(), Seed::Cement), 0);
            ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        }
    }
}

// A contract in approval is neither altered nor deleted, also when another client sent it after this one showed
// it: the refusal comes from the stored state inside the command, and the contract stays in the list and the
// database. After 反审核 it may be altered again.
TEST_P(PurchaseContract, AContractInApprovalStaysUntilItIsTakenBack)
{
    TestProgram &p = app();
    const QString number = SavedContract(Seed::Rebar, QStringLiteral("4"), QStringLiteral("3900"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<purchase::TPurchaseContractForm *>(p.TabForm(kTab));
    ASSERT_TRUE(ShowDocument(p, form, number));
    // another client sends it for approval meanwhile
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbPurchaseContract SET AUDITSTATUS=1 WHERE CONTRACTNO=?"), {number}));
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
    p.Messages().Clear();
    p.Click(form, QStringLiteral("删除单据"));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("删除成功"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Stored(number), 1);
    EXPECT_GE(testenv::RowWithText(form->DocumentGrid(), QStringLiteral("合同单号"), number), 0);
    // and an alter that started before is refused by the manager
    document::TDocModuleMan *man = form->DocManager();
    man->SetEditStatus(shell::esAlter);
    EXPECT_EQ(man->Save(shell::esAlter).text, QStringLiteral("单据参与审核不能修改！"));
    man->SetEditStatus(shell::esNone);

    // shown again in approval: 修改 and 删除 are off; 反审核 takes it back and both are on again
    ASSERT_TRUE(p.Click(form, QStringLiteral("refresh")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);
    p.Messages().AnswerWhenText(QStringLiteral("确定反审核？"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("反审核")));
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbPurchaseContract WHERE CONTRACTNO=?"), {number}).toInt(), 0);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Enabled);
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(
        p.TypeCell(form->LineGrid(), Row(form->LineGrid(), Seed::Rebar), QStringLiteral("数量"), QStringLiteral("5")));
    EXPECT_TRUE(Save(form).contains(QStringLiteral("保存成功！")));
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT QUANTITY FROM tbPurchaseContractDetail WHERE CONTRACTNO=?"), {number})
            .toDouble(),
        5);
}

// 审核 and 反审核 are shown to the holders of their own rights, each by its whole code; the price and amount
// columns are hidden from the holders of "248" / "249".
TEST_P(PurchaseContract, TheApprovalCommandsAndColumnsFollowTheirRights)
{
    TestProgram &p = app();
    const QStringList withheld = {QStringLiteral("246"), QStringLiteral("2461"), QStringLiteral("248"),
                                  QStringLiteral("249")};
    struct Case {
        const char *held;
        bool audit, unaudit, price, amount;
    };
    const Case cases[] = {
        {"246;2461;", true, true, true, true},
        {"2461;", false, true, true, true},
        {"24610;2460;", false, false, true, true}, // longer codes hold nothing here
        {"248;249;", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        p.SetRights(RightsWithout(withheld, QString::fromLatin1(c.held)));
        purchase::TPurchaseContractForm *form = Open();
        ASSERT_NE(form, nullptr);
        const auto shown = [&](const char *caption) {
            const testenv::CommandState s = p.FormCommand(form, QString::fromUtf8(caption));
            return s != testenv::CommandState::Hidden && s != testenv::CommandState::Missing;
        };
        EXPECT_EQ(shown("审核"), c.audit);
        EXPECT_EQ(shown("反审核"), c.unaudit);
        platform::TdxTreeList *lines = form->LineGrid();
        const auto visible = [&](const char *caption) {
            return lines->column(TestProgram::Column(lines, QString::fromUtf8(caption)))->isVisible();
        };
        EXPECT_EQ(visible("单价"), c.price);
        EXPECT_EQ(visible("金额"), c.amount);
    }
}

// The footer sums quantities and amounts and shows nothing under the unit price (a sum of prices means nothing);
// a material picked again is refused without "247-7" and added as a line of its own with it.
TEST_P(PurchaseContract, TheFooterAndRepeatedMaterials)
{
    TestProgram &p = app();
    for (const auto &[held, linesAfter] : {std::pair{QStringLiteral(""), 2}, {QStringLiteral("247-7;"), 3}}) {
        SCOPED_TRACE(held.toStdString());
        p.SetRights(RightsWithout({QStringLiteral("247-7")}, held));
        purchase::TPurchaseContractForm *form = Open();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(StartContract(form, Seed::Rebar, QStringLiteral("2"), QStringLiteral("10")));
        ASSERT_TRUE(p.Pick(form, Seed::Cement));
        platform::TdxTreeList *lines = form->LineGrid();
        ASSERT_TRUE(p.TypeCell(lines, Row(lines, Seed::Cement), QStringLiteral("数量"), QStringLiteral("3")));
        ASSERT_TRUE(
            p.TypeCell(lines, Row(lines, Seed::Cement), QStringLiteral("单价"), QStringLiteral("20"), Qt::Key_Tab));
        const auto footer = [&](const char *caption, QString &text) {
            bool exists = false;
            const int column = TestProgram::Column(lines, QString::fromUtf8(caption));
            lines->OnIsExistFooterCell(lines, column, exists);
            if (exists)
                lines->OnGetFooterCellText(lines, column, text);
            return exists;
        };
        QString quantity, price, amount;
        EXPECT_FALSE(footer("单价", price));
        ASSERT_TRUE(footer("数量", quantity));
        ASSERT_TRUE(footer("金额", amount));
        EXPECT_DOUBLE_EQ(quantity.toDouble(), 5);
        EXPECT_DOUBLE_EQ(amount.toDouble(), 80);

        p.Messages().Clear();
        p.Pick(form, Seed::Rebar);
        EXPECT_EQ(p.Messages().HasText(QStringLiteral("单据中已有此材料!")), held.isEmpty());
        EXPECT_EQ(lines->count(), linesAfter);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// The stock-in's 采购合同 button lists the project's contracts (newest first) and puts the chosen number into the
// header; cancelled, the field keeps what it had. The supplier's bank data are found by identifier, else by name.
TEST_P(PurchaseContract, AStockInNamesAContractOfTheProject)
{
    TestProgram &p = app();
    const QString older = SavedContract(Seed::Rebar, QStringLiteral("1"), QStringLiteral("1"));
    const QString newer = SavedContract(Seed::Cement, QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_FALSE(older.isEmpty() || newer.isEmpty());
    auto *stockIn = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(stockIn, nullptr);
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("新增单据")));
    ASSERT_TRUE(stockIn->btnContractNo->isVisible() && stockIn->btnContractNo->isEnabled());
    // the import-lines picker, modal on its contract page
    QStringList listed;
    QString title;
    p.AnswerNext<QDialog>([&](QDialog &dlg) {
        title = dlg.windowTitle();
        auto *picker = dlg.findChild<purchase::TImportPlanResForm *>();
        ASSERT_NE(picker, nullptr);
        platform::TdxTreeList *contracts = picker->ListGrid(purchase::TImportPage::Contract);
        for (int i = 0; i < contracts->count(); ++i)
            listed << contracts->item(i)->text(purchase::idcNo);
        EXPECT_TRUE(TestProgram::DoubleClickRow(picker->ListView(purchase::TImportPage::Contract), older));
    });
    TestProgram::Press(stockIn->btnContractNo);
    EXPECT_EQ(title, QStringLiteral("导入采购合同材料"));
    EXPECT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.value(1), older);
    EXPECT_EQ(stockIn->edtContractNo->text(), older);
    p.AnswerNext<QDialog>(
        [](QDialog &dlg) { TestProgram::Press(dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))); });
    TestProgram::Press(stockIn->btnContractNo);
    EXPECT_EQ(stockIn->edtContractNo->text(), older);

    // the bank data: by identifier, by name, and nothing to look for
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSuppliers SET BANKNO=? WHERE COMPANYNAME=?"),
                               {QStringLiteral("1 2"), Seed::OtherSupplier}));
    shell::TDocumentMan &ws = p.Workspace();
    QString bankNo, bankName, taxNo, fax;
    EXPECT_TRUE(ws.GetSupplierBankInfo(p.SupplierId(Seed::OtherSupplier), QString(), bankNo, bankName, taxNo, fax));
    EXPECT_EQ(bankNo, QStringLiteral("1　2"));
    bankNo.clear();
    EXPECT_TRUE(ws.GetSupplierBankInfo(QString(), Seed::OtherSupplier, bankNo, bankName, taxNo, fax));
    EXPECT_EQ(bankNo, QStringLiteral("1　2"));
    bankNo = QStringLiteral("a b");
    EXPECT_FALSE(ws.GetSupplierBankInfo(QStringLiteral("  "), QString(), bankNo, bankName, taxNo, fax));
    EXPECT_EQ(bankNo, QStringLiteral("a　b"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseContract, testenv::AllBackends(), testenv::BackendName);

} // namespace purchasecontracttest
