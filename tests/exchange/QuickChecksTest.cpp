// The checks of a sheet's rows before it is saved: each fault is refused with the system's message, the row and
// the column it found, the rows it found red, and nothing is saved.
#include "QuickFixture.h"
#include "exchange/QuickRows.h"

#include <functional>

using namespace senvara;
using namespace senvara::exchange;
using senvara::platform::TdxTreeListNode;
using namespace quicktest;

namespace {

struct CheckCase {
    const char *name;
    // what the user left wrong, on the second of three good rows (or on the header)
    std::function<void(TQuickDataMan &, TdxTreeListNode *)> spoil;
    const char *message; // how the refusal begins
    const char *where;   // the row and column it names ("" when it names none)
};

const QList<CheckCase> &CheckCases()
{
    static const QList<CheckCase> cases = {
        {"NoEntryUser", [](TQuickDataMan &m, TdxTreeListNode *) { m.Header.Handled.clear(); }, "请选择录入人!", ""},
        {"NoProject", [](TQuickDataMan &m, TdxTreeListNode *) { m.Header.ProName.clear(); }, "请选择项目!", ""},
        {"ProjectTypedNotChosen", [](TQuickDataMan &m, TdxTreeListNode *) { m.Header.ProNo.clear(); },
         "项目不存在，请从项目列表中选择项目!", ""},
        {"UnknownMaterial", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcResID, "NOSUCHMATERIAL"); },
         "标记为红色的行，需要重新从材料库选择！", "第2行“材料编号”"},
        {"NoDate", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcDate, "2024-02-30"); },
         "标记为红色的行，请输入日期！", "第2行“日期”"},
        {"DateInTheFuture",
         [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcDate, QDate::currentDate().addDays(1)); },
         "标记为红色的行，日期必须在1990-01-01至今天之间！", "第2行“日期”"},
        {"DateLongAgo", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcDate, "1989-12-31"); },
         "标记为红色的行，日期必须在1990-01-01至今天之间！", "第2行“日期”"},
        {"NoDepot", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcLibNo, ""); },
         "标记为红色的行，请选择仓库！", "第2行“仓库编号”"},
        {"UnknownDepot", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcLibNo, "9999"); },
         "标记为红色的行，仓库编号不存在，请重新选择仓库！", "第2行“仓库编号”"},
        {"NoOriginalNumber", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcOrgRecNo, " "); },
         "标记为红色的行，请输入原始单号！", "第2行“原始单号”"},
        {"NoSupplierForAStockIn",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcSupplier, "");
             n->setValue(qcSupplierID, "");
         },
         "标记为红色的行，请选择供应商！", "第2行“供应商”"},
        // a name that was typed or imported and never matched: the remedy is named
        {"SupplierNameNotMatched", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcSupplierID, ""); },
         "标记为红色的行，供应商没有对应到供应商信息，请点“对应供应商”或重新选择供应商！", "第2行“供应商”"},
        {"UnknownSupplier", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcSupplierID, "NOSUCHSUPPLIER"); },
         "标记为红色的行，供应商不存在，请重新选择供应商！", "第2行“供应商”"},
        {"SupplierNameTypedOverTheChosenOne",
         [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcSupplier, Seed::OtherSupplier); },
         "标记为红色的行，供应商名称与所选供应商不符，请重新选择供应商或对应供应商！", "第2行“供应商”"},
        {"NoRecipientForAnIssue",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcCKD, true);
             n->setValue(qcLLR, "");
         },
         "标记为红色的行，请选择领料人！", "第2行“领料人”"},
        // the issue's module needs who took the material: a department alone would pass here and fail there
        {"DepartmentOnlyForAnIssue",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcCKD, true);
             n->setValue(qcLLR, "");
             n->setValue(qcDepart, Seed::Department);
         },
         "标记为红色的行，请选择领料人！", "第2行“领料人”"},
        {"NoHandlerForAStockIn", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcHandled, ""); },
         "标记为红色的行，请选择经办人！", "第2行“经办人”"},
        {"NoHandlerForAReturnToStore",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcRKD, false);
             n->setValue(qcCKD, true);
             n->setValue(qcQty, -2.0);
             n->setValue(qcHandled, "");
         },
         "标记为红色的行，请选择经办人！", "第2行“经办人”"},
        // a row with data and no material is no blank row: it is refused, not dropped
        {"DataRowWithoutMaterial",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             for (int c : {qcResID, qcResNo, qcResName, qcSpec, qcUnt})
                 n->setValue(c, "");
         },
         "标记为红色的行，需要重新从材料库选择！", "第2行“材料编号”"},
        {"MaterialNameTypedNotChosen",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcResID, "");
             n->setValue(qcResNo, "");
             n->setValue(qcResName, "钢管");
         },
         "标记为红色的行，需要重新从材料库选择！", "第2行“材料编号”"},
        // a number or name typed over the chosen material: the ID kept out of sight is another material's
        {"MaterialNumberTypedOverTheChosenOne",
         [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcResNo, n->grid()->item(2)->value(qcResNo)); },
         "标记为红色的行，材料编号或名称与所选材料不符，请重新从材料库选择！", "第2行“材料编号”"},
        {"MaterialNameTypedOverTheChosenOne",
         [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcResName, QStringLiteral("另一种材料")); },
         "标记为红色的行，材料编号或名称与所选材料不符，请重新从材料库选择！", "第2行“材料编号”"},
        {"QuantityNoNumber", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcQty, "十吨"); },
         "标记为红色的行，数量必须是数字！", "第2行“数量”"},
        {"QuantityZero", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcQty, 0.0); },
         "标记为红色的行，数量不能为0！", "第2行“数量”"},
        {"NegativeDirect",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcZJZCD, true);
             n->setValue(qcQty, -1.0);
         },
         "标记为红色的行，直进直出的数量不能为负数！", "第2行“数量”"},
        {"QuantityOversized", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcQty, 2e9); },
         "标记为红色的行，数量超出范围！", "第2行“数量”"},
        {"PriceNoNumber", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcPrice, "4,000元"); },
         "标记为红色的行，单价必须是数字！", "第2行“单价”"},
        {"PriceNegative", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcPrice, -1.0); },
         "标记为红色的行，单价不能为负数！", "第2行“单价”"},
        {"TextTooLong", [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcBrand, QString(51, 'B')); },
         "标记为红色的行，“品牌”不能超过50个字符！", "第2行“品牌”"},
        // a text as wide as the sheet keeps it but wider than the document the row becomes keeps it
        {"RecipientWiderThanAnIssueKeepsIt",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcCKD, true);
             n->setValue(qcLLR, QString(21, QChar(0x5F20)));
         },
         "标记为红色的行，“领料人”不能超过20个字符！", "第2行“领料人”"},
        {"HandlerWiderThanAStockInKeepsIt",
         [](TQuickDataMan &, TdxTreeListNode *n) { n->setValue(qcHandled, QString(21, 'H')); },
         "标记为红色的行，“经办人”不能超过20个字符！", "第2行“经办人”"},
        {"LineRemarkWiderThanAnIssueKeepsIt",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcCKD, true);
             n->setValue(qcResRemark, QString(51, 'M'));
         },
         "标记为红色的行，“明细备注”不能超过50个字符！", "第2行“明细备注”"},
        {"SameDateOriginalNumberAndMaterialTwice",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcOrgRecNo, "P003");
             for (int c : {qcResID, qcResNo, qcResName})
                 n->setValue(c, n->grid()->item(2)->value(c));
         },
         "标记为红色的行，日期，原始单号，材料都相同！", "第3行“材料编号”"},
        {"SameRowTwiceWrittenOtherwise",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             n->setValue(qcOrgRecNo, "p003");
             n->setValue(qcDate, "2024/3/5");
             for (int c : {qcResID, qcResNo, qcResName})
                 n->setValue(c, n->grid()->item(2)->value(c));
         },
         "标记为红色的行，日期，原始单号，材料都相同！", "第3行“材料编号”"},
        {"NoKindTicked",
         [](TQuickDataMan &, TdxTreeListNode *n) {
             for (int c : {qcRKD, qcCKD, qcZJZCD})
                 n->setValue(c, false);
             n->setValue(qcTHD, true); // a return flag alone is no kind
         },
         "标记为红色的行，需要勾选生成单据的类型！", "第2行“生成入库”"},
    };
    return cases;
}

class QuickChecks : public testenv::ProgramTest<std::tuple<testenv::Backend, CheckCase>> {};

TEST_P(QuickChecks, AFaultIsRefusedWithItsRowAndColumnAndNothingIsSaved)
{
    const CheckCase &c = std::get<1>(GetParam());
    QuickSheet sheet(app());
    sheet.StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-05", "P002", Seed::Cement, 20, 450, "R"},
        {"2024-03-05", "P003", Seed::RoundBar, 5, 3900, "R"},
    });
    c.spoil(sheet.man(), sheet.rows().item(1));
    const document::TDocResult r = sheet.Save();
    ASSERT_FALSE(r.IsDone());
    const QStringList lines = r.text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QString::fromUtf8(c.message)) << r.text.toStdString();
    EXPECT_EQ(lines.value(1), QString::fromUtf8(c.where)) << r.text.toStdString();
    if (*c.where) {
        // the rows found are red, the others not
        const int row = QString::fromUtf8(c.where).mid(1, 1).toInt() - 1;
        EXPECT_TRUE(RowMarked(sheet.rows().item(row)));
        EXPECT_FALSE(RowMarked(sheet.rows().item(0)));
    }
    EXPECT_EQ(sheet.Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 0);
    EXPECT_EQ(sheet.Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
    EXPECT_TRUE(sheet.man().Editing());
}

class QuickSheetChecks : public QuickFixture {};

// Every rule some row fails says so once, with its remedy, its first row and column, in the order of the rules; the
// rows of all of them are red.
TEST_P(QuickSheetChecks, EveryFailingRuleSaysWhatToDoAtOnce)
{
    sheet().StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"", "P002", Seed::Cement, 20, 450, "R"},
        {"2024-03-05", "P003", Seed::RoundBar, 5, 3900, "R"},
        {"", "P004", Seed::Rebar, 5, 4000, "R"},
    });
    // the third row's supplier typed as a name the register does not hold, never matched
    rows().item(2)->setValue(qcSupplier, QStringLiteral("华东建材"));
    rows().item(2)->setValue(qcSupplierID, QString());
    const document::TDocResult r = sheet().Save();
    ASSERT_FALSE(r.IsDone());
    EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，请输入日期！\r\n第2行“日期”\r\n"
                                     "标记为红色的行，供应商没有对应到供应商信息，请点“对应供应商”或重新选择供应商！"
                                     "\r\n第3行“供应商”"));
    EXPECT_EQ((QList<bool>{RowMarked(rows().item(0)), RowMarked(rows().item(1)), RowMarked(rows().item(2)),
                           RowMarked(rows().item(3))}),
              (QList<bool>{false, true, true, true}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
}

// A row the user left as it came (Enter after the last cell adds one) is not saved and no check looks at it; a row
// with anything typed in it is a row.
TEST_P(QuickSheetChecks, OnlyRowsLeftAsTheyCameArePassedOver)
{
    sheet().StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-05", "P002", Seed::Cement, 20, 450, "R"},
    });
    man().AddRow();
    ASSERT_EQ(rows().count(), 3);
    ASSERT_TRUE(sheet().Save().IsDone());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 2);

    // a copy of a row (新增复制行) keeps its date and supplier but not its material: refused with its row
    ASSERT_TRUE(man().FocusedSheet());
    man().SetEditState(qsAlter);
    rows().setFocusedNode(rows().item(1));
    ASSERT_NE(man().AddCopyRow(false), nullptr);
    const document::TDocResult r = sheet().Save();
    EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，需要重新从材料库选择！\r\n第3行“材料编号”"));
    EXPECT_TRUE(RowMarked(rows().item(2)));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickSheetChecks, testenv::AllBackends(), testenv::BackendName);

std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, CheckCase>> &info)
{
    return std::string(std::get<0>(info.param) == testenv::Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickChecks,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(CheckCases())), CaseName);

} // namespace
