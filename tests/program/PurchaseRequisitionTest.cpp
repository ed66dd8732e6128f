// The purchase requisition (申请采购单) as a site clerk uses it in the running program: the tab opened from the
// main window's 申请采购, 新增单据, a material double-clicked in the docked browser and its quantity typed, a
// requisition sheet imported from Excel (place and date of use beside the quantity; a material repeated on the
// sheet becomes one line with the summed quantity), a place of use picked from those the project used, 保存单据,
// 审核, 打印A4 and 打印三联 into PDFs whose text shows the requisition; then the rules a requisition keeps: what a
// save refuses (each refusal and a failed write keep the edit), a requisition in approval neither altered nor
// deleted, a failed deletion keeping the row, the approval commands shown to the holders of their rights (whole
// codes), the print refused for an unapproved requisition under "审核控制", and the line entry of a grid without
// a price (Enter walks from 数量 to a new line; the 数量 footer).
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseRequisitionForm.h"
#include "purchase/PurchaseRequisitionMan.h"
#include "support/DatabaseDay.h"
#include "support/FailingWrites.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SmallDialogs.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace senvara;
using namespace programtest;

namespace {

const QString kTab = QStringLiteral("申请采购");

class PurchaseRequisition : public testenv::ProgramFixture {
protected:
    // Every right but those named, and the ones added.
    QString RightsWithout(const QStringList &removed, const QString &added = {})
    {
        return app().EveryRightBut(removed, added);
    }
    purchase::TPurchaseRequisitionForm *Open() { return app().OpenTab<purchase::TPurchaseRequisitionForm>(kTab); }
    int Row(platform::TdxTreeList *lines, const QString &resNo) { return TestProgram::LineOfMaterial(lines, resNo); }
    // 新增单据, the name typed, one line of the material with its quantity typed (Tab: the walk stays on the line).
    bool Start(purchase::TPurchaseRequisitionForm *form, const QString &resNo, const QString &quantity)
    {
        TestProgram &p = app();
        if (!p.Click(form, QStringLiteral("新增单据")))
            return false;
        TestProgram::TypeInto(form->edtRecName, QStringLiteral("一号楼钢筋"));
        if (!p.Pick(form, resNo))
            return false;
        const int row = Row(form->LineGrid(), resNo);
        return row >= 0 && p.TypeCell(form->LineGrid(), row, QStringLiteral("数量"), quantity, Qt::Key_Tab);
    }
    // 保存单据; the messages the save gave.
    QStringList Save(purchase::TPurchaseRequisitionForm *form)
    {
        return app().ClickMessages(form, QStringLiteral("保存单据"));
    }
    QString Saved(const QString &resNo, const QString &quantity, const QString &place = {})
    {
        purchase::TPurchaseRequisitionForm *form = Open();
        if (!form || !Start(form, resNo, quantity))
            return QString();
        if (!place.isEmpty())
            app().TypeCell(form->LineGrid(), Row(form->LineGrid(), resNo), QStringLiteral("使用部位"), place,
                           Qt::Key_Tab);
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
        return form->DocNo();
    }
    int Stored(const QString &number)
    {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM tbPurchaseRequisition WHERE RECNO=?"), {number})
            .toInt();
    }
    // Answers the next place picker with the place (it fails the test when the list does not offer it); the
    // places it offered.
    std::shared_ptr<QStringList> AnswerPlace(const QString &place)
    {
        auto offered = std::make_shared<QStringList>();
        app().AnswerNext<toolkit::TChoiceForm>([offered, place](toolkit::TChoiceForm &f) {
            for (int i = 0; i < f.tlValueList->count(); ++i)
                *offered << f.tlValueList->item(i)->text();
            const auto found = f.tlValueList->findItems(place, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << place.toStdString();
            TestProgram::Choose(f.tlValueList, found.first());
            TestProgram::Press(f.btnOK);
        });
        return offered;
    }
};

TEST_P(PurchaseRequisition, FromTheMainWindowThroughExcelApprovalAndPrint)
{
    TestProgram &p = app();
    // a place used before in the project, and one of another project's requisition that is not offered here
    ASSERT_FALSE(Saved(Seed::Cement, QStringLiteral("1"), QStringLiteral("地下室底板")).isEmpty());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbPurchaseRequisition (ID, PRONO, RECNO) "
                                              "VALUES ('R2', ?, 'EHSQCG-1')"),
                               {Seed::OtherProNo}));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbPurchaseRequisitionDetail (ID, RECNO, RESID, QUANTITY, "
                                              "LOCATION) VALUES ('D2', 'EHSQCG-1', ?, 1, '二号楼屋面')"),
                               {p.MaterialId(Seed::Cement)}));

    ASSERT_TRUE(p.RunMain(QStringLiteral("申请采购")));
    auto *form = qobject_cast<purchase::TPurchaseRequisitionForm *>(p.TabForm(kTab));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("申请采购单"));
    ASSERT_TRUE(Start(form, Seed::Rebar, QStringLiteral("12.5")));
    // the number: project prefix + SQCG + the date + serial; the paper number starts as the requisition's own
    const QString number = form->DocNo();
    EXPECT_TRUE(number.startsWith(Seed::ProPrefix + QStringLiteral("SQCG") + testenv::DatabaseDayStamp(&p.Db())))
        << number.toStdString();
    EXPECT_EQ(form->edtOrgRecNo->text(), number);
    EXPECT_FALSE(form->edtHandled->text().isEmpty()); // the clerk is the handler of a new requisition
    platform::TdxTreeList *lines = form->LineGrid();
    const int rebar = Row(lines, Seed::Rebar);
    // a picked material is wanted today until the clerk says otherwise
    EXPECT_EQ(lines->item(rebar)->value(TestProgram::Column(lines, QStringLiteral("使用时间"))).toDate(),
              QDate::currentDate());

    // the place of use: the places of this project only; Yes writes it into every line
    const auto offered = AnswerPlace(QStringLiteral("地下室底板"));
    p.Messages().AnswerWhenText(QStringLiteral("是否填写到全部明细？"), platform::mrYes);
    TestProgram::Choose(lines, lines->item(rebar));
    form->PickPlaceOfUse();
    EXPECT_EQ(*offered, QStringList{QStringLiteral("地下室底板")});
    EXPECT_EQ(TestProgram::Cell(lines, rebar, QStringLiteral("使用部位")), QStringLiteral("地下室底板"));

    // the requisition sheet: the round bar twice (2 and 3, the first with its place and date) and a material the
    // library does not have
    QTemporaryDir dir;
    const QString sheet = testenv::WriteSheet(
        dir.filePath(QStringLiteral("申请.xlsx")),
        {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
          QStringLiteral("材料单位"), QStringLiteral("材料类别"), QStringLiteral("材料数量"),
          QStringLiteral("材料使用部位"), QStringLiteral("材料使用时间"), QStringLiteral("材料备注")},
         {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨"), QString(), 2.0,
          QStringLiteral("二层梁板"), QStringLiteral("2026-12-20"), QStringLiteral("首批")},
         {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨"), QString(), 3.0,
          QString(), QString(), QString()}});
    testenv::AnswerExcelImport(p, sheet);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    const int round = Row(lines, Seed::RoundBar);
    ASSERT_GE(round, 0);
    EXPECT_EQ(lines->count(), 2);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, round, QStringLiteral("数量")).toDouble(), 5);
    EXPECT_EQ(TestProgram::Cell(lines, round, QStringLiteral("使用部位")), QStringLiteral("二层梁板"));
    EXPECT_EQ(lines->item(round)->value(TestProgram::Column(lines, QStringLiteral("使用时间"))).toDate(),
              QDate(2026, 12, 20));
    // the quantity's footer sums the lines
    bool quantityFooter = false;
    lines->OnIsExistFooterCell(lines, TestProgram::Column(lines, QStringLiteral("数量")), quantityFooter);
    ASSERT_TRUE(quantityFooter);
    QString total;
    lines->OnGetFooterCellText(lines, TestProgram::Column(lines, QStringLiteral("数量")), total);
    EXPECT_DOUBLE_EQ(total.toDouble(), 17.5);

    const QString remark = QStringLiteral(" 主体结构, 分两批\n第二批另行申请 ");
    TestProgram::TypeInto(form->mmoRemark, remark);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    const auto stored =
        p.Rows(QStringLiteral("SELECT A.PRONO, A.REMARK, A.OPUSER, B.QUANTITY, B.LOCATION, B.USEDATE, "
                              "B.REMARK FROM tbPurchaseRequisition A JOIN tbPurchaseRequisitionDetail B "
                              "ON A.RECNO=B.RECNO WHERE A.RECNO=? ORDER BY B.SEQ"),
               {number});
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0].toString(), Seed::ProNo);
    EXPECT_EQ(stored[0][1].toString(), remark);
    EXPECT_FALSE(stored[0][2].toString().isEmpty());
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 12.5);
    EXPECT_EQ(stored[0][4].toString(), QStringLiteral("地下室底板"));
    EXPECT_EQ(stored[0][5].toDateTime().date(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(stored[1][3].toDouble(), 5);
    EXPECT_EQ(stored[1][4].toString(), QStringLiteral("二层梁板"));
    EXPECT_EQ(stored[1][5].toDateTime().date(), QDate(2026, 12, 20));
    EXPECT_EQ(stored[1][6].toString(), QStringLiteral("首批"));
    // a requisition moves no stock
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);
    // the newest save is the list's first row
    EXPECT_EQ(TestProgram::Cell(form->DocumentGrid(), 0, QStringLiteral("申请单号")), number);

    // shown again, the header and the remark are the ones typed
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_EQ(form->mmoRemark->toPlainText(), remark);
    EXPECT_EQ(form->LineGrid()->count(), 2);

    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbPurchaseRequisition WHERE RECNO=?"), {number}).toInt(),
              2);
    // an approved requisition is neither altered nor deleted
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);

    for (const auto &[print, layout] : {std::pair{QStringLiteral("打印A4"), QStringLiteral("申请采购单.xml")},
                                        {QStringLiteral("打印三联"), QStringLiteral("申请采购单-三联.xml")}}) {
        SCOPED_TRACE(print.toStdString());
        const testenv::PrintedPages printed = p.Print(form, print);
        ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(layout)) << printed.templateFile.toStdString(); // the shipped one
        for (const QString &text :
             {number, QStringLiteral("螺纹钢"), QStringLiteral("12.5"), QStringLiteral("圆钢"),
              QStringLiteral("地下室底板"), QStringLiteral("二层梁板"), QStringLiteral("17.5"), Seed::ProName})
            EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << " not in " << printed.text.toStdString();
        // the A4 sheet names the requisition and who compiled it (the three-part form has no room for them)
        if (layout == QStringLiteral("申请采购单.xml")) {
            for (const QString &text : {QStringLiteral("一号楼钢筋"), stored[0][2].toString()})
                EXPECT_TRUE(printed.text.contains(text))
                    << text.toStdString() << " not in " << printed.text.toStdString();
        }
    }
}

// A write the database refuses rolls the whole save back: nothing is stored, the edit stays with its lines, and
// without the refused line it saves; "保存成功！" is said only for the save that was stored (what a save refuses of
// the lines, as every purchase document does, is tested over the four in PurchaseDocRulesTest).
TEST_P(PurchaseRequisition, AWriteTheDatabaseRefusesRollsTheSaveBackAndKeepsTheEdit)
{
    TestProgram &p = app();
    purchase::TPurchaseRequisitionForm *form = Open();
    ASSERT_NE(form, nullptr);
    QStringList said;
    // the database refuses the cement's line: nothing is stored, the edit stays, and without that line it saves
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbPurchaseRequisitionDetail"), QStringLiteral("RESID"),
                          p.MaterialId(Seed::Cement));
    ASSERT_TRUE(Start(form, Seed::Rebar, QStringLiteral("3")));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), Row(form->LineGrid(), Seed::Cement), QStringLiteral("数量"),
                           QStringLiteral("2"), Qt::Key_Tab));
    const QString number = form->DocNo();
    p.Messages().AnswerWhenText(QStringLiteral("保存失败，是否导出成Excel?"), platform::mrNo);
    said = Save(form);
    EXPECT_FALSE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(Stored(number), 0);
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPurchaseRequisitionDetail WHERE RECNO=?"), {number}).toInt(), 0);
    EXPECT_NE(form->EditStatus(), shell::esNone);
    ASSERT_EQ(form->LineGrid()->count(), 2);
    EXPECT_EQ(form->DocNo(), number);
    platform::TdxTreeList *lines = form->LineGrid();
    for (int i = 0; i < lines->count(); ++i)
        lines->item(i)->setSelected(false);
    TestProgram::Choose(lines, lines->item(Row(lines, Seed::Cement)));
    lines->item(Row(lines, Seed::Cement))->setSelected(true);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
    said = Save(form);
    EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(Stored(form->DocNo()), 1);
}

// A requisition in approval taken back to 待审 (反审核), a deletion whose log row the database refuses rolls back:
// the row stays in the list and the database with its line (a document in approval, neither altered nor deleted,
// is tested over the four purchase documents in PurchaseDocRulesTest).
TEST_P(PurchaseRequisition, TakenBackAFailedDeletionKeepsTheRow)
{
    TestProgram &p = app();
    const QString number = Saved(Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<purchase::TPurchaseRequisitionForm *>(p.TabForm(kTab));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbPurchaseRequisition SET AUDITSTATUS=1 WHERE RECNO=?"), {number}));
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);

    // back to 待审 (反审核), a deletion whose log row the database refuses rolls back: the row stays
    p.SetRights(RightsWithout({}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("refresh")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    p.Messages().AnswerWhenText(QStringLiteral("确定反审核？"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("反审核")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbPurchaseRequisition WHERE RECNO=?"), {number}).toInt(),
              0);
    testenv::RefuseWrites(p.Db(), QStringLiteral("TBSYSLOG"), QStringLiteral("OPCONTENT"), QStringLiteral("删除单据"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("删除失败"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Stored(number), 1);
    EXPECT_GE(testenv::RowWithText(form->DocumentGrid(), QStringLiteral("申请单号"), number), 0);
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPurchaseRequisitionDetail WHERE RECNO=?"), {number}).toInt(), 1);
}

// 审核 and 反审核 are shown to the holders of their own rights, each by its whole code; under "审核控制" (227-3)
// neither print takes a requisition that is not approved, and a longer code holds nothing.
TEST_P(PurchaseRequisition, ApprovalCommandsAndTheApprovedPrintFollowTheirRights)
{
    TestProgram &p = app();
    const QString number = Saved(Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(number.isEmpty());
    struct Case {
        const char *held;
        bool audit, unaudit, prints;
    };
    const Case cases[] = {
        {"226;2261;", true, true, true},     {"2261;", false, true, true},
        {"22610;2262;", false, false, true}, // longer codes hold nothing here
        {"227-3;", false, false, false},     {"227-30;", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        p.SetRights(RightsWithout({QStringLiteral("226"), QStringLiteral("2261"), QStringLiteral("227-3")},
                                  QString::fromLatin1(c.held)));
        purchase::TPurchaseRequisitionForm *form = Open();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(ShowDocument(p, form, number));
        const auto shown = [&](const char *caption) {
            const testenv::CommandState s = p.FormCommand(form, QString::fromUtf8(caption));
            return s != testenv::CommandState::Hidden && s != testenv::CommandState::Missing;
        };
        EXPECT_EQ(shown("审核"), c.audit);
        EXPECT_EQ(shown("反审核"), c.unaudit);
        for (const QString &print : {QStringLiteral("打印A4"), QStringLiteral("打印三联")}) {
            SCOPED_TRACE(print.toStdString());
            p.Messages().Clear();
            const testenv::PrintedPages printed = p.Print(form, print);
            EXPECT_EQ(printed.printed, c.prints) << p.MessageTexts().join('|').toStdString();
            EXPECT_EQ(p.Messages().HasText(QStringLiteral("单据没有审核，不允许打印！")), !c.prints);
        }
    }
}

// The line entry of a grid without a price: Enter walks 材料编号 -> 数量, and from 数量 a new line (numbered, wanted
// today) with 材料编号 focused; a material picked again is refused without "227-4" and added with it.
TEST_P(PurchaseRequisition, EnterWalksFromTheQuantityToANewLineAndRepeatedPicksFollowTheRight)
{
    TestProgram &p = app();
    for (const bool duplicates : {false, true}) {
        SCOPED_TRACE(duplicates);
        p.SetRights(RightsWithout({QStringLiteral("227-4")}, duplicates ? QStringLiteral("227-4;") : QString()));
        purchase::TPurchaseRequisitionForm *form = Open();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(Start(form, Seed::Rebar, QStringLiteral("2")));
        platform::TdxTreeList *lines = form->LineGrid();
        ASSERT_EQ(lines->count(), 1);
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("3"), Qt::Key_Return));
        ASSERT_EQ(lines->count(), 2);
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_EQ(lines->focusedColumn(), TestProgram::Column(lines, QStringLiteral("材料编号")));
        EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("序号")), QStringLiteral("2"));
        EXPECT_EQ(lines->item(1)->value(TestProgram::Column(lines, QStringLiteral("使用时间"))).toDate(),
                  QDate::currentDate());
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QStringLiteral("数量")).toDouble(), 3);

        // the new empty line takes the next pick; the rebar again is refused or added as the right says
        ASSERT_TRUE(p.Pick(form, Seed::Cement));
        EXPECT_EQ(lines->count(), 2);
        p.Messages().Clear();
        ASSERT_TRUE(p.Pick(form, Seed::Rebar));
        EXPECT_EQ(p.Messages().HasText(QStringLiteral("单据中已有此材料!")), !duplicates);
        EXPECT_EQ(lines->count(), duplicates ? 3 : 2);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseRequisition, testenv::AllBackends(), testenv::BackendName);

} // namespace
