// What the worksheet's manager holds whoever calls it: a save runs the rows' checks itself, nothing runs on a
// sheet under edit, a save that failed is written whole by the next one, a copy another workstation changed meanwhile
// is neither generated twice nor written over, a row with documents keeps what they carry, and rows are named by
// the 序号 they are shown with.
#include "QuickFixture.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"

#include <functional>

using namespace senvara;
using namespace senvara::exchange;
using senvara::document::TDocResult;
using senvara::platform::TdxTreeListNode;
using namespace quicktest;

namespace {

class QuickGuards : public QuickFixture {
protected:
    QString FirstLine(const TDocResult &r) { return r.text.split(QStringLiteral("\r\n")).value(0); }
    QString SecondLine(const TDocResult &r) { return r.text.split(QStringLiteral("\r\n")).value(1); }
    double StoredQuantity(const QString &resNo)
    {
        return app()
            .Value(QStringLiteral("SELECT QUANTITY FROM tbQuickDataDetail WHERE RESID=?"), {app().MaterialId(resNo)})
            .toDouble();
    }
};

TEST_P(QuickGuards, TheManagerRefusesWhatTheSheetForbidsWhoeverCallsIt)
{
    // saved straight through the manager, without the form's button: the checks run all the same
    sheet().StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-05", "P002", Seed::Cement, 0, 450, "R"},
    });
    const TDocResult refused = man().SaveSheet();
    EXPECT_EQ(FirstLine(refused), QStringLiteral("标记为红色的行，数量不能为0！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
    rows().item(1)->setValue(qcQty, 20.0);
    ASSERT_TRUE(man().SaveSheet().IsDone());

    // while a sheet is edited nothing touches the stored one
    man().SetEditState(qsAlter);
    EXPECT_EQ(Generate().Error, QStringLiteral("编辑状态不允许操作！"));
    EXPECT_EQ(Remove().Error, QStringLiteral("编辑状态不允许操作！"));
    EXPECT_EQ(man().ShiftDates(QStringLiteral("+1")).text, QStringLiteral("编辑状态不允许操作！"));
    EXPECT_EQ(man().DeleteSheet().text, QStringLiteral("编辑状态不允许操作！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT MIN(INDATE) FROM tbQuickDataDetail")).toDateTime().date(),
              QDate(2024, 3, 5));

    // a sheet whose rows are all generated is not generated again, whoever asks
    man().SetEditState(qsBrowse);
    ASSERT_TRUE(Generate().Failures.isEmpty());
    EXPECT_TRUE(Generate().Error.startsWith(QStringLiteral("已生成单据,不允许再生成.")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
}

TEST_P(QuickGuards, ASaveThatFailedIsWrittenWholeByTheNextSave)
{
    testenv::RefuseWrites(app().Db(), QStringLiteral("tbQuickDataDetail"), QStringLiteral("BRAND"),
                          QStringLiteral("坏"));
    sheet().StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-05", "P002", Seed::Cement, 20, 450, "R"},
    });
    rows().item(1)->setValue(qcBrand, QStringLiteral("坏"));
    EXPECT_EQ(man().SaveSheet().kind, TDocResult::Kind::Failed);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
    // saved again: both rows, as they stand now
    rows().item(1)->setValue(qcBrand, QStringLiteral("海螺"));
    rows().item(0)->setValue(qcQty, 12.0);
    ASSERT_TRUE(man().SaveSheet().IsDone());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 2);
    EXPECT_EQ(StoredQuantity(Seed::Rebar), 12);

    // an altered sheet: what the failed save changed is written by the next one
    testenv::RefuseWrites(app().Db(), QStringLiteral("tbQuickDataDetail"), QStringLiteral("RESREMARK"),
                          QStringLiteral("坏"), testenv::RefusedWrite::Update);
    man().SetEditState(qsAlter);
    rows().item(0)->setValue(qcQty, 15.0);
    rows().item(1)->setValue(qcResRemark, QStringLiteral("坏"));
    EXPECT_EQ(man().SaveSheet().kind, TDocResult::Kind::Failed);
    rows().item(1)->setValue(qcResRemark, QStringLiteral("好"));
    ASSERT_TRUE(man().SaveSheet().IsDone());
    EXPECT_EQ(StoredQuantity(Seed::Rebar), 15);

    // and a header the failed save changed is shown as stored once the edit is cancelled
    man().SetEditState(qsAlter);
    man().Header.RecName = QStringLiteral("改过的名称");
    rows().item(1)->setValue(qcResRemark, QStringLiteral("坏"));
    EXPECT_EQ(man().SaveSheet().kind, TDocResult::Kind::Failed);
    man().ShowSheet(man().FocusedSheet());
    EXPECT_EQ(man().Header.RecName, QStringLiteral("三月进出"));
    EXPECT_EQ(RowText(rows().item(1), qcResRemark), QStringLiteral("好"));
}

TEST_P(QuickGuards, ACopyAnotherWorkstationChangedIsNeitherGeneratedTwiceNorWrittenOver)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-06", "P002", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    // a second workstation shows the same sheet; this one generates its documents
    QuickSheet other(app());
    ASSERT_EQ(other.rows().count(), 2);
    ASSERT_TRUE(Generate().Failures.isEmpty());
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);

    // the other generates from its copy: refused group by group, nothing twice
    const TQuickRunResult twice = other.Generate();
    EXPECT_EQ(twice.Done, 0);
    ASSERT_EQ(twice.Failures.size(), 2);
    EXPECT_TRUE(twice.Failures.first().Message.contains(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << twice.Failures.first().Message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 10);

    // the other alters its copy and saves: the rows keep their documents' marks
    other.man().ShowSheet(other.man().FocusedSheet());
    other.man().SetEditState(qsAlter);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbQuickDataDetail SET HANDLED='李四'")));
    other.rows().item(0)->setValue(qcResRemark, QStringLiteral("复核"));
    EXPECT_EQ(other.man().SaveSheet().text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1 AND INRECNO<>''")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE RESREMARK='复核'")), 0);
    // shown again, it saves
    other.man().ShowSheet(other.man().FocusedSheet());
    other.man().SetEditState(qsAlter);
    other.rows().item(0)->setValue(qcResRemark, QStringLiteral("复核"));
    EXPECT_TRUE(other.man().SaveSheet().IsDone());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1 AND INRECNO<>''")), 2);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

TEST_P(QuickGuards, ARowWithDocumentsKeepsWhatItsDocumentsCarry)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P002", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    struct Change {
        const char *where;
        std::function<void(TdxTreeListNode *)> make;
    };
    const QList<Change> changes = {
        {"第2行“日期”", [](TdxTreeListNode *n) { n->setValue(qcDate, QDate(2024, 3, 4)); }},
        {"第2行“原始单号”", [](TdxTreeListNode *n) { n->setValue(qcOrgRecNo, QStringLiteral("P009")); }},
        {"第2行“材料编号”",
         [this](TdxTreeListNode *n) {
             n->setValue(qcResID, app().MaterialId(Seed::RoundBar));
             n->setValue(qcResNo, Seed::RoundBar);
             n->setValue(qcResName,
                         app().Value(QStringLiteral("SELECT NAME FROM TBRESOURCE WHERE RESNO=?"), {Seed::RoundBar}));
         }},
        {"第2行“供应商”",
         [this](TdxTreeListNode *n) {
             n->setValue(qcSupplier, Seed::OtherSupplier);
             n->setValue(qcSupplierID, app().SupplierId(Seed::OtherSupplier));
         }},
        {"第2行“仓库编号”", [](TdxTreeListNode *n) { n->setValue(qcLibNo, Seed::OtherDepot); }},
        {"第2行“数量”", [](TdxTreeListNode *n) { n->setValue(qcQty, 21.0); }},
        {"第2行“单价”", [](TdxTreeListNode *n) { n->setValue(qcPrice, 460.0); }},
        {"第2行“生成出库”", [](TdxTreeListNode *n) { n->setValue(qcCKD, true); }},
    };
    for (const Change &c : changes) {
        man().SetEditState(qsAlter);
        c.make(rows().item(1));
        const TDocResult r = man().SaveSheet();
        EXPECT_TRUE(FirstLine(r).startsWith(QStringLiteral("标记为红色的行已生成业务单据"))) << r.text.toStdString();
        EXPECT_EQ(SecondLine(r), QString::fromUtf8(c.where)) << r.text.toStdString();
        EXPECT_TRUE(RowMarked(rows().item(1)));
        EXPECT_FALSE(RowMarked(rows().item(0)));
        man().ShowSheet(man().FocusedSheet());
    }
    // nor another project for the sheet
    man().SetEditState(qsAlter);
    man().Header.ProNo = Seed::OtherProNo;
    man().Header.ProName = Seed::OtherProName;
    EXPECT_EQ(man().SaveSheet().text,
              QStringLiteral("已生成业务单据的单据不能修改项目，请先执行\"删除对应业务单据\"！"));
    man().ShowSheet(man().FocusedSheet());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE PRONO=?"), {Seed::ProNo}), 2);
    EXPECT_EQ(StoredQuantity(Seed::Cement), 20);

    // what the documents do not carry may change
    man().SetEditState(qsAlter);
    rows().item(1)->setValue(qcResRemark, QStringLiteral("复核"));
    ASSERT_TRUE(man().SaveSheet().IsDone());
    // and once the documents are removed, everything may
    ASSERT_TRUE(Remove().Failures.isEmpty());
    man().SetEditState(qsAlter);
    rows().item(1)->setValue(qcQty, 21.0);
    EXPECT_TRUE(man().SaveSheet().IsDone());
    EXPECT_EQ(StoredQuantity(Seed::Cement), 21);
}

TEST_P(QuickGuards, ARowIsNamedByTheNumberItIsShownWith)
{
    // typed first, shown second (the rows are shown by date): the issue of cement the project does not hold
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-06", "P002", Seed::Cement, 20, 450, "C"},
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                          })
                    .IsDone());
    ASSERT_EQ(RowText(rows().item(1), qcResNo), Seed::Cement);
    ASSERT_EQ(RowText(rows().item(1), qcSeq), QStringLiteral("2"));
    const TQuickRunResult r = Generate();
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_EQ(r.Failures.first().Rows, QList<int>{2});
    EXPECT_TRUE(r.Failures.first().Message.startsWith(QStringLiteral("第2行（领料出库单）：")))
        << r.Failures.first().Message.toStdString();
    EXPECT_TRUE(RowMarked(rows().item(1)));
    EXPECT_FALSE(RowMarked(rows().item(0)));

    // 删除行 then 增加行 leave two rows numbered 3: the save numbers the rows by their places
    sheet().StartSheet({
        {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-05", "P002", Seed::Cement, 20, 450, "R"},
        {"2024-03-05", "P003", Seed::RoundBar, 0, 3900, "R"},
    });
    rows().setFocusedNode(rows().item(1));
    man().DeleteSelectedRows();
    sheet().AddRow({"2024-03-05", "P004", Seed::Cement, 5, 450, "R"});
    ASSERT_EQ(RowText(rows().item(1), qcSeq), RowText(rows().item(2), qcSeq));
    const TDocResult refused = man().SaveSheet();
    EXPECT_EQ(SecondLine(refused), QStringLiteral("第2行“数量”")) << refused.text.toStdString();
    EXPECT_EQ(RowText(rows().item(2), qcSeq), QStringLiteral("3"));
}

// One paper document is one document: a row added later to a generated group is refused at the save with its row,
// a copy of a generated row is a new row (no marks), and a copy saved while its original is deleted does not book
// the document a second time.
TEST_P(QuickGuards, ARowJoiningAGeneratedGroupIsRefusedAndACopyIsANewRow)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    const QString joins =
        QStringLiteral("标记为红色的行与已生成业务单据的行日期、原始单号、供应商都相同，会再生成一张单"
                       "据，请另填原始单号，或先执行\"删除对应业务单据\"！");

    man().SetEditState(qsAlter);
    sheet().AddRow({"2024-03-05", "P001", Seed::Cement, 20, 450, "R"});
    TDocResult r = man().SaveSheet();
    EXPECT_EQ(FirstLine(r), joins) << r.text.toStdString();
    EXPECT_EQ(SecondLine(r), QStringLiteral("第2行“原始单号”"));
    EXPECT_TRUE(RowMarked(rows().item(1)));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 1);
    // under its own original number it is a document of its own
    rows().item(1)->setValue(qcOrgRecNo, QStringLiteral("P002"));
    r = man().SaveSheet();
    ASSERT_TRUE(r.IsDone()) << r.text.toStdString();
    ASSERT_TRUE(Generate().Failures.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);

    // 新增复制行 of the generated row, the same material chosen again, the original deleted
    man().SetEditState(qsAlter);
    rows().setFocusedNode(rows().item(0));
    TdxTreeListNode *copy = man().AddCopyRow(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(RowCheck(copy, qcSCDJ));
    for (int column : {qcInLibNo, qcOutLibNo, qcInOutRecNo, qcBatchNo})
        EXPECT_TRUE(RowText(copy, column).isEmpty()) << QuickColumnCaption(column).toStdString();
    copy->setValue(qcResID, app().MaterialId(Seed::Rebar));
    copy->setValue(qcResNo, Seed::Rebar);
    copy->setValue(qcResName, app().Value(QStringLiteral("SELECT NAME FROM TBRESOURCE WHERE RESNO=?"), {Seed::Rebar}));
    copy->setValue(qcQty, 10.0);
    copy->setValue(qcPrice, 4000.0);
    rows().setFocusedNode(rows().item(0));
    man().DeleteSelectedRows();
    r = man().SaveSheet();
    EXPECT_EQ(FirstLine(r), joins) << r.text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 2);
    man().ShowSheet(man().FocusedSheet());
    // every row left is generated: nothing to generate again
    EXPECT_FALSE(man().CheckCanGenerate().IsDone());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 10);
}

TEST_P(QuickGuards, ARunThatFindsNothingToGenerateSaysSo)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, -2, 4000, "R"}}).IsDone());
    man().Options.SkipNegative = true;
    const TQuickRunResult r = Generate();
    EXPECT_EQ(r.Error, QStringLiteral("没有可生成业务单据的行（数量为负数的行不处理）！"));
    EXPECT_EQ(r.Done, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickGuards, testenv::AllBackends(), testenv::BackendName);

} // namespace
