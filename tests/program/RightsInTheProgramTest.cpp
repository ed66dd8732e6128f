// Rights as a new site meets them: the first administrator can work (prices of a stock-in shown and typed, an
// issue's receiver picked without a fingerprint reader); the stock lists show and print prices by one rule; the
// rights editors list every right once, the purchase forms' under their groups.
#include "basedata/organisation/LibManForm.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/RightsForm.h"
#include "basedata/organisation/RightsTree.h"
#include "basedata/organisation/SysUserManForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "shell/AppBuilder.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/out/CollarMatForm.h"
#include "support/ProgramFixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class FirstAdministrator : public ProgramFixture {};

// The first administrator holds no right that takes something away: the stock-in shows its price and amount
// and takes a typed purchase price; the issue's receiver comes from the employee list.
TEST_P(FirstAdministrator, SeesAndTypesPricesAndPicksTheReceiverWithoutAReader)
{
    TestProgram &p = app();
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    platform::TdxTreeList *lines = in->LineGrid();
    for (const char *caption : {"单价", "金额"}) {
        const int c = TestProgram::Column(lines, QString::fromUtf8(caption));
        ASSERT_GE(c, 0) << caption;
        EXPECT_TRUE(lines->column(c)->isVisible()) << caption;
    }
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2")));
    ASSERT_EQ(lines->count(), 1);
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(in->btnSupplier);
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {in->DocNo()}).toDouble(), 3980);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PRICE*QUANTITY FROM tbInLibDetail WHERE INLIBNO=?"), {in->DocNo()}).toDouble(),
        7960);

    auto *issue = p.OpenTab<out::TCollarMatForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    ASSERT_TRUE(p.Click(issue, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Employee);
    TestProgram::Press(issue->btnMatStaff);
    EXPECT_EQ(issue->edtMatStaff->text(), Seed::Employee);
    for (const QString &seen : p.DialogsSeen())
        EXPECT_FALSE(seen.contains(QStringLiteral("指纹"))) << seen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstAdministrator, testenv::AllBackends(), testenv::BackendName);

class StockListRights : public ProgramFixture {
protected:
    // Two tons of rebar bought at 3980 into the project's depot.
    void BuyRebar()
    {
        TestProgram &p = app();
        auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
        ASSERT_TRUE(p.Pick(in, Seed::Rebar));
        ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
        ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(in->btnSupplier);
        ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
        ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    }
    bool Shown(platform::TdxTreeList *grid, const char *name)
    {
        return grid->columnByName(QString::fromLatin1(name))->isVisible();
    }
};

// The stock list's price and amount rights ("库存明细-单价/金额") hide the columns from their holder on the screen
// and in the print alike; a user without them sees and prints both.
TEST_P(StockListRights, WhatTheScreenHidesThePrintLeavesOut)
{
    TestProgram &p = app();
    BuyRebar();
    const struct {
        const char *extra;
        bool prices;
    } cases[] = {{"3703;3704;", false}, {"", true}};
    for (const auto &c : cases) {
        p.SetRights(p.EveryRight() + QString::fromLatin1(c.extra));
        auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Shown(info->tlMatInfo, "tlMatInfoColPrice"), c.prices) << c.extra;
        EXPECT_EQ(Shown(info->tlMatInfo, "tlMatInfoColTotal"), c.prices) << c.extra;
        ASSERT_EQ(info->tlMatInfo->count(), 1) << c.extra;
        const testenv::PrintedPages printed = p.Print(info, QStringLiteral("打印"));
        ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString();
        EXPECT_TRUE(printed.text.contains(QStringLiteral("螺纹钢"))) << printed.text.toStdString();
        EXPECT_EQ(printed.text.contains(QStringLiteral("3980")) || printed.text.contains(QStringLiteral("3,980")),
                  c.prices)
            << c.extra << printed.text.toStdString();
        EXPECT_EQ(printed.text.contains(QStringLiteral("7960")) || printed.text.contains(QStringLiteral("7,960")),
                  c.prices)
            << c.extra << printed.text.toStdString();
    }
}

// Each price or amount right of the two stock windows, held or not: the column it names is hidden from its holder
// and the other stays; the print and the export of the stock list (the only list the two windows print and export)
// leave out what the screen hides there, while the rights of the brand and journal pages hide their own columns and
// leave the stock list's print and export whole.
TEST_P(StockListRights, EachPriceRightOnTheScreenInThePrintAndInTheExport)
{
    TestProgram &p = app();
    BuyRebar();
    const struct {
        const char *code; // empty: none of them held
        const char *tab;
        const char *grid;
        const char *column; // the column the right hides
        bool price;         // the right names the price (else the amount)
        bool stockList;     // the right is of the stock list, which the window prints and exports
    } cases[] = {
        {"3703", "仓库库存信息", "tlMatInfo", "tlMatInfoColPrice", true, true},
        {"3704", "仓库库存信息", "tlMatInfo", "tlMatInfoColTotal", false, true},
        {"3705", "仓库库存信息", "tlResBrand", "tlResBrandColPrice", true, false},
        {"3706", "仓库库存信息", "tlResBrand", "tlResBrandColTotal", false, false},
        {"3707", "仓库库存信息", "tlRunAccount", "tlRunAccountColPrice", true, false},
        {"3708", "仓库库存信息", "tlRunAccount", "tlRunAccountColTotal", false, false},
        {"37103", "工程库存信息", "tlMatInfo", "tlMatInfoColPrice", true, true},
        {"37104", "工程库存信息", "tlMatInfo", "tlMatInfoColTotal", false, true},
        {"", "仓库库存信息", "tlMatInfo", "tlMatInfoColPrice", true, false},
        {"", "工程库存信息", "tlMatInfo", "tlMatInfoColTotal", false, false},
    };
    // the price 3980 and the amount 7960 of the stock list's row
    const auto has = [](const QString &text, const char *plain, const char *grouped) {
        return text.contains(QString::fromLatin1(plain)) || text.contains(QString::fromLatin1(grouped));
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto &c : cases) {
        const bool held = *c.code != 0;
        SCOPED_TRACE(std::string(held ? c.code : "none") + " " + c.tab);
        p.SetRights(p.EveryRight() + (held ? QString::fromLatin1(c.code) + QLatin1Char(';') : QString()));
        auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(info, nullptr);
        // the project's stock (the project form lists the row focused on its left)
        platform::TdxTreeListNode *project = nullptr;
        info->tlLeftList->forEachNode([&project](platform::TdxTreeListNode *node) {
            if (!project && node->text(stockinfo::lcNumber) == Seed::ProNo)
                project = node;
        });
        if (project)
            TestProgram::Choose(info->tlLeftList, project);
        auto *grid = info->findChild<platform::TdxTreeList *>(QString::fromLatin1(c.grid));
        ASSERT_NE(grid, nullptr);
        // the screen: the right's column hidden while held, its partner shown
        const QString partner =
            QString::fromLatin1(c.column).endsWith(QLatin1String("Price"))
                ? QString::fromLatin1(c.column).replace(QLatin1String("Price"), QLatin1String("Total"))
                : QString::fromLatin1(c.column).replace(QLatin1String("Total"), QLatin1String("Price"));
        EXPECT_EQ(Shown(grid, c.column), !held);
        EXPECT_TRUE(grid->columnByName(partner)->isVisible()) << partner.toStdString();
        const bool hidesPrice = held && c.stockList && c.price;
        const bool hidesAmount = held && c.stockList && !c.price;
        // the print of the stock list
        ASSERT_EQ(info->tlMatInfo->count(), 1);
        const testenv::PrintedPages printed = p.Print(info, QStringLiteral("打印"));
        ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString();
        EXPECT_TRUE(printed.text.contains(QStringLiteral("螺纹钢"))) << printed.text.toStdString();
        EXPECT_EQ(has(printed.text, "3980", "3,980"), !hidesPrice) << printed.text.toStdString();
        EXPECT_EQ(has(printed.text, "7960", "7,960"), !hidesAmount) << printed.text.toStdString();
        // its export
        const QString file = dir.filePath(QStringLiteral("库存%1.xlsx").arg(++n));
        p.Messages().QueueFile(file);
        ASSERT_TRUE(p.Click(info, QStringLiteral("导出Excel")));
        platform::sheet::Workbook book;
        QString error;
        ASSERT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
        const platform::sheet::Sheet &s = *book.active();
        bool price = false, amount = false;
        for (int r = 0; r < s.rowCount(); ++r)
            for (int col = 0; col < 64; ++col) {
                const platform::sheet::Cell &cell = s.cell(r, col);
                const bool number = cell.type == platform::sheet::CellType::Number;
                price = price || (number ? cell.number == 3980 : s.text(r, col).startsWith(QStringLiteral("3980")));
                amount = amount || (number ? cell.number == 7960 : s.text(r, col).startsWith(QStringLiteral("7960")));
            }
        EXPECT_EQ(price, !hidesPrice);
        EXPECT_EQ(amount, !hidesAmount);
    }
}

// A clerk whose rights hide the lines' price and amount ticks 自购材料: a saved self-bought stock-in shows the two
// columns again; a bought one saved by the same clerk keeps them hidden.
TEST_P(StockListRights, ASelfBoughtStockInShowsItsPricesAfterTheSave)
{
    TestProgram &p = app();
    QStringList rights = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rights.removeAll(QStringLiteral("259-1"));
    p.SetRights(rights.join(QLatin1Char(';')) + QStringLiteral(";259;2591;"));
    for (const bool selfBought : {true, false}) {
        SCOPED_TRACE(selfBought ? "自购材料" : "bought");
        auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
        if (selfBought)
            TestProgram::Press(in->ckbZGCL);
        ASSERT_TRUE(p.Pick(in, Seed::Rebar));
        ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(in->btnSupplier);
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("单据明细中存在单价为0的材料，是否继续？"), platform::mrYes);
        ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
        ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
        for (const char *caption : {"单价", "金额"}) {
            const int c = TestProgram::Column(in->LineGrid(), QString::fromUtf8(caption));
            ASSERT_GE(c, 0) << caption;
            EXPECT_EQ(in->LineGrid()->column(c)->isVisible(), selfBought) << caption;
        }
    }
}

// A stock-in clerk whose rights hide the price and amount ("材料明细-隐藏单价/隐藏金额") prints a stored stock-in:
// the A4 form, the three-part form and the stored document ("批量") name the material but show no price, no
// amount, no total in figures or words and no amount boxes.
TEST_P(StockListRights, DocumentPrintsWithholdHiddenPricesAndAmounts)
{
    TestProgram &p = app();
    BuyRebar();
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    const QString number = in->DocNo();
    ASSERT_FALSE(number.isEmpty());
    p.SetRights(p.EveryRight() + QStringLiteral("259;2591;"));
    in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    for (const char *caption : {"单价", "金额"}) {
        const int c = TestProgram::Column(in->LineGrid(), QString::fromUtf8(caption));
        ASSERT_GE(c, 0) << caption;
        EXPECT_FALSE(in->LineGrid()->column(c)->isVisible()) << caption;
    }
    ASSERT_EQ(in->DocNo(), number);
    for (const char *command : {"打印A4", "打印三联", "批量"}) {
        const testenv::PrintedPages printed = p.Print(in, QString::fromUtf8(command));
        ASSERT_TRUE(printed.printed) << command << p.DialogsSeen().join('|').toStdString();
        EXPECT_TRUE(printed.text.contains(QStringLiteral("螺纹钢"))) << command << printed.text.toStdString();
        for (const char *value : {"3980", "3,980", "7960", "7,960", "柒仟", "0.00", "零元"})
            EXPECT_FALSE(printed.text.contains(QString::fromUtf8(value))) << command << " shows " << value << "\n"
                                                                          << printed.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockListRights, testenv::AllBackends(), testenv::BackendName);

class RightsEditors : public ProgramFixture {
protected:
    template <class Form>
    Form *Window()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<Form *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
};

// "用户角色管理" lists each right of a form once (the stock-in's 新增 and 复制新增 are one right), says which rights
// restrict, and a new role holds every right but those; "系统用户管理" names its role list once.
TEST_P(RightsEditors, ListEachRightOnceAndNewRolesHoldNoRestrictions)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("用户角色")));
    auto *editor = Window<organisation::TRightsForm>();
    ASSERT_NE(editor, nullptr);
    platform::TdxTreeListNode *stockIn = nullptr;
    for (int i = 0; i < editor->tlRights->count(); ++i)
        if (editor->tlRights->item(i)->text(organisation::rtcName) == QStringLiteral("材料入库"))
            stockIn = editor->tlRights->item(i);
    ASSERT_NE(stockIn, nullptr);
    QHash<QString, int> rows;
    QHash<QString, QString> names, notes;
    for (int i = 0; i < stockIn->count(); ++i) {
        const QString code = stockIn->item(i)->text(organisation::rtcCode);
        ++rows[code];
        names[code] = stockIn->item(i)->text(organisation::rtcName);
        notes[code] = stockIn->item(i)->text(organisation::rtcDescription);
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(names.value(QStringLiteral("251")), QStringLiteral("新增/复制新增"));
    EXPECT_EQ(names.value(QStringLiteral("256")), QStringLiteral("打印"));
    EXPECT_FALSE(notes.value(QStringLiteral("259")).isEmpty());
    EXPECT_FALSE(notes.value(QStringLiteral("2594")).isEmpty());
    EXPECT_TRUE(notes.value(QStringLiteral("253")).isEmpty());

    p.AnswerNext<organisation::TUserTypeForm>([](organisation::TUserTypeForm &d) {
        TestProgram::TypeInto(d.edtName, QStringLiteral("仓管员"));
        TestProgram::Press(d.btnOk);
    });
    TestProgram::Choose(editor->btnAdd);
    const QString rights =
        p.Value(QStringLiteral("SELECT COMPETENCE FROM tbUserType WHERE NAME=?"), {QStringLiteral("仓管员")})
            .toString();
    for (const char *code : {"251", "253", "3701", "2592"})
        EXPECT_TRUE(organisation::IsRightHeld(rights, QString::fromLatin1(code))) << code;
    for (const char *code : {"259", "2591", "259-1", "2594", "278", "279-1", "3703", "3704"})
        EXPECT_FALSE(organisation::IsRightHeld(rights, QString::fromLatin1(code))) << code;
    editor->close();

    ASSERT_TRUE(p.RunMain(QStringLiteral("系统用户")));
    auto *users = Window<organisation::TSysUserManForm>();
    ASSERT_NE(users, nullptr);
    QStringList captions;
    for (int b = 0; b < users->tlUserTypeList->bandCount(); ++b)
        captions << users->tlUserTypeList->band(b)->caption();
    for (int c = 0; c < users->tlUserTypeList->columnCount(); ++c)
        captions << users->tlUserTypeList->column(c)->caption();
    EXPECT_EQ(captions.count(QStringLiteral("系统用户类型")), 1) << captions.join('|').toStdString();
    users->close();
}

// The windows of the users and the roles stay on top of the program; the dialogs they open ("用户信息",
// "角色信息") open over them (their window's own dialogs), never hidden under them.
TEST_P(RightsEditors, DialogsOfTheUsersAndRolesWindowsOpenAboveThem)
{
    TestProgram &p = app();
    const struct {
        const char *command, *window, *click;
        const char *dialog;
        const char *focus; // the row focused first (a user to change)
    } cases[] = {
        {"系统用户", "系统用户管理", "btnUpdate", organisation::TUserInfoForm::staticMetaObject.className(), "admin"},
        {"用户角色", "用户角色管理", "btnAdd", organisation::TUserTypeForm::staticMetaObject.className(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(p.RunMain(QString::fromUtf8(c.command)));
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QString::fromUtf8(c.window))
                window = w;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        if (c.focus) {
            auto *users = window->findChild<platform::TdxTreeListView *>(QStringLiteral("tlSysUserList"));
            ASSERT_NE(users, nullptr);
            ASSERT_TRUE(TestProgram::ClickRow(users, QString::fromUtf8(c.focus)));
        }
        // above that window: its transient parent, or kept on top itself (opened after it)
        bool above = false;
        p.QueueDialog(QString::fromLatin1(c.dialog), [&](QDialog &d) {
            const bool owned = d.windowHandle() && d.windowHandle()->transientParent() == window->windowHandle();
            above = owned || d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            d.reject();
        });
        ASSERT_TRUE(p.Click(window, QString::fromLatin1(c.click)));
        EXPECT_TRUE(above) << c.dialog << " opens under " << c.window;
        window->close();
    }
}

// The row of a right anywhere in the rights tree (nullptr when none).
platform::TdxTreeListNode *RightRow(platform::TdxTreeListNode *parent, platform::TdxTreeList *tree, const QString &code)
{
    const int count = parent ? parent->count() : tree->count();
    for (int i = 0; i < count; ++i) {
        platform::TdxTreeListNode *node = parent ? parent->item(i) : tree->item(i);
        if (node->text(organisation::rtcCode) == code)
            return node;
        if (platform::TdxTreeListNode *found = RightRow(node, tree, code))
            return found;
    }
    return nullptr;
}

// The rights editor lists every right of the purchase documents' forms under the form's group, the batch prints
// ("批量打印") of the budget plan and the requisition among them, and the direct in-out's upstream checks.
TEST_P(RightsEditors, ListThePurchaseFormsRightsUnderTheirGroups)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("用户角色")));
    auto *editor = Window<organisation::TRightsForm>();
    ASSERT_NE(editor, nullptr);
    const struct {
        const char *group, *name;
        const char *codes;
    } forms[] = {
        {"210", "材料预算计划", "211 212 213 214 215 215-1 216 2161 217 217-1 217-4 217-5 217-2 217-3 218 219 219-1"},
        {"220", "申请采购", "221 222 223 224 225 225-1 226 2261 227 227-1 227-2 227-3 227-4"},
        {"230", "材料采购计划",
         "231 232 233 234 235 236 2361 237 237-1 237-2 237-3 237-4 237-5 237-6 237-7 238 239 239-4"},
        {"240", "材料采购合同",
         "241 242 243 244 245 246 2461 247 247-1 247-2 247-3 247-4 247-5 247-6 247-7 248 249 249-4"},
        // the direct in-out's upstream checks: without them in the editor no user could be given them
        {"310", "直进直出单",
         "311 312 313 314 316 316-1 317 317-1 318 318-1 318-2 318-3 318-4 318-5 318-6 318-7 318-8 318-9 319 3191 3192"},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        platform::TdxTreeListNode *group = RightRow(nullptr, editor->tlRights, QString::fromLatin1(f.group));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->text(organisation::rtcName), QString::fromUtf8(f.name));
        for (const QString &code : QString::fromLatin1(f.codes).split(QLatin1Char(' '))) {
            platform::TdxTreeListNode *row = RightRow(group, editor->tlRights, code);
            EXPECT_NE(row, nullptr) << code.toStdString();
        }
    }
    for (const char *code : {"215-1", "225-1"}) {
        platform::TdxTreeListNode *row = RightRow(nullptr, editor->tlRights, QString::fromLatin1(code));
        ASSERT_NE(row, nullptr) << code;
        EXPECT_EQ(row->text(organisation::rtcName), QStringLiteral("批量打印")) << code;
    }
    editor->close();
}

// Rights as an administrator hands them out: a role made in "用户角色" with two rights taken off its tick list,
// a user of that role made in "系统用户"; logged in, that user misses the main window's "材料库" and meets the
// depot window's 新增 disabled while its 修改 works.
TEST_P(RightsEditors, ARoleTickedInTheEditorGuardsTheUsersMadeInIt)
{
    TestProgram &p = app();
    const QString role = QStringLiteral("仓管员");
    ASSERT_TRUE(p.RunMain(QStringLiteral("用户角色")));
    auto *editor = Window<organisation::TRightsForm>();
    ASSERT_NE(editor, nullptr);
    p.AnswerNext<organisation::TUserTypeForm>([&](organisation::TUserTypeForm &d) {
        TestProgram::TypeInto(d.edtName, role);
        TestProgram::Press(d.btnOk);
    });
    ASSERT_TRUE(p.Click(editor, QStringLiteral("btnAdd")));
    ASSERT_TRUE(TestProgram::ClickRow(editor->tlUserTypeListView, role));
    for (const char *code : {"153", "481"}) {
        platform::TdxTreeListNode *row = RightRow(nullptr, editor->tlRights, QString::fromLatin1(code));
        ASSERT_NE(row, nullptr) << code;
        QAbstractItemModel *model = editor->tlRights->itemModel();
        ASSERT_TRUE(
            model->setData(editor->tlRights->indexOf(row, organisation::rtcCheck), Qt::Unchecked, Qt::CheckStateRole))
            << code;
    }
    TestProgram::Press(editor->btnSaveRights);
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    editor->close();

    ASSERT_TRUE(p.RunMain(QStringLiteral("系统用户")));
    auto *users = Window<organisation::TSysUserManForm>();
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(users->tlUserTypeListView, role));
    p.AnswerNext<organisation::TUserInfoForm>([&](organisation::TUserInfoForm &d) {
        TestProgram::TypeInto(d.edtAccount, QStringLiteral("cg01"));
        TestProgram::TypeInto(d.edtPassword, TestProgram::UserPassword());
        TestProgram::TypeInto(d.edtUserName, QStringLiteral("孙七"));
        TestProgram::Choose(d.cbUserType, role);
        TestProgram::Press(d.btnOk);
    });
    ASSERT_TRUE(p.Click(users, QStringLiteral("btnAdd")));
    users->close();
    const QString held =
        p.Value(QStringLiteral("SELECT PERMISSION FROM tbSysUser WHERE SYSUSERID=?"), {QStringLiteral("cg01")})
            .toString();
    ASSERT_FALSE(held.isEmpty()) << p.MessageTexts().join('|').toStdString();

    ASSERT_TRUE(p.LogInAs(QStringLiteral("cg01")));
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnMatMan2")), testenv::CommandState::Hidden);
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnSuppliersMan2")), testenv::CommandState::Enabled);
    bool shown = false;
    p.AnswerNext<organisation::TLibManForm>([&](organisation::TLibManForm &depots) {
        shown = true;
        EXPECT_EQ(p.FormCommand(&depots, QStringLiteral("tbxtmLibAdd")), testenv::CommandState::Disabled);
        EXPECT_EQ(p.FormCommand(&depots, QStringLiteral("tbxtmLibUpdate")), testenv::CommandState::Enabled);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("打开仓库")));
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Backends, RightsEditors, testenv::AllBackends(), testenv::BackendName);

// A clerk logged in at the program's start, of a role without the material library and the stock-in's deletion
// and approval, that hides the prices and amounts of the stock documents and the stock list: the main window and
// every form are built under that role, never under the administrator's.
class ClerkAtTheStart : public ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.rights = [](const QString &every) -> QString {
            QStringList held = every.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const char *code : {"153", "254", "257"})
                held.removeAll(QString::fromLatin1(code));
            for (const char *code : {"259", "2591", "278", "279", "319", "3191", "328", "329", "3703", "3704"})
                held << QString::fromLatin1(code);
            return held.join(QLatin1Char(';')) + QLatin1Char(';');
        };
        return options;
    }
};

TEST_P(ClerkAtTheStart, TheWindowsComeUpAsTheRoleAllows)
{
    TestProgram &p = app();
    ASSERT_NE(p.Builder().User(), nullptr);
    EXPECT_EQ(p.Builder().User()->SysUserID, QStringLiteral("clerk"));
    EXPECT_EQ(p.Builder().OperatorName(), QStringLiteral("张三"));
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnMatMan2")), testenv::CommandState::Hidden);
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnSuppliersMan2")), testenv::CommandState::Enabled);

    // the documents' lines without price and amount
    for (const char *tab : {"材料入库", "领料出库", "直进直出", "材料损耗"}) {
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(tab));
        ASSERT_NE(form, nullptr) << tab;
        for (const char *caption : {"单价", "金额"}) {
            const int c = TestProgram::Column(form->LineGrid(), QString::fromUtf8(caption));
            ASSERT_GE(c, 0) << tab << " " << caption;
            EXPECT_FALSE(form->LineGrid()->column(c)->isVisible()) << tab << " shows " << caption;
        }
    }
    // a stock-in the clerk enters; shown stored, it offers what the role allows: no deletion, no approval
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(in->btnSupplier);
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const struct {
        const char *command;
        testenv::CommandState state;
    } commands[] = {{"新增单据", testenv::CommandState::Enabled},
                    {"修改单据", testenv::CommandState::Enabled},
                    {"删除单据", testenv::CommandState::Disabled},
                    {"审核", testenv::CommandState::Hidden}};
    for (const auto &c : commands)
        EXPECT_EQ(p.FormCommand(in, QString::fromUtf8(c.command)), c.state)
            << c.command << " is " << testenv::CommandStateName(p.FormCommand(in, QString::fromUtf8(c.command)));

    // the stock list shows it without its price and amount, on the screen and on paper
    const double price =
        p.Value(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {in->DocNo()}).toDouble();
    ASSERT_GT(price, 0);
    auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->tlMatInfo->columnByName(QStringLiteral("tlMatInfoColPrice"))->isVisible());
    EXPECT_FALSE(info->tlMatInfo->columnByName(QStringLiteral("tlMatInfoColTotal"))->isVisible());
    ASSERT_EQ(info->tlMatInfo->count(), 1);
    const testenv::PrintedPages printed = p.Print(info, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("螺纹钢"))) << printed.text.toStdString();
    for (const double value : {price, price * 2})
        for (const QString &shown : {QString::number(value, 'f', 0), QLocale(QLocale::English).toString(value, 'f', 0)})
            EXPECT_FALSE(printed.text.contains(shown)) << shown.toStdString() << "\n" << printed.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClerkAtTheStart, testenv::AllBackends(), testenv::BackendName);

} // namespace
