// Column declarations: one line gives a record's member, its property and its table's catalogue entry.
#include "DB/Engine/IoColumns.h"

#include "DB/Engine/EngineTestSupport.h"

using namespace senvara::platform;
using namespace senvara::db;

using testenv::Backend;

// Declares record classes through the column macros and checks what comes of them: a member, a
// property and an entry in the table's field catalogue. TColTable and TBadTable name their record
// class, and the catalogue is built from that class's declarations. Two tests need no database and
// cover the catalogue and the parser of the declaration text. The parameterised test then lets
// Open make the schema, saves a record, and reads it back through a second table object, so the
// values have to come from the stored row.
class TColBase : public TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Code, ckString, 20)
public:
    Q_INVOKABLE explicit TColBase(TIoTable *owner = nullptr) : TIoObject(owner) {}
};

// Derives from TColBase so that an inherited column, Code, sits beside its own ones; the catalogue
// must list the inherited one first. Shown is a property without a column declaration and so must
// stay out of the catalogue and the schema.
class TColRec : public TColBase {
    Q_OBJECT
    SENVARA_COLUMN(double, Price, ckFloat) // a trailing comment stays possible
    SENVARA_COLUMN_DEFAULT(int, InUse, 1, ckInteger)
    SENVARA_COLUMN(QDateTime, Stamp, ckDateTime)
    SENVARA_COLUMN(QDate, Day, ckDate)
    SENVARA_COLUMN(QString, Note, ckMemo)
    SENVARA_COLUMN(QByteArray, Image, ckBlob)
    Q_PROPERTY(QString Shown MEMBER Shown) // a property that is no column
public:
    Q_INVOKABLE explicit TColRec(TIoTable *owner = nullptr) : TColBase(owner) {}
    QString Shown;
};

class TColTable : public TAdoDataTable {
public:
    using TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("TBCOLREC"); }
    const QMetaObject *RecordClass() const override { return &TColRec::staticMetaObject; }
    void DefineFields(TIoFieldInfoArray &f) const override
    {
        // Has to run first: it enters the declared columns, so Extra lands at the end of the
        // catalogue and the second "price" meets an entry that already exists.
        TAdoDataTable::DefineFields(f);
        AddField(f, QStringLiteral("Extra"), ckInteger);   // a column without a member
        // Differs from the declared Price only in case, so it counts as a duplicate. PRICE stays
        // ckFloat with size 0, and the catalogue has nine entries, not ten.
        AddField(f, QStringLiteral("price"), ckString, 9); // declared already: stays as declared
    }
};

// A declaration written by hand that no column macro would accept.
class TBadRec : public TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString Bad MEMBER Bad)
    Q_CLASSINFO("column:Bad", "ckText 10")
public:
    Q_INVOKABLE explicit TBadRec(TIoTable *owner = nullptr) : TIoObject(owner) {}
    QString Bad;
};

// Can be constructed although its record's declaration cannot be read; the error comes only when
// Fields() is asked for.
class TBadTable : public TAdoDataTable {
public:
    using TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("TBBADREC"); }
    const QMetaObject *RecordClass() const override { return &TBadRec::staticMetaObject; }
};

TEST(IoColumns, CatalogueFollowsTheDeclarationsBaseClassFirst)
{
    const TColTable t(nullptr);
    // Names are expected in upper case whatever the declaration's spelling. ID comes from
    // TIoObject, CODE from TColBase, the next six from TColRec, and EXTRA from DefineFields. Only
    // the string columns carry a size.
    const struct {
        const char *name;
        int kind;
        int size;
    } expected[] = {{"ID", ckString, 16},    {"CODE", ckString, 20},   {"PRICE", ckFloat, 0},
                    {"INUSE", ckInteger, 0}, {"STAMP", ckDateTime, 0}, {"DAY", ckDate, 0},
                    {"NOTE", ckMemo, 0},     {"IMAGE", ckBlob, 0},     {"EXTRA", ckInteger, 0}};
    ASSERT_EQ(t.FieldCount(), int(std::size(expected)));
    for (int i = 0; i < t.FieldCount(); ++i) {
        const TIoFieldInfo f = t.GetFieldInfo(i);
        EXPECT_EQ(f.Name, QLatin1String(expected[i].name));
        EXPECT_EQ(f.FieldType, expected[i].kind) << expected[i].name;
        EXPECT_EQ(f.Size, expected[i].size) << expected[i].name;
    }
    // An unknown name gives a field info with an empty Name, not an exception.
    EXPECT_EQ(t.FindFieldInfo(QStringLiteral("SHOWN")).Name, QString()); // a plain property is no column

    TColRec r;
    EXPECT_EQ(r.InUse, 1);
    EXPECT_EQ(r.Price, 0.0);
    EXPECT_TRUE(r.Code.isEmpty());
    // Properties keep their declared spelling and include ObjState and Shown, which are no
    // columns; Extra is missing because it has no member.
    EXPECT_EQ(r.PropNames(),
              (QStringList{"ObjState", "ID", "Code", "Price", "InUse", "Stamp", "Day", "Note", "Image", "Shown"}));
}

TEST(IoColumns, UnreadableDeclarationsAreRefused)
{
    const struct {
        const char *text;
        bool ok;
        int kind;
        int size;
    } cases[] = {{"ckString 50", true, ckString, 50}, {"ckInteger ", true, ckInteger, 0},
                 {"ckBlob", true, ckBlob, 0},         {"ckString", false, 0, 0},
                 {"ckString 0", false, 0, 0},         {"ckInteger 5", false, 0, 0},
                 {"ckStrin 5", false, 0, 0},          {"ckString x", false, 0, 0},
                 {"ckString 5 5", false, 0, 0},       {"", false, 0, 0}};
    for (const auto &c : cases) {
        // Starting at -1 shows that a successful parse writes both outputs: "ckBlob" must turn
        // size into 0, not leave it alone. After a refusal neither value is checked.
        int kind = -1, size = -1;
        EXPECT_EQ(ParseColumnSpec(c.text, kind, size), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(kind, c.kind) << c.text;
            EXPECT_EQ(size, c.size) << c.text;
        }
    }
    // The same rule at compile time: a string column needs a literal number, so the name of a
    // constant is refused, and a memo takes no size.
    static_assert(IsColumnSpec(ckString, "50") && !IsColumnSpec(ckString, "kWidth") && !IsColumnSpec(ckMemo, "5"));
    const TBadTable bad(nullptr);
    EXPECT_THROW(bad.Fields(), EDatabaseError);
}

using IoColumnsTest = EngineTest;

TEST_P(IoColumnsTest, DeclaredColumnsMakeTheSchemaAndRoundTrip)
{
    QString id;
    {
        TColTable t(op.get());
        ASSERT_TRUE(t.Open());
        // InUse is not set below, so its declared default of 1 has to reach the row by itself.
        auto *r = t.NewRecordAs<TColRec>();
        r->Code = QStringLiteral("A-01");
        r->Price = 12.5;
        r->Stamp = QDateTime(QDate(2024, 5, 6), QTime(8, 30, 15));
        r->Day = QDate(2024, 2, 29);
        r->Note = QStringLiteral("备注");
        // The length is given because the bytes contain a zero; without it the array would end
        // after two bytes.
        r->Image = QByteArray("\x01\x02\x00\x03", 4);
        r->Shown = QStringLiteral("not stored");
        ASSERT_TRUE(r->Save());
        id = r->ID;
    }
    const QStringList cols = op->TableColumns(QStringLiteral("TBCOLREC"));
    for (const char *c : {"ID", "CODE", "PRICE", "INUSE", "STAMP", "DAY", "NOTE", "IMAGE", "EXTRA"})
        EXPECT_TRUE(cols.contains(QLatin1String(c))) << c;
    EXPECT_FALSE(cols.contains(QStringLiteral("SHOWN")));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT INUSE FROM TBCOLREC WHERE ID=?"), {id}).toInt(), 1);

    // A new table object starts with no records of its own, so what it returns was read from the
    // database and not kept from the save.
    TColTable again(op.get());
    ASSERT_TRUE(again.Open());
    auto *r = qobject_cast<TColRec *>(again.FindByID(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code, QStringLiteral("A-01"));
    EXPECT_EQ(r->Price, 12.5);
    EXPECT_EQ(r->InUse, 1);
    EXPECT_EQ(r->Stamp, QDateTime(QDate(2024, 5, 6), QTime(8, 30, 15)));
    EXPECT_EQ(r->Day, QDate(2024, 2, 29));
    EXPECT_EQ(r->Note, QStringLiteral("备注"));
    EXPECT_EQ(r->Image, QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_TRUE(r->Shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, IoColumnsTest, testenv::RecordLayerBackends(), testenv::BackendName);

#include "IoColumnsTest.moc"
