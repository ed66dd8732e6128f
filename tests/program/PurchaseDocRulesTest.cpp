// The rules the four purchase documents (budget plan, requisition, purchase plan, purchase contract) keep alike,
// as one table over the four: what a save asks about and refuses (a quantity of 0, a price of 0 under the
// kind's right held as a whole code, an imported material the library lacks), each refusal keeping the edit with
// its line; a document another client sent for approval after this one showed it neither deleted nor altered
// (the refusal from the stored state, inside the manager), a holder of "1696" altering it; and 审核 / 反审核
// shown to the holders of the kind's own rights, each by its whole code. What only one kind does stays in its
// own test file.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "support/ProgramFixtureExtras.h"

#include <QTemporaryDir>

using namespace senvara;
using namespace programtest;

namespace purchasedocrulestest {

// A save case: the line's quantity and price, the rights added to those of the kind withheld, and what the save
// says ("保存成功！" when it is stored). A question is answered No when the case is not saved, Yes when it is.
struct SaveCase {
    const char *quantity, *price, *rights, *said;
};

struct RulesKind {
    TDocModule module;
    const char *table, *numberColumn, *lineTable;
    const char *listColumn;  // the document list's number column
    const char *priceColumn; // the line's price as typed ("" where the line has none)
    const char *price;       // the price of the documents saved for the approval cases
    const char *auditRight, *unauditRight;
    const char *priceRight;   // the right under which a price of 0 is refused ("" none)
    const char *zeroQuantity; // what a save says to a quantity of 0
    bool asksAboutZero;       // the zero quantity is a question (Yes saves), not a refusal
    bool altersInApproval;    // a holder of "1696" may alter one in approval (a contract: nobody)
    QList<SaveCase> saves;    // the kind's own cases beside the zero quantity
};

const QList<RulesKind> &Kinds()
{
    static const QList<RulesKind> kinds = {
        {TDocModule::BudgetPlan,
         "tbBudgetPlan",
         "PLANNO",
         "tbBudgetPlanDetail",
         "预算单号",
         "单价",
         "3900",
         "216",
         "2161",
         "217-3",
         "单据明细中存在数量为0的材料,是否继续！",
         true,
         true,
         {
             {"-2", "10", "", "保存成功！"}, // a supplementary budget lowers a quantity
             {"3", "", "217-3;", "单据明细中存在单价为0的材料，不允许保存！"}, // picked, no price typed
             {"3", "", "217-30;", "保存成功！"},
         }},
        {TDocModule::PurchaseRequisition,
         "tbPurchaseRequisition",
         "RECNO",
         "tbPurchaseRequisitionDetail",
         "申请单号",
         "",
         "",
         "226",
         "2261",
         "",
         "单据明细中不允许存在数量为0的材料！",
         false,
         true,
         {
             {"-5", "", "", "单据明细中不允许存在数量为负数的材料！"},
             {"0.0001", "", "", "单据明细中不允许存在数量为0的材料！"}, // below the quantity's places it is 0
         }},
        {TDocModule::PurchasePlan,
         "tbPurChasePlan",
         "PLANNO",
         "tbPurChasePlanDetail",
         "采购单号",
         "计划单价",
         "",
         "236",
         "2361",
         "237-6",
         "单据明细中存在计划用量为0的材料，是否继续？",
         true,
         true,
         {
             {"3", "0", "237-6;", "单据明细中存在单价为0的材料，不允许保存！"},
             {"3", "0", "237-60;", "保存成功！"},
         }},
        {TDocModule::PurchaseContract,
         "tbPurchaseContract",
         "CONTRACTNO",
         "tbPurchaseContractDetail",
         "合同单号",
         "单价",
         "3900",
         "246",
         "2461",
         "247-6",
         "合同明细中存在计划用量为0的材料，是否继续？",
         true,
         false,
         {
             {"3", "0", "247-6;", "单据明细中存在单价为0的材料，不允许保存！"},
             {"3", "0", "247-60;", "保存成功！"},
         }},
    };
    return kinds;
}

class PurchaseDocRules : public testenv::ProgramTest<std::tuple<testenv::Backend, int>> {
protected:
    const RulesKind &Kind() const { return Kinds()[std::get<1>(GetParam())]; }
    const WalkModule &Module() const { return Walk(Kind().module); }
    QString Sql(const char *text) const
    {
        return QString::fromUtf8(text)
            .replace(QStringLiteral("$T"), QString::fromLatin1(Kind().table))
            .replace(QStringLiteral("$L"), QString::fromLatin1(Kind().lineTable))
            .replace(QStringLiteral("$N"), QString::fromLatin1(Kind().numberColumn));
    }
    // Every right but those named, and the ones added.
    QString RightsWithout(const QStringList &removed, const QString &added = {})
    {
        return app().EveryRightBut(removed, added);
    }
    document::TDocModuleForm *Form()
    {
        return qobject_cast<document::TDocModuleForm *>(app().TabForm(QString::fromUtf8(Module().tab)));
    }
    static int Row(platform::TdxTreeList *lines, const QString &resNo)
    {
        return TestProgram::LineOfMaterial(lines, resNo);
    }
    // 保存单据; the messages the save gave.
    QStringList Save(QWidget *form) { return app().ClickMessages(form, QStringLiteral("保存单据")); }
    int Stored(const QString &number)
    {
        return app().Value(Sql("SELECT COUNT(*) FROM $T WHERE $N=?"), {number}).toInt();
    }
};

// Each case of the kind: a refusal (or a question answered No) keeps the edit with its line and stores nothing,
// "保存成功！" is said only for the save that was stored; an imported material the library lacks stays red and
// refuses the save.
TEST_P(PurchaseDocRules, ASaveAsksAboutAndRefusesWhatTheKindForbidsAndKeepsTheEdit)
{
    TestProgram &p = app();
    const RulesKind &k = Kind();
    QList<SaveCase> cases = {{"0", "10", "", k.zeroQuantity}};
    if (k.asksAboutZero)
        cases << SaveCase{"0", "10", "", "保存成功！"};
    cases << k.saves;
    const QStringList withheld = *k.priceRight ? QStringList{QString::fromLatin1(k.priceRight)} : QStringList{};
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " " + c.price + " " + c.rights + " " + c.said);
        p.SetRights(RightsWithout(withheld, QString::fromUtf8(c.rights)));
        document::TDocModuleForm *form = StartedDocument(p, Module());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Pick(form, Seed::Cement));
        platform::TdxTreeList *lines = form->LineGrid();
        const int row = Row(lines, Seed::Cement);
        ASSERT_GE(row, 0);
        const bool price = *k.priceColumn && *c.price;
        ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(Module().quantityColumn), QString::fromUtf8(c.quantity),
                               price ? Qt::Key_Return : Qt::Key_Tab));
        if (price) {
            ASSERT_TRUE(
                p.TypeCell(lines, row, QString::fromUtf8(k.priceColumn), QString::fromUtf8(c.price), Qt::Key_Tab));
        }
        const bool saved = QString::fromUtf8(c.said) == QStringLiteral("保存成功！");
        if (k.asksAboutZero && QString::fromUtf8(c.quantity) == QStringLiteral("0"))
            p.Messages().QueueButton(saved ? platform::mrYes : platform::mrNo);
        const QString number = form->DocNo();
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.join('|').toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("保存成功！")), saved) << said.join('|').toStdString();
        EXPECT_EQ(Stored(number), saved ? 1 : 0);
        if (!saved) {
            // the edit stays with its line, and is given up
            EXPECT_NE(form->EditStatus(), shell::esNone);
            EXPECT_EQ(Row(form->LineGrid(), Seed::Cement), 0);
            ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        }
    }

    // an imported material the library does not have stays red ("-1") and refuses the save
    p.SetRights(RightsWithout({}));
    document::TDocModuleForm *form = StartedDocument(p, Module());
    ASSERT_NE(form, nullptr);
    if (form->LineGrid()->count() > 0) {
        ASSERT_TRUE(p.Click(form, QStringLiteral("删除行"))); // the empty line a new document may start with
    }
    QTemporaryDir dir;
    testenv::AnswerExcelImport(
        p, testenv::WriteSheet(dir.filePath(QStringLiteral("导入.xlsx")),
                               {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料数量"),
                                 QStringLiteral("材料单价")},
                                {QStringLiteral("XX-9"), QStringLiteral("不存在的材料"), 1.0, 2.0}}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    EXPECT_TRUE(p.Messages().HasText(
        QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料")));
    const QStringList said = Save(form);
    EXPECT_TRUE(said.contains(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")))
        << said.join('|').toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("保存成功！")));
    EXPECT_EQ(Stored(form->DocNo()), 0);
    EXPECT_EQ(form->LineGrid()->count(), 1);
    EXPECT_NE(form->EditStatus(), shell::esNone);
}

// Sent for approval by another client after this one showed it: the deletion is refused from the stored state and
// the document stays in the list and the database; shown again, nobody deletes it, a holder of "1696" alters it
// where the kind allows it (the line stored as typed; a contract is altered by nobody), a holder of a longer code
// does not (修改 off, and the manager refuses it whatever the form shows).
TEST_P(PurchaseDocRules, ADocumentInApprovalIsDeletedByNobodyAndAlteredOnlyUnder1696)
{
    TestProgram &p = app();
    const QString number =
        EnterDocument(p, Module(), Seed::Rebar, QStringLiteral("4"), QString::fromUtf8(Kind().price));
    ASSERT_FALSE(number.isEmpty());
    document::TDocModuleForm *form = Form();
    ASSERT_NE(form, nullptr);
    const QString listColumn = QString::fromUtf8(Kind().listColumn);
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_TRUE(p.Db().ExecSQL(Sql("UPDATE $T SET AUDITSTATUS=1 WHERE $N=?"), {number}));
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
    p.Messages().Clear();
    p.Click(form, QStringLiteral("删除单据"));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("删除成功"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Stored(number), 1);
    EXPECT_GE(testenv::RowWithText(form->DocumentGrid(), listColumn, number), 0);

    double quantity = 4; // the line as stored
    for (const auto &[held, holds1696] :
         {std::pair{QStringLiteral("1696;"), true}, {QStringLiteral("16961;"), false}}) {
        SCOPED_TRACE(held.toStdString());
        const bool altered = holds1696 && Kind().altersInApproval;
        p.SetRights(RightsWithout({QStringLiteral("1696")}, held));
        ASSERT_TRUE(p.Click(form, QStringLiteral("refresh"))); // 刷新 (the browser below has one of its own)
        ASSERT_TRUE(ShowDocument(p, form, number));
        EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);
        EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")) == testenv::CommandState::Enabled, altered);
        // nobody deletes it, whatever the form shows
        document::TDocModuleMan *man = form->DocManager();
        ASSERT_NE(man, nullptr);
        p.Messages().Clear();
        man->DeleteDocument();
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据参与审核不能删除！")))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(man->Delete().text, QStringLiteral("单据参与审核不能删除！"));
        EXPECT_EQ(Stored(number), 1);
        EXPECT_GE(testenv::RowWithText(form->DocumentGrid(), listColumn, number), 0);
        if (!altered) {
            // and the manager refuses the alteration whatever the form shows
            man->SetEditStatus(shell::esAlter);
            EXPECT_EQ(man->Save(shell::esAlter).text, QStringLiteral("单据参与审核不能修改！"));
            man->SetEditStatus(shell::esNone);
            EXPECT_DOUBLE_EQ(p.Value(Sql("SELECT QUANTITY FROM $L WHERE $N=?"), {number}).toDouble(), quantity);
            continue;
        }
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        ASSERT_TRUE(p.TypeCell(form->LineGrid(), Row(form->LineGrid(), Seed::Rebar),
                               QString::fromUtf8(Module().quantityColumn), QStringLiteral("5"), Qt::Key_Tab));
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        quantity = 5;
        EXPECT_DOUBLE_EQ(p.Value(Sql("SELECT QUANTITY FROM $L WHERE $N=?"), {number}).toDouble(), quantity);
    }
    EXPECT_EQ(Stored(number), 1);
}

// 审核 and 反审核 are shown to the holders of the kind's own rights, each by its whole code (a longer code holds
// nothing), on a document shown in the list.
TEST_P(PurchaseDocRules, TheApprovalCommandsFollowTheKindsRightsAsWholeCodes)
{
    TestProgram &p = app();
    const QString number =
        EnterDocument(p, Module(), Seed::Rebar, QStringLiteral("4"), QString::fromUtf8(Kind().price));
    ASSERT_FALSE(number.isEmpty());
    const QString audit = QString::fromLatin1(Kind().auditRight);
    const QString unaudit = QString::fromLatin1(Kind().unauditRight);
    struct Case {
        QString held;
        bool audit, unaudit;
    };
    const Case cases[] = {
        {audit + u';' + unaudit + u';', true, true},
        {unaudit + u';', false, true},
        {audit + u';', true, false},
        {audit + QStringLiteral("0;") + unaudit + QStringLiteral("0;"), false, false}, // longer codes hold nothing
        {QString(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held.toStdString());
        p.SetRights(RightsWithout({audit, unaudit}, c.held));
        ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(Module().tab)));
        document::TDocModuleForm *form = Form();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("refresh")));
        ASSERT_TRUE(ShowDocument(p, form, number));
        const auto shown = [&](const char *id) {
            const testenv::CommandState s = p.FormCommand(form, QString::fromLatin1(id));
            return s != testenv::CommandState::Hidden && s != testenv::CommandState::Missing;
        };
        EXPECT_EQ(shown("audit"), c.audit);
        EXPECT_EQ(shown("unaudit"), c.unaudit);
    }
}

std::string CaseName(const ::testing::TestParamInfo<PurchaseDocRules::ParamType> &info)
{
    return BackendAndModule(std::get<0>(info.param), Kinds()[std::get<1>(info.param)].module);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PurchaseDocRules,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Range(0, int(Kinds().size()))),
                         CaseName);

} // namespace purchasedocrulestest
