// Number prefixes: defaults, the empty value, case, and the dialog "参数设置".
#include "shell/AppOption.h"

#include "shell/ShellTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::shell;

using namespace shelltest;

namespace {

// Checks the stored number prefixes through the options object and through the dialog that edits
// them. gtest builds a new fixture for each test, so a test starts in its own temporary
// application folder and shares no stored prefix with the others. Options are read and set
// directly, or a modal handler plays the user while ShowAppOptions runs; the handler has to exist
// before that call. Afterwards the ini file, or its absence, is the evidence of what was written.
class AppOptionTest : public ::testing::Test {
protected:
    // Must stay above scope: members are initialised in declaration order and scope takes
    // dir.path(). Destruction runs the other way, so the scope ends before the folder object does.
    testenv::TempAppDir dir;
    AppDirScope scope{dir.path()};
    // Has to match the name the options object uses, which the first test asserts; with a
    // different spelling the checks that no file exists would pass without proving anything.
    QString IniFile() const { return dir.file(QStringLiteral("Conf/AppOtion.ini")); }
};

TEST_F(AppOptionTest, WithoutTheFileEveryKindHasItsDefault)
{
    TAppOption options;
    EXPECT_EQ(options.FileName(), IniFile());
    // Kinds count from 1 and the array from 0, so kind 7 is compared with byKind[6], "RK", and
    // kind 14 with byKind[13], "SH".
    const char *const byKind[] = {"YS", "CG", "CK",    "FK",    "DB", "PD",   "RK", "TH",  "ZJZC",
                                  "ZF", "SK", "JGCRK", "JGCTH", "SH", "SQCG", "XS", "XSTH"};
    for (int kind = 1; kind <= 17; ++kind)
        EXPECT_EQ(options.PrefixOfKind(kind), QLatin1String(byKind[kind - 1])) << kind;
    // Finance kinds have a numbering of their own: 1 and 2 give the prefixes of kinds 10 and 11,
    // while the "YFK" of 3 belongs to none of the seventeen kinds.
    EXPECT_EQ(options.FinancePrefix(1), QStringLiteral("ZF"));
    EXPECT_EQ(options.FinancePrefix(2), QStringLiteral("SK"));
    EXPECT_EQ(options.FinancePrefix(3), QStringLiteral("YFK"));
    // One below the range, one above it and a negative number: an unknown kind gives an empty
    // string, not some default prefix.
    for (int other : {0, 18, -1})
        EXPECT_TRUE(options.PrefixOfKind(other).isEmpty()) << other;
    EXPECT_TRUE(options.FinancePrefix(4).isEmpty());
    EXPECT_TRUE(options.FinancePrefix(0).isEmpty());
    EXPECT_EQ(options.GetLossPrefix(), QStringLiteral("SH"));
    EXPECT_EQ(options.GetPayAdvancesPrefix(), QStringLiteral("YFK"));
    // Comes after all the reads, to show that falling back to a default does not create the file.
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
}

TEST_F(AppOptionTest, StoredValuesAreReadAtEveryCallEmptyStaysEmptyAndReadersUpperCase)
{
    TAppOption options;
    // Reading once before the file exists matters: if this "RK" were kept in memory, the reads
    // after the file is written would still return it.
    EXPECT_EQ(options.GetMatStoragePrefix(), QStringLiteral("RK"));
    // Written by someone else after the options object was made; section names in any case.
    {
        // The block closes the file, so its bytes are flushed before the options read it. QFile
        // creates no folders, hence Conf must already exist here.
        QFile f(IniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[matstorage]\nPrefix=rk-a\n[Budget]\nPrefix=\n[payadvances]\nPrefix=yf\n[LOSS]\nPrefix=Sh\n");
    }
    // Kind 1 has a key with an empty value and stays empty instead of becoming "YS"; kind 2 has no
    // section at all and falls back to "CG". Kinds 7 and 14 show the upper-casing, "rk-a" to
    // "RK-A" and "Sh" to "SH".
    struct Case {
        int kind;
        const char *stored;
        const char *read;
    } cases[] = {{7, "rk-a", "RK-A"}, {1, "", ""}, {14, "Sh", "SH"}, {2, "CG", "CG"}};
    for (const Case &c : cases)
        EXPECT_EQ(options.PrefixOfKind(c.kind), QString::fromUtf8(c.read)) << c.kind;
    // The plain getter returns the text as stored; upper case is applied by PrefixOfKind and
    // FinancePrefix.
    EXPECT_EQ(options.GetMatStoragePrefix(), QStringLiteral("rk-a"));
    EXPECT_EQ(options.GetBudgetPrefix(), QString());
    EXPECT_EQ(options.FinancePrefix(3), QStringLiteral("YF"));

    // Setters write through at once.
    options.SetCollarPrefix(QStringLiteral("ck9"));
    EXPECT_EQ(TIniFile(IniFile()).ReadString(QStringLiteral("Collar"), QStringLiteral("Prefix")),
              QStringLiteral("ck9"));
    EXPECT_EQ(TAppOption().PrefixOfKind(3), QStringLiteral("CK9"));
}

TEST_F(AppOptionTest, DialogShowsTheBoundFieldsAndStoresThemOnConfirm)
{
    TScriptedPresenterScope presenter;
    TAppOption options;
    options.SetSalePrefix(QStringLiteral("xs1"));
    // A failed ASSERT inside the handler leaves just the lambda, not the test. The flag is set as
    // its last step, so checking it later proves that the handler ran to its end.
    bool checked = false;
    {
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto *form = qobject_cast<TAppOptionForm *>(&dlg);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("参数设置"));
            EXPECT_EQ(form->pgcOption->count(), 1);
            EXPECT_EQ(form->pgcOption->tabText(0), QStringLiteral("单号前缀"));
            int shown = 0;
            for (int s = 0; s < psPrefixCount; ++s) {
                QLineEdit *edit = form->Edit(TPrefixSetting(s));
                const TPrefixInfo &info = PrefixInfo(TPrefixSetting(s));
                // A setting without a field name has no edit in the dialog, and its label must not
                // be looked up either.
                if (!info.field) {
                    EXPECT_EQ(edit, nullptr) << info.section;
                    continue;
                }
                ASSERT_NE(edit, nullptr) << info.section;
                EXPECT_EQ(edit->objectName(), QLatin1String(info.field));
                EXPECT_EQ(form->Label(TPrefixSetting(s))->text(), QString::fromUtf8(info.label));
                // isVisible is true only while the dialog itself is shown, so this has to run
                // inside the modal handler.
                EXPECT_EQ(edit->isVisible(), !info.hidden) << info.section;
                shown += edit->isVisible() ? 1 : 0;
            }
            EXPECT_EQ(shown, 14);
            auto *matStorage = form->findChild<QLineEdit *>(QStringLiteral("edtMatStoragePrefix"));
            EXPECT_EQ(matStorage->text(), QStringLiteral("RK"));
            EXPECT_EQ(form->findChild<QLineEdit *>(QStringLiteral("edtXS"))->text(), QStringLiteral("xs1"));
            matStorage->setText(QStringLiteral("rk2 "));
            form->findChild<QLineEdit *>(QStringLiteral("edtCollarPrefix"))->setText(QStringLiteral("ck3"));
            form->btnOK->click();
            checked = true;
        });
        EXPECT_TRUE(ShowAppOptions(options));
    }
    ASSERT_TRUE(checked);
    EXPECT_TRUE(presenter->Messages().isEmpty());

    const TIniFile ini(IniFile());
    QStringList sections = ini.ReadSections();
    EXPECT_EQ(sections.size(), 16);
    // Confirming leaves this section out of the file, so GetLossPrefix below still answers with
    // the default "SH".
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("LOSS")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("PAYADVANCES")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Collar"), QStringLiteral("Prefix")));
    EXPECT_EQ(options.GetCollarPrefix(), QStringLiteral("ck3"));
    EXPECT_EQ(options.GetMatStoragePrefix(), QStringLiteral("rk2")); // stored as typed (the file trims blanks)
    EXPECT_EQ(options.PrefixOfKind(7), QStringLiteral("RK2"));
    EXPECT_EQ(options.GetSalePrefix(), QStringLiteral("xs1")); // the hidden field is written back
    EXPECT_EQ(options.GetSaleReturnPrefix(), QStringLiteral("XSTH"));
    EXPECT_EQ(options.GetLossPrefix(), QStringLiteral("SH"));
}

// Numbers of two kinds must differ by their prefix, and a prefix must fit the number columns: the dialog
// refuses an empty, a too long and a repeated prefix (compared as the numbers take them) and writes nothing.
TEST_F(AppOptionTest, DialogRefusesEmptyLongAndRepeatedPrefixes)
{
    TScriptedPresenterScope presenter;
    TAppOption options;
    options.SetSalePrefix(QStringLiteral("XS"));
    // With the file gone, its absence after a refusal proves that nothing was written. The dialog
    // then starts from the defaults, so a typed "xs" meets the default "XS".
    QFile::remove(IniFile());
    // A null message marks the accepted case. It must stay last, because it creates the file that
    // the refused cases expect to be missing. " th" collides with "TH" once trimmed and
    // upper-cased; the long entry has eleven characters, one above the limit.
    const struct {
        TPrefixSetting setting;
        const char *typed;
        const char *message;
    } cases[] = {
        {psCollar, "", "出库单前缀不能为空！"},
        {psCollar, "   ", "出库单前缀不能为空！"},
        {psMatStorage, "RKRKRKRKRK1", "入库单前缀不能超过10个字符！"},
        {psMatStorage, " th", "入库单前缀与退货单前缀相同，不同单据的前缀不能相同！"},
        {psBudget, "sh", "预算单前缀与损耗单前缀相同，不同单据的前缀不能相同！"}, // a read-only one
        {psBudget, "xs", "预算单前缀与销售单前缀相同，不同单据的前缀不能相同！"}, // a hidden one
        {psMatStorage, "RKRKRKRKRK", nullptr},                                    // ten characters fit
    };
    for (const auto &c : cases) {
        presenter->Clear();
        bool stayedOpen = false;
        bool fieldFocused = false;
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto *form = qobject_cast<TAppOptionForm *>(&dlg);
            ASSERT_NE(form, nullptr);
            form->Edit(c.setting)->setText(QString::fromUtf8(c.typed));
            form->btnOK->click();
            // Has to be read before Cancel is clicked, while the result still reflects the OK
            // click alone.
            stayedOpen = form->result() != QDialog::Accepted;
            // focusWidget gives the child that last took the focus within the form, so the check
            // does not need the window to be active.
            fieldFocused = form->focusWidget() == form->Edit(c.setting);
            if (stayedOpen)
                form->btnCancel->click();
        });
        const bool saved = ShowAppOptions(options);
        if (c.message) {
            EXPECT_FALSE(saved) << c.typed;
            EXPECT_TRUE(stayedOpen) << c.typed;
            EXPECT_EQ(presenter->Texts(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
            EXPECT_TRUE(fieldFocused) << c.typed; // the faulty field takes the focus
            EXPECT_FALSE(QFileInfo::exists(IniFile())) << c.typed;
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(options.PrefixOfKind(7), QStringLiteral("RKRKRKRKRK"));
        }
    }
}

TEST_F(AppOptionTest, CancelWritesNothing)
{
    TAppOption options;
    TModalHandlerScope modal([](QDialog &dlg) {
        auto *form = qobject_cast<TAppOptionForm *>(&dlg);
        ASSERT_NE(form, nullptr);
        // Differs from the default "YS", so a value that slipped through on Cancel would show in
        // the last check.
        form->Edit(psBudget)->setText(QStringLiteral("NEW"));
        form->btnCancel->click();
    });
    EXPECT_FALSE(ShowAppOptions(options));
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
    EXPECT_EQ(options.GetBudgetPrefix(), QStringLiteral("YS"));
}

} // namespace
