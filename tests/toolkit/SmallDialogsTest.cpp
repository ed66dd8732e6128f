/*
 * Exercises InputNodeInfo, AskFillMode and ChooseFromDataSet without a user at the screen. Each
 * test installs a TModalHandlerScope before it calls the function. The handler then receives the
 * opened dialog, casts it with As, fills in fields and clicks buttons, and the result and output
 * arguments are checked once the call returns. Where warnings matter, a TScriptedPresenterScope
 * records their texts, so it too must exist before the call.
 */
#include "toolkit/SmallDialogs.h"

#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace {

template <class Form>
Form &As(QDialog &dlg)
{
    // The pointer form of qobject_cast yields null for a dialog of another class, so a wrong
    // dialog ends in the exception below instead of a bad reference.
    auto *form = qobject_cast<Form *>(&dlg);
    if (!form)
        throw std::logic_error("unexpected dialog");
    return *form;
}

TEST(SmallDialogsTest, InputNodeInfoChecksBothTextsAndReturnsThemUntrimmed)
{
    TScriptedPresenterScope msgs;
    QString no = QStringLiteral("01"), name;
    bool stayedOpen = false;
    TModalHandlerScope modal([&](QDialog &dlg) {
        auto &f = As<TInputNodeForm>(dlg);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("节点信息"));
        EXPECT_EQ(f.edtResIndexNo->text(), QStringLiteral("01"));
        // Two blanks count as no number, and only the number message appears although the name is
        // empty too. The second click has a number but no name, which brings up the other message.
        f.edtResIndexNo->setText(QStringLiteral("  "));
        f.btnOK->click();
        f.edtResIndexNo->setText(QStringLiteral(" 02 "));
        f.btnOK->click();
        // A result of 0 shows that neither refused click accepted the dialog. It must be read
        // here, before the third click closes it.
        stayedOpen = f.isVisible() && f.result() == 0;
        f.edtResIndexName->setText(QStringLiteral(" 钢材 "));
        f.btnOK->click();
    });
    ASSERT_TRUE(InputNodeInfo(no, name));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("请输入节点编号!"), QStringLiteral("请输入节点名称!")}));
    EXPECT_EQ(no, QStringLiteral(" 02 "));
    EXPECT_EQ(name, QStringLiteral(" 钢材 "));
}

TEST(SmallDialogsTest, InputNodeInfoEnterInNameSkipsChecksAndCancelKeepsTexts)
{
    TScriptedPresenterScope msgs;
    QString no = QStringLiteral("A1"), name;
    {
        TModalHandlerScope modal([](QDialog &dlg) {
            auto &f = As<TInputNodeForm>(dlg);
            // Enter in the name box accepts at once, whereas clicking btnOK with the same empty
            // name is refused with a message.
            QTest::keyClick(f.edtResIndexName, Qt::Key_Return);
        });
        EXPECT_TRUE(InputNodeInfo(no, name));
    }
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(msgs->Messages().isEmpty());

    TModalHandlerScope modal([](QDialog &dlg) {
        auto &f = As<TInputNodeForm>(dlg);
        f.edtResIndexNo->setText(QStringLiteral("X"));
        f.btnCancel->click();
    });
    EXPECT_FALSE(InputNodeInfo(no, name));
    // The box held X when Cancel was clicked, yet the caller keeps A1.
    EXPECT_EQ(no, QStringLiteral("A1"));
}

TEST(SmallDialogsTest, AskFillModeButtonsCloseAndRowCount)
{
    // A row holds the button, the typed count, and the expected mode and rows. " 12 " gives 12, so
    // surrounding blanks do no harm; an empty count gives 0 rows but still mode 2.
    const struct {
        int button; // 0: closed by the window
        const char *count;
        int mode, rows;
    } cases[] = {{1, "3", 1, 3}, {2, " 12 ", 2, 12}, {3, "4", 3, 4}, {0, "5行", 0, 0}, {2, "", 2, 0}};
    for (const auto &c : cases) {
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto &f = As<TEditIngForm>(dlg);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("是否填写到全部明细"));
            f.edtCount->setText(QString::fromUtf8(c.count));
            // Slot 0 is a filler that lets c.button index the array directly; the branch below
            // keeps it from being dereferenced.
            QPushButton *buttons[] = {nullptr, f.Button1, f.Button2, f.Button3};
            if (c.button)
                buttons[c.button]->click();
            else
                f.close();
        });
        // Starting from -1 proves that both outputs are written even when the window is just
        // closed, where 0 and 0 are expected.
        int mode = -1, rows = -1;
        AskFillMode(mode, rows);
        EXPECT_EQ(mode, c.mode) << c.button;
        EXPECT_EQ(rows, c.rows) << c.count;
    }
}

std::unique_ptr<TDataSet> Names(const QStringList &names)
{
    auto ds = std::make_unique<TDataSet>();
    // Fields are added before CreateDataSet, and the records below give their values in the same
    // order. The 1s in OTHER must not turn up in the choice list.
    ds->AddField(QStringLiteral("NAME"), TFieldType::String, 50);
    ds->AddField(QStringLiteral("OTHER"), TFieldType::Integer);
    ds->CreateDataSet();
    for (const QString &n : names)
        ds->AppendRecord({n, 1});
    return ds;
}

QStringList Rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(SmallDialogsTest, ChooseFilterByInitialsOrChineseText)
{
    const QStringList names = {QStringLiteral("钢筋"), QStringLiteral("钢筋网"), QStringLiteral("角钢"),
                               QStringLiteral("混凝土C30"), QStringLiteral("钢管%")};
    QString value;
    TModalHandlerScope modal([&](QDialog &dlg) {
        auto &f = As<TChoiceForm>(dlg);
        EXPECT_EQ(Rows(f.tlValueList), names);
        // Blanks and case are ignored: gj matches the pinyin initials of 钢筋 (GJ) and 钢筋网 (GJW),
        // but not 角钢 (JG).
        f.edtConditon->setText(QStringLiteral(" gj "));
        EXPECT_EQ(Rows(f.tlValueList), QStringList({QStringLiteral("钢筋"), QStringLiteral("钢筋网")}));
        // A Chinese character is looked up in the text itself and not just at its start, which is
        // why 角钢 is listed.
        f.edtConditon->setText(QStringLiteral("钢"));
        EXPECT_EQ(Rows(f.tlValueList), QStringList({QStringLiteral("钢筋"), QStringLiteral("钢筋网"),
                                                    QStringLiteral("角钢"), QStringLiteral("钢管%")}));
        // Latin letters and digits stay among the initials, so 混凝土C30 counts as HNTC30.
        f.edtConditon->setText(QStringLiteral("HNTC3"));
        EXPECT_EQ(Rows(f.tlValueList), QStringList({QStringLiteral("混凝土C30")}));
        f.edtConditon->setText(QStringLiteral("钢"));
        f.tlValueList->setCurrentRow(2);
        f.btnOK->click();
    });
    ASSERT_TRUE(ChooseFromDataSet(Names(names), value));
    EXPECT_EQ(value, QStringLiteral("角钢"));
}

TEST(SmallDialogsTest, ChooseNeedsAFocusedRowAndCancelGivesNothing)
{
    TScriptedPresenterScope msgs;
    QString value = QStringLiteral("old");
    {
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto &f = As<TChoiceForm>(dlg);
            // With nothing listed there is no row to choose, so OK warns and leaves the dialog
            // open until Cancel.
            f.edtConditon->setText(QStringLiteral("ZZZ"));
            EXPECT_EQ(f.tlValueList->count(), 0);
            f.btnOK->click();
            EXPECT_TRUE(f.isVisible());
            f.btnCancel->click();
        });
        EXPECT_FALSE(ChooseFromDataSet(Names({QStringLiteral("钢筋")}), value));
    }
    // Cancelling here clears the argument, unlike InputNodeInfo, which leaves the caller's texts
    // alone.
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("请选中一行，点确定！")}));

    // no result set at all: an empty list
    TModalHandlerScope modal([&](QDialog &dlg) { EXPECT_EQ(As<TChoiceForm>(dlg).tlValueList->count(), 0); });
    EXPECT_FALSE(ChooseFromDataSet(nullptr, value));
}

} // namespace
