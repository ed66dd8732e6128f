// Several clerks on one PostgreSQL server: the program runs on a server of the test's own, which is stopped and
// started again while a clerk works. A save while the server is down says that the database was unreachable and
// keeps the edit; once the server is back the same edit is saved (once), and 刷新 works without a new start.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResInfoForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/in/MatStorageFrm.h"
#include "support/OwnPgServer.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QToolButton>

using namespace senvara;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// Points the test databases at the test's own server for the life of the scope.
class PgServerEnvScope {
public:
    explicit PgServerEnvScope(const testenv::OwnPgServer &server)
    {
        for (const char *name : {"SENVARA_TEST_PG_HOST", "SENVARA_TEST_PG_PORT", "SENVARA_TEST_PG_USER"})
            m_saved.append({name, qgetenv(name)});
        qputenv("SENVARA_TEST_PG_HOST", server.host().toUtf8());
        qputenv("SENVARA_TEST_PG_PORT", QByteArray::number(server.port()));
        qputenv("SENVARA_TEST_PG_USER", server.user().toUtf8());
    }
    ~PgServerEnvScope()
    {
        for (const auto &[name, value] : m_saved)
            qputenv(name, value);
    }

private:
    QList<std::pair<const char *, QByteArray>> m_saved;
};

TEST(SiteServer, ASaveWhileTheServerIsDownSaysSoAndTheKeptEditIsSavedOnceItIsBack)
{
    if (!testenv::TestPgServer() && qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))
        GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";
    testenv::OwnPgServer server;
    ASSERT_TRUE(server.Create()) << server.error().toStdString();
    PgServerEnvScope onOwnServer(server);
    TestProgram p(testenv::Backend::PostgreSQL);
    ASSERT_TRUE(p.ready()) << p.error().toStdString();

    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("7")));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    const QString number = form->DocNo();

    // The server goes away: the save fails, says why, and the edit stays with its lines, to be saved again.
    ASSERT_TRUE(server.Stop()) << server.error().toStdString();
    p.Click(form, QStringLiteral("保存单据"));
    const QString said = p.MessageTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(QStringLiteral("无法连接数据库"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("保存成功！")));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("保存单据")), testenv::CommandState::Enabled);
    EXPECT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("数量")).toDouble(), 7);
    EXPECT_EQ(form->DocNo(), number);

    // A second try while it is still down says the same and changes nothing.
    p.Messages().Clear();
    p.Click(form, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.MessageTexts().join(QLatin1Char('|')).contains(QStringLiteral("无法连接数据库")));

    // The server is back: the kept edit is saved, once, and the ledger agrees.
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {form->DocNo()}).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbInLibDetail WHERE INLIBNO=?"), {form->DocNo()}).toDouble(),
        7);
    EXPECT_TRUE(p.LedgerConsistent());

    // A restart while the clerk only looks, and another clerk renames the document meanwhile: the document list's
    // 刷新 and the docked browser's 刷新 read on a new connection, without an error, and the list shows what the
    // database holds now.
    ASSERT_TRUE(server.Restart()) << server.error().toStdString();
    {
        db::TInstAdoOp other;
        ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("UPDATE tbInLib SET INLIBNAME=? WHERE INLIBNO=?"),
                                  {QStringLiteral("三月钢筋"), form->DocNo()}));
    }
    EXPECT_NE(form->edtName->text(), QStringLiteral("三月钢筋"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("refresh"))); // the list's 刷新 (the browser has one of its own)
    EXPECT_EQ(form->edtName->text(), QStringLiteral("三月钢筋")) << "刷新 read the document again";
    ASSERT_NE(p.Browser(form), nullptr);
    ASSERT_TRUE(p.Click(p.Browser(form), QStringLiteral("刷新")));
    EXPECT_GT(p.Browser(form)->tlResInfo->count(), 0);
    EXPECT_TRUE(p.Messages().OfKind(platform::TMessageKind::Error).isEmpty())
        << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(p.MessageTexts().join(QLatin1Char('|')).contains(QStringLiteral("57P01")));
}

} // namespace
