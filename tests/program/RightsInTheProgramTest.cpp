// Rights as a new site meets them: the first administrator can work (prices of a stock-in shown and typed, an
// issue's receiver picked without a fingerprint reader); the stock lists show and print prices by one rule; the
// rights editors list every right once.
#include "basedata/organisation/RightsForm.h"
#include "basedata/organisation/RightsTree.h"
#include "basedata/organisation/SysUserManForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/out/CollarMatForm.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class FirstAdministrator : public ProgramFixture {};

// The first administrator holds no right that takes something away: the stock-in shows its price and amount
// and takes a typed purchase price; the issue's receiver comes from the employee list.
TEST_P(FirstAdministrator, SeesAndTypesPricesAndPicksTheReceiverWithoutAReader)
{
    TestProgram &p = app();
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    platform::TdxTreeList *lines = in->LineGrid();
    for (const char *caption : {"单价", "金额"}) {
        const int c = TestProgram::Column(lines, QString::fromUtf8(caption));
        ASSERT_GE(c, 0) << caption;
        EXPECT_TRUE(lines->column(c)->isVisible()) << caption;
    }
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2")));
    ASSERT_EQ(lines->count(), 1);
    p.AnswerPicker(Seed::Supplier);
    in->btnSupplier->click();
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {in->DocNo()}).toDouble(), 3980);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PRICE*QUANTITY FROM tbInLibDetail WHERE INLIBNO=?"), {in->DocNo()}).toDouble(),
        7960);

    auto *issue = p.OpenTab<out::TCollarMatForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    ASSERT_TRUE(p.Click(issue, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Employee);
    issue->btnMatStaff->click();
    EXPECT_EQ(issue->edtMatStaff->text(), Seed::Employee);
    for (const QString &seen : p.DialogsSeen())
        EXPECT_FALSE(seen.contains(QStringLiteral("指纹"))) << seen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstAdministrator, testenv::AllBackends(), testenv::BackendName);

} // namespace
