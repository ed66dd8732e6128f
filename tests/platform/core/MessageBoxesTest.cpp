/*
 * Checks the message, input and file dialogs along two paths. Scripted tests put a
 * TScriptedPresenterScope in place, queue answers, call the box and read back the recorded
 * request. Widget tests install a TModalHandlerScope whose callback gets the real QDialog, copies
 * what it shows into locals of the test and closes it by a button or by reject; the copies are
 * compared after the call returns. In both cases the answer or the handler must be in place before
 * the box is called. Both are scopes, so each test sets up its own.
 */
#include "platform/core/MessageBoxes.h"

#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// One row for each box function, with and without Cancel. The order of buttons matters: the first
// is the answer expected when nothing is queued, the last is the one the test queues. Calls
// through fn must pass both arguments, because a function pointer carries no default arguments.
struct BoxCase {
    const char *name;
    int (*fn)(const QString &, bool);
    bool withCancel;
    TMessageKind kind;
    const char *caption;
    QList<int> buttons;
};

class MessageBoxTable : public ::testing::TestWithParam<BoxCase> {};

// Queues the last button so that the answer differs from the default wherever there is a choice:
// for AskCancel the first call returns mrCancel and the second mrYes. For a box with only mrOk
// both calls return the same, and just the defaulted flag tells them apart.
TEST_P(MessageBoxTable, OffersTheButtonsAndReturnsTheAnswer)
{
    const BoxCase &c = GetParam();
    TScriptedPresenterScope scripted;
    scripted->QueueButton(c.buttons.last());
    EXPECT_EQ(c.fn(QStringLiteral("库存不足"), c.withCancel), c.buttons.last());
    // Nothing queued: the first (default) button, and the presenter says so.
    EXPECT_EQ(c.fn(QStringLiteral("第二条"), c.withCancel), c.buttons.first());

    // Both calls are recorded in order. The first took the queued answer, so it is not defaulted;
    // the second found the queue empty.
    ASSERT_EQ(scripted->Messages().size(), 2);
    const TRecordedMessage &m = scripted->Messages().first();
    EXPECT_EQ(m.kind(), c.kind);
    EXPECT_EQ(m.caption(), QString::fromUtf8(c.caption));
    EXPECT_EQ(m.text(), QStringLiteral("库存不足"));
    EXPECT_EQ(m.buttons(), c.buttons);
    EXPECT_FALSE(m.defaulted);
    EXPECT_TRUE(scripted->Last().defaulted);
}

// The lambda turns the row's name into the test's name, so names must be unique and hold only
// characters that gtest allows there, with no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxTable,
    ::testing::Values(BoxCase{"Hint", &HintBox, false, TMessageKind::Hint, "提示", {mrOk}},
                      BoxCase{"HintCancel", &HintBox, true, TMessageKind::Hint, "提示", {mrOk, mrCancel}},
                      BoxCase{"Error", &ErrorBox, false, TMessageKind::Error, "错误", {mrOk}},
                      BoxCase{"ErrorCancel", &ErrorBox, true, TMessageKind::Error, "错误", {mrOk, mrCancel}},
                      BoxCase{"Ask", &AskBox, false, TMessageKind::Ask, "询问", {mrYes, mrNo}},
                      BoxCase{"AskCancel", &AskBox, true, TMessageKind::Ask, "询问", {mrYes, mrNo, mrCancel}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessagePresenter, ScopesRestoreThePreviousPresenter)
{
    // Only the address is kept, to compare at the end: after both scopes have closed, the very
    // same presenter must be back, not just one of the same type.
    TMessagePresenter *widget = &MessagePresenter();
    {
        TScriptedPresenterScope outer;
        {
            TScriptedPresenterScope inner;
            HintBox(QStringLiteral("内层"));
            EXPECT_TRUE(inner->HasText(QStringLiteral("内层")));
        }
        HintBox(QStringLiteral("外层"));
        // The list holds exactly one text, which also shows that the inner scope's message did not
        // reach the outer one.
        EXPECT_EQ(outer->Texts(), QStringList{QStringLiteral("外层")});
    }
    EXPECT_EQ(&MessagePresenter(), widget);
}

// The program's own message box, driven through the modal runner.
TEST(WidgetPresenter, ShowsTheBoxAndMapsTheButtonPressed)
{
    QString title, text;
    QMessageBox::StandardButtons offered;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The handler captures this by reference, so setting it before each call chooses the button
    // the same handler presses next. It must be one the box offers, since button() returns null
    // for any other.
    QMessageBox::StandardButton press = QMessageBox::No;
    // The ASSERT inside leaves only the lambda, not the test; gtest allows it here because the
    // lambda returns void.
    TModalHandlerScope handler([&](QDialog &dlg) {
        auto *box = qobject_cast<QMessageBox *>(&dlg);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        offered = box->standardButtons();
        icon = box->icon();
        box->button(press)->click();
    });
    EXPECT_EQ(AskBox(QStringLiteral("是否删除？"), true), mrNo);
    EXPECT_EQ(title, QStringLiteral("询问"));
    EXPECT_EQ(text, QStringLiteral("是否删除？"));
    EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(icon, QMessageBox::Question);

    press = QMessageBox::Cancel;
    EXPECT_EQ(ErrorBox(QStringLiteral("失败"), true), mrCancel);
    EXPECT_EQ(title, QStringLiteral("错误"));
    EXPECT_EQ(offered, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(icon, QMessageBox::Warning);

    press = QMessageBox::Ok;
    EXPECT_EQ(HintBox(QStringLiteral("保存成功！")), mrOk);
    EXPECT_EQ(offered, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(icon, QMessageBox::Information);
}

// A question before data is destroyed: Enter, Escape and an unscripted test all answer No.
TEST(WidgetPresenter, DestructiveQuestionsDefaultToNo)
{
    {
        TScriptedPresenterScope scripted;
        EXPECT_EQ(AskDestructive(QStringLiteral("确定删除？")), mrNo);
        EXPECT_TRUE(scripted->Last().defaulted);
        EXPECT_EQ(scripted->Last().caption(), QStringLiteral("询问"));
        // The buttons stand in the same order as for an ordinary question, yet the unscripted
        // answer above was mrNo. The default of a destructive question therefore does not follow
        // from the order and has to be given separately.
        EXPECT_EQ(scripted->Last().buttons(), (QList<int>{mrYes, mrNo}));
        scripted->QueueButton(mrYes);
        EXPECT_EQ(AskDestructive(QStringLiteral("确定删除？")), mrYes);
    }
    // These point to buttons of a box that may be gone once the call returns. They are compared as
    // addresses and must not be dereferenced after the handler.
    QAbstractButton *defaultButton = nullptr, *escapeButton = nullptr, *no = nullptr, *yes = nullptr;
    TModalHandlerScope handler([&](QDialog &dlg) {
        auto *box = qobject_cast<QMessageBox *>(&dlg);
        ASSERT_NE(box, nullptr);
        defaultButton = box->defaultButton();
        escapeButton = box->escapeButton();
        no = box->button(QMessageBox::No);
        yes = box->button(QMessageBox::Yes);
        // Yes is pressed although No is the default, so the test also shows that the destructive
        // answer can still be given.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(AskDestructive(QStringLiteral("确定删除？")), mrYes);
    EXPECT_EQ(defaultButton, no);
    EXPECT_EQ(escapeButton, no);
    // An ordinary question keeps Yes as its default; Escape still answers No.
    EXPECT_EQ(AskBox(QStringLiteral("是否保存？")), mrYes);
    // The handler has run again for the second box and refilled all four pointers, so yes and no
    // are that box's own buttons.
    EXPECT_EQ(defaultButton, yes);
    EXPECT_EQ(escapeButton, no);
}

// The real input form, driven through the modal runner.
struct InputFormRun {
    // The button is given by its object name. expectValue is what the caller's variable holds
    // afterwards, which after a cancel is its old text and not the typed one.
    QString typed;
    const char *button;
    bool expectOk;
    const char *expectValue;
};

class InputBoxForm : public ::testing::TestWithParam<InputFormRun> {};

TEST_P(InputBoxForm, ConfirmsOrCancels)
{
    const InputFormRun &r = GetParam();
    QString shownText, okText, cancelText, prompt;
    bool selected = false;
    int maxLength = 0;
    TModalHandlerScope handler([&](QDialog &dlg) {
        auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("edtValue"));
        ASSERT_NE(edit, nullptr);
        shownText = edit->text();
        // Comparing the two texts proves a selection only because the field starts with 原值; with
        // an empty field both would be empty and equal.
        selected = edit->selectedText() == edit->text();
        maxLength = edit->maxLength();
        prompt = dlg.findChild<QLabel *>(QStringLiteral("lblPrompt"))->text();
        okText = dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->text();
        cancelText = dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text();
        edit->setText(r.typed);
        dlg.findChild<QPushButton *>(QString::fromLatin1(r.button))->click();
    });
    QString value = QStringLiteral("原值");
    EXPECT_EQ(InputBox(QStringLiteral("输入"), QStringLiteral("请输入名称："), value), r.expectOk);
    EXPECT_EQ(value, QString::fromUtf8(r.expectValue));
    // The form must have opened exactly once; without a run of the handler the copies below would
    // still hold their starting values.
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(shownText, QStringLiteral("原值"));
    EXPECT_TRUE(selected);
    EXPECT_EQ(maxLength, 255);
    EXPECT_EQ(prompt, QStringLiteral("请输入名称："));
    EXPECT_EQ(okText, QStringLiteral("确定(&O)"));
    EXPECT_EQ(cancelText, QStringLiteral("取消(&C)"));
}

// The second run confirms an emptied field: that is a valid answer, returning true and an empty
// value, and not a cancel. The third types a text and cancels, so 原值 must survive.
INSTANTIATE_TEST_SUITE_P(Runs, InputBoxForm,
                         ::testing::Values(InputFormRun{QStringLiteral("钢筋"), "btnOk", true, "钢筋"},
                                           InputFormRun{QString(), "btnOk", true, ""},
                                           InputFormRun{QStringLiteral("丢弃"), "btnCancel", false, "原值"}));

// A plain TEST can share this suite name, because the parameterized runs are registered as
// Runs/InputBoxForm.
TEST(InputBoxForm, PasswordShowsStarsAndEscapeCancels)
{
    bool password = false;
    TModalHandlerScope handler([&](QDialog &dlg) {
        auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("edtValue"));
        password = edit->echoMode() == QLineEdit::Password;
        edit->setText(QStringLiteral("secret"));
        dlg.reject(); // what Esc does
    });
    QString value;
    EXPECT_FALSE(InputBox(QStringLiteral("登录"), QStringLiteral("密码"), value, true));
    EXPECT_TRUE(password);
    // "secret" was typed before the form was rejected, so an empty value shows that cancelling
    // does not hand the text over.
    EXPECT_TRUE(value.isEmpty());
}

TEST(FileDialogs, SaveProposesTheNameAndCancelEmptiesOpenCancelKeeps)
{
    TScriptedPresenterScope scripted;
    // Sets a known folder for the whole process, so that the fallback for the starting folder can
    // be checked.
    SetAppDir(QStringLiteral("/opt/senvara"));
    QString save = QStringLiteral("/home/u/报表/月报.xlsx");
    EXPECT_FALSE(SelectSaveFile(save, QStringLiteral("Excel文件|*.xlsx"), QStringLiteral("xlsx"),
                                QStringLiteral("导出"), QStringLiteral("  ")));
    // The last argument was two spaces, and a blank folder counts as none: the dialog starts in
    // the application folder. Of the old path only the file name is proposed, so /home/u/报表 is not
    // used as the starting folder.
    const TRecordedMessage &m = scripted->Last();
    EXPECT_EQ(m.kind(), TMessageKind::SaveFile);
    EXPECT_EQ(m.request.value, QStringLiteral("月报.xlsx"));
    EXPECT_EQ(m.request.initialDir, QStringLiteral("/opt/senvara"));
    EXPECT_EQ(m.request.defaultExt, QStringLiteral("xlsx"));
    // A cancelled save empties the caller's name, while a cancelled open further down leaves it
    // alone. Callers of the two functions cannot treat a cancel alike.
    EXPECT_TRUE(save.isEmpty());

    // Backslashes separate folders here too, on any platform: D:\Data\a.xls is proposed as a.xls.
    QString windowsName = QStringLiteral("D:\\Data\\a.xls");
    scripted->QueueFile(QStringLiteral("/tmp/b.xls"));
    EXPECT_TRUE(SelectSaveFile(windowsName, QString(), QStringLiteral("xls")));
    EXPECT_EQ(scripted->Last().request.value, QStringLiteral("a.xls"));
    EXPECT_EQ(windowsName, QStringLiteral("/tmp/b.xls"));

    QString open = QStringLiteral("/keep/me.txt");
    scripted->QueueFileCancel();
    EXPECT_FALSE(SelectOpenFile(open, QStringLiteral("*.txt"), QStringLiteral("/data")));
    EXPECT_EQ(open, QStringLiteral("/keep/me.txt"));
    EXPECT_EQ(scripted->Last().request.initialDir, QStringLiteral("/data"));
    scripted->QueueFile(QStringLiteral("/data/x.txt"));
    EXPECT_TRUE(SelectOpenFile(open, QStringLiteral("*.txt")));
    EXPECT_EQ(open, QStringLiteral("/data/x.txt"));
    // The setting outlives the test, so it is cleared to keep /opt/senvara from reaching tests
    // that run later.
    SetAppDir(QString());
}

// The program's own file dialog: the filters as the user reads them (a label naming its patterns keeps them
// once), and the file list in Chinese whatever the session's locale (a folder's type, dates).
TEST(FileDialogs, TheWidgetDialogShowsItsFiltersAndFileListInChinese)
{
    // The given form is label|patterns pairs with ";" between patterns; Qt wants "label
    // (patterns)" with spaces between patterns and ";;" between filters. So 文本文件|*.txt|全部|*.*
    // becomes two filters. A label that already ends in its patterns does not get them twice, and
    // a text without a bar passes unchanged.
    const struct {
        const char *given, *shown;
    } filters[] = {
        {"Excel文件 (*.xlsx)|*.xlsx", "Excel文件 (*.xlsx)"},
        {"Excel文件 |*.xls;*.xlsx;*.csv", "Excel文件 (*.xls *.xlsx *.csv)"},
        {"*.XLS|*.XLS", "*.XLS (*.XLS)"},
        {"文本文件|*.txt|全部|*.*", "文本文件 (*.txt);;全部 (*.*)"},
        {"Images (*.png *.jpg)", "Images (*.png *.jpg)"},
    };
    for (const auto &f : filters)
        EXPECT_EQ(ToQtFilter(QString::fromUtf8(f.given)), QString::fromUtf8(f.shown)) << f.given;

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("报表")));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("报表"))).lastModified();
    QStringList offered;
    QString type, date;
    TModalHandlerScope handler([&](QDialog &d) {
        auto *dlg = qobject_cast<QFileDialog *>(&d);
        ASSERT_NE(dlg, nullptr);
        offered = dlg->nameFilters();
        // This is the object name of the detail list inside Qt's own dialog, so the test depends
        // on that dialog being used and not the platform's native one.
        auto *list = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAbstractItemModel *m = list->model();
        // At most 200 rounds of 10 ms, about two seconds, ending early once the type is read.
        // qWait keeps events running, without which the rows would not arrive, and the root index
        // is fetched anew each round because the model may change meanwhile.
        for (int i = 0; i < 200 && type.isEmpty(); ++i) { // the folder is read in the background
            QTest::qWait(10);
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < m->rowCount(root); ++r)
                if (m->index(r, 0, root).data().toString() == QStringLiteral("报表")) {
                    // In Qt's file model column 0 is the name, 1 the size, 2 the type and 3 the
                    // date.
                    type = m->index(r, 2, root).data().toString();
                    date = m->index(r, 3, root).data().toString();
                }
        }
        // Reached even when the folder did not turn up in time, so the dialog closes and the empty
        // type fails the comparison below instead of hanging the test.
        d.reject();
    });
    TWidgetPresenter presenter;
    TMessageRequest r;
    r.kind = TMessageKind::SaveFile;
    r.caption = QStringLiteral("导出");
    r.filter = QStringLiteral("Excel文件 (*.xlsx)|*.xlsx");
    r.initialDir = dir.path();
    // Rejecting the dialog comes back as an empty optional, which keeps a cancel apart from a
    // chosen name.
    EXPECT_FALSE(presenter.SelectFile(r).has_value());
    EXPECT_EQ(offered, QStringList{QStringLiteral("Excel文件 (*.xlsx)")});
    EXPECT_EQ(type, QStringLiteral("文件夹"));
    EXPECT_EQ(date, modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

// A box of a short text ("删除成功") is still wide enough for its title bar: the caption beside the window's icon and
// the three buttons of the frame (about 30 pixels each), so the window manager does not cut the caption to "…".
TEST(WidgetPresenter, AShortMessageLeavesItsTitleRoom)
{
    const struct {
        TMessageKind kind;
        const char *caption, *text;
    } cases[] = {{TMessageKind::Hint, "提示", "删除成功"},
                 {TMessageKind::Ask, "询问", "是否保存？"},
                 {TMessageKind::Error, "错误", "失败"}};
    TWidgetPresenter presenter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int width = 0, needed = 0;
        QString title;
        TModalHandlerScope handler([&](QDialog &d) {
            // Brings the layout up to date first, since the size hint read next depends on it.
            d.layout()->activate();
            width = std::max(d.width(), d.sizeHint().width());
            title = d.windowTitle();
            // The caption's width plus four times 30 pixels, one for the icon and three for the
            // buttons: a caption 28 pixels wide needs 28 + 120 = 148.
            needed = d.fontMetrics().horizontalAdvance(title) + 4 * 30;
            d.reject();
        });
        TMessageRequest r;
        r.kind = c.kind;
        r.caption = QString::fromUtf8(c.caption);
        r.text = QString::fromUtf8(c.text);
        r.buttons = {mrOk};
        presenter.Message(r);
        // Also guards the next line: had the handler not run, width and needed would both be 0 and
        // the comparison would pass.
        EXPECT_EQ(title, r.caption);
        EXPECT_GE(width, needed);
    }
}

TEST(ScriptedPresenter, InputAnswersAndDefaults)
{
    TScriptedPresenterScope scripted;
    QString v = QStringLiteral("旧");
    scripted->QueueInputCancel();
    EXPECT_FALSE(InputBox(QStringLiteral("c"), QStringLiteral("p"), v));
    EXPECT_EQ(v, QStringLiteral("旧"));
    // Queuing an empty text differs from queuing nothing: here the value becomes empty, while the
    // unscripted call below keeps 默认.
    scripted->QueueInput(QString());
    EXPECT_TRUE(InputBox(QStringLiteral("c"), QStringLiteral("p"), v));
    EXPECT_TRUE(v.isEmpty());
    v = QStringLiteral("默认");
    EXPECT_TRUE(InputBox(QStringLiteral("c"), QStringLiteral("p"), v)); // nothing queued: OK, unchanged
    EXPECT_EQ(v, QStringLiteral("默认"));
    EXPECT_TRUE(scripted->Last().defaulted);
    // Both queued answers were used up, one by each call, and the unscripted call left nothing
    // behind.
    EXPECT_EQ(scripted->PendingAnswers(), 0);
}

} // namespace
