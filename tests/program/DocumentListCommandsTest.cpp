// The document list's commands of the modules that have them: 单一删除 (a maintenance command: the marker file and
// the module's 删除 right) deletes a header row alone only where nothing it carries is left behind; 全部审核 /
// 全部返审 (CK-01 / CK-02) set the open project's documents of the module one by one through the checks of 审核 and
// 反审核, a refused document reported by its number while the others go on.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"

#include <QFile>

using namespace senvara;
using namespace programtest;

namespace documentlistcommandstest {

// The rights string without the code.
QString Without(const QString &rights, const QString &code)
{
    QStringList codes = rights.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(code);
    return codes.join(QLatin1Char(';')) + QLatin1Char(';');
}

// A copy of the stored header row of that identifier under a new identifier and number: every other column as
// stored.
bool CopyHeader(TestProgram &p, const QString &table, const QString &id, const QString &newId,
                const QString &numberColumn = {}, const QString &number = {})
{
    auto ds = p.Db().OpenQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ID=?"), {id});
    if (!ds || ds->IsEmpty())
        return false;
    ds->First();
    QStringList columns, marks;
    QVariantList values;
    const QStringList names = ds->FieldNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        columns << name;
        marks << QStringLiteral("?");
        if (name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
            values << newId;
        else if (!numberColumn.isEmpty() && name.compare(numberColumn, Qt::CaseInsensitive) == 0)
            values << number;
        else
            values << ds->Value(i);
    }
    return p.Db().ExecSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(',') +
                              QStringLiteral(") VALUES (") + marks.join(',') + QLatin1Char(')'),
                          values);
}

// Focuses the list row whose header has that identifier.
bool FocusHeader(document::TDocModuleForm *form, const QString &id)
{
    platform::TdxTreeList *list = form->DocumentGrid();
    for (int i = 0; i < list->count(); ++i)
        if (auto *h = list->item(i)->recordAs<db::TIoObject>(); h && h->ID == id) {
            list->clearSelection();
            list->item(i)->setSelected(true);
            TestProgram::Choose(list, list->item(i));
            return true;
        }
    return false;
}

class SingleDelete : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.maintenanceMarker = true;
        return options;
    }
};

// A stored document with its lines is refused, nothing changed; a header whose lines are gone is deleted alone and
// logged, the stock as it was. The stored state decides inside the deletion (approved meanwhile: refused as changed
// by another), an approved one is frozen, and neither the marker file nor the 删除 right can be done without.
TEST_P(SingleDelete, DeletesAHeaderOnlyWhereNothingIsLeftBehind)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    const QString right = document::DocListCommands(module).SingleDeleteRight();
    const QString every = ClerkRights(p);
    p.SetRights(every);
    m.before(p);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    const auto value = [&](const QString &sql, const QVariantList &params) { return p.Value(sql, params); };
    const QString headerTable = row.HeaderTable(), lineTable = row.LineTable(), numberColumn = row.DocNoColumn();
    const auto headers = [&](const QString &no) {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + headerTable + QStringLiteral(" WHERE ") + numberColumn +
                         QStringLiteral("=?"),
                     {no})
            .toInt();
    };
    const auto lines = [&](const QString &no) {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + lineTable + QStringLiteral(" WHERE ") + numberColumn +
                         QStringLiteral("=?"),
                     {no})
            .toInt();
    };
    const QString id = value(QStringLiteral("SELECT ID FROM ") + headerTable + QStringLiteral(" WHERE ") +
                                 numberColumn + QStringLiteral("=?"),
                             {number})
                           .toString();
    const double stock = BatchStock(p, Seed::ProNo, Seed::Rebar);
    const auto deleteShown = [&](const QString &headerId) {
        EXPECT_TRUE(FocusHeader(form, headerId));
        p.Messages().Clear();
        p.Messages().QueueButton(platform::mrYes);
        return p.Click(form, QStringLiteral("单一删除"));
    };

    // the document with its lines and nothing else of its number: refused, nothing changed
    ASSERT_EQ(p.FormCommand(form, QStringLiteral("单一删除")), testenv::CommandState::Enabled);
    ASSERT_TRUE(deleteShown(id));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确定删除？")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据存在明细，不允许单一删除！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(headers(number), 1);
    EXPECT_GT(lines(number), 0);

    // a header of its own number without lines: approved by another client since the list was read, it is
    // refused as changed; shown again it is frozen; back to 0 it goes
    const QString bare = number + QStringLiteral("X");
    const QString bareId = QStringLiteral("BARE") + id.right(8);
    ASSERT_TRUE(CopyHeader(p, headerTable, id, bareId, numberColumn, bare));
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    ASSERT_TRUE(FocusHeader(form, bareId));
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("UPDATE ") + headerTable + QStringLiteral(" SET AUDITSTATUS=2 WHERE ID=?"), {bareId}));
    ASSERT_TRUE(deleteShown(bareId));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(headers(bare), 1);
    ASSERT_TRUE(FocusHeader(form, bareId));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("单一删除")), testenv::CommandState::Disabled);
    p.Messages().Clear();
    EXPECT_EQ(form->DocManager()->DeleteHeaderAlone().text, QStringLiteral("单据参与审核不能删除！"));
    EXPECT_EQ(headers(bare), 1);
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("UPDATE ") + headerTable + QStringLiteral(" SET AUDITSTATUS=0 WHERE ID=?"), {bareId}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));

    // the 删除 right and the marker file are the manager's rules too
    p.SetRights(Without(every, right));
    ASSERT_TRUE(FocusHeader(form, bareId));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("单一删除")), testenv::CommandState::Disabled);
    EXPECT_EQ(form->DocManager()->DeleteHeaderAlone().text, QStringLiteral("您没有此操作的权限！"));
    p.SetRights(every);
    const QString marker = p.AppDir() + QStringLiteral("/_DeBug.Log");
    ASSERT_TRUE(QFile::rename(marker, marker + QStringLiteral(".off")));
    ASSERT_TRUE(FocusHeader(form, bareId));
    EXPECT_EQ(form->DocManager()->DeleteHeaderAlone().text, QStringLiteral("您没有此操作的权限！"));
    ASSERT_TRUE(QFile::rename(marker + QStringLiteral(".off"), marker));
    EXPECT_EQ(headers(bare), 1);

    ASSERT_TRUE(deleteShown(bareId));
    EXPECT_EQ(headers(bare), 0) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                    {bare, QStringLiteral("单一删除单据")})
                  .toInt(),
              1);
    EXPECT_EQ(headers(number), 1);
    EXPECT_GT(lines(number), 0);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), stock);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SingleDelete,
    ::testing::Combine(testenv::AllBackends(),
                       ::testing::Values(TDocModule::StockIn, TDocModule::Issue, TDocModule::Sale)),
    [](const auto &info) { return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param)); });

class AllStates : public testenv::ProgramFixture {};

// Three issues of the open project and a header of another project: 全部审核 sets the open project's issues
// approved one by one, the one whose batch went below 0 refused by its number in the words of 审核 while the
// others go on; 全部返审 takes them back and removes their approval history. No stock moves; each document is
// logged; the commands show to the holders of their rights only, and the manager asks the right whoever calls.
TEST_P(AllStates, SetsTheProjectsDocumentsOneByOne)
{
    TestProgram &p = app();
    const QString every = ClerkRights(p);
    p.SetRights(every);
    const WalkModule &issue = Walk(TDocModule::Issue);
    issue.before(p); // rebar received
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Cement, QStringLiteral("10")).isEmpty());
    const QString first = EnterDocument(p, issue, Seed::Rebar, QStringLiteral("2"));
    const QString second = EnterDocument(p, issue, Seed::Rebar, QStringLiteral("3"));
    const QString cement = EnterDocument(p, issue, Seed::Cement, QStringLiteral("4"));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || cement.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(issue.tab)));
    ASSERT_NE(form, nullptr);
    const auto state = [&](const QString &no) {
        return p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE OUTLIBNO=?"), {no}).toInt();
    };
    const auto logged = [&](const QString &no, const char *text) {
        return p
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                   {no, QString::fromUtf8(text)})
            .toInt();
    };
    // an issue header of the other project stays as it is
    const QString firstId = p.Value(QStringLiteral("SELECT ID FROM tbOutLib WHERE OUTLIBNO=?"), {first}).toString();
    const QString elsewhere = first + QStringLiteral("E");
    ASSERT_TRUE(CopyHeader(p, QStringLiteral("tbOutLib"), firstId, QStringLiteral("ELSE") + firstId.right(8),
                           QStringLiteral("OUTLIBNO"), elsewhere));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET PRONO=? WHERE OUTLIBNO=?"), {Seed::OtherProNo, elsewhere}));
    // the cement's batch went below 0 since its issue was saved: 审核 refuses it
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=-1 WHERE PRONO=? AND RESID=?"),
                               {Seed::ProNo, p.MaterialId(Seed::Cement)}));
    const double rebar = BatchStock(p, Seed::ProNo, Seed::Rebar);

    // without the rights the commands are not shown, and the manager refuses whoever asks
    p.SetRights(Without(Without(every, QStringLiteral("CK-01")), QStringLiteral("CK-02")));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("全部审核")), testenv::CommandState::Hidden);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("全部返审")), testenv::CommandState::Hidden);
    p.Messages().Clear();
    EXPECT_FALSE(form->DocManager()->SetAuditStatusOfAll(2));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("您没有此操作的权限！")));
    EXPECT_EQ(state(first), 0);

    p.SetRights(every);
    ASSERT_EQ(p.FormCommand(form, QStringLiteral("全部审核")), testenv::CommandState::Enabled);
    // No to the question changes nothing
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(p.Click(form, QStringLiteral("全部审核")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确认设置所有出库单为已审状态？")));
    EXPECT_EQ(state(first), 0);

    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("全部审核")));
    const QString said = p.MessageTexts().join('|');
    EXPECT_TRUE(said.contains(QStringLiteral("完成！"))) << said.toStdString();
    EXPECT_TRUE(said.contains(cement + QStringLiteral("：明细中,被选中的材料对应的批次库存数量不足,请修改!")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(first)) << said.toStdString();
    EXPECT_EQ(state(first), 2);
    EXPECT_EQ(state(second), 2);
    EXPECT_EQ(state(cement), 0);
    EXPECT_EQ(state(elsewhere), 0);
    EXPECT_EQ(logged(first, "设置所有出库单为已审"), 1);
    EXPECT_EQ(logged(cement, "设置所有出库单为已审"), 0);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), rebar);
    // the list shows the states as stored
    ASSERT_TRUE(ShowDocument(p, form, first));
    EXPECT_EQ(form->Command(QStringLiteral("audit"))->text(), QStringLiteral("已审核"));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);

    // 全部返审: the approved ones back to 0 with their approval history gone (a step written for the first)
    if (!p.Db().TableExists(QStringLiteral("TBRECEIPTAUDITINFO"))) {
        ASSERT_TRUE(p.Db().ExecSQL(
            QStringLiteral("CREATE TABLE TBRECEIPTAUDITINFO (ID VARCHAR(16), MODID VARCHAR(20), RECNO VARCHAR(50))"),
            true));
    }
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO TBRECEIPTAUDITINFO (ID, MODID, RECNO) VALUES (?, ?, ?)"),
                               QVariantList{QString(QStringLiteral("AUDIT") + firstId.right(8)),
                                            document::DocModuleRow(TDocModule::Issue).ApprovalId(), first}));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET AUDITSTATUS=1 WHERE OUTLIBNO=?"), {elsewhere}));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("全部返审")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确认设置所有出库单为原始状态？")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("完成！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(state(first), 0);
    EXPECT_EQ(state(second), 0);
    EXPECT_EQ(state(elsewhere), 1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECEIPTAUDITINFO WHERE RECNO=?"), {first}).toInt(), 0);
    EXPECT_EQ(logged(second, "设置所有出库单为原始状态"), 1);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), rebar);
    ASSERT_TRUE(ShowDocument(p, form, first));
    EXPECT_EQ(form->Command(QStringLiteral("audit"))->text(), QStringLiteral("审核"));

    // a run stopped on the way (its progress dialog cancelled) leaves the documents after it as they are
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=1 WHERE PRONO=? AND RESID=?"),
                               {Seed::ProNo, p.MaterialId(Seed::Cement)}));
    const auto outcome = form->DocManager()->ApplyAuditStatusToAll(2, [](int done, int) { return done < 1; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.changed.size(), 1);
    EXPECT_EQ(state(first) + state(second) + state(cement), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, AllStates, testenv::AllBackends(), testenv::BackendName);

class NegativeQuantity : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// A line typed with a negative quantity is refused in the documents that once checked for 0 alone (a return to
// the supplier, a loss, a direct in-out): nothing is stored and the stock stays; the edit stays open.
TEST_P(NegativeQuantity, IsRefusedOnEveryStockDocument)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    document::TDocModuleForm *form = StartedDocument(p, m);
    ASSERT_NE(form, nullptr);
    const double stock = BatchStock(p, Seed::ProNo, Seed::Rebar);
    const int stored = p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable(), {}).toInt();
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    if (m.batchPane >= 0) {
        ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind(m.batchPane)));
    }
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QString::fromUtf8(m.quantityColumn), QStringLiteral("-2")));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("是否继续"), platform::mrYes);
    p.Click(form, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据明细中不允许存在数量为负数的材料！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_NE(form->EditStatus(), shell::esNone);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable(), {}).toInt(), stored);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), stock);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, NegativeQuantity,
    ::testing::Combine(testenv::AllBackends(),
                       ::testing::Values(TDocModule::ReturnToSupplier, TDocModule::Loss, TDocModule::DirectInOut)),
    [](const auto &info) { return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param)); });

} // namespace documentlistcommandstest
