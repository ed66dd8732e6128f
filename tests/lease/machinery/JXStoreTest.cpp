// The machinery register below its window, on both backends: the six tables the program makes, what a new record
// holds, 付款 and the approval state as they are stored; machine numbers unique, stored trimmed and never changed; a
// record stored only while its machine is there; a machine deleted with all its records or not at all; project
// names read as they are now; the usage summary's rows and totals with its filters, the quantity summary's groups
// with a name matched literally; the look-ups; and on the server a deletion and a save that meet.
#include "lease/machinery/JXStore.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "lease/machinery/JXTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "support/FailingWrites.h"
#include "support/LockWait.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QSet>

using namespace senvara;
using namespace senvara::machinery;
using testenv::Backend;

namespace {

QString Text(const char *s)
{
    return QString::fromUtf8(s);
}

// The kind's mandatory values besides the project (负责人, 维修人, 经办人), where the test gave none.
void FillMandatory(TJXKind kind, db::TIoObject &record)
{
    for (const TJXField &field : JXKindRow(kind).fields)
        if (field.required && field.kind == TJXFieldKind::Text &&
            record.Value(QLatin1String(field.column)).toString().isEmpty())
            record.SetValue(QLatin1String(field.column), QStringLiteral("王五"));
}

// What a new record holds before the dialog: nothing typed, amounts 0, its days today.
TEST(JXRecords, ANewRecordIsEmptyWithItsDaysToday)
{
    const QDateTime today = QDate::currentDate().startOfDay();
    TJXInfo machine;
    EXPECT_TRUE(machine.Num.isEmpty());
    EXPECT_EQ(machine.Total, 0);
    EXPECT_EQ(machine.Seq, 0);
    for (const QDateTime &day : {machine.BuyDate, machine.FactoryDate, machine.RegDate})
        EXPECT_EQ(day, today);
    struct Case {
        TJXKind kind;
        QStringList days;
    } cases[] = {{TJXKind::Use, {"BeginDate", "EndDate"}},
                 {TJXKind::Repair, {"BeginDate", "EndDate"}},
                 {TJXKind::ZJ, {"RegDate"}},
                 {TJXKind::QTF, {"RegDate"}},
                 {TJXKind::Fuel, {"RegDate"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(JXKindRow(c.kind).table);
        std::unique_ptr<db::TIoObject> record = db::TIoObject::CreateOfClass(JXRecordClass(c.kind), nullptr);
        for (const QString &day : c.days)
            EXPECT_EQ(record->Value(day).toDateTime(), today) << day.toStdString();
        EXPECT_EQ(record->Value(QStringLiteral("AuditStatus")).toInt(), 0);
        EXPECT_TRUE(record->Value(QStringLiteral("ProNo")).toString().isEmpty());
        EXPECT_FALSE(qobject_cast<TJXRecord *>(record.get())->Paid());
    }
}

class JXStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        ASSERT_TRUE(db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(QStringLiteral("1=0")));
        // P3 is deleted (marked), P4's mark was never set
        const struct {
            const char *no, *name;
            QVariant disable;
        } projects[] = {{"P1", "一号楼", 0}, {"P2", "二号楼", 0}, {"P3", "旧楼", 1}, {"P4", "四号楼", QVariant()}};
        for (const auto &p : projects)
            ASSERT_TRUE(
                op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME, DISABLE) VALUES (?,?,?,?)"),
                           {QString(QStringLiteral("ID") + QLatin1String(p.no)), QString::fromLatin1(p.no),
                            Text(p.name), p.disable.isValid() ? p.disable : QVariant(QMetaType::fromType<int>())}));
    }

    // A machine stored through the rules.
    std::unique_ptr<TJXInfo> StoreMachine(const char *num, const char *name, const char *spec = "",
                                          const char *source = "公司采购", const char *state = "")
    {
        auto stored = std::make_unique<TJXInfo>();
        TJXInfo &m = *stored;
        m.Num = Text(num);
        m.Name = Text(name);
        m.Spec = Text(spec);
        m.Source = Text(source);
        m.UseState = Text(state);
        m.Seq = ++machines;
        const TJXWrite written = StoreJXRecord(op, TJXKind::Machine, m, nullptr);
        EXPECT_TRUE(written.Ok) << written.Refusal.toStdString();
        return stored;
    }
    // A record of the kind stored through the rules, with the values given by column.
    QString StoreRecord(TJXKind kind, const char *machine, const char *proNo, const QVariantHash &values = {})
    {
        std::unique_ptr<db::TIoObject> r = db::TIoObject::CreateOfClass(JXRecordClass(kind), nullptr);
        r->SetValue(QStringLiteral("JXNo"), Text(machine));
        r->SetValue(QStringLiteral("ProNo"), Text(proNo));
        r->SetValue(QStringLiteral("Seq"), ++records);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r->SetValue(it.key(), it.value());
        FillMandatory(kind, *r);
        const TJXWrite written = StoreJXRecord(op, kind, *r, nullptr);
        EXPECT_TRUE(written.Ok) << written.Refusal.toStdString();
        return r->ID;
    }
    int Count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {})
    {
        return op
            .QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
            .toInt();
    }
    // The rows of a summary: each row's fields by name.
    static QList<QVariantHash> Rows(std::unique_ptr<platform::TDataSet> ds, const QStringList &fields)
    {
        QList<QVariantHash> rows;
        if (!ds)
            return rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QVariantHash row;
            for (const QString &f : fields)
                row.insert(f, ds->Value(f));
            rows << row;
        }
        return rows;
    }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    platform::TScriptedPresenterScope messages;
    int machines = 0;
    int records = 0;
};

// The six tables are made with the columns of the register, in their order.
TEST_P(JXStoreTest, EveryTableIsMadeWithItsColumns)
{
    EnsureMachineryTables(op);
    const struct {
        const char *table, *columns;
    } tables[] = {
        {"tbJXInfo", "ID;SEQ;NUM;NAME;SPEC;UNT;PARTS;BUYDATE;BUYER;TOTAL;SUPPLIER;FACTORY;FACTORYDATE;SOURCE;USESTATE;"
                     "REMARK;REGDATE"},
        {"tbJXUse", "ID;JXNO;SEQ;PRONO;BEGINDATE;ENDDATE;DDR;XMFZR;JXOP;USEKIND;REMARK;AUDITSTATUS"},
        {"tbJXRepair", "ID;JXNO;SEQ;PRONO;BEGINDATE;ENDDATE;WXR;CONTENT;JXOP;REMARK;AUDITSTATUS;TOTAL;PAY"},
        {"tbJXZJ", "ID;JXNO;SEQ;PRONO;REGDATE;RATE;TOTAL;HANDLED;REMARK;AUDITSTATUS"},
        {"tbJXQTF", "ID;JXNO;SEQ;PRONO;REGDATE;KIND;HANDLED;TOTAL;REMARK;AUDITSTATUS;PAY"},
        {"tbJXFuel", "ID;JXNO;SEQ;PRONO;REGDATE;NAME;UNT;QTY;PRICE;HANDLED;JXOP;REMARK;AUDITSTATUS;PAY"},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        ASSERT_TRUE(op.TableExists(Text(t.table)));
        const QStringList expected = Text(t.columns).split(QLatin1Char(';'));
        EXPECT_EQ(op.TableColumns(Text(t.table)).mid(0, expected.size()), expected);
    }
    // a machine number is held by one machine only, whoever writes it
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbJXInfo (ID, NUM) VALUES ('A', 'JX-1')")));
    platform::TScriptedPresenterScope quiet;
    EXPECT_THROW(op.ExecSQL(QStringLiteral("INSERT INTO tbJXInfo (ID, NUM) VALUES ('B', 'JX-1')")), db::EDatabaseError);
}

// 付款 reads paid only when it is 1 and is stored as 1 or 0; a depreciation's approval state is kept as text and
// read as the integer.
TEST_P(JXStoreTest, PaymentAndApprovalStateAsStored)
{
    StoreMachine("JX-1", "挖掘机");
    const QString repair = StoreRecord(TJXKind::Repair, "JX-1", "P1", {{QStringLiteral("Total"), 10.0}});
    const QString zj = StoreRecord(TJXKind::ZJ, "JX-1", "P1");
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXRepair SET PAY=2 WHERE ID=?"), {repair}));

    TJXRepairTable repairs(&op);
    ASSERT_TRUE(repairs.Open(QStringLiteral("ID=?"), {repair}));
    auto *stored = qobject_cast<TJXRepair *>(repairs.CurrentRecord());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Pay, 2);
    EXPECT_FALSE(stored->Paid());
    const std::unique_ptr<db::TIoObject> shown = stored->Clone();
    stored->SetPaid(true);
    ASSERT_TRUE(StoreJXRecord(op, TJXKind::Repair, *stored, shown.get()).Ok);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT PAY FROM tbJXRepair WHERE ID=?"), {repair}).toInt(), 1);

    const QVariant audit = op.QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbJXZJ WHERE ID=?"), {zj});
    EXPECT_EQ(audit.typeId(), QMetaType::QString);
    EXPECT_EQ(audit.toString(), QStringLiteral("0"));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXZJ SET AUDITSTATUS='2' WHERE ID=?"), {zj}));
    TJXZJTable depreciation(&op);
    ASSERT_TRUE(depreciation.Open(QStringLiteral("ID=?"), {zj}));
    auto *z = qobject_cast<TJXZJ *>(depreciation.CurrentRecord());
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->AuditState(), 2);
}

TEST_P(JXStoreTest, MachineNumbersAreUniqueTrimmedAndNeverChange)
{
    // a number typed with blanks is checked and stored without them: its records find it
    const std::unique_ptr<TJXInfo> stored = StoreMachine("  JXSB20260101 ", "挖掘机");
    const TJXInfo &first = *stored;
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NUM FROM tbJXInfo")).toString(), QStringLiteral("JXSB20260101"));
    EXPECT_TRUE(MachineNumberTaken(op, QStringLiteral(" JXSB20260101")));
    EXPECT_FALSE(MachineNumberTaken(op, QStringLiteral("JXSB2026010")));

    TJXInfo second;
    second.Num = QStringLiteral("JXSB20260101");
    second.Name = QStringLiteral("装载机");
    second.Source = QStringLiteral("借入");
    const TJXWrite refused = StoreJXRecord(op, TJXKind::Machine, second, nullptr);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Refusal, QStringLiteral("设备编号已存在，请修改！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo")), 1);

    // a change keeps the number, the position and the day of registration whatever the copy holds
    const QDateTime registered = first.RegDate;
    TJXInfo changed;
    changed.CopyFrom(first);
    changed.Num = QStringLiteral("OTHER");
    changed.Seq = 9;
    changed.RegDate = registered.addDays(-30);
    changed.Name = QStringLiteral("  履带挖掘机 ");
    changed.Total = 125000.5;
    ASSERT_TRUE(StoreJXRecord(op, TJXKind::Machine, changed, &first).Ok);
    const auto row = op.OpenQuery(QStringLiteral("SELECT NUM, SEQ, REGDATE, NAME, TOTAL FROM tbJXInfo"));
    ASSERT_FALSE(row->Eof());
    EXPECT_EQ(row->Value(0).toString(), QStringLiteral("JXSB20260101"));
    EXPECT_EQ(row->Value(1).toInt(), first.Seq);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(row->Value(2)), registered);
    EXPECT_EQ(row->Value(3).toString(), QStringLiteral("履带挖掘机"));
    EXPECT_DOUBLE_EQ(row->Value(4).toDouble(), 125000.5);

    // a machine another clerk deleted meanwhile is not brought back by a change
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbJXInfo")));
    const TJXWrite gone = StoreJXRecord(op, TJXKind::Machine, changed, &first);
    EXPECT_FALSE(gone.Ok);
    EXPECT_EQ(gone.Refusal, QStringLiteral("该记录已被他人删除，不能保存！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo")), 0);
}

TEST_P(JXStoreTest, ARecordIsStoredOnlyWhileItsMachineIsThere)
{
    StoreMachine("JX-1", "挖掘机");
    TJXUse use;
    use.JXNo = QStringLiteral("JX-9");
    use.ProNo = QStringLiteral("P1");
    use.XMFZR = QStringLiteral("张三");
    const TJXWrite orphan = StoreJXRecord(op, TJXKind::Use, use, nullptr);
    EXPECT_FALSE(orphan.Ok);
    EXPECT_EQ(orphan.Refusal, QStringLiteral("该机械设备已被删除，不能保存！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")), 0);

    use.JXNo = QStringLiteral("JX-1");
    use.DDR = QStringLiteral(" 李四 ");
    use.Remark = QStringLiteral(" 夜班 ");
    ASSERT_TRUE(StoreJXRecord(op, TJXKind::Use, use, nullptr).Ok);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT DDR FROM tbJXUse")).toString(), QStringLiteral("李四"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT REMARK FROM tbJXUse")).toString(), QStringLiteral("夜班"));

    // a record deleted by another clerk is not written again by a change
    const std::unique_ptr<db::TIoObject> shown = use.Clone();
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbJXUse")));
    use.XMFZR = QStringLiteral("王五");
    const TJXWrite gone = StoreJXRecord(op, TJXKind::Use, use, shown.get());
    EXPECT_FALSE(gone.Ok);
    EXPECT_EQ(gone.Refusal, QStringLiteral("该记录已被他人删除，不能保存！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")), 0);
}

// A machine goes with every record of it in the five record tables (pages never shown included), the other
// machines' records stay; a deletion the database refuses half-way leaves everything as it was.
TEST_P(JXStoreTest, AMachineGoesWithAllItsRecordsOrNotAtAll)
{
    QHash<QString, QString> ids;
    for (const char *machine : {"A", "B"}) {
        ids.insert(Text(machine), StoreMachine(machine, "挖掘机")->ID);
        for (TJXKind kind : JXRecordKinds())
            StoreRecord(kind, machine, "P1");
    }
    const QStringList tables = {QStringLiteral("tbJXUse"), QStringLiteral("tbJXRepair"), QStringLiteral("tbJXZJ"),
                                QStringLiteral("tbJXQTF"), QStringLiteral("tbJXFuel")};
    ASSERT_TRUE(RemoveMachine(op, ids.value(QStringLiteral("A"))).Ok);
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='A'")), 0);
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='B'")), 1);
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(Count(table, QStringLiteral("JXNO='A'")), 0);
        EXPECT_EQ(Count(table, QStringLiteral("JXNO='B'")), 1);
    }

    testenv::RefuseWrites(op, QStringLiteral("tbJXFuel"), QStringLiteral("JXNO"), QStringLiteral("B"),
                          testenv::RefusedWrite::Delete);
    EXPECT_FALSE(RemoveMachine(op, ids.value(QStringLiteral("B"))).Ok);
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='B'")), 1);
    for (const QString &table : tables)
        EXPECT_EQ(Count(table, QStringLiteral("JXNO='B'")), 1) << table.toStdString();
    // a machine another clerk deleted meanwhile is deleted
    EXPECT_TRUE(RemoveMachine(op, ids.value(QStringLiteral("A"))).Ok);
}

// A deletion is of the copy the clerk was shown: a machine or record another clerk changed since is kept and the
// refusal says so; the copy as stored is deleted.
TEST_P(JXStoreTest, ADeletionOfACopyAnotherClerkChangedIsRefused)
{
    const std::unique_ptr<TJXInfo> machine = StoreMachine("C", "挖掘机");
    const QString repair = StoreRecord(TJXKind::Repair, "C", "P1", {{QStringLiteral("Total"), 10.0}});
    TJXRepairTable repairs(&op);
    ASSERT_TRUE(repairs.Open(QStringLiteral("ID=?"), {repair}));
    const db::TIoObject *shown = repairs.CurrentRecord();
    ASSERT_NE(shown, nullptr);

    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXRepair SET TOTAL=12 WHERE ID=?"), {repair}));
    const TJXWrite record = RemoveJXRecord(op, TJXKind::Repair, repair, shown);
    EXPECT_FALSE(record.Ok);
    EXPECT_EQ(record.Refusal, QStringLiteral("该记录已被他人修改，不能删除！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXRepair"), QStringLiteral("ID=?"), {repair}), 1);

    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXInfo SET NAME='装载机' WHERE ID=?"), {machine->ID}));
    const TJXWrite changed = RemoveMachine(op, machine->ID, machine.get());
    EXPECT_FALSE(changed.Ok);
    EXPECT_EQ(changed.Refusal, QStringLiteral("该记录已被他人修改，不能删除！"));
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='C'")), 1);
    EXPECT_EQ(Count(QStringLiteral("tbJXRepair"), QStringLiteral("JXNO='C'")), 1);

    // read again, as stored: deleted
    TJXRepairTable again(&op);
    ASSERT_TRUE(again.Open(QStringLiteral("ID=?"), {repair}));
    EXPECT_TRUE(RemoveJXRecord(op, TJXKind::Repair, repair, again.CurrentRecord()).Ok);
    EXPECT_EQ(Count(QStringLiteral("tbJXRepair"), QStringLiteral("ID=?"), {repair}), 0);
}

// What the dialogs ask for is refused below them too, with their words, and nothing is written: a new machine's
// number (blanks are no number), its name and source; a record's project and its second mandatory value. A stored
// machine is not asked for the number it keeps.
TEST_P(JXStoreTest, MandatoryValuesAreRefusedByTheStore)
{
    StoreMachine("JX-1", "挖掘机");
    const struct {
        const char *what;
        TJXKind kind;
        QList<std::pair<const char *, const char *>> values; // column, text
        const char *said;
    } cases[] = {
        {"no number", TJXKind::Machine, {{"Num", ""}, {"Name", "装载机"}, {"Source", "借入"}}, "请输入机械编号！"},
        {"a number of blanks",
         TJXKind::Machine,
         {{"Num", "   "}, {"Name", "装载机"}, {"Source", "借入"}},
         "请输入机械编号！"},
        {"no name", TJXKind::Machine, {{"Num", "JX-2"}, {"Name", " "}, {"Source", "借入"}}, "请输入设备名称！"},
        {"no source", TJXKind::Machine, {{"Num", "JX-2"}, {"Name", "装载机"}}, "请输入设备来源！"},
        {"use without project", TJXKind::Use, {{"JXNo", "JX-1"}, {"XMFZR", "张三"}}, "请选择所属项目！"},
        {"use without 负责人", TJXKind::Use, {{"JXNo", "JX-1"}, {"ProNo", "P1"}}, "请选择项目负责人！"},
        {"repair without project",
         TJXKind::Repair,
         {{"JXNo", "JX-1"}, {"ProNo", "  "}, {"WXR", "王师傅"}},
         "请选择所属项目！"},
        {"repair without 维修人", TJXKind::Repair, {{"JXNo", "JX-1"}, {"ProNo", "P1"}}, "请选择维修人！"},
        {"depreciation without 经办人", TJXKind::ZJ, {{"JXNo", "JX-1"}, {"ProNo", "P1"}}, "请选择经办人！"},
        {"other fee without 经办人", TJXKind::QTF, {{"JXNo", "JX-1"}, {"ProNo", "P1"}}, "请选择经办人！"},
        {"fuel without project", TJXKind::Fuel, {{"JXNo", "JX-1"}, {"Handled", "王五"}}, "请选择所属项目！"},
        {"fuel without 经办人", TJXKind::Fuel, {{"JXNo", "JX-1"}, {"ProNo", "P1"}}, "请选择经办人！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<db::TIoObject> record = db::TIoObject::CreateOfClass(JXRecordClass(c.kind), nullptr);
        for (const auto &[column, text] : c.values)
            record->SetValue(QLatin1String(column), Text(text));
        const TJXWrite written = StoreJXRecord(op, c.kind, *record, nullptr);
        EXPECT_FALSE(written.Ok);
        EXPECT_EQ(written.Refusal, Text(c.said));
        EXPECT_EQ(Count(QString::fromLatin1(JXKindRow(c.kind).table)), c.kind == TJXKind::Machine ? 1 : 0);
    }

    // a change that clears a mandatory value is refused; one of a machine stored without a number is not
    TJXInfoTable machines(&op);
    ASSERT_TRUE(machines.Open(QStringLiteral("NUM='JX-1'")));
    auto *stored = qobject_cast<TJXInfo *>(machines.CurrentRecord());
    ASSERT_NE(stored, nullptr);
    const std::unique_ptr<db::TIoObject> shown = stored->Clone();
    stored->Name.clear();
    EXPECT_EQ(StoreJXRecord(op, TJXKind::Machine, *stored, shown.get()).Refusal, QStringLiteral("请输入设备名称！"));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXInfo SET NUM=NULL")));
    shown->SetValue(QStringLiteral("Num"), QString()); // shown as stored now
    stored->Num.clear();
    stored->Name = QStringLiteral("履带挖掘机");
    EXPECT_TRUE(StoreJXRecord(op, TJXKind::Machine, *stored, shown.get()).Ok);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NAME FROM tbJXInfo")).toString(), QStringLiteral("履带挖掘机"));
}

// A write the database refuses is told in the save's words with its cause: "新增失败！" for a new record,
// "更新失败！" for a change; nothing is written.
TEST_P(JXStoreTest, AFailedWriteIsToldWithItsCause)
{
    StoreMachine("JX-1", "挖掘机");
    const QString id = StoreRecord(TJXKind::Use, "JX-1", "P1", {{QStringLiteral("XMFZR"), QStringLiteral("李四")}});
    testenv::RefuseWrites(op, QStringLiteral("tbJXUse"), QStringLiteral("XMFZR"), QStringLiteral("张三"));
    testenv::RefuseWrites(op, QStringLiteral("tbJXUse"), QStringLiteral("DDR"), QStringLiteral("张三"),
                          testenv::RefusedWrite::Update);
    TJXUse use;
    use.JXNo = QStringLiteral("JX-1");
    use.ProNo = QStringLiteral("P1");
    use.XMFZR = QStringLiteral("张三");
    TJXWrite written = StoreJXRecord(op, TJXKind::Use, use, nullptr);
    EXPECT_FALSE(written.Ok);
    EXPECT_TRUE(written.Refusal.isEmpty());
    EXPECT_TRUE(written.Failure.startsWith(QStringLiteral("新增失败！"))) << written.Failure.toStdString();
    EXPECT_TRUE(written.Failure.contains(QStringLiteral("refused by test"))) << written.Failure.toStdString();
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")), 1);

    TJXUseTable uses(&op);
    ASSERT_TRUE(uses.Open(QStringLiteral("ID=?"), {id}));
    db::TIoObject *shown = uses.CurrentRecord();
    ASSERT_NE(shown, nullptr);
    use.CopyFrom(*shown);
    use.XMFZR = QStringLiteral("王五");
    use.DDR = QStringLiteral("张三");
    written = StoreJXRecord(op, TJXKind::Use, use, shown);
    EXPECT_FALSE(written.Ok);
    EXPECT_TRUE(written.Failure.startsWith(QStringLiteral("更新失败！"))) << written.Failure.toStdString();
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT XMFZR FROM tbJXUse")).toString(), QStringLiteral("李四"));
}

// A database an older program left with one number on two machines (and a blank number twice) opens and works: no
// unique index is forced on it (the log names the numbers), a number held is refused for a new machine, and
// deleting one of two machines of a number leaves the records to the other. Once the numbers are told apart, the
// next start makes the unique index.
TEST_P(JXStoreTest, ALegacyDatabaseWithNumbersHeldTwiceStaysUsable)
{
    ASSERT_TRUE(op.ExecSQL(
        QStringLiteral("CREATE TABLE tbJXInfo (ID char(16) NOT NULL, Seq int, Num varchar(50), Name varchar(50))"),
        true));
    const struct {
        const char *id, *num, *name;
    } legacy[] = {{"L1", "JX-1", "挖掘机"}, {"L2", "JX-1", "装载机"}, {"L3", "", "吊车"}, {"L4", "", "推土机"}};
    for (const auto &m : legacy)
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbJXInfo (ID, SEQ, NUM, NAME) VALUES (?, 1, ?, ?)"),
                               {Text(m.id), Text(m.num), Text(m.name)}));

    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    EXPECT_NO_THROW(EnsureMachineryTables(op));
    qInstallMessageHandler(previous);
    const auto indexes = [](db::TIntfDbOp &db) {
        return db.TableIndexes(QStringLiteral("tbJXInfo")).join(QLatin1Char(' ')).toUpper();
    };
    EXPECT_FALSE(indexes(op).split(QLatin1Char(' ')).contains(QString::fromLatin1(TJXInfoTable::kUniqueNumbers)));
    EXPECT_TRUE(indexes(op).split(QLatin1Char(' ')).contains(QString::fromLatin1(TJXInfoTable::kNumberLookup)));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("'JX-1'")) && logged[0].contains(QStringLiteral("''")))
        << logged[0].toStdString();

    // the register reads and stores as usual
    TJXInfoTable machines(&op);
    ASSERT_TRUE(machines.Open());
    EXPECT_EQ(machines.RecordCount(), 4);
    for (const char *number : {"JX-1", "JX-2"}) {
        TJXInfo added;
        added.Num = Text(number);
        added.Name = QStringLiteral("压路机");
        added.Source = QStringLiteral("租入");
        const TJXWrite written = StoreJXRecord(op, TJXKind::Machine, added, nullptr);
        EXPECT_EQ(written.Ok, qstrcmp(number, "JX-2") == 0) << number;
    }
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='JX-1'")), 2);
    StoreRecord(TJXKind::Use, "JX-1", "P1");
    StoreRecord(TJXKind::Fuel, "JX-1", "P1");

    // the records of a number go with the last machine of it
    ASSERT_TRUE(RemoveMachine(op, QStringLiteral("L1")).Ok);
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='JX-1'")), 1);
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")) + Count(QStringLiteral("tbJXFuel")), 2);
    ASSERT_TRUE(RemoveMachine(op, QStringLiteral("L2")).Ok);
    EXPECT_EQ(Count(QStringLiteral("tbJXInfo"), QStringLiteral("NUM='JX-1'")), 0);
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")) + Count(QStringLiteral("tbJXFuel")), 0);

    // the blank numbers told apart: the next start makes the unique index and drops the plain one
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbJXInfo SET NUM='JX-4' WHERE ID='L4'")));
    db::TInstAdoOp next;
    ASSERT_TRUE(next.ConnectTo(database.connectionString()));
    EnsureMachineryTables(next);
    EXPECT_TRUE(indexes(next).split(QLatin1Char(' ')).contains(QString::fromLatin1(TJXInfoTable::kUniqueNumbers)));
    EXPECT_FALSE(indexes(next).split(QLatin1Char(' ')).contains(QString::fromLatin1(TJXInfoTable::kNumberLookup)));
    platform::TScriptedPresenterScope quiet;
    EXPECT_THROW(next.ExecSQL(QStringLiteral("INSERT INTO tbJXInfo (ID, NUM) VALUES ('L9', 'JX-4')")),
                 db::EDatabaseError);
}

// A machine of older data whose number was stored with blanks: its records name it as stored and are saved, and
// a change of the machine keeps that number, in the row and in the copy the ledger lists its records by.
TEST_P(JXStoreTest, AMachineWhoseStoredNumberCarriesBlanksKeepsItsRecords)
{
    EnsureMachineryTables(op);
    const QString number = QStringLiteral(" JX-7 ");
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbJXInfo (ID, SEQ, NUM, NAME, SOURCE) VALUES (?,?,?,?,?)"),
                           {QStringLiteral("OLD7"), 1, number, QStringLiteral("吊车"), QStringLiteral("公司采购")}));
    TJXInfoTable machines(&op);
    ASSERT_TRUE(machines.Open());
    auto *stored = qobject_cast<TJXInfo *>(machines.FindByID(QStringLiteral("OLD7")));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Num, number);

    // a record of each kind, as the ledger makes it for the machine it shows
    const auto storeRecord = [&](TJXKind kind, const QString &machineNumber) {
        std::unique_ptr<db::TIoObject> r = db::TIoObject::CreateOfClass(JXRecordClass(kind), nullptr);
        r->SetValue(QStringLiteral("JXNo"), machineNumber);
        r->SetValue(QStringLiteral("ProNo"), QStringLiteral("P1"));
        FillMandatory(kind, *r);
        return StoreJXRecord(op, kind, *r, nullptr);
    };
    for (TJXKind kind : JXRecordKinds()) {
        const TJXWrite written = storeRecord(kind, stored->Num);
        EXPECT_TRUE(written.Ok) << JXKindRow(kind).table << ": " << written.Refusal.toStdString();
    }

    // the machine changed: its number stays as stored, and so does the copy's
    const std::unique_ptr<db::TIoObject> shown = stored->Clone();
    stored->Name = QStringLiteral("  汽车吊 ");
    ASSERT_TRUE(StoreJXRecord(op, TJXKind::Machine, *stored, shown.get()).Ok);
    EXPECT_EQ(stored->Num, number);
    EXPECT_EQ(stored->Name, QStringLiteral("汽车吊"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NUM FROM tbJXInfo WHERE ID='OLD7'")).toString(), number);
    EXPECT_TRUE(storeRecord(TJXKind::Use, stored->Num).Ok) << "a record after the change names the machine too";
    int named = 0;
    for (TJXKind kind : JXRecordKinds())
        named += Count(QString::fromLatin1(JXKindRow(kind).table), QStringLiteral("JXNO=?"), {number});
    EXPECT_EQ(named, int(JXRecordKinds().size()) + 1);
}

// Names as the projects are now: a deleted project names nothing, one whose mark was never set is a project like
// any other, a renamed or new project shows at the next read.
TEST_P(JXStoreTest, ProjectNamesAreReadAsTheyAreNow)
{
    const QStringList asked = {QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("ZZ"),
                               QStringLiteral("p1")};
    QHash<QString, QString> names = ProjectNames(op, asked);
    EXPECT_EQ(names, (QHash<QString, QString>{{QStringLiteral("P1"), QStringLiteral("一号楼")},
                                              {QStringLiteral("P4"), QStringLiteral("四号楼")}}));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET NAME='一号楼（主体）' WHERE PRONO='P1'")));
    ASSERT_TRUE(op.ExecSQL(
        QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME, DISABLE) VALUES ('ID5', 'P5', '五号楼', 0)")));
    names = ProjectNames(op, {QStringLiteral("P1"), QStringLiteral("P5")});
    EXPECT_EQ(names.value(QStringLiteral("P1")), QStringLiteral("一号楼（主体）"));
    EXPECT_EQ(names.value(QStringLiteral("P5")), QStringLiteral("五号楼"));
}

TEST_P(JXStoreTest, UsageSummaryRowsTotalsAndFilters)
{
    StoreMachine("M1", "挖掘机", "PC200", "公司采购");
    StoreMachine("M2", "装载机", "ZL50", "借入", "维修");
    StoreMachine("M3", "吊车", "QY25", "租入"); // never on a project
    const auto use = [&](const char *machine, const char *proNo, const QDate &in) {
        StoreRecord(
            TJXKind::Use, machine, proNo,
            {{QStringLiteral("BeginDate"), in.startOfDay()}, {QStringLiteral("EndDate"), in.addDays(9).startOfDay()}});
    };
    use("M1", "P1", QDate(2026, 3, 1));
    use("M1", "P1", QDate(2026, 5, 1)); // a second stay on the same project
    use("M1", "P2", QDate(2026, 4, 1));
    use("M1", "GONE", QDate(2026, 6, 1)); // a project the table no longer holds
    use("M2", "P3", QDate(2026, 2, 1));   // a deleted project still in the table
    const auto money = [](double total) { return QVariantHash{{QStringLiteral("Total"), total}}; };
    StoreRecord(TJXKind::Repair, "M1", "P1", money(100));
    StoreRecord(TJXKind::Repair, "M1", "P1", money(50));
    StoreRecord(TJXKind::Repair, "M1", "P2", money(30));
    StoreRecord(TJXKind::Repair, "M1", "P4", money(999)); // no stay there: in no total
    StoreRecord(TJXKind::ZJ, "M1", "P1", money(20));
    StoreRecord(TJXKind::QTF, "M1", "P1", money(5.5));
    StoreRecord(TJXKind::Fuel, "M1", "P1", {{QStringLiteral("Qty"), 3.0}, {QStringLiteral("Price"), 7.0}});
    StoreRecord(TJXKind::Fuel, "M1", "P1", {{QStringLiteral("Qty"), 2.0}, {QStringLiteral("Price"), 100.0}});

    const QStringList fields = {QStringLiteral("NUM"),         QStringLiteral("PRONAME"), QStringLiteral("BEGINDATE"),
                                QStringLiteral("REPAIRTOTAL"), QStringLiteral("ZJTOTAL"), QStringLiteral("QTFTOTAL"),
                                QStringLiteral("FUELTOTAL"),   QStringLiteral("SOURCE"),  QStringLiteral("USESTATE")};
    const QList<QVariantHash> all = Rows(ReadUsageSummary(op, {}), fields);
    ASSERT_EQ(all.size(), 4);
    const auto text = [](const QVariantHash &row) -> QString {
        const QDate in = platform::TSqlDialect::DateTimeFromValue(row.value(QStringLiteral("BEGINDATE"))).date();
        return row.value(QStringLiteral("NUM")).toString() + QLatin1Char('/') +
               row.value(QStringLiteral("PRONAME")).toString() + QLatin1Char('/') + in.toString(Qt::ISODate);
    };
    QStringList shown;
    for (const QVariantHash &row : all)
        shown << text(row);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("M1/一号楼/2026-03-01"), QStringLiteral("M1/一号楼/2026-05-01"),
                                  QStringLiteral("M1/二号楼/2026-04-01"), QStringLiteral("M2/旧楼/2026-02-01")}));
    // both stays on 一号楼 carry the machine's totals there; 耗油 is the quantity filled, not its amount
    for (int i : {0, 1}) {
        EXPECT_DOUBLE_EQ(all[i].value(QStringLiteral("REPAIRTOTAL")).toDouble(), 150);
        EXPECT_DOUBLE_EQ(all[i].value(QStringLiteral("ZJTOTAL")).toDouble(), 20);
        EXPECT_DOUBLE_EQ(all[i].value(QStringLiteral("QTFTOTAL")).toDouble(), 5.5);
        EXPECT_DOUBLE_EQ(all[i].value(QStringLiteral("FUELTOTAL")).toDouble(), 5);
    }
    EXPECT_DOUBLE_EQ(all[2].value(QStringLiteral("REPAIRTOTAL")).toDouble(), 30);
    EXPECT_TRUE(all[2].value(QStringLiteral("ZJTOTAL")).isNull());
    for (const char *total : {"REPAIRTOTAL", "ZJTOTAL", "QTFTOTAL", "FUELTOTAL"})
        EXPECT_TRUE(all[3].value(Text(total)).isNull()) << total;

    const struct {
        const char *what;
        TJXUsageSearch search;
        QStringList rows;
    } cases[] = {
        {"project", {QStringLiteral("P2"), {}, {}, {}, {}}, {QStringLiteral("M1/二号楼/2026-04-01")}},
        {"number", {{}, QStringLiteral(" M2 "), {}, {}, {}}, {QStringLiteral("M2/旧楼/2026-02-01")}},
        {"part of a number", {{}, QStringLiteral("M"), {}, {}, {}}, {}},
        {"whole name",
         {{}, {}, QStringLiteral("挖掘机"), {}, {}},
         {QStringLiteral("M1/一号楼/2026-03-01"), QStringLiteral("M1/一号楼/2026-05-01"),
          QStringLiteral("M1/二号楼/2026-04-01")}},
        {"part of a name", {{}, {}, QStringLiteral("挖掘"), {}, {}}, {}},
        {"source", {{}, {}, {}, QStringLiteral("借入"), {}}, {QStringLiteral("M2/旧楼/2026-02-01")}},
        {"state", {{}, {}, {}, {}, QStringLiteral("维修")}, {QStringLiteral("M2/旧楼/2026-02-01")}},
        {"all at once",
         {QStringLiteral("P1"), QStringLiteral("M1"), QStringLiteral("挖掘机"), QStringLiteral("公司采购"), {}},
         {QStringLiteral("M1/一号楼/2026-03-01"), QStringLiteral("M1/一号楼/2026-05-01")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList found;
        for (const QVariantHash &row : Rows(ReadUsageSummary(op, c.search), fields))
            found << text(row);
        EXPECT_EQ(found, c.rows);
    }
}

// Machines counted by name, model, unit and accessories; the name is matched anywhere in it, case ignored, with
// "%" and "_" matching only themselves.
TEST_P(JXStoreTest, QuantitySummaryCountsAndMatchesNamesLiterally)
{
    StoreMachine("1", "挖掘机", "PC200");
    StoreMachine("2", "挖掘机", "PC200");
    StoreMachine("3", "挖掘机", "PC360");
    StoreMachine("4", "50%装载机", "ZL50");
    StoreMachine("5", "500装载机", "ZL50");
    StoreMachine("6", "Tower Crane", "QTZ80");
    const QStringList fields = {QStringLiteral("NAME"), QStringLiteral("SPEC"), QStringLiteral("QTY")};
    const struct {
        const char *name;
        QStringList groups; // name/model/count
    } cases[] = {
        {"", {"500装载机/ZL50/1", "50%装载机/ZL50/1", "Tower Crane/QTZ80/1", "挖掘机/PC200/2", "挖掘机/PC360/1"}},
        {"挖掘", {"挖掘机/PC200/2", "挖掘机/PC360/1"}},
        {"50%", {"50%装载机/ZL50/1"}},
        {"5_", {}},
        {"crane", {"Tower Crane/QTZ80/1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found;
        for (const QVariantHash &row : Rows(ReadQuantitySummary(op, Text(c.name)), fields))
            found << row.value(QStringLiteral("NAME")).toString() + QLatin1Char('/') +
                         row.value(QStringLiteral("SPEC")).toString() + QLatin1Char('/') +
                         QString::number(row.value(QStringLiteral("QTY")).toInt());
        QStringList expected = c.groups;
        // the database's order of texts is its own: the groups are compared as a set
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(expected.begin(), expected.end()));
        EXPECT_EQ(found.size(), expected.size());
    }
}

// The look-ups list each value stored in the column once, blanks left out; only text columns of the kind's own
// table can be asked for.
TEST_P(JXStoreTest, LookUpsListTheStoredValuesOfTheirColumn)
{
    StoreMachine("JX-1", "挖掘机");
    for (const char *who : {"张三", " 张三 ", "李四", "", "王五"})
        StoreRecord(TJXKind::Use, "JX-1", "P1", {{QStringLiteral("DDR"), Text(who)}});
    QSet<QString> listed;
    int rows = 0;
    std::unique_ptr<platform::TDataSet> ds = StoredJXValues(op, TJXKind::Use, QStringLiteral("DDR"));
    ASSERT_NE(ds, nullptr);
    for (ds->First(); !ds->Eof(); ds->Next(), ++rows)
        listed << ds->Value(0).toString();
    EXPECT_EQ(listed, (QSet<QString>{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(rows, 3);
    for (const char *column : {"SEQ", "DDR FROM tbJXUse; DELETE FROM tbJXUse --", "NAME"})
        EXPECT_EQ(StoredJXValues(op, TJXKind::Use, Text(column)), nullptr) << column;
    EXPECT_EQ(Count(QStringLiteral("tbJXUse")), 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, JXStoreTest, testenv::AllBackends(), testenv::BackendName);

// Two clerks at once on the server. A machine deleted while a record of it is being stored: the save waits for the
// deletion and is refused. A record being stored while the machine is deleted: the deletion waits for it and takes
// it too. Either way no record is left without its machine (the other clerk works as the program does, through the
// stored rules, on a connection of its own).
class JXRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        ASSERT_TRUE(op.ConnectTo(database.connectionString()));
        // the tables are there before the clerks meet
        EnsureMachineryTables(op);
    }

    testenv::TestDatabase database{Backend::PostgreSQL};
    db::TInstAdoOp op;
    platform::TScriptedPresenterScope messages;
};

TEST_F(JXRace, ARecordNeverOutlivesItsMachine)
{
    const auto newUse = [](const QString &id) {
        auto use = std::make_unique<TJXUse>();
        use->ID = id;
        use->JXNo = QStringLiteral("JX-1");
        use->ProNo = QStringLiteral("P1");
        use->XMFZR = QStringLiteral("张三");
        return use;
    };

    for (const bool deletionFirst : {true, false}) {
        SCOPED_TRACE(deletionFirst ? "the deletion under way" : "the save under way");
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbJXUse")));
        TJXInfo machine;
        machine.Num = QStringLiteral("JX-1");
        machine.Name = QStringLiteral("挖掘机");
        machine.Source = QStringLiteral("公司采购");
        ASSERT_TRUE(StoreJXRecord(op, TJXKind::Machine, machine, nullptr).Ok);
        const QString machineId = machine.ID;

        testenv::OtherClerk other;
        ASSERT_TRUE(other.Start(database.connectionString(), [&](db::TIntfDbOp &clerk) {
            return deletionFirst ? RemoveMachine(clerk, machineId).Ok
                                 : StoreJXRecord(clerk, TJXKind::Use, *newUse(QStringLiteral("OTHER")), nullptr).Ok;
        })) << "the other clerk did not start";
        TJXWrite written;
        if (deletionFirst) {
            written = StoreJXRecord(op, TJXKind::Use, *newUse({}), nullptr);
            EXPECT_EQ(written.Refusal, QStringLiteral("该机械设备已被删除，不能保存！"));
        } else {
            written = RemoveMachine(op, machineId);
            EXPECT_TRUE(written.Ok);
        }
        other.Join();
        EXPECT_TRUE(other.Waited()) << "the second clerk never waited for the first";
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo")).toInt(), 0);
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 0);
    }
}

// Two clerks change one machine at once, each from the copy they were shown: the second waits for the first and is
// refused ("该记录已被他人修改，不能保存！"); the first one's change stands, nothing of the second is written.
TEST_F(JXRace, TwoClerksChangingOneMachine)
{
    TJXInfo machine;
    machine.Num = QStringLiteral("JX-1");
    machine.Name = QStringLiteral("挖掘机");
    machine.Source = QStringLiteral("公司采购");
    ASSERT_TRUE(StoreJXRecord(op, TJXKind::Machine, machine, nullptr).Ok);
    TJXInfoTable machines(&op);
    ASSERT_TRUE(machines.Open(QStringLiteral("NUM='JX-1'")));
    const db::TIoObject *shown = machines.CurrentRecord();
    ASSERT_NE(shown, nullptr);
    const std::unique_ptr<db::TIoObject> theirs = shown->Clone();
    theirs->SetValue(QStringLiteral("Name"), QStringLiteral("装载机"));
    const std::unique_ptr<db::TIoObject> mine = shown->Clone();
    mine->SetValue(QStringLiteral("Remark"), QStringLiteral("夜班"));

    testenv::OtherClerk other;
    ASSERT_TRUE(other.Start(database.connectionString(), [&](db::TIntfDbOp &clerk) {
        return StoreJXRecord(clerk, TJXKind::Machine, *theirs, shown).Ok;
    })) << "the other clerk did not start";
    const TJXWrite written = StoreJXRecord(op, TJXKind::Machine, *mine, shown);
    other.Join();
    EXPECT_TRUE(other.Waited()) << "the second clerk never waited for the first";
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Refusal, QStringLiteral("该记录已被他人修改，不能保存！"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NAME FROM tbJXInfo")).toString(), QStringLiteral("装载机"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COALESCE(REMARK,'') FROM tbJXInfo")).toString(), QString());
}

// Two clerks adding a machine of one number at once: the second waits for the first and is refused in the rule's
// words (not by the database's unique index after the fact); a machine of another number is stored meanwhile.
TEST_F(JXRace, TwoClerksAddingOneNumber)
{
    const auto newMachine = [](const char *number) {
        auto machine = std::make_unique<TJXInfo>();
        machine->Num = QString::fromLatin1(number);
        machine->Name = QStringLiteral("挖掘机");
        machine->Source = QStringLiteral("公司采购");
        return machine;
    };

    testenv::OtherClerk other;
    ASSERT_TRUE(other.Start(database.connectionString(), [&](db::TIntfDbOp &clerk) {
        return StoreJXRecord(clerk, TJXKind::Machine, *newMachine("JX-9"), nullptr).Ok;
    })) << "the other clerk did not start";
    EXPECT_TRUE(StoreJXRecord(op, TJXKind::Machine, *newMachine("JX-8"), nullptr).Ok);
    EXPECT_TRUE(other.Holding()) << "the machine of another number waited for the other clerk";
    const TJXWrite written = StoreJXRecord(op, TJXKind::Machine, *newMachine("JX-9"), nullptr);
    EXPECT_EQ(written.Refusal, QStringLiteral("设备编号已存在，请修改！"));
    EXPECT_TRUE(written.Failure.isEmpty()) << written.Failure.toStdString();
    other.Join();
    EXPECT_TRUE(other.Waited()) << "the second clerk never waited for the first";
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo WHERE NUM='JX-9'")).toInt(), 1);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo")).toInt(), 2);
}

} // namespace
