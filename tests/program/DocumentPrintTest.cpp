// Printing from a document form in the running program: 打印A4 and 打印三联 of an approved stock-in and issue,
// each on its template, into a PDF whose text shows the document; the rules the form applies first: an edit in
// progress prints nothing, and a user holding the stock-in's "审核控制" prints A4 only once the document is approved.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"

#include <QFileInfo>

using namespace senvara;
using namespace programtest;

namespace {

struct PrintCase {
    TDocModule module;
    const char *command;
    const char *templateFile; // the template the print takes ("" for the generic layout)
    const char *heading;      // a caption the page shows
};

const PrintCase kPrints[] = {
    {TDocModule::StockIn, "打印A4", "入库表.xml", "材料入库单"},
    {TDocModule::StockIn, "打印三联", "入库表-三联.xml", "材料入库单"},
    {TDocModule::Issue, "打印A4", "领料出库表.xml", "领料"},
    {TDocModule::Issue, "打印三联", "领料出库表-三联.xml", "领料"},
};

class DocumentPrint : public testenv::ProgramTest<std::tuple<testenv::Backend, PrintCase>> {};

TEST_P(DocumentPrint, PrintsTheShownDocumentOnItsTemplate)
{
    TestProgram &p = app();
    const PrintCase &c = std::get<1>(GetParam());
    p.SetRights(ClerkRights(p));
    const WalkModule &m = Walk(c.module);
    m.before(p);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(number.isEmpty());
    QWidget *form = p.TabForm(QString::fromUtf8(m.tab));

    // while a document is being entered the print commands are not offered
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    EXPECT_EQ(p.FormCommand(form, QString::fromUtf8(c.command)), testenv::CommandState::Disabled);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_TRUE(Approve(p, form));

    const testenv::PrintedPages printed = p.Print(form, QString::fromUtf8(c.command));
    ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(QFileInfo(printed.templateFile).fileName(), QString::fromUtf8(c.templateFile));
    EXPECT_TRUE(printed.text.contains(number)) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QString::fromUtf8(c.heading))) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("HRB400 Φ12"))) << printed.text.toStdString();
    // one row of the print log for the printed document
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRptLog WHERE RECNO=?"), {number}).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Prints, DocumentPrint,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kPrints)),
                         [](const ::testing::TestParamInfo<std::tuple<testenv::Backend, PrintCase>> &info) {
                             const PrintCase &c = std::get<1>(info.param);
                             return std::string(c.module == TDocModule::StockIn ? "StockIn" : "Issue") +
                                    (std::string(c.command) == "打印A4" ? "A4" : "Triplicate") +
                                    (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

class ApprovalBeforePrint : public testenv::ProgramFixture {};

TEST_P(ApprovalBeforePrint, AStockInPrintsA4OnlyOnceApprovedForAHolderOfItsAuditControl)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p)); // "258-9" 审核控制 among them
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(number.isEmpty());
    QWidget *form = p.TabForm(QStringLiteral("材料入库"));
    testenv::PrintedPages printed = p.Print(form, QStringLiteral("打印A4"));
    EXPECT_FALSE(printed.printed);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据没有审核，不允许打印！")));
    // the triplicate form is not held back
    EXPECT_TRUE(p.Print(form, QStringLiteral("打印三联")).printed);
    ASSERT_TRUE(Approve(p, form));
    printed = p.Print(form, QStringLiteral("打印A4"));
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.text.contains(number));

    // without the right the unapproved document prints at once
    QStringList codes = ClerkRights(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("258-9"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    const QString second = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(second.isEmpty());
    printed = p.Print(form, QStringLiteral("打印A4"));
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.text.contains(second));
}

INSTANTIATE_TEST_SUITE_P(Backends, ApprovalBeforePrint, testenv::AllBackends(), testenv::BackendName);

} // namespace
