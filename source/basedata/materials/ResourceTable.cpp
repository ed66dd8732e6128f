/*
 * Turns materials into dataset rows, material stream records and TResRec values, and reads rows
 * and stream records back. Each material holds its supplier list twice, as the bytes in
 * SupplierStream and as the parsed Suppliers. LoadSuppliers has to follow whenever the bytes are
 * replaced, and SaveSuppliers has to come before they are written out; the table's field and
 * stream methods keep that order. A whole table is saved from its dataset, with records already
 * held writing their own values, and loading creates records one by one. Categories and further
 * units only get a one-row dataset.
 */
#include "basedata/materials/ResourceTable.h"

#include "basedata/materials/ResourceStream.h"
#include "platform/data/DataSet.h"
#include "util/StreamCodec.h"

#include <QBuffer>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::materials {

// ---- supplier list ------------------------------------------------------------------------------------------

void TSuppliersStream::SaveTo(QByteArray &bytes) const
{
    // Opening a QBuffer for writing overwrites from the start without truncating, so without this
    // a shorter list would leave the end of the old one behind.
    bytes.clear();
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // An entry whose texts take 3 and 5 bytes occupies 4 + (4 + 3) + (4 + 5) + 8 + 8 = 36 bytes,
    // so a list of that one entry gives 40 with the count.
    util::StreamWriteInt32(buf, qint32(Items.size()));
    for (const TSupplierItem &item : Items) {
        util::StreamWriteInt32(buf, item.Reserved);
        util::StreamWriteString(buf, item.Text1);
        util::StreamWriteString(buf, item.Text2);
        util::StreamWriteDateTime(buf, item.Date);
        util::StreamWriteDouble(buf, item.Value);
    }
}

void TSuppliersStream::LoadFrom(const QByteArray &bytes)
{
    Items.clear();
    // Without this return the read of the count would raise an error for a material that has no
    // supplier bytes.
    if (bytes.isEmpty())
        return;
    // QBuffer needs a non-const array. The copy shares its data with the original, so it costs
    // little.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    try {
        const qint32 count = util::StreamReadInt32(buf);
        for (qint32 i = 0; i < count; ++i) {
            TSupplierItem item;
            // The read must stay although its value is not kept: it moves past the four bytes in
            // front of the first text.
            util::StreamReadInt32(buf); // dropped
            util::StreamReadString(buf, item.Text1);
            util::StreamReadString(buf, item.Text2);
            item.Date = util::StreamReadDateTime(buf);
            item.Value = util::StreamReadDouble(buf);
            Items.push_back(std::move(item));
        }
    } catch (const util::EStreamError &) {
        // The caller gets the whole list or none of it: with a count of 3 and bytes ending inside
        // the third entry, the two entries already read are removed before the error goes on.
        Items.clear();
        throw;
    }
}

// ---- materials ----------------------------------------------------------------------------------------------

void DefineResourceFields(TDataSet &ds, bool withBskKind)
{
    // The text widths repeat those of the column declarations in TResource, so a column widened
    // there has to be widened here too.
    ds.AddField(QStringLiteral("ID"), TFieldType::String, 16);
    ds.AddField(QStringLiteral("PID"), TFieldType::String, 16);
    ds.AddField(QStringLiteral("RESINDEXID"), TFieldType::String, 16);
    ds.AddField(QStringLiteral("SEQ"), TFieldType::Integer);
    ds.AddField(QStringLiteral("RESNO"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("NAME"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("SPEC"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("UNT"), TFieldType::String, 20);
    ds.AddField(QStringLiteral("PRICE"), TFieldType::Float);
    ds.AddField(QStringLiteral("KIND"), TFieldType::Integer);
    ds.AddField(QStringLiteral("RESTYPE"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("RESUSAGE"), TFieldType::Blob);
    ds.AddField(QStringLiteral("SUPPLIERSTREAM"), TFieldType::Blob);
    ds.AddField(QStringLiteral("DISABLE"), TFieldType::Integer);
    ds.AddField(QStringLiteral("MARK"), TFieldType::Integer);
    ds.AddField(QStringLiteral("REMARK"), TFieldType::String, 200);
    ds.AddField(QStringLiteral("PICTURE"), TFieldType::String, 500);
    if (withBskKind)
        ds.AddField(QStringLiteral("BSKKIND"), TFieldType::Integer);
}

namespace {

// Every field but the two blobs, at the dataset's current (edited) row.
void FillResourceRow(TDataSet &ds, const TResource &r)
{
    ds.SetValue(QStringLiteral("ID"), r.ID);
    ds.SetValue(QStringLiteral("PID"), r.PID);
    ds.SetValue(QStringLiteral("RESINDEXID"), r.ResIndexID);
    ds.SetValue(QStringLiteral("SEQ"), r.Seq);
    ds.SetValue(QStringLiteral("RESNO"), r.ResNo);
    ds.SetValue(QStringLiteral("NAME"), r.Name);
    ds.SetValue(QStringLiteral("SPEC"), r.Spec);
    ds.SetValue(QStringLiteral("UNT"), r.Unt);
    ds.SetValue(QStringLiteral("PRICE"), r.Price);
    ds.SetValue(QStringLiteral("KIND"), r.Kind);
    ds.SetValue(QStringLiteral("RESTYPE"), r.ResType);
    ds.SetValue(QStringLiteral("DISABLE"), r.Disable);
    ds.SetValue(QStringLiteral("MARK"), r.Mark);
    ds.SetValue(QStringLiteral("REMARK"), r.Remark);
    ds.SetValue(QStringLiteral("PICTURE"), r.Picture);
    ds.SetValue(QStringLiteral("BSKKIND"), r.BSKKind);
}

} // namespace

// Gives a new dataset, owned by the caller, with this material as its only row. The two blob
// fields exist but are left unset.
std::unique_ptr<TDataSet> TResource::ToClientDataSet() const
{
    auto ds = std::make_unique<TDataSet>();
    DefineResourceFields(*ds);
    ds->CreateDataSet();
    ds->Append();
    FillResourceRow(*ds, *this);
    ds->Post();
    return ds;
}

// Updates the row with this ID or adds one, so repeated calls for the same material leave a single
// row. A dataset without fields is defined and created first, and one with fields that is closed
// gets opened.
bool TResource::AppendToDataSet(TDataSet &ds) const
{
    if (ds.FieldCount() == 0) {
        DefineResourceFields(ds);
        ds.CreateDataSet();
    } else if (!ds.Active()) {
        ds.Open();
    }
    if (!ds.IsEmpty() && ds.Locate(QStringLiteral("ID"), ID))
        ds.Edit();
    else
        ds.Append();
    // The blobs are not among the values set, so an edited row keeps its own RESUSAGE and
    // SUPPLIERSTREAM and an appended row has none.
    FillResourceRow(ds, *this);
    ds.Post();
    return true;
}

// Encodes the list into SupplierStream unless the last load failed. The failed load left the list
// empty, and encoding that would replace the unreadable bytes by a bare count of 0. A new material
// starts as readable, so its list is saved without a load before it.
void TResource::SaveSuppliers()
{
    if (m_suppliersReadable)
        Suppliers.SaveTo(SupplierStream);
}

void TResource::LoadSuppliers()
{
    try {
        Suppliers.LoadFrom(SupplierStream);
        // Reached only when the whole list was read, so a good load also allows saving again after
        // an earlier failure.
        m_suppliersReadable = true;
    } catch (const util::EStreamError &) {
        m_suppliersReadable = false; // the bytes stay as they were
    }
}

void TResource::WriteToStream(QIODevice &stream)
{
    // Must come before SupplierStream is copied below, or changes made in the list would be
    // missing from the record.
    SaveSuppliers();
    TResStreamFields f;
    // The material's own version goes out, not the constant: one read at version 1 is written with
    // 1, a new one with 3.
    f.Version = StreamVersion;
    f.PID = PID;
    f.ID = ID;
    f.ResIndexID = ResIndexID;
    f.Seq = Seq;
    f.ResNo = ResNo;
    f.Name = Name;
    f.Spec = Spec;
    f.Unt = Unt;
    f.Price = Price;
    f.Kind = Kind;
    f.ResType = ResType;
    f.ResUsage = ResUsage;
    f.SupplierStream = SupplierStream;
    f.Disable = Disable;
    f.Remark = Remark;
    f.Picture = Picture;
    WriteResStreamRecord(stream, f);
}

bool TResource::ReadFromStream(QIODevice &stream)
{
    TResStreamFields f;
    // A record of an older version does not set all of these. At version 1 the stream replaces
    // Disable, while Remark and Picture come back with the material's present values.
    f.Disable = Disable;
    f.Remark = Remark;
    f.Picture = Picture;
    TResDeviceReader reader(stream);
    ReadResStreamRecord(reader, f);
    // The members are assigned only after the complete record was read, so a stream ending early
    // leaves the material unchanged.
    StreamVersion = f.Version;
    PID = f.PID;
    ID = f.ID;
    ResIndexID = f.ResIndexID;
    Seq = f.Seq;
    ResNo = f.ResNo;
    Name = f.Name;
    Spec = f.Spec;
    Unt = f.Unt;
    Price = f.Price;
    Kind = f.Kind;
    ResType = f.ResType;
    ResUsage = f.ResUsage;
    SupplierStream = f.SupplierStream;
    // Parses the bytes assigned just above. A damaged list does not stop the reading, as its bytes
    // were taken whole by their length and the device already stands behind the record.
    LoadSuppliers();
    Disable = f.Disable;
    Remark = f.Remark;
    Picture = f.Picture;
    return true;
}

bool TResourceTable::ReadFields(TDataSet &ds, TIoObject *record, bool isEdit)
{
    if (!TAdoDataTable::ReadFields(ds, record, isEdit))
        return false;
    // Runs after the base call so that the list follows the SupplierStream bytes that call left in
    // the record.
    if (auto *r = qobject_cast<TResource *>(record))
        r->LoadSuppliers();
    return true;
}

bool TResourceTable::WriteFields(TDataSet &ds, TIoObject *record, bool isEdit)
{
    // The bytes are refreshed first, so the base call finds the present list in SupplierStream.
    if (auto *r = qobject_cast<TResource *>(record))
        r->SaveSuppliers();
    return TAdoDataTable::WriteFields(ds, record, isEdit);
}

bool TResourceTable::SaveToStream(QIODevice &stream)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    HeaderValue = 0;
    // The whole table goes through a memory buffer: one write of the device instead of 17 per material.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // A material held as a record writes its own values (they may be newer than its row); every other row is
    // written as it stands, without making a record of it.
    WriteResStreamRows(buf, *ds, HeaderValue, [this](const QString &id, QIODevice &out) {
        // Returning false for a material not held as a record hands the row back to
        // WriteResStreamRows, which then writes it from its cells.
        auto *r = qobject_cast<TResource *>(CachedRecord(id));
        if (r)
            r->WriteToStream(out);
        return r != nullptr;
    });
    buf.close();
    // The device is first touched here, so an error while the records are built leaves it
    // unwritten. Taking fewer bytes than given counts as a failure too.
    if (stream.write(bytes) != bytes.size())
        throw util::EStreamError(QStringLiteral("数据流写入错误：%1").arg(stream.errorString()));
    return true;
}

QList<TResource *> TResourceTable::CategoryMaterials(const QSet<QString> &indexIds, const QString &pid)
{
    QList<TResource *> list;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return list;
    const int cId = ColumnIndex(QStringLiteral("ID")), cIndex = ColumnIndex(QStringLiteral("RESINDEXID")),
              cPid = ColumnIndex(QStringLiteral("PID"));
    // Without all three columns the cells cannot be compared, so every record is walked and tested
    // instead.
    if (cId < 0 || cIndex < 0 || cPid < 0) {
        for (TIoObject *o = FirstRecord(true); o; o = NextRecord(true))
            if (auto *m = qobject_cast<TResource *>(o); m && indexIds.contains(m->ResIndexID) && m->PID == pid)
                list << m;
        return list;
    }
    // A row is chosen when its cells agree or are empty (the record may fill them); the record of a chosen row is
    // taken where the dataset stands, without a search by identifier.
    const auto agrees = [](const TField &cell, const auto &matches) {
        // An empty cell only means that the row may match. With pid "-1", a row whose PID cell is
        // null passes and its record, where PID defaults to "-1", decides; a row holding "77" is
        // dropped without asking for its record.
        if (cell.IsNull())
            return true;
        const QString text = cell.AsString();
        return text.isEmpty() || matches(text);
    };
    // RecordOfCurrentRow depends on the dataset's position, so it has to be called inside this
    // walk. The dataset ends up behind its last row, not where the caller had it.
    for (ds->First(); !ds->Eof(); ds->Next())
        if (agrees(ds->Fields(cPid), [&pid](const QString &t) { return t == pid; }) &&
            agrees(ds->Fields(cIndex), [&indexIds](const QString &t) { return indexIds.contains(t); }))
            if (auto *m = qobject_cast<TResource *>(RecordOfCurrentRow());
                m && indexIds.contains(m->ResIndexID) && m->PID == pid)
                list << m;
    return list;
}

bool TResourceTable::LoadFromStream(QIODevice &stream)
{
    TResDeviceReader reader(stream);
    int headerValue = 0, count = 0;
    if (!ReadResStreamHeader(reader, headerValue, count))
        return false;
    // Set only once the header text was accepted; a foreign stream leaves the table as it was.
    HeaderValue = headerValue;
    for (int i = 0; i < count; ++i) {
        // Fresh fields for each record keep values from leaking into the next: at version 0,
        // Disable is 0 and Remark and Picture are empty, whatever the previous record held.
        TResStreamFields f;
        ReadResStreamRecord(reader, f);
        // Created after its record was read completely, so a stream that ends early leaves no
        // half-filled material. The identifier is passed here and not assigned below.
        auto *r = qobject_cast<TResource *>(NewRecord(f.ID));
        r->StreamVersion = f.Version;
        r->PID = f.PID;
        r->ResIndexID = f.ResIndexID;
        r->Seq = f.Seq;
        r->ResNo = f.ResNo;
        r->Name = f.Name;
        r->Spec = f.Spec;
        r->Unt = f.Unt;
        r->Price = f.Price;
        r->Kind = f.Kind;
        r->ResType = f.ResType;
        r->ResUsage = f.ResUsage;
        r->SupplierStream = f.SupplierStream;
        r->LoadSuppliers();
        r->Disable = f.Disable;
        r->Remark = f.Remark;
        r->Picture = f.Picture;
    }
    return true;
}

void ResourceToResRec(const TResource &m, TResRec &rec)
{
    // The parent PID, BSKKind, the usage bytes and the suppliers are not carried over.
    rec.ID = m.ID;
    rec.ResIndexID = m.ResIndexID;
    rec.Seq = m.Seq;
    rec.ResNo = m.ResNo;
    rec.Name = m.Name;
    rec.Spec = m.Spec;
    rec.Unt = m.Unt;
    rec.Price = m.Price;
    rec.Kind = m.Kind;
    rec.ResType = m.ResType;
    rec.Disable = m.Disable;
    rec.Mark = m.Mark;
    rec.Remark = m.Remark;
    rec.Picture = m.Picture;
}

// ---- categories and units -----------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TResIndex::ToClientDataSet() const
{
    auto ds = std::make_unique<TDataSet>();
    ds->AddField(QStringLiteral("ID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("PARENTID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("NODEID"), TFieldType::String, 12);
    ds->AddField(QStringLiteral("NODENAME"), TFieldType::String, 100);
    ds->AddField(QStringLiteral("SEQ"), TFieldType::Integer);
    ds->CreateDataSet();
    // The values go in by position and must keep the order of the AddField calls above.
    ds->AppendRecord({ID, ParentID, NodeID, NodeName, Seq});
    return ds;
}

std::unique_ptr<TDataSet> TResConvertUnits::ToClientDataSet() const
{
    auto ds = std::make_unique<TDataSet>();
    ds->AddField(QStringLiteral("ID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("RESID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("UNTNAME"), TFieldType::String, 50);
    ds->AddField(QStringLiteral("REMARK"), TFieldType::String, 100);
    ds->AddField(QStringLiteral("COEFF"), TFieldType::Float);
    ds->CreateDataSet();
    // ResID, UntName and Remark are all texts, so swapping two of them here would put them in the
    // wrong fields without a type mismatch.
    ds->AppendRecord({ID, ResID, UntName, Remark, Coeff});
    return ds;
}

} // namespace senvara::materials
