// Binary image of a dataset: "SVDS", version, field definitions, then the records with a NULL flag per value.

#include "platform/data/DataSet.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace senvara::platform {

namespace {
constexpr quint32 kMagic = 0x53564453; // "SVDS"
constexpr quint32 kVersion = 1;
constexpr int kMaxFields = 4096;
// The largest distance of a date-time from day 0 in milliseconds that an image may give: millions of years
// beyond any calendar in use, and small enough that its day and time of day make the same number again.
constexpr qint64 kMaxWall = qint64(1) << 62;
} // namespace

void TDataSet::SaveToStream(QIODevice &out) const
{
    CheckActive();
    QDataStream ds(&out);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << kMagic << kVersion << qint32(m_defs.size());
    for (const auto &d : m_defs)
        ds << d.Name << quint8(d.DataType) << qint32(d.Size);
    // A pending edit is not part of the image: only posted records are written.
    ds << qint64(m_view.size());
    for (int rec : m_view) {
        for (size_t c = 0; c < m_cols.size(); ++c) {
            const TDataColumn &col = m_cols[c];
            const size_t r = size_t(rec);
            const bool isNull = col.IsNull(r);
            ds << quint8(isNull ? 1 : 0);
            if (isNull)
                continue;
            if (col.IsIntegral())
                ds << qint64(col.IntAt(r));
            else if (col.IsFloat())
                ds << col.FloatAt(r);
            else if (col.IsTextual())
                ds << col.TextAt(r).toString();
            else
                ds << col.BytesAt(r);
        }
    }
    if (ds.status() != QDataStream::Ok)
        throw EDataSetError(QStringLiteral("保存数据集失败：%1").arg(out.errorString()));
}

void TDataSet::LoadFromStream(QIODevice &in, bool append, qint64 maxValues)
{
    const auto bad = [] { return EDataSetError(QStringLiteral("数据集数据格式错误，无法读取")); };
    QDataStream ds(&in);
    ds.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    qint32 nf = 0;
    ds >> magic >> version >> nf;
    if (ds.status() != QDataStream::Ok || magic != kMagic || version != kVersion || nf <= 0 || nf > kMaxFields)
        throw bad();
    TDataSet tmp;
    for (qint32 i = 0; i < nf; ++i) {
        QString name;
        quint8 type = 0;
        qint32 size = 0;
        ds >> name >> type >> size;
        if (ds.status() != QDataStream::Ok || type > quint8(TFieldType::Blob))
            throw bad();
        try {
            tmp.AddField(name, TFieldType(type), size);
        } catch (const EDataSetError &) {
            throw bad();
        }
    }
    tmp.CreateDataSet();
    qint64 count = 0;
    ds >> count;
    if (ds.status() != QDataStream::Ok || count < 0)
        throw bad();
    // Refused before a record is stored: the records and values an image may hold, and those its bytes can hold.
    if (count > kMaxImageRecords || count > std::max<qint64>(maxValues, 0) / nf)
        throw EDataSetTooLarge(QStringLiteral("数据集过大：%1 条记录、%2 个字段，超过一次可读入的 %3 条记录、%4 个值")
                                   .arg(count)
                                   .arg(nf)
                                   .arg(kMaxImageRecords)
                                   .arg(std::max<qint64>(maxValues, 0)));
    if (!in.isSequential() && count > in.bytesAvailable() / nf)
        throw bad();
    for (qint64 i = 0; i < count; ++i) {
        const int rec = tmp.NewRecordId();
        for (size_t c = 0; c < tmp.m_cols.size(); ++c) {
            TDataColumn &col = tmp.m_cols[c];
            quint8 isNull = 1;
            ds >> isNull;
            if (ds.status() != QDataStream::Ok)
                throw bad();
            if (isNull)
                continue;
            QVariant v;
            if (col.IsIntegral()) {
                qint64 x = 0;
                ds >> x;
                if (col.Type() == TFieldType::DateTime && (x > kMaxWall || x < -kMaxWall))
                    throw bad();
                if (col.Type() == TFieldType::DateTime)
                    v = TDataColumn::DateTimeOfWall(x);
                else
                    v = QVariant(qlonglong(x));
            } else if (col.IsFloat()) {
                double x = 0;
                ds >> x;
                v = x;
            } else if (col.IsTextual()) {
                QString x;
                ds >> x;
                v = x;
            } else {
                QByteArray x;
                ds >> x;
                v = x;
            }
            if (ds.status() != QDataStream::Ok)
                throw bad();
            col.Set(size_t(rec), v);
        }
        tmp.m_order.push_back(rec);
    }
    tmp.RebuildView();
    if (append) {
        CopyRecordsFrom(tmp);
    } else {
        CopyStructure(tmp);
        CreateDataSet();
        CopyRecordsFrom(tmp);
    }
}

} // namespace senvara::platform
