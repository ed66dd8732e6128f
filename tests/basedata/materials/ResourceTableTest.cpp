// Material records and tables, and the material stream.
#include "basedata/materials/ResourceTable.h"

#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/ResourceStream.h"
#include "platform/data/DataSet.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::db;
using namespace senvara::util;
using namespace mattest;
using testenv::Backend;

namespace {

// Collects the bytes WriteToStream gives for one record. The buffer holds a pointer to bytes and
// fills it directly, so the array is declared first and outlives the buffer.
QByteArray StreamOf(TResource &r)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    r.WriteToStream(buf);
    return bytes;
}

// The stream tests below lean on these defaults: whatever a stream does not carry must still have
// them after reading.
TEST(ResourceRecord, NewMaterialDefaults)
{
    TResource r;
    EXPECT_EQ(r.PID, QStringLiteral("-1"));
    EXPECT_EQ(r.Mark, 1);
    EXPECT_EQ(r.BSKKind, 0);
    EXPECT_TRUE(r.Name.isEmpty());
    // Version 3 is the fullest layout tested here, the one that also carries Picture.
    EXPECT_EQ(r.StreamVersion, 3);
    EXPECT_TRUE(r.Suppliers.Items.empty());
}

// Fills one record with values unlike the defaults, so that a field lost on the way shows up as a
// difference in the second record.
TEST(ResourceRecord, StreamRoundTripKeepsStreamFieldsOnly)
{
    TResource a;
    a.ID = QStringLiteral("A1B2C3D4E5F60718");
    a.PID = QStringLiteral("0000000000000001");
    a.ResIndexID = QStringLiteral("IDX1");
    a.Seq = 7;
    a.ResNo = QStringLiteral("GJ-001");
    a.Name = QStringLiteral("螺纹钢");
    a.Spec = QStringLiteral("Φ12 HRB400");
    a.Unt = QStringLiteral("吨");
    a.Price = 3850.125;
    a.Kind = 2;
    a.ResType = QStringLiteral("钢材");
    // The length is given with the literal so the two control bytes and the five letters are taken
    // by count, 7 in all.
    a.ResUsage = QByteArray("\x01\x02usage", 7);
    a.Disable = 1;
    a.Remark = QStringLiteral("备注 ㎡");
    a.Picture = QStringLiteral("a.jpg\nb.png");
    // Both values differ from the defaults 1 and 0, so a stream that carried them by mistake would
    // change the second record.
    a.Mark = 5;
    a.BSKKind = 9;
    // SaveSuppliers is not called after this, yet the item must arrive in the copy: writing the
    // record has to pack the list itself, and reading has to unpack it.
    a.Suppliers.Items.push_back(
        {0, QStringLiteral("甲"), QStringLiteral("乙"), QDateTime(QDate(2024, 5, 6), QTime(8, 30)), 12.5});
    const QByteArray bytes = StreamOf(a);

    TResource b;
    b.Mark = 1; // what a new record has: the stream carries neither Mark nor BSKKind
    // QBuffer takes a pointer to a modifiable array, and bytes is const.
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(b.ReadFromStream(in));
    // Reading must use up exactly what was written. Records follow one another without a gap, so a
    // byte too few or too many would shift the next one.
    EXPECT_TRUE(in.atEnd());
    // Compares through the access by name; ResUsage and the suppliers are checked separately
    // below.
    for (const char *name : {"ID", "PID", "ResIndexID", "Seq", "ResNo", "Name", "Spec", "Unt", "Price", "Kind",
                             "ResType", "Disable", "Remark", "Picture"})
        EXPECT_EQ(b.Value(QString::fromLatin1(name)), a.Value(QString::fromLatin1(name))) << name;
    EXPECT_EQ(b.ResUsage, a.ResUsage);
    EXPECT_EQ(b.Mark, 1);
    EXPECT_EQ(b.BSKKind, 0);
    // An assertion that stops the test, because the next lines index the first item.
    ASSERT_EQ(b.Suppliers.Items.size(), 1u);
    EXPECT_EQ(b.Suppliers.Items[0].Text1, QStringLiteral("甲"));
    EXPECT_EQ(b.Suppliers.Items[0].Date, a.Suppliers.Items[0].Date);
    EXPECT_DOUBLE_EQ(b.Suppliers.Items[0].Value, 12.5);
}

TEST(ResourceRecord, EmptySupplierListIsTheCountZero)
{
    TResource r;
    r.SaveSuppliers();
    // An empty list is four zero bytes, not an empty array, so a reader can count on finding a
    // count.
    EXPECT_EQ(r.SupplierStream, QByteArray(4, '\0'));
    // A list that cannot be read keeps its bytes instead of being rewritten empty.
    r.SupplierStream = QByteArray("\x05\x00\x00\x00", 4);
    // The bytes announce items but end right after the count, so loading fails and leaves the list
    // empty.
    r.LoadSuppliers();
    EXPECT_TRUE(r.Suppliers.Items.empty());
    // Packing the empty list here as usual would give four zero bytes and wipe out the data that
    // could not be read.
    r.SaveSuppliers();
    EXPECT_EQ(r.SupplierStream, QByteArray("\x05\x00\x00\x00", 4));
}

// Records of the older versions end earlier; what they lack keeps its value.
TEST(ResourceRecord, OlderVersionsEndEarlier)
{
    // The version to write, and what a new record must hold after reading it. The source record
    // has the same three values in every case, so a differing expectation comes from the version
    // alone.
    struct Case {
        int version;
        int disable;
        QString remark;
        QString picture;
    };
    // Each version adds one field to the one before: 1 brings Disable, 2 Remark and 3 Picture.
    // With version 1, for example, Disable arrives as 1 while Remark and Picture stay empty.
    const Case cases[] = {
        {0, 0, {}, {}},
        {1, 1, {}, {}},
        {2, 1, QStringLiteral("旧备注"), {}},
        {3, 1, QStringLiteral("旧备注"), QStringLiteral("p.jpg")},
    };
    for (const Case &c : cases) {
        TResource a;
        a.ID = QStringLiteral("ID%1").arg(c.version);
        a.Disable = 1;
        a.Remark = QStringLiteral("旧备注");
        a.Picture = QStringLiteral("p.jpg");
        // The version set on the record picks the layout it is written in; the reading record
        // starts at 3 and must take the version from the stream.
        a.StreamVersion = c.version;
        QByteArray bytes = StreamOf(a);
        bytes += "tail"; // the next record's bytes must stay unread
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TResource b;
        ASSERT_TRUE(b.ReadFromStream(in));
        // The four bytes of "tail" must be left over. A reader that expected the version 3 fields
        // in an older record would run into them.
        EXPECT_EQ(in.pos(), bytes.size() - 4) << c.version;
        EXPECT_EQ(b.StreamVersion, c.version);
        EXPECT_EQ(b.Disable, c.disable) << c.version;
        EXPECT_EQ(b.Remark, c.remark) << c.version;
        EXPECT_EQ(b.Picture, c.picture) << c.version;
    }
}

// Pairs the writer to a device with the reader over memory, which must agree on the layout
// although they share no device.
TEST(ResourceRecord, MemoryReaderReadsWhatTheWriterWrote)
{
    TResStreamFields f;
    f.ID = QStringLiteral("X");
    f.Name = QStringLiteral("钢管");
    f.Remark = QStringLiteral("ascii only");
    // The form SaveSuppliers gives an empty list.
    f.SupplierStream = QByteArray(4, '\0');
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    WriteResStreamHeader(out, 0, 1);
    WriteResStreamRecord(out, f);
    TResMemoryReader r(bytes);
    // Starting at -1 shows that the 0 and the 1 checked below were really read.
    int header = -1, count = -1;
    ASSERT_TRUE(ReadResStreamHeader(r, header, count));
    EXPECT_EQ(header, 0);
    EXPECT_EQ(count, 1);
    TResStreamFields g;
    ReadResStreamRecord(r, g);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(g.Name, f.Name);
    EXPECT_EQ(g.Remark, f.Remark);
    EXPECT_EQ(g.SupplierStream, f.SupplierStream);
    // Cut anywhere inside the record: a read error, never a quiet short record.
    const int headerSize = 4 + 8 + 4 + 4; // tag (length, 8 GBK bytes), header value, count
    // The cuts drop the last byte, then ten bytes, then all but the first byte of the record. The
    // header's 20 bytes stay whole each time, so it must still read well and only the record may
    // fail.
    for (int cut : {1, 10, int(bytes.size()) - headerSize - 1}) {
        const QByteArray part = bytes.left(bytes.size() - cut);
        TResMemoryReader p(part);
        ASSERT_TRUE(ReadResStreamHeader(p, header, count));
        TResStreamFields h;
        // A broken record is reported by an exception, while the header reader answers with a
        // bool.
        EXPECT_THROW(ReadResStreamRecord(p, h), EStreamError) << cut;
    }
}

// Rows of a dataset written as they stand give the bytes a record of the same values gives through the converter,
// for texts of every kind: ASCII, two-byte characters, a character whose code is a single byte in some GBK tables
// (the euro sign), one of four bytes, one outside the basic plane, a text mixing them, an empty text; and so do
// the device writer and the writer into memory.
TEST(ResourceRecord, RowsWrittenInPlaceGiveTheConvertersBytes)
{
    const QStringList texts{QStringLiteral("HRB400 8"),
                            QStringLiteral("钢筋Φ8"),
                            QStringLiteral("€ 价"),
                            QStringLiteral("ㄅ·…〇"),
                            QStringLiteral("𠀀字𠀁"),
                            QStringLiteral("a钢€𠀀b"),
                            QString()};
    senvara::platform::TDataSet ds;
    // The fields have to be defined before the dataset is created from them.
    DefineResourceFields(ds);
    ds.CreateDataSet();
    QByteArray expected;
    QBuffer e(&expected);
    e.open(QIODevice::WriteOnly);
    WriteResStreamHeader(e, 0, int(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        TResStreamFields f;
        f.ID = QStringLiteral("ID%1").arg(i);
        // The texts rotate through three columns, so each text is tried in each of them. Row 0 has
        // texts 0, 1 and 2; row 6 has the empty text as its name and wraps round to texts 0 and 1.
        f.Name = texts[i];
        f.Spec = texts[(i + 1) % texts.size()];
        f.Remark = texts[(i + 2) % texts.size()];
        f.Seq = i;
        // Multiples of 1.25 are exact in binary, row 3 giving 3.75, so rounding cannot make the
        // bytes differ.
        f.Price = 1.25 * i;
        // The dataset row below never sets its supplier column, and the row writer must still put
        // out these four zero bytes.
        f.SupplierStream = QByteArray(4, '\0');
        WriteResStreamRecord(e, f);
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).SetAsString(f.ID);
        ds.FieldByName(QStringLiteral("NAME")).SetAsString(f.Name);
        ds.FieldByName(QStringLiteral("SPEC")).SetAsString(f.Spec);
        ds.FieldByName(QStringLiteral("REMARK")).SetAsString(f.Remark);
        ds.FieldByName(QStringLiteral("SEQ")).SetAsInteger(f.Seq);
        ds.FieldByName(QStringLiteral("PRICE")).SetAsFloat(f.Price);
        ds.Post();
    }
    QByteArray inMemory;
    // Writes the header too: the row count, 7 here, has to come from the dataset, as the call
    // passes only the header value.
    WriteResStreamRows(inMemory, ds, 0);
    EXPECT_EQ(inMemory, expected);
    QByteArray onDevice;
    QBuffer d(&onDevice);
    d.open(QIODevice::WriteOnly);
    WriteResStreamRows(d, ds, 0);
    EXPECT_EQ(onDevice, expected);
    // and they read back as they were
    TResMemoryReader r(inMemory);
    int header = -1, count = -1;
    ASSERT_TRUE(ReadResStreamHeader(r, header, count));
    for (int i = 0; i < count; ++i) {
        TResStreamFields g;
        ReadResStreamRecord(r, g);
        EXPECT_EQ(g.Name, texts[i]) << i;
    }
}

// ---- tables on both backends ---------------------------------------------------------------------------------

class ResourceTables : public ::testing::TestWithParam<Backend> {};

// Each catalogue makes its own table, so all three calls are needed before the columns are looked
// up.
TEST_P(ResourceTables, CataloguesMakeTheTablesWithTheProjectColumns)
{
    MatEnv env(GetParam());
    MAT_REQUIRE(env);
    TResourceTable(&env.op).EnsureSchema();
    TResIndexTable(&env.op).EnsureSchema();
    TResConvertUnitsTable(&env.op).EnsureSchema();
    const QStringList res = env.op.TableColumns(QStringLiteral("tbResource"));
    for (const char *c : {"ID", "PID", "RESINDEXID", "NAME", "UNT", "SPEC", "RESNO", "SEQ", "PRICE", "KIND", "RESTYPE",
                          "DISABLE", "MARK", "REMARK", "PICTURE", "RESUSAGE", "SUPPLIERSTREAM", "BSKKIND"})
        EXPECT_TRUE(res.contains(QString::fromLatin1(c))) << c;
    EXPECT_TRUE(env.op.TableColumns(QStringLiteral("tbResIndex")).contains(QStringLiteral("NODENAME")));
    EXPECT_TRUE(env.op.TableColumns(QStringLiteral("tbResConvertUnits")).contains(QStringLiteral("COEFF")));
}

TEST_P(ResourceTables, TableStreamRoundTripAndBlobsSurviveTheDatabase)
{
    MatEnv env(GetParam());
    MAT_REQUIRE(env);
    const QStringList ids = StoreMaterials(
        env.op, {{QStringLiteral("001"), QStringLiteral("钢筋"), QStringLiteral("Φ8"), QStringLiteral("吨"), 4000.5},
                 {QStringLiteral("002"), QStringLiteral("水泥"), QStringLiteral("P.O42.5"), QStringLiteral("袋"), 28}});
    {
        // The block ends this table's life before the next one is opened, so the values checked
        // afterwards come from the database and not from a record still in memory.
        auto table = TIoTable::Create<TResourceTable>(&env.op);
        table->Open();
        auto *r = qobject_cast<TResource *>(table->FindByID(ids[0]));
        ASSERT_TRUE(r);
        r->Suppliers.Items.push_back({0, QStringLiteral("供"), {}, {}, 1.5});
        r->ResUsage = QByteArray("usage");
        ASSERT_TRUE(r->Save());
    }
    // The condition also carries the sort order. Without a fixed order the byte comparisons below
    // could fail on equal data.
    auto table = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=1 ORDER BY RESNO"));
    table->Open();
    auto *stored = qobject_cast<TResource *>(table->FindByID(ids[0]));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Suppliers.Items.size(), 1u);
    EXPECT_EQ(stored->Suppliers.Items[0].Text1, QStringLiteral("供"));
    EXPECT_EQ(stored->ResUsage, QByteArray("usage"));

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // Only the first material has been looked up at this point, so this save covers a table with a
    // record for one row and none for the other.
    ASSERT_TRUE(table->SaveToStream(out));
    // Rows written as they stand and rows written from their records give the same bytes.
    {
        auto fresh = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=1 ORDER BY RESNO"));
        fresh->Open();
        QByteArray rowsOnly;
        QBuffer r(&rowsOnly);
        r.open(QIODevice::WriteOnly);
        // No record has been looked up in this table yet, so the rows go out as they stand; the
        // lookups that follow make the second save use records.
        ASSERT_TRUE(fresh->SaveToStream(r));
        for (const QString &id : ids)
            ASSERT_TRUE(fresh->FindByID(id));
        QByteArray fromRecords;
        QBuffer w(&fromRecords);
        w.open(QIODevice::WriteOnly);
        ASSERT_TRUE(fresh->SaveToStream(w));
        EXPECT_EQ(rowsOnly, fromRecords);
        EXPECT_EQ(rowsOnly, bytes);
    }
    // A condition that matches no row, so what is found in this table later can only have come
    // from the stream.
    auto copy = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=0"));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(copy->LoadFromStream(in));
    for (const QString &id : ids) {
        auto *a = qobject_cast<TResource *>(table->FindByID(id));
        auto *b = qobject_cast<TResource *>(copy->FindByID(id));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->Name, a->Name);
        EXPECT_EQ(b->Price, a->Price);
        EXPECT_EQ(b->Suppliers.Items.size(), a->Suppliers.Items.size());
    }

    // An empty table writes the header alone.
    auto none = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=0"));
    none->Open();
    QByteArray empty;
    QBuffer e(&empty);
    e.open(QIODevice::WriteOnly);
    // Open but without rows still counts as a success, unlike the table further down that was
    // never opened.
    ASSERT_TRUE(none->SaveToStream(e));
    TResMemoryReader r(empty);
    int header = -1, count = -1;
    ASSERT_TRUE(ReadResStreamHeader(r, header, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(r.AtEnd());
    // Without an open dataset nothing is written; a foreign header is refused.
    auto closed = TIoTable::Create<TResourceTable>(&env.op);
    QByteArray nothing;
    QBuffer n(&nothing);
    n.open(QIODevice::WriteOnly);
    EXPECT_FALSE(closed->SaveToStream(n));
    QByteArray foreign;
    QBuffer f(&foreign);
    f.open(QIODevice::ReadWrite);
    StreamWriteString(f, QStringLiteral("别的文件"));
    // Back to the start, or the load would fail for lack of data instead of for the wrong tag.
    f.seek(0);
    EXPECT_FALSE(closed->LoadFromStream(f));
}

// Runs the table tests once per backend; the record tests above need no database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, ResourceTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
