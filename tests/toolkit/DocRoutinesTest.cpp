/*
 * Checks the document helper routines in two groups. The plain tests need no database: they cover
 * dates, text, colours, marker files and machine facts, with a fixed clock or a temporary
 * application folder put in place by scope objects that undo it on exit. The fixture tests run
 * once per backend on a fresh database, create the tables they need by hand, call the routine and
 * read the result back as rows, log text or presenter messages. Clock and application folder are
 * settings shared by the whole process, so a scope must outlive the calls that depend on it.
 */
#include "toolkit/DocRoutines.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/TestEnv.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace {

using testenv::Backend;

// A database operation whose server answers a fixed date.
class TFixedDateOp : public TIntfDbOp {
protected:
    // SQL, parameters and type hints are all ignored, so whatever query the routine sends, it
    // reads the same single row with SERVERDATE.
    std::unique_ptr<TDataSet> DoOpenQuery(const QString &, const QVariantList &, const TFieldTypeHints &) override
    {
        auto ds = std::make_unique<TDataSet>();
        ds->AddField(QStringLiteral("SERVERDATE"), TFieldType::String, 10);
        // The field has to be defined before CreateDataSet, and the record can be appended only
        // after it.
        ds->CreateDataSet();
        ds->AppendRecord({QStringLiteral("2024-05-06")});
        ds->First();
        return ds;
    }
};

// Freezes the clock of the document routines for one scope. The destructor hands back an empty
// function, so a later test does not inherit the fixed moment.
struct ClockScope {
    explicit ClockScope(const QDateTime &at)
    {
        // The moment is captured by copy because the lambda is called long after the constructor's
        // reference argument may be gone.
        SetDocRoutinesClock([at] { return at; });
    }
    ~ClockScope() { SetDocRoutinesClock({}); }
};

// Points the application folder at a temporary one. The destructor body runs before the member dir
// is destroyed, so the setting is cleared while the folder still exists.
struct AppDirScope {
    testenv::TempAppDir dir;
    AppDirScope() { SetAppDir(dir.path()); }
    ~AppDirScope() { SetAppDir({}); }
};

TEST(DocRoutinesTest, ServerDateCombinesWithLocalTime)
{
    TFixedDateOp op;
    // Clock and server disagree by years, so each expected value shows which source it came from:
    // the date 2024-05-06 from the server, the time 9:05:07 from the clock. The 250 ms must be
    // dropped.
    ClockScope clock(QDateTime(QDate(2031, 1, 2), QTime(9, 5, 7, 250)));
    EXPECT_EQ(GetServerDateTime(&op, true), QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7)));
    EXPECT_EQ(GetServerDateTime(&op, false), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(GetServerDate(&op), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(GetServerDateStamp(&op), QStringLiteral("20240506"));
    // without a database operation: the local moment to the second
    EXPECT_EQ(GetServerDateTime(nullptr, true), QDateTime(QDate(2031, 1, 2), QTime(9, 5, 7)));
    EXPECT_EQ(GetServerDateStamp(nullptr), QStringLiteral("20310102"));
}

TEST(DocRoutinesTest, FixedDateFormatsWhateverTheLocale)
{
    // The default locale is global to the process; it is saved here and put back at the end so
    // that later tests see the one they started with.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetDateTimeLocale();
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2024, 5, 6), QTime(9, 5, 30))), QStringLiteral("2024-05-06 9:05:30"));
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2024, 5, 6), QTime(0, 0))), QStringLiteral("2024-05-06"));
    EXPECT_EQ(TextToDateTime(QStringLiteral("2024-05-06 9:05:30")), QDateTime(QDate(2024, 5, 6), QTime(9, 5, 30)));
    EXPECT_EQ(TextToDateTime(QStringLiteral("2024/5/6")), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    // Month-first text is refused although the default locale was United States English just
    // before SetDateTimeLocale ran.
    EXPECT_FALSE(TextToDateTime(QStringLiteral("05/06/2024")).isValid());
    QLocale::setDefault(saved);
}

TEST(DocRoutinesTest, AuditStateNamesAndColours)
{
    const QStringList names = {QStringLiteral("待审"), QStringLiteral("审中"), QStringLiteral("已审"),
                               QStringLiteral("回退")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(AuditStatusName(i), names[i]);
    // Only 0 to 3 have a name. A status outside that range gives empty text, and for -1 the colour
    // falls back to black.
    EXPECT_TRUE(AuditStatusName(4).isEmpty());
    EXPECT_EQ(AuditStatusColor(0), QColor(Qt::black));
    EXPECT_EQ(AuditStatusColor(1), QColor(Qt::red));
    EXPECT_EQ(AuditStatusColor(2), QColor(Qt::blue));
    EXPECT_EQ(AuditStatusColor(3), QColor(0, 128, 0));
    EXPECT_EQ(AuditStatusColor(-1), QColor(Qt::black));
}

TEST(DocRoutinesTest, FullWidthTextAndVariantOrder)
{
    EXPECT_EQ(FullWidthToHalfWidth(QStringLiteral("ＡＢｃ１２３，钢筋　Ｃ３０（二）")),
              QStringLiteral("ABc123,钢筋   C30(二)"));
    // The form with an output argument leaves it untouched when the input is a null string, so the
    // earlier text survives.
    QString r = QStringLiteral("kept");
    FullWidthToHalfWidth(QString(), r);
    EXPECT_EQ(r, QStringLiteral("kept"));

    // Two null values compare as -1, not 0, so a caller can't take 0 as the answer for "both
    // missing".
    EXPECT_EQ(CompareVariants(QVariant(), QVariant()), -1);
    EXPECT_EQ(CompareVariants(QVariantList{1, 2}, QVariantList{1, 3}), -1);
    EXPECT_EQ(CompareVariants(QVariantList{1, 2}, QVariantList{1, 2}), 0);
    // The longer list is the greater one whatever it holds: three elements beat two here, although
    // 1 is less than 9 at the first position. Lists of equal length are decided by their elements.
    EXPECT_EQ(CompareVariants(QVariantList{1, 2, 0}, QVariantList{9, 9}), 1);
    // A list ranks above a single value, on whichever side it stands.
    EXPECT_EQ(CompareVariants(QVariantList{1}, 5), 1);
    EXPECT_EQ(CompareVariants(5, QVariantList{1}), -1);
    EXPECT_EQ(CompareVariants(2.5, 2), 1);
    EXPECT_EQ(CompareVariants(QStringLiteral("a"), QStringLiteral("a")), 0);
    EXPECT_EQ(CompareVariants(QStringLiteral("a"), QStringLiteral("b")), -1);
}

// The whole file name has to match, ignoring case: a further suffix or a missing leading
// underscore leaves the log off.
TEST(DocRoutinesTest, MarkerIsFoundWhateverTheLetterCaseOfItsName)
{
    const struct {
        const char *name;
        bool on;
    } cases[] = {{"_debug.log", true}, {"_DEBUG.LOG", true}, {"_DeBug.Log.bak", false}, {"DeBug.Log", false}};
    for (const auto &c : cases) {
        // Each case gets its own folder, otherwise the marker of the first case would still be
        // there and switch the log on for the last two.
        AppDirScope app;
        QFile marker(app.dir.file(QString::fromLatin1(c.name)));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        EXPECT_EQ(IsDebugLogOn(), c.on) << c.name;
    }
}

TEST(DocRoutinesTest, MarkerUnitsAndMachine)
{
    AppDirScope app;
    EXPECT_FALSE(IsDebugLogOn());
    EXPECT_TRUE(ReadUnitList().isEmpty());
    QFile marker(app.dir.file(QStringLiteral("_DeBug.Log")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(IsDebugLogOn());
    QFile units(app.dir.file(QStringLiteral("Conf/Unit.ini")));
    ASSERT_TRUE(units.open(QIODevice::WriteOnly));
    units.write(QStringLiteral("吨\n米\n").toUtf8());
    units.close();
    // The file's text comes back whole, line breaks included, not split into units.
    EXPECT_EQ(ReadUnitList(), QStringLiteral("吨\n米\n"));

    const QString ip = GetLocalIPAddress(false);
    EXPECT_FALSE(QHostAddress(ip).isNull()) << ip.toStdString();
    EXPECT_TRUE(GetProcessPath(QString()).isEmpty());
    // Another copy of this test binary (a parallel run from another build folder) may be found first: the
    // answer is a running program of that name, not necessarily this one.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // The name is passed in capitals and with ".exe" added, and still has to find the running
    // program.
    const QFileInfo found(GetProcessPath(self.fileName().toUpper() + QStringLiteral(".exe")));
    EXPECT_EQ(found.fileName(), self.fileName());
    EXPECT_TRUE(found.isExecutable()) << found.filePath().toStdString();
}

// Gives each test a fresh database on the backend under test and an open connection to it. When
// the database is not available, the macro returns from SetUp with a failure or a skip, and
// GoogleTest then leaves out the test body.
class DocRoutinesDbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        ASSERT_TRUE(op.ConnectTo(db->connectionString()));
    }
    // Returns each record as one string with its cells joined by "|", so a whole result can be
    // compared with a string list.
    QStringList Rows(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        std::unique_ptr<TDataSet> ds = op.OpenQuery(sql, params);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            for (int i = 0; i < ds->FieldCount(); ++i)
                cells << ds->Fields(i).AsString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Members are destroyed in reverse order: op goes before db, so the operation is gone before
    // its database is dropped, and the application folder outlasts both.
    AppDirScope app;
    TScriptedPresenterScope msgs;
    std::unique_ptr<testenv::TestDatabase> db;
    TInstAdoOp op;
};

// The test creates no TBSYSLOG; the first entry written has to bring the table into being. With
// status 1 throughout, Complete gives 审核完成, Returned gives 审核回退, and neither flag gives 审中.
TEST_P(DocRoutinesDbTest, AuditEntriesNameTheStep)
{
    ClockScope clock(QDateTime(QDate(2024, 5, 6), QTime(9, 5, 30)));
    TRecAuditRec rec;
    rec.DocNo = QStringLiteral("RK20240506001");
    rec.Title = QStringLiteral("送审【材料入库单】");
    rec.SubmitUser = QStringLiteral("张三");
    rec.Complete = true;
    rec.AuditStatus = 1; // the step's flag wins over the stored status
    ASSERT_TRUE(WriteAuditLog(&op, rec));
    rec.Complete = false;
    rec.Returned = true;
    ASSERT_TRUE(WriteAuditLog(&op, rec));
    rec.Returned = false;
    rec.AuditStatus = 1;
    ASSERT_TRUE(WriteAuditLog(&op, rec));
    ASSERT_TRUE(WriteUnauditLog(&op, QStringLiteral("RK20240506001"), QStringLiteral("李四")));
    EXPECT_FALSE(WriteAuditLog(nullptr, rec));

    // The fixed clock gives every entry the same OPDATE, so the rows are ordered by content
    // instead of time.
    EXPECT_EQ(Rows(QStringLiteral("SELECT OPTYPE, OPCONTENT, OPUSER FROM TBSYSLOG WHERE DOCNO=? ORDER BY OPCONTENT"),
                   {rec.DocNo}),
              QStringList({QStringLiteral("反审|反审核|李四"), QStringLiteral("送审【材料入库单】|审中|张三"),
                           QStringLiteral("送审【材料入库单】|审核回退|张三"),
                           QStringLiteral("送审【材料入库单】|审核完成|张三")}));
    std::unique_ptr<TDataSet> ds = op.OpenQuery(QStringLiteral("SELECT OPDATE FROM TBSYSLOG"));
    EXPECT_EQ(TSqlDialect::DateTimeFromValue(ds->Value(0)), QDateTime(QDate(2024, 5, 6), QTime(9, 5, 30)));
}

// PostgreSQL refuses 60 characters in a VARCHAR(20), while SQLite does not enforce the length. On
// both, the numbers of 60 and 61 characters must be stored uncut.
TEST_P(DocRoutinesDbTest, NarrowDocNoIsWidenedAndTheEntryKept)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBSYSLOG (ID VARCHAR(16) PRIMARY KEY, DOCNO VARCHAR(20), "
                                          "OPTYPE VARCHAR(50), OPCONTENT VARCHAR(50), OPUSER VARCHAR(50), "
                                          "OPDATE TIMESTAMP)")));
    const QString longNo = QString(60, QLatin1Char('9'));
    ASSERT_TRUE(WriteUnauditLog(&op, longNo, QStringLiteral("王五")));
    ASSERT_TRUE(WriteUnauditLog(&op, longNo + QStringLiteral("1"), QStringLiteral("王五")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DOCNO FROM TBSYSLOG ORDER BY DOCNO")),
              QStringList({longNo, longNo + QStringLiteral("1")}));
}

TEST_P(DocRoutinesDbTest, EntryThatCannotBeWrittenIsReported)
{
    // a column the entries do not fill and the repair does not touch
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBSYSLOG (ID VARCHAR(16) PRIMARY KEY, DOCNO VARCHAR(100), "
                                          "OPTYPE VARCHAR(50), OPCONTENT VARCHAR(500), OPUSER VARCHAR(50), "
                                          "OPDATE TIMESTAMP, SITE VARCHAR(10) NOT NULL)")));
    // SITE is NOT NULL without a default, so the insert fails on both backends. The call returns
    // false and leaves the routine's name and the document number in the error log.
    EXPECT_FALSE(WriteUnauditLog(&op, QStringLiteral("CK001"), QStringLiteral("王五")));
    QFile log(app.dir.file(QStringLiteral("Conf/sqlerror.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("WriteUnauditLog"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CK001")));
}

// Builds the binary audit history: a leading 3, the number of entries, then eight strings for
// each. QStringList::value gives an empty string past the end, so entries may be written shorter
// than eight; in the test below, string 0 is the person and string 6 the user type's ID.
QByteArray AuditBlob(const QList<QStringList> &entries)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    StreamWriteInt32(b, 3);
    StreamWriteInt32(b, qint32(entries.size()));
    for (const QStringList &e : entries)
        for (int i = 0; i < 8; ++i)
            StreamWriteString(b, e.value(i));
    return b.data();
}

TEST_P(DocRoutinesDbTest, AuditHistoryAsOneLine)
{
    // The blob column's type name differs between the engines, so it is taken from the dialect.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBRECEIPTAUDITINFO (ID VARCHAR(16), MODID VARCHAR(20), "
                                          "RECNO VARCHAR(100), AUDITINFO %1)")
                               .arg(op.Dialect().ColumnType(ckBlob, 0))));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBUSERTYPE (ID VARCHAR(16), NAME VARCHAR(50))")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBUSERTYPE VALUES (?,?)"),
                           {QStringLiteral("R1"), QStringLiteral("审核员")}));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBUSERTYPE VALUES (?,?)"),
                           {QStringLiteral("R2"), QStringLiteral("经理")}));
    // R1 and R2 are in TBUSERTYPE and R9 is not, so the middle entry drops out of the text. The
    // blanks around the first name are trimmed.
    const QByteArray blob = AuditBlob({{QStringLiteral(" 张三 "), {}, {}, {}, {}, {}, QStringLiteral("R1")},
                                       {QStringLiteral("赵六"), {}, {}, {}, {}, {}, QStringLiteral("R9")},
                                       {QStringLiteral("李四"), {}, {}, {}, {}, {}, QStringLiteral("R2")}});
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBRECEIPTAUDITINFO VALUES (?,?,?,?)"),
                           {QStringLiteral("A1"), QStringLiteral("11100"), QStringLiteral("RK001"), blob}));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBRECEIPTAUDITINFO VALUES (?,?,?,?)"),
                           {QStringLiteral("A2"), QStringLiteral("11100"), QStringLiteral("RK002"), QByteArray()}));
    EXPECT_EQ(GetAuditInfoText(QStringLiteral("11100"), QStringLiteral("RK001"), &op),
              QStringLiteral("审核员:张三　　经理:李四"));
    EXPECT_TRUE(GetAuditInfoText(QStringLiteral("11100"), QStringLiteral("RK002"), &op).isEmpty());
    // Quotes in a record number are part of the value being compared, so no record matches.
    EXPECT_TRUE(GetAuditInfoText(QStringLiteral("11100"), QStringLiteral("' OR '1'='1"), &op).isEmpty());
}

TEST_P(DocRoutinesDbTest, MaterialChecks)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBRESOURCE (ID VARCHAR(16), BSKKIND INTEGER)")));
    // BSKKIND is a set of bits. For kind 8, M1 holds 9 and 9 & 8 is 8, M3 holds 8, but 2 & 8 is 0
    // for M2; M4 is not in the table at all.
    const std::pair<const char *, int> materials[] = {{"M1", 1 | 8}, {"M2", 2}, {"M3", 8}};
    for (const auto &[id, bits] : materials)
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBRESOURCE VALUES (?,?)"), {QString::fromLatin1(id), bits}));
    QStringList kind8 = GetMaterialsOfKind(
        8, {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("M4")}, &op);
    // The order of the answer is not part of what is checked, so it is sorted first.
    kind8.sort();
    EXPECT_EQ(kind8, QStringList({QStringLiteral("M1"), QStringLiteral("M3")}));
    EXPECT_TRUE(GetMaterialsOfKind(8, {}, &op).isEmpty());

    TdxTreeList grid;
    grid.addColumn(QStringLiteral("材料名称"));
    grid.addColumn(QStringLiteral("ID"));
    // M2 has to be found despite its blanks, whereas the unknown MX and the empty ID both count as
    // missing.
    const char *ids[] = {"M1", " M2 ", "MX", ""};
    for (const char *id : ids) {
        TdxTreeListNode *n = grid.add();
        n->setText(0, QStringLiteral("钢筋"));
        n->setText(1, QString::fromLatin1(id));
    }
    int reloads = 0;
    bool aborted = false;
    try {
        // Two rows fail, yet the callback runs once and one message appears; the failing rows are
        // left selected for the user.
        CheckMaterialsExist([&] { ++reloads; }, &grid, 1, &op);
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(grid.selectedNodes(), QList<TdxTreeListNode *>({grid.item(2), grid.item(3)}));
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("选中的材料，材料库不存在，请删除重新选择！")}));

    // every line known: passes quietly
    grid.deleteNode(grid.item(3));
    // The last row was deleted first, so index 2 still means the MX row here; in the other order
    // the blank row would have moved up to it.
    grid.deleteNode(grid.item(2));
    msgs->Clear();
    EXPECT_NO_THROW(CheckMaterialsExist({}, &grid, 1, &op));
    EXPECT_TRUE(msgs->Messages().isEmpty());
    EXPECT_TRUE(grid.selectedNodes().isEmpty());
}

TEST_P(DocRoutinesDbTest, BlankIdentifiersAbortWithoutQuery)
{
    // no TBRESOURCE here: a query would fail with a database error instead of the silent abort
    TdxTreeList grid;
    grid.addColumn(QStringLiteral("ID"));
    grid.add()->setText(0, QStringLiteral("  "));
    // With nothing but blank IDs the message differs from the one for unknown materials.
    EXPECT_THROW(CheckMaterialsExist({}, &grid, 0, &op), EAbort);
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("材料库不存在，请补充到材料库！")}));
    // The grid has one column, so index 5 does not exist; the check then passes instead of
    // aborting.
    EXPECT_NO_THROW(CheckMaterialsExist({}, &grid, 5, &op));
}

INSTANTIATE_TEST_SUITE_P(Backends, DocRoutinesDbTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
