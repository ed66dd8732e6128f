/*
 * Keeps the material cache as rows in memory, read from a byte stream, and hands out material
 * objects built from those rows on demand. Parse decodes a stream into a separate content object,
 * and Adopt then swaps it in, so a failed load leaves the present rows in place. Objects made by
 * FindResource are remembered by ID and belong to the table; Adopt destroys them along with the
 * rows they came from.
 */
#include "basedata/materials/ResMemTable.h"

#include "basedata/materials/ResourceStream.h"
#include "basedata/materials/ResourceTable.h"

#include <QIODevice>

using namespace senvara::platform;

namespace senvara::materials {

namespace {

// Positions of the cache fields, in DefineFields order.
enum TCol {
    // The values are used as column indexes when Parse writes a row, so a field inserted in the
    // definition needs its constant at the same place here.
    cId,
    cPid,
    cIndex,
    cSeq,
    cResNo,
    cName,
    cSpec,
    cUnt,
    cPrice,
    cKind,
    cType,
    // Parse writes nothing to this column, to cSuppliers or to cMark; their constants hold the
    // place so that the later positions stay right.
    cUsage,
    cSuppliers,
    cDisable,
    cMark,
    cRemark,
    cPicture
};

} // namespace

TResMemTable::TResMemTable() = default;
TResMemTable::~TResMemTable() = default;

void TResMemTable::DefineFields(TDataSet &ds)
{
    DefineResourceFields(ds, false); // the cache carries no BSKKIND
}

// Uses no member data, and fills content only on Ok; on either failure it stays null and the
// partly read rows are discarded. A wrong header is reported apart from a read error, so the
// caller can treat a foreign file differently from a damaged one.
TResMemTable::TParse TResMemTable::Parse(const QByteArray &bytes, std::unique_ptr<TResCacheContent> &content,
                                         QString *error, const TParseProgress &progress)
{
    content.reset();
    auto parsed = std::make_unique<TResCacheContent>();
    bool ordered = true; // files we write are in identifier order: the rows then need no sorting
    parsed->DataSet = std::make_unique<TDataSet>();
    TDataSet &ds = *parsed->DataSet;
    DefineFields(ds);
    ds.CreateDataSet();
    try {
        TResMemoryReader reader(bytes);
        int headerValue = 0, count = 0;
        if (!ReadResStreamHeader(reader, headerValue, count)) {
            if (error)
                *error = QStringLiteral("材料缓存文件头不正确");
            return TParse::ForeignHeader;
        }
        parsed->HeaderCount = count;
        // One record buffer serves the whole stream, which is why fields absent from older
        // versions must be reset by hand below.
        TResStreamFields f;
        int read = 0;
        QString previousId;
        ds.AppendRows(
            [&](TDataSet::TRowWriter &row) {
                if (read == count)
                    return false;
                // Reports before reading the record: with 10000 records the calls carry 0, 4096
                // and 8192, so the full count is never reported.
                if (progress && read % 4096 == 0)
                    progress(read, count);
                ++read;
                ReadResStreamRecord(reader, f, false);
                // Fields a record's version lacks read as their defaults, not as the previous record's values.
                if (f.Version < 1)
                    f.Disable = 0;
                if (f.Version < 2)
                    f.Remark.clear();
                if (f.Version < 3)
                    f.Picture.clear();
                // The first record has no predecessor. Equal IDs still count as ordered; the
                // sequence A, C, B clears the flag at the third record.
                if (ordered && read > 1 && QStringView(f.ID).compare(previousId) < 0)
                    ordered = false;
                // The texts are copied into the columns: the buffers are decoded into again for the next record.
                row.SetText(cId, f.ID);
                row.SetText(cPid, f.PID);
                row.SetText(cIndex, f.ResIndexID);
                row.SetInteger(cSeq, f.Seq);
                row.SetText(cResNo, f.ResNo);
                row.SetText(cName, f.Name);
                row.SetText(cSpec, f.Spec);
                row.SetText(cUnt, f.Unt);
                row.SetFloat(cPrice, f.Price);
                row.SetInteger(cKind, f.Kind);
                row.SetText(cType, f.ResType);
                row.SetInteger(cDisable, f.Disable);
                row.SetText(cRemark, f.Remark);
                row.SetText(cPicture, f.Picture);
                // Swapping avoids copying each ID. It must follow SetText, since f.ID holds the
                // older text afterwards.
                previousId.swap(f.ID);
                return true;
            },
            count);
    } catch (const util::EStreamError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return TParse::ReadError;
    } catch (const EDataSetError &e) {
        if (error)
            *error = e.Message();
        return TParse::ReadError;
    }
    if (!ordered)
        ds.SetIndexFieldNames(QStringLiteral("ID"));
    content = std::move(parsed);
    return TParse::Ok;
}

// Reads the header alone, so no records are decoded. A foreign or truncated header counts as 0.
int TResMemTable::ReadCount(const QByteArray &bytes)
{
    try {
        TResMemoryReader reader(bytes);
        int headerValue = 0, count = 0;
        return ReadResStreamHeader(reader, headerValue, count) ? count : 0;
    } catch (const util::EStreamError &) {
        return 0;
    }
}

// Looks ahead without consuming anything, so the same stream can be loaded from its present
// position afterwards.
int TResMemTable::ReadCount(QIODevice &stream)
{
    const qint64 at = stream.pos();
    const QByteArray head = stream.peek(64);
    stream.seek(at);
    return ReadCount(head);
}

// Takes ownership of the rows; null content empties the table. Pointers obtained from FindResource
// are invalid after this call.
void TResMemTable::Adopt(std::unique_ptr<TResCacheContent> content)
{
    m_materials.clear();
    m_dataSet = content ? std::move(content->DataSet) : nullptr;
}

// A foreign header returns false and a read error throws; in both cases Adopt is not reached and
// the earlier rows and objects remain.
bool TResMemTable::LoadFromBytes(const QByteArray &bytes)
{
    std::unique_ptr<TResCacheContent> content;
    QString error;
    switch (Parse(bytes, content, &error)) {
    case TParse::Ok: Adopt(std::move(content)); return true;
    case TParse::ForeignHeader: return false;
    case TParse::ReadError: break;
    }
    throw util::EStreamError(error);
}

bool TResMemTable::LoadFromStream(QIODevice &stream)
{
    return LoadFromBytes(stream.readAll());
}

void TResMemTable::Clear()
{
    Adopt(nullptr);
}

// The tests run in this order because each relies on the one before: a data set must exist and be
// active with fields before it is asked for rows.
bool TResMemTable::HasRows() const
{
    return m_dataSet && m_dataSet->Active() && m_dataSet->FieldCount() > 0 && !m_dataSet->IsEmpty();
}

int TResMemTable::Count() const
{
    return HasRows() ? m_dataSet->RecordCount() : 0;
}

// Repeated calls for one ID return the same object, so a change made through the pointer is seen
// by later callers until Adopt or Clear. An ID that is not found is not remembered and is looked
// up again next time.
TResource *TResMemTable::FindResource(const QString &id)
{
    if (auto it = m_materials.find(id); it != m_materials.end())
        return it->second.get();
    if (!HasRows() || id.isEmpty())
        return nullptr;
    // Lookup leaves the cursor where it is (a list being filled from the rows is not disturbed).
    const QVariant row = m_dataSet->Lookup(
        QStringLiteral("ID"), id,
        QStringLiteral("PID;ID;RESINDEXID;NAME;UNT;SPEC;RESNO;SEQ;PRICE;KIND;RESTYPE;DISABLE;MARK;REMARK;PICTURE"));
    if (!row.isValid())
        return nullptr;
    // The positions follow the field list in the Lookup above, which starts with PID and differs
    // from the column order of TCol.
    const QVariantList v = row.toList();
    auto m = std::make_unique<TResource>();
    m->PID = v[0].toString();
    m->ID = v[1].toString();
    m->ResIndexID = v[2].toString();
    m->Name = v[3].toString();
    m->Unt = v[4].toString();
    m->Spec = v[5].toString();
    m->ResNo = v[6].toString();
    m->Seq = v[7].toInt();
    m->Price = v[8].toDouble();
    m->Kind = v[9].toInt();
    m->ResType = v[10].toString();
    m->Disable = v[11].toInt();
    m->Mark = v[12].toInt(); // the cache has no mark: 0
    m->Remark = v[13].toString();
    m->Picture = v[14].toString();
    TResource *found = m.get();
    m_materials.emplace(found->ID, std::move(m));
    return found;
}

} // namespace senvara::materials
