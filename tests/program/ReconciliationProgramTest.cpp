// The reconciliation settings in the running program: the finance page's "对账设置" asks before it marks every
// project, marks the stock-ins of the project picked in the dialog and the default period (a month back to today) and
// says how many it marked; the stock-in form then refuses to alter the document for a user under reconciliation
// ("CW-03"), and lets it be altered again once the dialog cleared the flag. The reconciliation day is kept only as a
// day of the month.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "finance/RecDZFlagForm.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessagePresenter.h"
#include "stock/in/InLibTable.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara;
using namespace programtest;
using senvara::finance::TRecDZFlagForm;

namespace {

class Reconciliation : public testenv::ProgramFixture {
protected:
    // Runs "对账设置" and in the dialog: the kind, the project picked, then the button of that caption.
    void Mark(const QString &kind, const QString &button)
    {
        TestProgram &p = app();
        bool seen = false;
        p.AnswerNext<TRecDZFlagForm>([&](TRecDZFlagForm &d) {
            seen = true;
            TestProgram::Choose(d.RecType(), kind);
            p.AnswerProjectPicker(TestProgram::Seed::ProName);
            TestProgram::Press(d.findChild<QPushButton *>(QStringLiteral("btnGetProject")));
            EXPECT_EQ(d.ProName()->text(), TestProgram::Seed::ProName);
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == button)
                    TestProgram::Press(b);
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("对账设置")));
        EXPECT_TRUE(seen);
    }
};

TEST_P(Reconciliation, TheSettingsMarkAStockInThatItsFormThenRefusesToAlter)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p) + QStringLiteral("151-1;CW-03;"));
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), TestProgram::Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowDocument(p, form, number)); // the list holds the document before the dialog marks it

    // no project picked: every project only when the user says so
    p.AnswerNext<TRecDZFlagForm>([&](TRecDZFlagForm &d) {
        TestProgram::Choose(d.RecType(), QStringLiteral("材料入库单"));
        p.Messages().AnswerWhenText(QStringLiteral("是否对所有工程进行设置？"), platform::mrNo);
        TestProgram::Press(d.findChild<QPushButton *>(QStringLiteral("btnSetDZFlag")));
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("对账设置")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否对所有工程进行设置？")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COALESCE(DZFLAG,0) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 0);

    Mark(QStringLiteral("材料入库单"), QStringLiteral("标记对账"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("设置成功！\n1 张单据已标记对账。")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT DZFLAG FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 1);

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！"))) << p.MessageTexts().join('|').toStdString();

    // cleared again: the form alters it
    Mark(QStringLiteral("材料入库单"), QStringLiteral("取消对账"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("设置成功！\n1 张单据已取消对账。")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esAlter);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

TEST_P(Reconciliation, TheDayIsKeptOnlyAsADayOfTheMonth)
{
    TestProgram &p = app();
    const QString ini = QDir(p.AppDir()).filePath(QStringLiteral("Conf/NodeInfo.ini"));
    platform::TIniFile(ini).WriteString(QStringLiteral("NodeInfo"), QStringLiteral("DZ"), QStringLiteral("20"));
    const struct {
        const char *typed;
        const char *message; // empty: stored
        const char *stored;
    } cases[] = {{"25", "", "25"},
                 {"40", "请输入正确的时间！", "25"},
                 {"abc", "请输入正确的时间！", "25"},
                 {" ", "请输入对账日期！", "25"},
                 {"31", "", "31"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        p.Messages().Clear();
        p.AnswerNext<TRecDZFlagForm>([&](TRecDZFlagForm &d) {
            EXPECT_FALSE(d.DZDate()->text().isEmpty()); // the stored day is shown
            TestProgram::TypeInto(d.DZDate(), QString::fromLatin1(c.typed));
            TestProgram::Press(d.findChild<QPushButton *>(QStringLiteral("btnSave")));
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("对账设置")));
        if (*c.message)
            EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.message))) << p.MessageTexts().join('|').toStdString();
        else
            EXPECT_TRUE(p.MessageTexts().isEmpty()) << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(platform::TIniFile(ini).ReadString(QStringLiteral("NodeInfo"), QStringLiteral("DZ")),
                  QString::fromLatin1(c.stored));
    }
}

// The stock-in list's own 标记对账 and 取消对账: each needs its right in the manager as well, whatever path asks.
TEST_P(Reconciliation, TheStockInListMarksItsFocusedDocumentWithItsRights)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), TestProgram::Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(form, nullptr);
    const auto stored = [&] {
        return p.Value(QStringLiteral("SELECT COALESCE(DZFLAG,0) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt();
    };
    ASSERT_TRUE(ShowDocument(p, form, number));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("标记对账")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("设置成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(stored(), 1);

    // without "2593" the command is not offered, and the manager refuses all the same
    QStringList codes = ClerkRights(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("2593"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_NE(p.FormCommand(form, QStringLiteral("取消对账")), testenv::CommandState::Enabled);
    p.Messages().Clear();
    EXPECT_FALSE(form->DocManager()->SetReconciled(false));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("您没有此操作的权限！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(stored(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, Reconciliation, testenv::AllBackends(), testenv::BackendName);

// The automatic reconciliation of a start by a holder of "CW-04" (the first administrator holds it) on the
// reconciliation day itself: the stock-ins entered before that day are locked, the one a clerk entered in the first
// second of the day stays open for a user under reconciliation ("CW-03").
class AutomaticReconciliation : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [](TestProgram &p) {
            const QDate today = QDate::currentDate();
            platform::TIniFile(QDir(p.AppDir()).filePath(QStringLiteral("Conf/NodeInfo.ini")))
                .WriteString(QStringLiteral("NodeInfo"), QStringLiteral("DZ"), QString::number(today.day()));
            db::TInstAdoOp op;
            ASSERT_TRUE(op.ConnectTo(p.Database().connectionString()));
            db::TIoTable::Create<stockin::TInLibTable>(&op)->EnsureSchema();
            for (const auto &[number, entered] :
                 {std::pair{kYesterday, QDateTime(today.addDays(-1), QTime(23, 59, 59))},
                  std::pair{kThisMorning, QDateTime(today, QTime(0, 0, 1))}})
                ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,INLIBNAME,KIND,INLIBDATE,"
                                                      "OPERATDATE,HANDLED) VALUES (?,?,?,?,1,?,?,?)"),
                                       {number, TestProgram::Seed::ProNo, number, QStringLiteral("钢筋进场"),
                                        db::TIntfDbOp::DateTimeParam(entered), db::TIntfDbOp::DateTimeParam(entered),
                                        TestProgram::Seed::Employee}));
        };
        return options;
    }
    static inline const QString kYesterday = QStringLiteral("RK-YESTERDAY");
    static inline const QString kThisMorning = QStringLiteral("RK-MORNING");
};

TEST_P(AutomaticReconciliation, LocksWhatWasEnteredBeforeTheDayAndLeavesTheDaysOwnOpen)
{
    TestProgram &p = app();
    const auto flag = [&p](const QString &number) {
        return p.Value(QStringLiteral("SELECT COALESCE(DZFLAG,0) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt();
    };
    EXPECT_EQ(flag(kYesterday), 1);
    EXPECT_EQ(flag(kThisMorning), 0);

    p.SetRights(ClerkRights(p) + QStringLiteral("CW-03;"));
    auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowDocument(p, form, kThisMorning));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esAlter) << p.MessageTexts().join('|').toStdString();
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));

    ASSERT_TRUE(ShowDocument(p, form, kYesterday));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！"))) << p.MessageTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, AutomaticReconciliation, testenv::AllBackends(), testenv::BackendName);

} // namespace
