// The reports module plugged into the shell: the builder's print forwards reach the report data form.
#include "reports/ReportsModule.h"

#include "ReportsTestSupport.h"
#include "platform/grid/TreeList.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellRegistry.h"
#include "shell/ShellTestSupport.h"

using namespace reportstest;
using namespace senvara::shell;

namespace {

TEST(ReportsModuleTest, TheBuilderPrintsThroughTheReportDataForm)
{
    ReportAppDir app;
    testenv::TestDatabase db(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(db);
    senvara::reports::RegisterModule();
    // Registrations are shared by the whole process. Undoing them in a destructor also covers an
    // ASSERT that leaves the test early, so later tests don't meet them. The builder is declared
    // after this object and is therefore destroyed before they are withdrawn.
    struct Unregister {
        ~Unregister()
        {
            UnregisterBuilderComponent(TBuilderComponent::ReportData);
            UnregisterShellCommand(QStringLiteral("PrintMaterialLedger"));
        }
    } unregister;
    TAppBuilder builder;
    ASSERT_TRUE(shelltest::StartAsAdministrator(builder, db));
    ASSERT_TRUE(builder.ReportPrinter());

    // The test uses its own connection to the builder's database, to set up the tables and later
    // to read the print log.
    TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    ASSERT_TRUE(
        op.ExecSQL(QStringLiteral("CREATE TABLE TBRESOURCE (ID VARCHAR(16), RESNO VARCHAR(50), NAME VARCHAR(50), "
                                  "SPEC VARCHAR(50), UNT VARCHAR(50), RESTYPE VARCHAR(50))")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), INLIBNO VARCHAR(50), KIND INTEGER)")));
    ASSERT_TRUE(
        op.ExecSQL(QStringLiteral("CREATE TABLE TBINLIBDETAIL (ID VARCHAR(16), INLIBNO VARCHAR(50), RESID VARCHAR(16), "
                                  "QUANTITY REAL, PRICE REAL, SEQ INTEGER)")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBINLIB VALUES ('1', 'RK1', 1)")));
    // Quantity 2 and price 3 give the amount 6 expected below. No TBRESOURCE row exists for 'M',
    // so the line has to print without its material record.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL VALUES ('1', 'RK1', 'M', 2, 3, 1)")));

    TScriptedPresenterScope msgs;
    ASSERT_TRUE(builder.CommandAvailable(QStringLiteral("PrintMaterialLedger")));
    // With no project open the command still counts as run; it only shows the message and prints
    // nothing.
    EXPECT_TRUE(builder.RunCommand(QStringLiteral("PrintMaterialLedger")));
    EXPECT_TRUE(msgs->HasText(QStringLiteral("请先打开一个工程！")));
    PrintToFiles printer;
    // The callback prints each caught preview, and the output goes to files through the printer
    // object above. It has to exist before the first print request.
    PreviewCatcher catcher([](TReportPreviewForm &preview) { EXPECT_TRUE(preview.Print(false)); });
    // The filter's "?" is bound to RK1 from the list beside it, so the number is not pasted into
    // the SQL.
    EXPECT_TRUE(builder.PrintDocument(TDataReport::InLib, {QStringLiteral("INLIBNO=?"), {QStringLiteral("RK1")}}));
    ASSERT_EQ(catcher.Shown().size(), 1);
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("入库明细表"), 0, QStringLiteral("金额")), QStringLiteral("6"));
    // The print log names the logged-in user.
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT USERNAME FROM tbRptLog WHERE RECNO='RK1'")).toString(),
              QStringLiteral("admin"));

    EXPECT_TRUE(builder.RunReport(32, QStringLiteral("起始日期=2024-01-01"), false, nullptr));
    EXPECT_EQ(catcher.Last().tables[0].name, QStringLiteral("分类查询入库条件"));

    // A batch print: the caller feeds its documents through the request.
    senvara::platform::TdxTreeList lines;
    lines.addColumn(QStringLiteral("名称"));
    lines.add()->setValues({QStringLiteral("钢筋")});
    // Both documents use the same one-row grid and differ only in their number, and the log must
    // still get a row for each, hence the count of 2.
    const TBatchPrint batch = [&](const TBatchAddData &add) {
        add(QStringLiteral("InLibNo=RK7"), &lines);
        add(QStringLiteral("InLibNo=RK8"), &lines);
    };
    EXPECT_TRUE(builder.RunBatchReport(313, QStringLiteral("InLibNo="), true, &lines, batch));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbRptLog WHERE RECNO IN ('RK7','RK8')")).toInt(), 2);
    // An empty batch function is refused with false instead of being called or falling back to a
    // single print of the grid.
    EXPECT_FALSE(builder.RunBatchReport(313, QStringLiteral("InLibNo="), true, &lines, {}));
}

} // namespace
