// Shortcut keys: the settings file and its lookup, the dialog's key capture and save, and the delivery of a
// pressed key to the module form under the mouse cursor.
#include "shell/ShortCuts.h"

#include "platform/core/IniFile.h"
#include "shell/ShellTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

void WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Section 2 is blank (skipped), section 3 holds keys in mixed case with blanks; F5 is given twice.
const QByteArray kKeyFile = "[INFO]\nCOUNT=3\n"
                            "[1]\nModName=材料入库\nAddRec=F2\nSaveRec= ctrl+s \nPayRec=F5\nPrint4=F5\n"
                            "LoadPurchasePlan=Alt+P\n"
                            "[2]\nModName=  \nAddRec=F9\n"
                            "[3]\nModName=Caigou\nAddRec=F3\n";

class ShortCutsFileTest : public ::testing::Test {
protected:
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
};

TEST_F(ShortCutsFileTest, LookupComparesWithoutCaseTrimsStoredKeysAndTheEarlierActionWins)
{
    TShortCutsMan man;
    EXPECT_EQ(man.FileName(), dir.file(QStringLiteral("Conf/KeyInfo.INI")));
    // Without the file no key means anything.
    EXPECT_EQ(man.FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F2")), QString());
    WriteFile(man.FileName(), kKeyFile);
    const struct {
        const char *module, *key, *action;
    } cases[] = {
        {"材料入库", "F2", "ADDREC"},
        {"材料入库", "f2", "ADDREC"},
        {"材料入库", "Ctrl+S", "SAVEREC"}, // stored " ctrl+s " trimmed
        {"材料入库", "F5", "PAYREC"},      // PayRec comes before Print4
        {"材料入库", "Alt+P", "LOADPURCHASEPLAN"},
        {"CAIGOU", "F3", "ADDREC"}, // module names ignore case
        {"材料入库", "F3", ""},     // another module's key
        {"采购计划", "F2", ""},     // a module without a section
        {"", "F9", ""},             // the blank section is no module
        {"材料入库", "", ""},       // no key names no action, though most actions have none
    };
    for (const auto &c : cases)
        EXPECT_EQ(man.FindShortCutAction(QString::fromUtf8(c.module), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.action))
            << c.module << " " << c.key;

    // Every lookup reads the file as it stands.
    WriteFile(man.FileName(), "[INFO]\nCOUNT=1\n[1]\nModName=材料入库\nAddRec=F7\n");
    EXPECT_EQ(man.FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F7")), QStringLiteral("ADDREC"));
    EXPECT_EQ(man.FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F2")), QString());
}

TEST_F(ShortCutsFileTest, DialogShowsStoredKeysAndSaveKeepsSectionNumbersAndAddsOnlyPagesWithKeys)
{
    TShortCutsMan man;
    WriteFile(man.FileName(), kKeyFile);
    TShortCutsForm form;
    form.SetShortCutsMan(&man);
    form.LoadKeys();
    EXPECT_EQ(form.pgcKeys->count(), 16);
    const int stockIn = 4, plan = 2, budget = 0;
    const int addRec = 0, payRec = 4, loadRequisition = 13, loadPlan = 15;
    EXPECT_EQ(form.Field(stockIn, addRec)->text(), QStringLiteral("F2"));
    EXPECT_EQ(form.Field(stockIn, loadPlan)->text(), QStringLiteral("Alt+P"));
    EXPECT_EQ(form.Field(plan, addRec)->text(), QString()); // no section: empty page
    // Pages show only their own actions.
    EXPECT_NE(form.Field(stockIn, payRec), nullptr);
    EXPECT_EQ(form.Field(plan, payRec), nullptr);
    EXPECT_NE(form.Field(plan, loadRequisition), nullptr);
    EXPECT_EQ(form.Field(stockIn, loadRequisition), nullptr);

    form.Field(stockIn, addRec)->setText(QStringLiteral(" F8 "));
    form.Field(plan, addRec)->setText(QStringLiteral("F4"));
    form.SaveKeys();

    TShortCutsMan reread;
    EXPECT_EQ(reread.FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F8")), QStringLiteral("ADDREC"));
    EXPECT_EQ(reread.FindShortCutAction(QStringLiteral("Caigou"), QStringLiteral("F3")), QStringLiteral("ADDREC"));
    EXPECT_EQ(reread.FindShortCutAction(QStringLiteral("采购计划"), QStringLiteral("F4")), QStringLiteral("ADDREC"));
    // The sections read stay under their numbers; the new one comes after every section of the file, and
    // COUNT reaches it, so the entry behind the blank section is still read.
    TIniFile ini(man.FileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("1"), QStringLiteral("ModName")), QStringLiteral("材料入库"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("3"), QStringLiteral("ModName")), QStringLiteral("Caigou"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("4"), QStringLiteral("ModName")), QStringLiteral("采购计划"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("INFO"), QStringLiteral("COUNT")), 4);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("5"))); // the empty budget page added nothing
    EXPECT_EQ(form.Field(budget, addRec)->text(), QString());
}

TEST_F(ShortCutsFileTest, FieldsCaptureSingleModifierKeysAndTakeNoTypedText)
{
    TShortCutsForm form;
    form.show();
    QLineEdit *field = form.Field(4, 0);
    field->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *text; // expected field text after the key
    } cases[] = {
        {Qt::Key_F2, Qt::NoModifier, "F2"},
        {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Del"},
        {Qt::Key_A, Qt::AltModifier, "Alt+A"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Alt+A"}, // two modifiers: unchanged
        {Qt::Key_Control, Qt::ControlModifier, "Alt+A"},               // the modifier alone
        {Qt::Key_Backspace, Qt::NoModifier, "Alt+A"},                  // no key, and no clearing
        {Qt::Key_Q, Qt::NoModifier, "Q"},                              // a letter is a key, not text
    };
    for (const auto &c : cases) {
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.text)) << int(c.key);
    }
}

// A module form of the tests: two command buttons and a lookup like a document form's.
class TKeyTestForm : public TModuleForm {
public:
    explicit TKeyTestForm(TShortCutsMan &man) : man(man)
    {
        auto *layout = new QVBoxLayout(this);
        btnAdd = new QPushButton(QStringLiteral("新增单据"), this);
        btnSave = new QPushButton(QStringLiteral("保存单据"), this);
        layout->addWidget(btnAdd);
        layout->addWidget(btnSave);
        connect(btnAdd, &QPushButton::clicked, this, [this] { ++adds; });
        connect(btnSave, &QPushButton::clicked, this, [this] { ++saves; });
    }
    bool ShortCutKey(const QString &keyText) override
    {
        const QString action = man.FindShortCutAction(QStringLiteral("材料入库"), keyText);
        if (action == QLatin1String("ADDREC"))
            return PressShortCutControl(btnAdd);
        if (action == QLatin1String("SAVEREC"))
            return PressShortCutControl(btnSave);
        return false;
    }
    TShortCutsMan &man;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    int adds = 0, saves = 0;
};

TEST_F(ShortCutsFileTest, AKeyReachesTheModuleFormUnderTheCursorOnlyWhenNothingModalOrPoppedUp)
{
    TShortCutsMan man;
    WriteFile(man.FileName(), kKeyFile);
    InstallShortCutKeyFilter();
    InstallShortCutKeyFilter(); // once is enough: a key must not run twice

    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *form = new TKeyTestForm(man);
    auto *editor = new QLineEdit(&window); // outside the form, holds the focus
    layout->addWidget(form);
    layout->addWidget(editor);
    window.resize(400, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor->setFocus();
    const QPoint overForm = form->btnSave->mapToGlobal(form->btnSave->rect().center());
    const QPoint overEditor = editor->mapToGlobal(editor->rect().center());

    QCursor::setPos(overForm);
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(form->adds, 1);
    EXPECT_EQ(editor->text(), QString()); // the key went no further
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->saves, 1);
    // A key without an action goes on to the focused control.
    QTest::keyClick(editor, Qt::Key_X);
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    // A disabled control is not pressed.
    form->btnAdd->setEnabled(false);
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(form->adds, 1);
    form->btnAdd->setEnabled(true);

    // The mouse elsewhere: the key belongs to the focused control alone.
    QCursor::setPos(overEditor);
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(form->adds, 1);

    QCursor::setPos(overForm);
    {
        QMenu menu;
        menu.addAction(QStringLiteral("删除"));
        menu.popup(overEditor);
        ASSERT_TRUE(QApplication::activePopupWidget());
        QTest::keyClick(editor, Qt::Key_F2);
        EXPECT_EQ(form->adds, 1);
        menu.close();
    }
    {
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(QApplication::activeModalWidget());
        QTest::keyClick(editor, Qt::Key_F2);
        EXPECT_EQ(form->adds, 1);
    }
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(form->adds, 2);
}

// The builder's own shortcut component: the workspace's lookup and the settings command.
class ShortCutsBuilderTest : public ::testing::TestWithParam<Backend> {
protected:
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
};

TEST_P(ShortCutsBuilderTest, TheWorkspaceFindsTheKeysOfTheFileAndTheDialogSavesThem)
{
    SENVARA_REQUIRE_DB(db);
    ASSERT_TRUE(StartAsAdministrator(builder, db));
    WriteFile(dir.file(QStringLiteral("Conf/KeyInfo.INI")), kKeyFile);
    EXPECT_EQ(builder.Workspace()->FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F2")),
              QStringLiteral("ADDREC"));
    ASSERT_TRUE(builder.CommandAvailable(QStringLiteral("ShowShortCuts")));
    TModalHandlerScope modal([](QDialog &dlg) {
        auto *form = qobject_cast<TShortCutsForm *>(&dlg);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("快捷键设置"));
        form->Field(4, 0)->setText(QStringLiteral("F11"));
        form->btnOK->click();
    });
    EXPECT_TRUE(builder.RunCommand(QStringLiteral("ShowShortCuts")));
    EXPECT_EQ(builder.Workspace()->FindShortCutAction(QStringLiteral("材料入库"), QStringLiteral("F11")),
              QStringLiteral("ADDREC"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ShortCutsBuilderTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
