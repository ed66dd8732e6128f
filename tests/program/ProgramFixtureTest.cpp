// The program fixture lets a test do only what a user can do: a window a modal dialog blocks takes no command, click
// or key; a dialog no answer takes and an answer no dialog takes fail the test; a command on no toolbar, menu or
// button is refused; a press, a date pick, a choice or typing on a widget the user cannot use (hidden, disabled,
// behind a modal dialog) is refused; a pick finds what the browser lists now, not what a refresh would list.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/MainForm.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest-spi.h>

using namespace senvara;
using testenv::CommandState;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class StrictFixture : public testenv::ProgramFixture {
protected:
    stockin::TMatStorageForm *StockIn() { return app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库")); }
};

// While "材料管理" is up (modal, as the main window opens it), the stock-in behind it takes no command, no click and
// no key, and the main window runs no command; the library itself takes them. Closed, it gives the input back.
TEST_P(StrictFixture, AWindowAModalDialogBlocksTakesNoInput)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    QWidget *lines = p.ViewOf(in->LineGrid())->treeView()->viewport();
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
        shown = true;
        EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("新增单据")), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(QTest::mouseClick(lines, Qt::LeftButton), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(QTest::keyClick(lines, Qt::Key_F2), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(p.RunMain(QStringLiteral("打开仓库")), "the user cannot reach it");
        EXPECT_TRUE(testenv::ClickRow(p, library.tlResource, 0));
        library.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    EXPECT_EQ(p.FormCommand(in, QStringLiteral("保存单据")), CommandState::Enabled);
}

// A dialog that comes without an answer fails the test, unless the test says the user closes it; an answer no
// dialog or message box took fails it at its end.
TEST_P(StrictFixture, UnexpectedDialogsAndUnusedAnswersFailTheTest)
{
    TestProgram &p = app();
    EXPECT_NONFATAL_FAILURE(p.RunMain(QStringLiteral("材料库")), "an unexpected dialog TMatManForm");
    p.CancelNext(QStringLiteral("TMatManForm"));
    EXPECT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_EQ(p.PendingDialogAnswers(), 0);

    p.CancelNext(QStringLiteral("TMatManForm"));
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "answers queued for dialogs that never came: TMatManForm");
    p.ForgetAnswers(QStringLiteral("TMatManForm"));
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "answer(s) queued for message boxes");
    p.Messages().Clear();
    p.WhileShowing(QStringLiteral("确定删除"), [] {});
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "waiting for message boxes that never came: 确定删除");
    p.Messages().QueueButton(platform::mrOk);
    platform::HintBox(QStringLiteral("确定删除吗？"));
    p.ExpectAnswersUsed();
}

// A command counts where the user meets it: on no toolbar, menu or button it is hidden and refused, in a toolbar
// that is hidden too; a shortcut of the shown form is there to press.
TEST_P(StrictFixture, ACommandOnNothingTheUserSeesIsRefused)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    int triggered = 0;
    const auto command = [&](const QString &text) {
        auto *a = new QAction(text, in);
        QObject::connect(a, &QAction::triggered, in, [&triggered] { ++triggered; });
        return a;
    };
    command(QStringLiteral("无处可点"));
    auto *bar = new QToolBar(in);
    bar->addAction(command(QStringLiteral("藏起的工具栏")));
    bar->hide();
    QAction *key = command(QStringLiteral("快捷键"));
    key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    in->addAction(key);
    const struct {
        const char *text;
        CommandState state;
    } cases[] = {{"无处可点", CommandState::Hidden},
                 {"藏起的工具栏", CommandState::Hidden},
                 {"快捷键", CommandState::Enabled},
                 {"新增单据", CommandState::Enabled}};
    for (const auto &c : cases)
        EXPECT_EQ(p.FormCommand(in, QString::fromUtf8(c.text)), c.state) << c.text;
    EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("无处可点")), "is hidden");
    EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("藏起的工具栏")), "is hidden");
    EXPECT_EQ(triggered, 0);
    EXPECT_TRUE(p.Click(in, QStringLiteral("快捷键")));
    EXPECT_EQ(triggered, 1);
}

// The widgets of every kind the user's hand works, on a panel of a shown form, and what each hand did to them.
struct HandPanel {
    explicit HandPanel(QWidget *form)
    {
        panel = new QWidget(form);
        auto *layout = new QVBoxLayout(panel);
        layout->addWidget(button = new QPushButton(QStringLiteral("按钮"), panel));
        layout->addWidget(box = new QCheckBox(QStringLiteral("勾选"), panel));
        layout->addWidget(date = new QDateEdit(QDate(2026, 6, 1), panel));
        date->setDateRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        layout->addWidget(combo = new QComboBox(panel));
        auto *items = new QStandardItemModel(combo);
        for (const char *text : {"甲", "乙", "丙"})
            items->appendRow(new QStandardItem(QString::fromUtf8(text)));
        items->item(1)->setEnabled(false);
        combo->setModel(items);
        layout->addWidget(tabs = new QTabWidget(panel));
        tabs->addTab(new QWidget(tabs), QStringLiteral("第一页"));
        auto *second = new QWidget(tabs);
        onSecondPage = new QPushButton(QStringLiteral("第二页的按钮"), second);
        tabs->addTab(second, QStringLiteral("第二页"));
        tabs->addTab(new QWidget(tabs), QStringLiteral("第三页"));
        layout->addWidget(list = new QListWidget(panel));
        list->addItems({QStringLiteral("一行"), QStringLiteral("二行")});
        layout->addWidget(bar = new QToolBar(panel));
        action = bar->addAction(QStringLiteral("工具"));
        layout->addWidget(edit = new QLineEdit(panel));
        QObject::connect(button, &QPushButton::clicked, panel, [this] { ++pressed; });
        QObject::connect(onSecondPage, &QPushButton::clicked, panel, [this] { ++pressed; });
        QObject::connect(action, &QAction::triggered, panel, [this] { ++triggered; });
        QObject::connect(combo, &QComboBox::activated, panel, [this](int index) { activated << index; });
        panel->resize(400, 700);
        panel->raise();
        panel->show();
        TestProgram::ProcessEvents();
    }
    ~HandPanel() { delete panel; }
    HandPanel(const HandPanel &) = delete;
    HandPanel &operator=(const HandPanel &) = delete;

    QWidget *panel = nullptr;
    QPushButton *button = nullptr;
    QPushButton *onSecondPage = nullptr;
    QCheckBox *box = nullptr;
    QDateEdit *date = nullptr;
    QComboBox *combo = nullptr;
    QTabWidget *tabs = nullptr;
    QListWidget *list = nullptr;
    QToolBar *bar = nullptr;
    QAction *action = nullptr;
    QLineEdit *edit = nullptr;
    int pressed = 0;
    int triggered = 0;
    QList<int> activated;
};

// One hand of the user on the panel: what it does, the widget a test hides or disables, and whether it did it.
struct Hand {
    const char *what;
    std::function<bool(HandPanel &)> act;
    std::function<QWidget *(HandPanel &)> widget;
    std::function<bool(HandPanel &)> done;
};

const Hand kHands[] = {
    {"press", [](HandPanel &h) { return TestProgram::Press(h.button); }, [](HandPanel &h) { return h.button; },
     [](HandPanel &h) { return h.pressed == 1; }},
    {"tick", [](HandPanel &h) { return TestProgram::Tick(h.box); }, [](HandPanel &h) { return h.box; },
     [](HandPanel &h) { return h.box->isChecked(); }},
    {"date pick", [](HandPanel &h) { return TestProgram::PickDate(h.date, QDate(2026, 7, 15)); },
     [](HandPanel &h) { return h.date; }, [](HandPanel &h) { return h.date->date() == QDate(2026, 7, 15); }},
    {"choice in a list", [](HandPanel &h) { return TestProgram::Choose(h.combo, QStringLiteral("丙")); },
     [](HandPanel &h) { return h.combo; },
     [](HandPanel &h) { return h.combo->currentIndex() == 2 && h.activated == QList<int>{2}; }},
    {"tab", [](HandPanel &h) { return TestProgram::Choose(h.tabs, QStringLiteral("第三页")); },
     [](HandPanel &h) { return h.tabs; }, [](HandPanel &h) { return h.tabs->currentIndex() == 2; }},
    {"row", [](HandPanel &h) { return TestProgram::Choose(h.list, 1); }, [](HandPanel &h) { return h.list; },
     [](HandPanel &h) { return h.list->currentRow() == 1; }},
    {"command", [](HandPanel &h) { return TestProgram::Choose(h.action); }, [](HandPanel &h) { return h.bar; },
     [](HandPanel &h) { return h.triggered == 1; }},
    {"typing", [](HandPanel &h) { return TestProgram::TypeInto(h.edit, QStringLiteral("A1")); },
     [](HandPanel &h) { return h.edit; }, [](HandPanel &h) { return h.edit->text() == QStringLiteral("A1"); }},
};

// Every hand of the user is refused on a widget that is hidden, that is disabled, and in a window a modal dialog
// blocks, and then does nothing; on the same widget shown, enabled and reachable it does its work, inside the modal
// dialog the program shows as well.
TEST_P(StrictFixture, TheUsersHandIsRefusedWhereTheUserCannotReach)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    for (const Hand &hand : kHands) {
        SCOPED_TRACE(hand.what);
        {
            HandPanel h(in);
            hand.widget(h)->hide();
            EXPECT_NONFATAL_FAILURE(hand.act(h), "the user cannot see it");
            EXPECT_FALSE(hand.done(h));
        }
        {
            HandPanel h(in);
            hand.widget(h)->setEnabled(false);
            EXPECT_NONFATAL_FAILURE(hand.act(h), "the user cannot use it");
            EXPECT_FALSE(hand.done(h));
        }
        {
            HandPanel h(in);
            bool shown = false;
            p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
                shown = true;
                EXPECT_NONFATAL_FAILURE(hand.act(h), "the user cannot reach it");
                EXPECT_FALSE(hand.done(h));
                // the same hand on the same widgets moved into the dialog the program shows modal
                h.panel->setParent(&library);
                h.panel->show();
                TestProgram::ProcessEvents();
                EXPECT_TRUE(hand.act(h));
                EXPECT_TRUE(hand.done(h));
                h.panel->setParent(in);
                library.reject();
            });
            ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
            EXPECT_TRUE(shown);
        }
        {
            HandPanel h(in);
            EXPECT_TRUE(hand.act(h));
            EXPECT_TRUE(hand.done(h));
        }
    }
}

// What the user cannot pick or choose on a usable widget: a date outside the edit's range, an item the list lacks
// or offers disabled, a hidden or disabled tab, a row the list does not show, a read-only field. A button on a tab
// page that is not the current one is pressed: the user switches to its page first.
TEST_P(StrictFixture, WhatAWidgetDoesNotOfferCannotBeChosen)
{
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    HandPanel h(in);
    const struct {
        const char *what;
        std::function<bool()> act;
        const char *failure;
    } refused[] = {
        {"a date after the range", [&] { return TestProgram::PickDate(h.date, QDate(2027, 1, 1)); }, "offers"},
        {"a date before the range", [&] { return TestProgram::PickDate(h.date, QDate(2025, 12, 31)); }, "offers"},
        {"a missing item", [&] { return TestProgram::Choose(h.combo, QStringLiteral("丁")); }, "offers no"},
        {"a disabled item", [&] { return TestProgram::Choose(h.combo, QStringLiteral("乙")); }, "disabled"},
        {"an item past the end", [&] { return TestProgram::Choose(h.combo, 3); }, "has no item"},
        {"a hidden tab",
         [&] {
             h.tabs->setTabVisible(2, false);
             return TestProgram::Choose(h.tabs, 2);
         },
         "not shown"},
        {"a disabled tab",
         [&] {
             h.tabs->setTabVisible(2, true);
             h.tabs->setTabEnabled(2, false);
             return TestProgram::Choose(h.tabs, QStringLiteral("第三页"));
         },
         "disabled"},
        {"a hidden row",
         [&] {
             h.list->item(1)->setHidden(true);
             return TestProgram::Choose(h.list, 1);
         },
         "no such row"},
        {"a read-only field",
         [&] {
             h.edit->setReadOnly(true);
             return TestProgram::TypeInto(h.edit, QStringLiteral("B2"));
         },
         "read-only"},
        {"typing into a list", [&] { return TestProgram::TypeInto(h.combo, QStringLiteral("丙")); }, "no typing"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(c.act(), c.failure);
    }
    EXPECT_EQ(h.date->date(), QDate(2026, 6, 1));
    EXPECT_EQ(h.combo->currentIndex(), 0);
    EXPECT_TRUE(h.activated.isEmpty());
    EXPECT_EQ(h.tabs->currentIndex(), 0);
    EXPECT_EQ(h.list->currentRow(), -1);
    EXPECT_TRUE(h.edit->text().isEmpty());

    EXPECT_TRUE(TestProgram::Press(h.onSecondPage));
    EXPECT_EQ(h.tabs->currentIndex(), 1);
    EXPECT_EQ(h.pressed, 1);
}

// A material another client stored is not in the list the browser shows until its "刷新": a pick before fails, the
// refresh the user presses lists it and the pick makes it a line.
TEST_P(StrictFixture, APickFindsWhatTheBrowserListsNow)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    auto materials = db::TIoTable::Create<materials::TResourceTable>(&p.Db(), QStringLiteral("1=0"));
    materials->Open();
    auto *m = materials->NewRecordAs<materials::TResource>(db::NewObjectID());
    m->ResNo = QStringLiteral("GJ-003");
    m->Name = QStringLiteral("盘螺");
    m->Spec = QStringLiteral("HRB400 Φ8");
    m->Unt = QStringLiteral("吨");
    m->Price = 4100;
    m->ResIndexID =
        p.Value(QStringLiteral("SELECT ID FROM tbResIndex WHERE NODEID=?"), {QStringLiteral("0001")}).toString();
    m->ResType = QStringLiteral("钢材");
    m->Seq = 9;
    ASSERT_TRUE(m->Save());

    const auto line = [&] {
        return testenv::RowWithText(in->LineGrid(), QStringLiteral("材料名称"), QStringLiteral("盘螺"));
    };
    EXPECT_NONFATAL_FAILURE(p.Pick(in, QStringLiteral("GJ-003")), "the browser lists no material GJ-003");
    EXPECT_LT(line(), 0);
    ASSERT_TRUE(p.RefreshBrowser(in));
    ASSERT_TRUE(p.Pick(in, QStringLiteral("GJ-003")));
    EXPECT_GE(line(), 0);
    ASSERT_TRUE(p.Click(in, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, StrictFixture, testenv::AllBackends(), testenv::BackendName);

} // namespace
