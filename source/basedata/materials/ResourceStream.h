#pragma once
// The material stream: the byte image of a whole material table, written by TResourceTable::SaveToStream and
// read by the table and by the material cache. Values use the stream codec's primitives (4-byte
// little-endian integers, 8-byte doubles, texts and nested streams as a 4-byte length and the bytes; texts in
// GBK).
//
//   header:  text "独家出品", integer header value (0), integer record count
//   record:  integer version; texts PID, ID, ResIndexID; integer Seq; texts ResNo, Name, Spec, Unt;
//            double Price; integer Kind; text ResType; nested ResUsage; nested SupplierStream;
//            integer Disable (version > 0); text Remark (version > 1); text Picture (version > 2)
//
// One record layout is written here once and read by two readers: one over a device (records read one at
// a time) and one over bytes in memory (the cache reads whole files with it).
#include "platform/data/DataSet.h"
#include "util/StreamCodec.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

namespace senvara::materials {

// The header text of every material stream.
QString ResStreamTag();

// The fields of one stream record.
struct TResStreamFields {
    int Version = 3;
    QString PID;
    QString ID;
    QString ResIndexID;
    int Seq = 0;
    QString ResNo;
    QString Name;
    QString Spec;
    QString Unt;
    double Price = 0;
    int Kind = 0;
    QString ResType;
    QByteArray ResUsage;
    QByteArray SupplierStream;
    int Disable = 0;
    QString Remark;
    QString Picture;
};

void WriteResStreamHeader(QIODevice &stream, int headerValue, int count);
void WriteResStreamRecord(QIODevice &stream, const TResStreamFields &f);
// The header and a record of every row of a dataset of the material fields, in the dataset's order (its current
// row kept). own(id, stream), when given, may write a row's record itself and then returns true; progress, when
// given, hears (records written, records) every few thousand records.
using TResOwnRecord = std::function<bool(const QString &id, QIODevice &stream)>;
void WriteResStreamRows(QIODevice &stream, platform::TDataSet &ds, int headerValue, const TResOwnRecord &own = {},
                        const std::function<void(int written, int count)> &progress = {});
// The same appended to bytes in memory.
void WriteResStreamRows(QByteArray &bytes, platform::TDataSet &ds, int headerValue,
                        const std::function<void(int written, int count)> &progress = {});

// Reads the values of one record from a reader that offers Int32(), Double(), Text(QString &) and
// Bytes(QByteArray *) (nullptr skips the bytes). Fields the record's version lacks keep their values.
template <class Reader>
void ReadResStreamRecord(Reader &r, TResStreamFields &f, bool keepStreams = true)
{
    f.Version = r.Int32();
    r.Text(f.PID);
    r.Text(f.ID);
    r.Text(f.ResIndexID);
    f.Seq = r.Int32();
    r.Text(f.ResNo);
    r.Text(f.Name);
    r.Text(f.Spec);
    r.Text(f.Unt);
    f.Price = r.Double();
    f.Kind = r.Int32();
    r.Text(f.ResType);
    r.Bytes(keepStreams ? &f.ResUsage : nullptr);
    r.Bytes(keepStreams ? &f.SupplierStream : nullptr);
    if (f.Version > 0)
        f.Disable = r.Int32();
    if (f.Version > 1)
        r.Text(f.Remark);
    if (f.Version > 2)
        r.Text(f.Picture);
}

// Reads the values at the device's position with the stream codec.
class TResDeviceReader {
public:
    explicit TResDeviceReader(QIODevice &device) : m_device(device) {}
    qint32 Int32() { return util::StreamReadInt32(m_device); }
    double Double() { return util::StreamReadDouble(m_device); }
    void Text(QString &s) { util::StreamReadString(m_device, s); }
    void Bytes(QByteArray *bytes);

private:
    QIODevice &m_device;
};

// Reads the values of bytes in memory (which must outlive the reader). A read past the end raises
// util::EStreamError and consumes nothing of that value; a negative length reads as 0.
class TResMemoryReader {
public:
    explicit TResMemoryReader(const QByteArray &bytes) : m_p(bytes.constData()), m_end(m_p + bytes.size()) {}
    qint32 Int32();
    double Double();
    void Text(QString &s);
    void Bytes(QByteArray *bytes);
    bool AtEnd() const { return m_p == m_end; }
    qint64 Left() const { return m_end - m_p; }

private:
    const char *Take(qint64 size);
    const char *m_p;
    const char *m_end;
};

// The header of a material stream: true with the header value and the count when the stream begins with
// the header text; false (nothing more read) otherwise.
template <class Reader>
bool ReadResStreamHeader(Reader &r, int &headerValue, int &count)
{
    QString tag;
    r.Text(tag);
    if (tag != ResStreamTag())
        return false;
    headerValue = r.Int32();
    count = r.Int32();
    return true;
}

} // namespace senvara::materials
