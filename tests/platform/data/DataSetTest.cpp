#include "platform/data/DataSet.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// ID, NAME, QTY, DT — a small memory table.
void MakeTable(TDataSet &ds)
{
    ds.AddField("ID", TFieldType::Integer);
    ds.AddField("NAME", TFieldType::String, 20);
    ds.AddField("QTY", TFieldType::Float);
    ds.AddField("DT", TFieldType::DateTime);
    ds.CreateDataSet();
}

void AddRow(TDataSet &ds, int id, const QString &name, const QVariant &qty)
{
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(id);
    ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("QTY").SetAsVariant(qty);
    ds.Post();
}

// IDs of the visible records, walking the cursor from the first.
QList<int> Ids(TDataSet &ds)
{
    QList<int> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("id").AsInteger();
    return out;
}

TEST(DataSetCursor, EmptyAndOneRow)
{
    TDataSet ds;
    MakeTable(ds);
    ds.First();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecNo(), -1);
    ds.Next();
    ds.Prior();
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.MoveBy(5), 0);
    EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "");
    EXPECT_EQ(ds.FieldByName("QTY").AsFloat(), 0.0);
    EXPECT_THROW(ds.Delete(), EDataSetError);

    AddRow(ds, 1, "a", 1.5);
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1); // stays on the last record
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(Ids(ds), QList<int>{1});
}

TEST(DataSetCursor, MoveByAndRecNo)
{
    TDataSet ds;
    MakeTable(ds);
    for (int i = 1; i <= 5; ++i)
        AddRow(ds, i, QString::number(i), i);
    ds.First();
    EXPECT_EQ(ds.MoveBy(3), 3);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.MoveBy(10), 1);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.MoveBy(-10), -4);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
}

TEST(DataSetEdit, AppendEditCancelPost)
{
    TDataSet ds;
    MakeTable(ds);
    int newRecordCalls = 0, afterPost = 0;
    ds.OnNewRecord = [&](TDataSet &d) {
        ++newRecordCalls;
        d.FieldByName("QTY").SetAsFloat(9);
    };
    ds.OnAfterPost = [&](TDataSet &) { ++afterPost; };
    // Edit on an empty dataset inserts
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    ds.FieldByName("ID").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("QTY").AsFloat(), 9.0);

    ds.Edit();
    EXPECT_EQ(ds.FieldByName("QTY").AsFloat(), 9.0); // untouched fields read the record
    ds.FieldByName("NAME").SetAsString("changed");
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "changed"); // the edit buffer is what a reader sees
    ds.Cancel();
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(ds.FieldByName("NAME").IsNull());

    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 1);

    // scrolling posts a pending edit
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("kept");
    ds.First();
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "kept");
    EXPECT_EQ(newRecordCalls, 2);
    EXPECT_EQ(afterPost, 2);

    // values only change in edit mode; bad values are refused and leave the buffer as it was
    EXPECT_THROW(ds.FieldByName("NAME").SetAsString("x"), EDataSetError);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("ID").SetAsString("abc"), EDataSetError);
    EXPECT_THROW(ds.FieldByName("DT").SetAsString("2024-13-45"), EDataSetError);
    ds.FieldByName("ID").SetAsString(""); // empty text is NULL for a number
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
    ds.FieldByName("DT").SetAsString("2024-03-05 10:20:30.5");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("DT").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 500)));
    EXPECT_THROW(ds.FieldByName("NOPE"), EDataSetError);
}

// Bulk loading: many records in one call, the view rebuilt once (sorted and filtered like any other records);
// a loader that fails half-way keeps the complete records before the failure and nothing of the failed one.
TEST(DataSetEdit, AppendRowsInBulk)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 100, "before", 1);
    ds.SetIndexFieldNames("ID DESC");
    int posts = 0;
    ds.OnAfterPost = [&](TDataSet &) { ++posts; };
    int n = 0;
    ds.AppendRows(
        [&](TDataSet::TRowWriter &row) {
            if (n == 3000)
                return false;
            row.SetInteger(0, ++n);
            if (n % 2)
                row.SetText(1, QStringLiteral("行%1").arg(n));
            row.SetFloat(2, n / 4.0);
            return true;
        },
        10);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(ds.RecordCount(), 3001);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3000); // sorted descending, cursor on the first
    EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
    EXPECT_TRUE(ds.FieldByName("DT").IsNull());
    ASSERT_TRUE(ds.Locate("ID", 2999));
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), QStringLiteral("行2999"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("QTY").AsFloat(), 2999 / 4.0);

    // A loader that fails, and a value the field cannot take: the records before stay, the failed one does not.
    struct Case {
        const char *what;
        std::function<void(TDataSet::TRowWriter &, int)> fill;
    };
    const Case cases[] = {
        {"loader throws",
         [](TDataSet::TRowWriter &, int m) {
             if (m == 3)
                 throw std::runtime_error("loader failed");
         }},
        {"text into a number",
         [](TDataSet::TRowWriter &row, int m) {
             if (m == 3)
                 row.SetText(0, QStringLiteral("x"));
         }},
        {"bad date",
         [](TDataSet::TRowWriter &row, int m) {
             if (m == 3)
                 row.SetValue(3, QStringLiteral("2024-13-45"));
         }},
        {"no such field",
         [](TDataSet::TRowWriter &row, int m) {
             if (m == 3)
                 row.SetFloat(9, 1);
         }},
    };
    int base = 5000;
    for (const Case &c : cases) {
        const int before = ds.RecordCount();
        int m = 0;
        EXPECT_ANY_THROW(ds.AppendRows([&](TDataSet::TRowWriter &row) {
            ++m;
            row.SetInteger(0, base + m);
            c.fill(row, m);
            return m < 5;
        })) << c.what;
        EXPECT_EQ(ds.RecordCount(), before + 2) << c.what;
        EXPECT_FALSE(ds.Locate("ID", base + 3)) << c.what;
        base += 100;
    }
}

TEST(DataSetEdit, InsertPlacesBeforeCurrentAndDeleteLoop)
{
    TDataSet ds;
    MakeTable(ds);
    for (int i = 1; i <= 3; ++i)
        AddRow(ds, i, "n", i);
    ds.SetRecNo(2);
    ds.InsertRecord({10, "ins", 0});
    EXPECT_EQ(Ids(ds), (QList<int>{1, 10, 2, 3}));

    // the classic delete loop: delete odd IDs while walking
    ds.First();
    while (!ds.Eof()) {
        if (ds.FieldByName("ID").AsInteger() % 2 == 1)
            ds.Delete();
        else
            ds.Next();
    }
    EXPECT_EQ(Ids(ds), (QList<int>{10, 2}));
    ds.Last();
    ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(Ids(ds), QList<int>{10});
}

TEST(DataSetLocate, SeveralFieldsCaseAndPartial)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 1, "Steel", 1);
    AddRow(ds, 2, "steel", 2);
    AddRow(ds, 3, "Stone", 2);
    AddRow(ds, 4, "Steel", 2);

    struct Case {
        const char *fields;
        QVariant values;
        TLocateOptions opt;
        int expectId; // 0 = not found
    } cases[] = {
        {"ID", 3, {}, 3},
        {"id", "3", {}, 3}, // text for an integer field
        {"ID", "x", {}, 0}, // cannot be an integer: no match, no error
        {"NAME;QTY", QVariantList{"Steel", 2}, {}, 4},
        {"name;qty", QVariantList{"STEEL", 2.0}, {true, false}, 2}, // first in view order
        {"NAME", "steel", {}, 2},
        {"NAME", "STE", {true, true}, 1},
        {"NAME", "Sto", {false, true}, 3},
        {"NAME", "ste", {false, true}, 2},
        {"NAME", "St", {}, 0},
        {"QTY", 1.0, {}, 1},
    };
    for (const auto &c : cases) {
        ds.First();
        const bool found = ds.Locate(c.fields, c.values, c.opt);
        EXPECT_EQ(found, c.expectId != 0) << c.fields << " " << c.values.toString().toStdString();
        if (found) {
            EXPECT_EQ(ds.FieldByName("ID").AsInteger(), c.expectId) << c.fields;
        } else {
            EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1) << "a failed Locate moves nothing";
        }
    }
    EXPECT_EQ(ds.Lookup("ID", 3, "NAME").toString(), "Stone");
    EXPECT_TRUE(ds.Lookup("ID", 99, "NAME").isNull());

    // the index follows edits, deletes and the filter
    ASSERT_TRUE(ds.Locate("ID", 3));
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(30);
    ds.Post();
    EXPECT_FALSE(ds.Locate("ID", 3));
    EXPECT_TRUE(ds.Locate("ID", 30));
    ds.Delete();
    EXPECT_FALSE(ds.Locate("ID", 30));
    ds.SetFilterText("QTY > 1");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("ID", 1));
    EXPECT_TRUE(ds.Locate("NAME", "Steel"));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
}

TEST(DataSetFilter, TextAndCallbackCombine)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 1, "螺纹钢", 5);
    AddRow(ds, 2, "O'Neil", 0);
    AddRow(ds, 3, "abc", -2);
    AddRow(ds, 4, "Abd", QVariant());
    AddRow(ds, 5, "x", 7.5);

    struct Case {
        const char *filter;
        QList<int> ids;
    } cases[] = {
        {"QTY > 0", {1, 5}},
        {"qty >= 0 AND name <> 'x'", {1, 2}},
        {"QTY < 0 OR NAME = 'x'", {3, 5}},
        {"NAME = 'O''Neil'", {2}},
        {"NAME LIKE 'ab%'", {3}},
        {"NAME LIKE 'A_d'", {4}},
        {"NAME = 'ab*'", {3}},
        {"QTY IS NULL", {4}},
        {"QTY <> 5", {2, 3, 5}}, // NULL satisfies no comparison
        {"NOT (QTY > 0) AND QTY IS NOT NULL", {2, 3}},
        {"(ID = 1 OR ID = 2) AND (QTY = 0 OR NAME = '螺纹钢')", {1, 2}},
        {"ID >= '3'", {3, 4, 5}},
        {"  ", {1, 2, 3, 4, 5}},
    };
    ds.SetFiltered(true);
    for (const auto &c : cases) {
        ds.SetFilterText(c.filter);
        EXPECT_EQ(Ids(ds), c.ids) << c.filter;
        EXPECT_EQ(ds.RecordCount(), c.ids.size()) << c.filter;
    }

    ds.SetFilterCaseInsensitive(true);
    ds.SetFilterText("NAME LIKE 'ab%'");
    EXPECT_EQ(Ids(ds), (QList<int>{3, 4}));

    // the callback narrows what the text lets through; switched off, both are ignored
    ds.SetOnFilterRecord([](const TDataSet &d) { return d.FieldByName("ID").AsInteger() != 3; });
    EXPECT_EQ(Ids(ds), QList<int>{4});
    ds.SetFilterText("");
    EXPECT_EQ(Ids(ds), (QList<int>{1, 2, 4, 5}));
    ds.SetFiltered(false);
    EXPECT_EQ(Ids(ds).size(), 5);

    // a record edited out of the filter leaves the view
    ds.SetFilterText("QTY > 0");
    ds.SetOnFilterRecord(nullptr);
    ds.SetFiltered(true);
    ASSERT_TRUE(ds.Locate("ID", 5));
    ds.Edit();
    ds.FieldByName("QTY").SetAsFloat(-1);
    ds.Post();
    EXPECT_EQ(Ids(ds), QList<int>{1});
    // a new record outside the filter is stored but not shown
    AddRow(ds, 6, "y", -3);
    EXPECT_EQ(Ids(ds), QList<int>{1});
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST(DataSetFilter, MalformedTextIsAnErrorAndChangesNothing)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 1, "a", 1);
    AddRow(ds, 2, "b", -1);
    ds.SetFilterText("QTY > 0");
    ds.SetFiltered(true);
    for (const char *bad :
         {"QTY >", "QTY 0", "NOPE = 1", "NAME = 'abc", "QTY > 0 AND", "(QTY > 0", "QTY > 0)", "QTY = 'abc'",
          "DT > 'not a date'", "QTY ~ 1", "AND QTY > 0", "QTY > 0 OR OR ID = 1", "NAME LIKE", "QTY IS 5"}) {
        try {
            ds.SetFilterText(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const EDataSetError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("过滤条件"))) << e.Message().toStdString();
        }
        EXPECT_EQ(ds.FilterText(), "QTY > 0");
        EXPECT_EQ(Ids(ds), QList<int>{1}) << bad;
    }
}

TEST(DataSetSort, StableSeveralFieldsAndDescending)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 1, "b", 2);
    AddRow(ds, 2, "a", 2);
    AddRow(ds, 3, "b", 1);
    AddRow(ds, 4, "a", QVariant());
    AddRow(ds, 5, "b", 2);

    ds.SetIndexFieldNames("QTY");
    EXPECT_EQ(Ids(ds), (QList<int>{4, 3, 1, 2, 5})); // NULL first, ties keep their order
    ds.SetIndexFieldNames("NAME;QTY DESC");
    EXPECT_EQ(Ids(ds), (QList<int>{2, 4, 1, 5, 3}));
    ds.SetIndexFieldNames("name:D;id");
    EXPECT_EQ(Ids(ds), (QList<int>{1, 3, 5, 2, 4}));

    // a posted record moves to its sorted place and the cursor follows it
    ds.SetIndexFieldNames("ID");
    ASSERT_TRUE(ds.Locate("ID", 2));
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 9);
    EXPECT_EQ(ds.RecNo(), 5);
    AddRow(ds, 0, "z", 0);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Ids(ds), (QList<int>{0, 1, 3, 4, 5, 9}));
    ds.SetIndexFieldNames("");
    EXPECT_EQ(Ids(ds), (QList<int>{1, 9, 3, 4, 5, 0}));
    EXPECT_THROW(ds.SetIndexFieldNames("NOPE"), EDataSetError);
}

TEST(DataSetBookmark, SurvivesSortFilterAndOtherDeletes)
{
    TDataSet ds;
    MakeTable(ds);
    for (int i = 1; i <= 6; ++i)
        AddRow(ds, i, QString(QChar('a' + (6 - i))), i);
    ASSERT_TRUE(ds.Locate("ID", 4));
    const TBookmark bm = ds.GetBookmark();

    ds.SetIndexFieldNames("NAME");
    ds.First();
    ASSERT_TRUE(ds.GotoBookmark(bm));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);

    ds.SetFilterText("ID > 2");
    ds.SetFiltered(true);
    ASSERT_TRUE(ds.GotoBookmark(bm));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);

    ASSERT_TRUE(ds.Locate("ID", 5));
    ds.Delete();
    ASSERT_TRUE(ds.Locate("ID", 3));
    ds.Delete();
    ASSERT_TRUE(ds.GotoBookmark(bm));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);

    // filtered out: valid but not reachable; deleted or emptied: invalid
    ds.SetFilterText("ID > 4");
    EXPECT_TRUE(ds.BookmarkValid(bm));
    EXPECT_FALSE(ds.GotoBookmark(bm));
    ds.SetFiltered(false);
    ASSERT_TRUE(ds.GotoBookmark(bm));
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(bm));
    EXPECT_FALSE(ds.GotoBookmark(bm));
    ASSERT_TRUE(ds.Locate("ID", 1));
    const TBookmark bm1 = ds.GetBookmark();
    ds.EmptyDataSet();
    AddRow(ds, 1, "a", 1);
    EXPECT_FALSE(ds.BookmarkValid(bm1));
}

TEST(DataSetBlob, RoundTripThroughBytesAndStreams)
{
    TDataSet ds;
    ds.AddField("ID", TFieldType::Integer);
    ds.AddField("PIC", TFieldType::Blob);
    ds.CreateDataSet();
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i % 256)); // includes zero bytes

    ds.Append();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ds.FieldByName("PIC").LoadFromStream(in);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("PIC").AsBytes(), bytes);

    QByteArray outBytes;
    QBuffer out(&outBytes);
    out.open(QIODevice::WriteOnly);
    ds.FieldByName("PIC").SaveToStream(out);
    EXPECT_EQ(outBytes, bytes);

    TDataSet copy;
    copy.CopyFrom(ds);
    copy.First();
    EXPECT_EQ(copy.FieldByName("pic").AsBytes(), bytes);
}

TEST(DataSetStructure, AddFieldKeepsRecordsAndCopyMatchesByName)
{
    TDataSet ds;
    MakeTable(ds);
    AddRow(ds, 1, "a", 1.25);
    AddRow(ds, 2, "b", 2);
    ds.AddField("EXTRA", TFieldType::String, 10);
    EXPECT_EQ(ds.FieldCount(), 5);
    ds.First();
    EXPECT_EQ(ds.FieldByName("QTY").AsFloat(), 1.25);
    EXPECT_TRUE(ds.FieldByName("EXTRA").IsNull());
    EXPECT_THROW(ds.AddField("extra", TFieldType::Integer), EDataSetError);

    TDataSet other;
    other.AddField("qty", TFieldType::String, 10); // other type: values are converted
    other.AddField("Id", TFieldType::LargeInt);
    other.CreateDataSet();
    ds.SetIndexFieldNames("ID DESC");
    other.CopyRecordsFrom(ds);
    EXPECT_EQ(other.RecordCount(), 2);
    other.First();
    EXPECT_EQ(other.FieldByName("ID").AsLargeInt(), 2);
    other.Next();
    EXPECT_EQ(other.FieldByName("QTY").AsString(), "1.25");

    // copying a dataset into itself duplicates its visible records
    ds.CopyRecordsFrom(ds);
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.Close();
    EXPECT_THROW(ds.First(), EDataSetError);
    EXPECT_EQ(ds.FieldCount(), 5);
}

TEST(DataSetStream, ImageRoundTripAppendAndDamage)
{
    TDataSet ds;
    MakeTable(ds);
    ds.AddField("PIC", TFieldType::Blob);
    ds.AddField("OK", TFieldType::Boolean);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    ds.AppendRecord({2, QStringLiteral("螺纹钢"), 1.5, when, QByteArray("\x00\x01", 2), true});
    ds.AppendRecord({1, QVariant(), QVariant(), QVariant(), QVariant(), false});
    ds.AppendRecord({3, "hidden", -1});
    ds.SetFilterText("ID < 3");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("ID");

    QByteArray image;
    {
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        ds.SaveToStream(out);
    }
    TDataSet back;
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    ASSERT_EQ(back.FieldCount(), 6);
    EXPECT_EQ(Ids(back), (QList<int>{1, 2})); // the visible records in view order
    back.First();
    for (const char *f : {"NAME", "QTY", "DT", "PIC"})
        EXPECT_TRUE(back.FieldByName(f).IsNull()) << f;
    EXPECT_FALSE(back.FieldByName("OK").AsBoolean());
    back.Next();
    EXPECT_EQ(back.FieldByName("NAME").AsString(), QStringLiteral("螺纹钢"));
    EXPECT_EQ(back.FieldByName("QTY").AsFloat(), 1.5);
    EXPECT_EQ(back.FieldByName("DT").AsDateTime(), when);
    EXPECT_EQ(back.FieldByName("PIC").AsBytes(), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(back.FieldByName("OK").AsBoolean());

    in.seek(0);
    back.LoadFromStream(in, true);
    EXPECT_EQ(back.RecordCount(), 4);

    // a cut or foreign image is refused and the dataset keeps its records
    for (const QByteArray &damaged : {image.left(image.size() - 3), QByteArray("not a dataset image"), QByteArray()}) {
        QBuffer bad;
        bad.setData(damaged);
        bad.open(QIODevice::ReadOnly);
        EXPECT_THROW(back.LoadFromStream(bad), EDataSetError);
        EXPECT_EQ(back.RecordCount(), 4);
    }
}

// Columns large enough to live in mappings of their own: values survive every growth (from a small block into a
// mapping, and mapping to larger mapping), shrinking, replaced texts (the pool compacted), emptying and refilling.
TEST(DataSetEdit, LargeColumnsKeepEveryValueThroughGrowth)
{
    TPodArray<quint32> numbers;
    for (quint32 i = 0; i < 1500000; ++i) // 6 MB: crosses into a mapping and grows there
        numbers.push_back(i * 7u);
    TPodArray<quint32> moved(std::move(numbers));
    EXPECT_EQ(numbers.size(), 0u);
    moved.resize(100, 0);
    moved.resize(3000000, 5);
    ASSERT_EQ(moved.size(), 3000000u);
    bool same = true;
    for (quint32 i = 0; i < moved.size(); ++i)
        same = same && moved[i] == (i < 100 ? i * 7u : 5u);
    EXPECT_TRUE(same);
    numbers = std::move(moved);
    numbers.append(numbers.data(), 1000);
    EXPECT_EQ(numbers[3000999], 5u);
    numbers.release();
    numbers.push_back(9);
    EXPECT_EQ(numbers[0], 9u);

    // Zeros over values written before: an array shrunk and grown again with zeros reads zeros where it held other
    // values (in a mapping, whose untouched pages hold zeros of their own, too), and a fill of -0.0 is no zero.
    for (const size_t from : {size_t(10), size_t(0)}) {
        TPodArray<quint32> again;
        again.resize(2000000, 7);
        again.resize(from, 0);
        again.resize(1500000, 0);
        again.resize(3000000, 0); // past every value written
        again.push_back(1);
        again.resize(2500000, 0);
        again.resize(2600000, 0);
        size_t wrong = 0;
        for (size_t i = 0; i < again.size(); ++i)
            wrong += again[i] != (i < from ? 7u : 0u);
        EXPECT_EQ(wrong, 0u) << from;
    }
    TPodArray<double> fractions;
    fractions.resize(300000, -0.0);
    EXPECT_TRUE(std::signbit(fractions[299999]));
    fractions.resize(0, 0.0);
    fractions.resize(300000, 0.0);
    EXPECT_FALSE(std::signbit(fractions[299999]));

    const auto name = [](int n) { return QStringLiteral("材料名称%1").arg(n); };
    const auto qty = [](int n) { return n / 8.0; };
    TDataSet ds;
    ds.AddField("ID", TFieldType::Integer);
    ds.AddField("NAME", TFieldType::String, 40);
    ds.AddField("QTY", TFieldType::Float);
    ds.AddField("DT", TFieldType::DateTime);
    ds.CreateDataSet();
    constexpr int kRows = 400000;
    for (int round = 0; round < 2; ++round) {
        int n = 0;
        ds.AppendRows([&](TDataSet::TRowWriter &row) {
            if (n == kRows)
                return false;
            row.SetInteger(0, ++n);
            if (n % 7) {
                row.SetText(1, name(n));
                row.SetFloat(2, qty(n));
            }
            return true;
        });
        for (int k = 0; k < 3; ++k) { // single records on top of the bulk
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(kRows + 1 + k);
            ds.FieldByName("NAME").SetAsString(name(kRows + 1 + k));
            ds.Post();
        }
        ASSERT_EQ(ds.RecordCount(), kRows + 3);
        int bad = 0, seen = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = int(ds.FieldByName("ID").AsInteger());
            ++seen;
            if (id != seen)
                ++bad;
            else if (id <= kRows && id % 7 == 0)
                bad += int(!ds.FieldByName("NAME").IsNull()) + int(!ds.FieldByName("QTY").IsNull());
            else if (ds.FieldByName("NAME").AsString() != name(id)
                     || (id <= kRows && ds.FieldByName("QTY").AsFloat() != qty(id)))
                ++bad;
        }
        EXPECT_EQ(bad, 0) << "round " << round;
        EXPECT_EQ(seen, kRows + 3);
        ds.EmptyDataSet();
        EXPECT_EQ(ds.RecordCount(), 0);
    }

    // Texts replaced until most of the pool is dead: the pool is compacted, every value still reads back.
    int n = 0;
    ds.AppendRows([&](TDataSet::TRowWriter &row) {
        if (n == 120000)
            return false;
        row.SetInteger(0, ++n);
        row.SetText(1, name(n));
        return true;
    });
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName("NAME").SetAsString(QStringLiteral("改%1").arg(ds.FieldByName("ID").AsInteger()));
        ds.Post();
    }
    int bad = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        bad += int(ds.FieldByName("NAME").AsString() != QStringLiteral("改%1").arg(ds.FieldByName("ID").AsInteger()));
    EXPECT_EQ(bad, 0);
    ds.Close();
}

// A text the same as the row before's shares its characters: every value still reads back when shared rows are
// replaced one by one (before or after their twin), set empty, nulled, and when the pool is compacted with shared
// rows in it, in bulk appends and in single edits alike.
TEST(DataSetEdit, RepeatedTextsShareCharactersAndSurviveEdits)
{
    TDataSet ds;
    ds.AddField("ID", TFieldType::Integer);
    ds.AddField("NAME", TFieldType::String, 40);
    ds.CreateDataSet();
    constexpr int kRows = 200000;
    // runs of four rows of one text, broken by a row in 11 of no text and one in 13 empty
    const auto first = [](int id) -> QVariant {
        if (id % 11 == 0)
            return QVariant();
        if (id % 13 == 0)
            return QString(QLatin1String(""));
        return QStringLiteral("材料%1-规格").arg(id / 4);
    };
    int n = 0;
    ds.AppendRows([&](TDataSet::TRowWriter &row) {
        if (n == kRows)
            return false;
        row.SetInteger(0, ++n);
        const QVariant v = first(n);
        if (!v.isNull())
            row.SetText(1, v.toString());
        return true;
    });
    const auto readsBack = [&](const auto &expected) {
        int bad = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = int(ds.FieldByName("ID").AsInteger());
            const QVariant want = expected(id);
            const TField &f = ds.FieldByName("NAME");
            bad += want.isNull() ? int(!f.IsNull()) : int(f.IsNull() || f.AsString() != want.toString());
        }
        return bad;
    };
    ASSERT_EQ(readsBack(first), 0);

    // every row from the last back to the first: a row replaced while the row after it still shares its old text;
    // every third row made the same as the row before's new text, every seventh nulled; the pool is compacted on
    // the way with unchanged shared rows in it
    const auto second = [&](int id) -> QVariant {
        if (id % 7 == 0)
            return QVariant();
        return QStringLiteral("改%1").arg(id % 3 == 0 ? id - 1 : id);
    };
    ds.Last();
    for (int id = kRows; id >= 1; --id, ds.Prior()) {
        ASSERT_EQ(ds.FieldByName("ID").AsInteger(), id);
        ds.Edit();
        const QVariant v = second(id);
        if (v.isNull())
            ds.FieldByName("NAME").Clear();
        else
            ds.FieldByName("NAME").SetAsString(v.toString());
        ds.Post();
    }
    EXPECT_EQ(readsBack(second), 0);

    // and forward again, each row the same text as the row before's, so the rows share ever longer runs
    ds.First();
    for (int id = 1; id <= kRows; ++id, ds.Next()) {
        ds.Edit();
        ds.FieldByName("NAME").SetAsString(QStringLiteral("第%1组").arg(id / 1000));
        ds.Post();
    }
    EXPECT_EQ(readsBack([](int id) -> QVariant { return QStringLiteral("第%1组").arg(id / 1000); }), 0);
    ds.Close();
}

} // namespace
