// Decimal places: the settings file, the dialog "小数点位数设置" and the callers' protocol.
#include "shell/DecimalPlaces.h"

#include "shell/ShellTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;
using namespace senvara::shell;

using namespace shelltest;

namespace {

// Checks GetDecimalPlaces and TDecimalInfoList against a real Conf/Decimal.ini in a temporary
// application folder. A call with false goes straight to the file; a call with true opens the
// dialog, which a TModalHandlerScope handler fills in and closes while the call is still running,
// so the handler has to be set first. The returned TDecimalRec is then compared with the file as
// read back. Folder and presenter are new for each test, so no settings or messages carry over.
class DecimalPlacesTest : public ::testing::Test {
protected:
    testenv::TempAppDir dir;
    AppDirScope scope{dir.path()};
    TScriptedPresenterScope presenter;

    QString IniFile() const { return dir.file(QStringLiteral("Conf/Decimal.ini")); }
    // A failed open ends just this helper, because ASSERT_TRUE returns from the function it stands
    // in. The text is flushed when f is destroyed.
    void WriteIni(const char *text)
    {
        QFile f(IniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Puts the twelve numbers in a fixed order so that whole records can be compared: the plain
    // fields at 0 to 5, their twins ending in 1 at 6 to 11. Qty1 is thus element 6.
    static QList<int> Counts(const TDecimalRec &r)
    {
        return {r.Qty,  r.QtyTotal,  r.Price,  r.PriceTotal,  r.Amount,  r.AmountTotal,
                r.Qty1, r.QtyTotal1, r.Price1, r.PriceTotal1, r.Amount1, r.AmountTotal1};
    }
    static QLineEdit *Field(QDialog &dlg, const char *name) { return dlg.findChild<QLineEdit *>(QLatin1String(name)); }
};

TEST_F(DecimalPlacesTest, WithoutTheFileEveryNameGetsThreePlacesAndNothingIsWritten)
{
    EXPECT_EQ(DecimalIniFile(), IniFile());
    TDecimalRec rec;
    rec.Qty = 7;
    EXPECT_TRUE(GetDecimalPlaces(false, QStringLiteral("材料入库单"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("材料入库单"));
    EXPECT_EQ(Counts(rec), QList<int>(12, 3));
    EXPECT_FALSE(QFileInfo::exists(IniFile()));

    // A blank name is no choice at all.
    EXPECT_FALSE(GetDecimalPlaces(false, QStringLiteral("  "), rec));
    EXPECT_TRUE(rec.Name.isEmpty());
}

TEST_F(DecimalPlacesTest, FileRulesBlankNamesSkippedMissingKeysZeroFirstOfEqualNamesWins)
{
    WriteIni("[INFO]\nCOUNT=4\n"
             "[1]\nModName=  \nQty=9\n"
             "[2]\nModName=TWin\nQty=1\nQty1=6\n"
             "[3]\nModName=twin\nQty=7\n"
             "[4]\nModName=其他\nPrice=2\n"
             "[5]\nModName=beyond the count\n");
    TDecimalRec rec;
    ASSERT_TRUE(GetDecimalPlaces(false, QStringLiteral("TWIN"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("TWin"));
    // Names match without regard to case, and section 2 is met before section 3, so Qty is 1 and
    // not 7. The ten keys missing from section 2 read as 0, not as the 3 that an unknown name
    // gets.
    EXPECT_EQ(Counts(rec), (QList<int>{1, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(GetDecimalPlaces(false, QStringLiteral("beyond the count"), rec));
    EXPECT_EQ(Counts(rec), QList<int>(12, 3));

    // A save renumbers the entries kept from 1.
    TDecimalInfoList list;
    ASSERT_TRUE(list.LoadDecimalInfos());
    // Of the four sections counted, the blank one drops out. "twin" stays in the list although a
    // lookup finds "TWin" first, so 其他 moves from section 4 to 3 when saved.
    ASSERT_EQ(list.Count(), 3);
    list.SaveDecimalInfos();
    const TIniFile ini(IniFile());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("INFO"), QStringLiteral("COUNT")), 3);
    EXPECT_EQ(ini.ReadString(QStringLiteral("1"), QStringLiteral("ModName")), QStringLiteral("TWin"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("3"), QStringLiteral("ModName")), QStringLiteral("其他"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("3"), QStringLiteral("Price")), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("3"), QStringLiteral("Qty")), 0);
}

TEST_F(DecimalPlacesTest, SavingTheCurrentWindowCreatesTheFileWithTwinFieldsAndThreeForNonIntegers)
{
    TModalHandlerScope modal([&](QDialog &dlg) {
        auto *form = qobject_cast<TDecimalPlacesForm *>(&dlg);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("小数点位数设置"));
        EXPECT_TRUE(form->rbCurReceipt->isChecked());
        EXPECT_FALSE(form->cbbRecType->isEnabled());
        EXPECT_EQ(form->cbbRecType->count(), 8);
        EXPECT_EQ(form->btnOK->text(), QStringLiteral("保存 "));
        for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i)
            EXPECT_TRUE(form->Edit(i)->text().isEmpty());
        // Twin fields: an empty twin follows, in both directions; a filled one stays.
        Field(dlg, "edtQty")->setText(QStringLiteral("2"));
        EXPECT_EQ(Field(dlg, "edtQty1")->text(), QStringLiteral("2"));
        Field(dlg, "edtQty1")->setText(QStringLiteral("5"));
        EXPECT_EQ(Field(dlg, "edtQty")->text(), QStringLiteral("2"));
        Field(dlg, "edtPriceTotal1")->setText(QStringLiteral("4"));
        EXPECT_EQ(Field(dlg, "edtPriceTotal")->text(), QStringLiteral("4"));
        Field(dlg, "edtPrice")->setText(QStringLiteral("2.5")); // not an integer
        Field(dlg, "edtAmount")->setText(QStringLiteral("abc"));
        Field(dlg, "edtAmount1")->setText(QStringLiteral("1"));
        Field(dlg, "edtQtyTotal")->setText(QStringLiteral(" 0 "));
        // The line above has just filled this twin with " 0 ". Clearing it gives an empty field
        // beside a filled one and does not reach back to edtQtyTotal.
        Field(dlg, "edtQtyTotal1")->clear(); // empty
        form->btnOK->click();
    });
    TDecimalRec rec;
    ASSERT_TRUE(GetDecimalPlaces(true, QStringLiteral("TSTOCKFORM"), rec));
    EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(rec.Name, QStringLiteral("TSTOCKFORM"));
    // What is no integer is saved as 3: Price "2.5", Amount "abc" and the cleared QtyTotal1.
    // Price1 had followed Price and becomes 3 too, as does the untouched AmountTotal pair. " 0 "
    // is a valid 0 despite its blanks, and PriceTotal has the 4 typed into its twin.
    EXPECT_EQ(Counts(rec), (QList<int>{2, 0, 3, 4, 3, 3, 5, 3, 3, 4, 1, 3}));

    const TIniFile ini(IniFile());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("INFO"), QStringLiteral("COUNT")), 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("1"), QStringLiteral("ModName")), QStringLiteral("TSTOCKFORM"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("1"), QStringLiteral("Price")), 3);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("1"), QStringLiteral("Qty1")), 5);
}

TEST_F(DecimalPlacesTest, TypeModeSavesUnderTheTypeWhileTheCallerKeepsItsOwnEntry)
{
    WriteIni("[INFO]\nCOUNT=2\n[1]\nModName=TFOO\nQty=4\nPrice=1\n[2]\nModName=材料退货单\nQty=6\n");
    TModalHandlerScope modal([&](QDialog &dlg) {
        auto *form = qobject_cast<TDecimalPlacesForm *>(&dlg);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Field(dlg, "edtQty")->text(), QStringLiteral("4")); // the caller's entry is shown
        form->rbRecType->click();
        EXPECT_TRUE(form->cbbRecType->isEnabled());
        form->cbbRecType->setCurrentText(QStringLiteral("材料退货单"));
        EXPECT_EQ(Field(dlg, "edtQty")->text(), QStringLiteral("6"));
        form->cbbRecType->setCurrentText(QStringLiteral("材料入库单"));
        EXPECT_TRUE(Field(dlg, "edtQty")->text().isEmpty()); // no entry yet
        // i % 5 gives 0 1 2 3 4 0 1 2 3 4 0 1, so the comparison below also proves that Edit(i)
        // has the order of Counts. Setting all twelve overwrites what the twin rule copied in
        // between.
        for (int i = 0; i < TDecimalInfo::CountOfPlaces; ++i)
            form->Edit(i)->setText(QString::number(i % 5));
        form->btnOK->click();
    });
    TDecimalRec rec;
    // Asked for as "tfoo", the entry comes back in its stored spelling with its own 4 and 1, not
    // the 0 and 2 just saved under the type.
    ASSERT_TRUE(GetDecimalPlaces(true, QStringLiteral("tfoo"), rec));
    EXPECT_EQ(rec.Name, QStringLiteral("TFOO"));
    EXPECT_EQ(rec.Qty, 4);
    EXPECT_EQ(rec.Price, 1);

    TDecimalRec stored;
    ASSERT_TRUE(GetDecimalPlaces(false, QStringLiteral("材料入库单"), stored));
    EXPECT_EQ(Counts(stored), (QList<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(TIniFile(IniFile()).ReadInteger(QStringLiteral("INFO"), QStringLiteral("COUNT")), 3);
}

TEST_F(DecimalPlacesTest, CancelLeavesTheFileAndClearsTheName)
{
    WriteIni("[INFO]\nCOUNT=1\n[1]\nModName=TFOO\nQty=4\n");
    // Raw bytes are kept, so a rewrite with equal values but another layout would be noticed too.
    const QByteArray before = [&] {
        QFile f(IniFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TModalHandlerScope modal([](QDialog &dlg) {
        auto *form = qobject_cast<TDecimalPlacesForm *>(&dlg);
        ASSERT_NE(form, nullptr);
        form->Edit(0)->setText(QStringLiteral("9"));
        form->btnCancel->click();
    });
    TDecimalRec rec;
    rec.Name = QStringLiteral("TFOO");
    EXPECT_FALSE(GetDecimalPlaces(true, QStringLiteral("TFOO"), rec));
    EXPECT_TRUE(rec.Name.isEmpty());
    QFile f(IniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(presenter->Messages().isEmpty());
}

TEST_F(DecimalPlacesTest, TheGridToolsReadTheFileOnceInstalled)
{
    WriteIni("[INFO]\nCOUNT=1\n[1]\nModName=TREPORTFORM\nQty=1\nAmount=2\nAmount1=5\n");
    InstallDecimalProvider();
    // The provider outlives the test unless it is reset. A destructor does that, so it also
    // happens when an ASSERT below returns early.
    struct ResetProvider {
        ~ResetProvider() { SetDecimalProvider(nullptr); }
    } reset;
    ASSERT_TRUE(HasDecimalProvider());
    TDecimalRec rec;
    ASSERT_TRUE(LookupDecimalRec(QStringLiteral("TREPORTFORM"), false, rec));
    EXPECT_EQ(rec.Qty, 1);
    EXPECT_EQ(rec.Amount, 2);
    EXPECT_EQ(rec.Amount1, 5);

    TModalHandlerScope modal([](QDialog &dlg) { dlg.reject(); });
    EXPECT_FALSE(LookupDecimalRec(QStringLiteral("TREPORTFORM"), true, rec));
}

} // namespace
