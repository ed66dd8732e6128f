// Opening datasets from queries on both backends: column name case, types, NULLs, Chinese text, dates.
#include "platform/data/DataSet.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace senvara::platform;

using namespace testenv;

namespace {

class DataSetQueryTest : public ::testing::TestWithParam<Backend> {};

// Writes one full row and one with only an ID, then follows a single dataset through a first load,
// a reload with another structure, an append and a failed query. Each step builds on the records
// left by the one before.
TEST_P(DataSetQueryTest, LoadsTypesNullsAndText)
{
    TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    QSqlDatabase c = QSqlDatabase::database(db.openRawConnection());
    const bool pg = GetParam() == Backend::PostgreSQL;
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE TBMAT (ID INTEGER, RESNO VARCHAR(20), PRICE DOUBLE PRECISION, "
                                      "BIGNUM BIGINT, INDATE TIMESTAMP, REMARK TEXT, PIC %1)")
                           .arg(pg ? "BYTEA" : "BLOB")))
        << q.lastError().text().toStdString();
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end it at once. The 8 bytes are the seven written ones and the literal's own
    // terminating zero.
    const QByteArray blob("\x00\x01\xff zip", 8);
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 20, 30, 123));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO TBMAT VALUES (?, ?, ?, ?, ?, ?, ?)")));
    q.addBindValue(7);
    q.addBindValue(QStringLiteral("螺纹钢 Φ12"));
    q.addBindValue(12.5);
    q.addBindValue(qlonglong(5000000000LL));
    // SQLite has no date-time storage class, so the moment is bound as text, milliseconds
    // included. The load must still give a DateTime field equal to the original value on both
    // backends.
    q.addBindValue(pg ? QVariant(when) : QVariant(when.toString("yyyy-MM-dd HH:mm:ss.zzz")));
    q.addBindValue(QStringLiteral("备注"));
    q.addBindValue(blob);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO TBMAT (ID) VALUES (8)")));

    QSqlQuery sel(c);
    // Forward-only means the result can be read just once, so the load cannot go back to look at
    // earlier rows.
    sel.setForwardOnly(true);
    ASSERT_TRUE(sel.exec(QStringLiteral("SELECT ID, RESNO, PRICE, BIGNUM, INDATE, REMARK, PIC, "
                                        "ID * 2 AS DOUBLED FROM TBMAT ORDER BY ID")));
    TDataSet ds;
    ds.LoadFromQuery(sel);
    ASSERT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(ds.FieldCount(), 8);
    EXPECT_EQ(ds.FindField("resno"), 1);
    EXPECT_EQ(ds.FindField("RESNO"), 1);
    const auto type = [&](const char *f) { return ds.FieldDefs()[size_t(ds.FindField(f))].DataType; };
    EXPECT_EQ(type("ID"), TFieldType::Integer);
    EXPECT_EQ(type("RESNO"), TFieldType::String);
    EXPECT_EQ(ds.FieldDefs()[1].Size, 20);
    EXPECT_EQ(type("PRICE"), TFieldType::Float);
    EXPECT_EQ(type("BIGNUM"), TFieldType::LargeInt);
    EXPECT_EQ(type("INDATE"), TFieldType::DateTime);
    EXPECT_EQ(type("PIC"), TFieldType::Blob);

    ds.First();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName("ResNo").AsString(), QStringLiteral("螺纹钢 Φ12"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE").AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("BIGNUM").AsLargeInt(), 5000000000LL);
    EXPECT_EQ(ds.FieldByName("INDATE").AsDateTime(), when);
    EXPECT_EQ(ds.FieldByName("REMARK").AsString(), QStringLiteral("备注"));
    EXPECT_EQ(ds.FieldByName("PIC").AsBytes(), blob);
    // 7 * 2 = 14: a computed column is loaded beside the declared ones and found by its alias.
    EXPECT_EQ(ds.FieldByName("DOUBLED").AsInteger(), 14);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 8);
    for (const char *f : {"RESNO", "PRICE", "BIGNUM", "INDATE", "REMARK", "PIC"})
        EXPECT_TRUE(ds.FieldByName(f).IsNull()) << f;
    // A NULL date reads as an invalid QDateTime, not as some default day.
    EXPECT_FALSE(ds.FieldByName("INDATE").AsDateTime().isValid());

    // a later load replaces structure and records, and keeps a sort on fields that still exist
    ds.SetIndexFieldNames("ID DESC");
    ASSERT_TRUE(sel.exec(QStringLiteral("SELECT ID, RESNO FROM TBMAT")));
    // The override names the field in lower case and still applies to RESNO, which was a String of
    // size 20 in the first load and now becomes a Memo.
    ds.LoadFromQuery(sel, {{"resno", TFieldType::Memo}});
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.FieldDefs()[1].DataType, TFieldType::Memo);
    ds.First();
    // The query has no ORDER BY; 8 comes first because the descending sort on ID outlived the
    // reload.
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 8);
    EXPECT_TRUE(ds.Locate("RESNO", QStringLiteral("螺纹钢 Φ12")));

    // rows appended from a second query match columns by name
    ASSERT_TRUE(sel.exec(QStringLiteral("SELECT RESNO, ID + 100 AS id FROM TBMAT")));
    // The columns arrive in the opposite order and "id" in lower case, so matching by position
    // would put text into ID. The two rows become 107 and 108, giving four records in all.
    ds.AppendFromQuery(sel);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(ds.Locate("ID", 107));

    QSqlQuery failed(c);
    EXPECT_FALSE(failed.exec(QStringLiteral("SELECT NOPE FROM TBMAT")));
    // A query that failed to execute is refused with an exception instead of loading as an empty
    // dataset.
    EXPECT_THROW(ds.LoadFromQuery(failed), EDataSetError);
}

// A column of expressions has no declared type: whatever its first row holds (a whole number, NULL), every later
// value comes back as it is, read forward as the program reads or scrolling, and the column's type fits them all.
TEST_P(DataSetQueryTest, ExpressionColumnsKeepEveryRowsValueWhateverTheFirstRowHolds)
{
    TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    QSqlDatabase c = QSqlDatabase::database(db.openRawConnection());
    const bool pg = GetParam() == Backend::PostgreSQL;
    struct Case {
        const char *sql;
        QVariantList values;
        // Compared on SQLite only, where the type has to be worked out from the values themselves;
        // PostgreSQL settles one type for the whole UNION on its own.
        TFieldType sqliteType;
        // Set for the case mixing numbers with 'abc': PostgreSQL tries to turn the text into a
        // number and rejects the statement.
        bool sqliteOnly = false;
    };
    const QVariant null;
    // The expected type is the one wide enough for the whole column: 0 then 1.5 needs Float, 1
    // then 5000000000 needs LargeInt, and numbers followed by 'abc' become String, so that 2.5
    // reads back as "2.5". A NULL first row decides nothing: followed by 7 it gives LargeInt,
    // followed by 2.25 it gives Float.
    const Case cases[] = {
        {"SELECT 0 AS X UNION ALL SELECT 1.5", {0.0, 1.5}, TFieldType::Float},
        {"SELECT 123 AS X UNION ALL SELECT 123.4 - 20.25", {123.0, 103.15}, TFieldType::Float},
        {"SELECT NULL AS X UNION ALL SELECT 2.25", {null, 2.25}, TFieldType::Float},
        {"SELECT NULL AS X UNION ALL SELECT 3 UNION ALL SELECT 4.5", {null, 3.0, 4.5}, TFieldType::Float},
        {"SELECT 1 AS X UNION ALL SELECT 5000000000", {1, qlonglong(5000000000LL)}, TFieldType::LargeInt},
        {"SELECT NULL AS X UNION ALL SELECT 7", {null, 7}, TFieldType::LargeInt},
        {"SELECT 1 AS X UNION ALL SELECT 2.5 UNION ALL SELECT 'abc'", {"1", "2.5", "abc"}, TFieldType::String, true},
        {"SELECT NULL AS X UNION ALL SELECT 'abc'", {null, "abc"}, TFieldType::String},
    };
    for (const Case &k : cases) {
        if (pg && k.sqliteOnly)
            continue;
        // Each statement is executed afresh in both modes, since a loader able to scroll back
        // could hide a value lost while reading forward.
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(k.sql) + (forward ? " (forward)" : " (scrolling)"));
            QSqlQuery q(c);
            q.setForwardOnly(forward);
            ASSERT_TRUE(q.exec(QString::fromLatin1(k.sql))) << q.lastError().text().toStdString();
            TDataSet ds;
            ds.LoadFromQuery(q);
            ASSERT_EQ(ds.RecordCount(), k.values.size());
            if (!pg) {
                EXPECT_EQ(ds.FieldDefs()[0].DataType, k.sqliteType);
            }
            int row = 0;
            // The row counter moves together with the cursor, so it indexes the expected value of
            // the current record.
            for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
                const QVariant want = k.values.at(row);
                const QVariant got = ds.Value(0);
                if (want.isNull())
                    EXPECT_TRUE(got.isNull()) << row;
                else if (want.typeId() == QMetaType::QString)
                    EXPECT_EQ(got.toString(), want.toString()) << row;
                else
                    EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9) << row;
            }
        }
    }
}

// Parameterized tests run only once instantiated; this repeats both of them for each backend that
// AllBackends() yields.
INSTANTIATE_TEST_SUITE_P(Backends, DataSetQueryTest, AllBackends(), BackendName);

} // namespace
