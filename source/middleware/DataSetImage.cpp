/*
 * Carries datasets to and from byte images through in-memory buffers, and copies one dataset into
 * another. Exceptions raised while reading or copying become a false result here.
 */
#include "middleware/DataSetImage.h"

#include "platform/data/DataSet.h"

#include <QBuffer>
#include <algorithm>

namespace senvara::middleware {

QByteArray DataSetToDataPacket(const platform::TDataSet &dataSet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    dataSet.SaveToStream(buffer);
    return bytes;
}

bool StreamToDataSet(const QByteArray &bytes, platform::TDataSet &dataSet, qint64 *valuesLeft, QString *tooLarge)
{
    if (tooLarge)
        tooLarge->clear();
    if (bytes.isEmpty())
        return false;
    try {
        dataSet.Close();
        // The index is cleared before loading, because its field names belong to the old structure
        // and need not exist in the new one.
        if (!dataSet.IndexFieldNames().isEmpty())
            dataSet.SetIndexFieldNames(QString());
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The smaller of the two limits applies: what the reply has left, or the bound of one
        // image.
        const qint64 most = valuesLeft ? std::min(*valuesLeft, platform::TDataSet::kMaxImageValues)
                                       : platform::TDataSet::kMaxImageValues;
        dataSet.LoadFromStream(buffer, false, most);
        // Values are taken off after a successful load only: 1000 records of 10 fields cost 10000.
        if (valuesLeft)
            *valuesLeft -= qint64(dataSet.RecordCount()) * dataSet.FieldCount();
        return true;
    } catch (const platform::EDataSetTooLarge &e) {
        if (tooLarge)
            *tooLarge = e.Message();
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

bool CopyDataSet(const platform::TDataSet &source, platform::TDataSet &target)
{
    try {
        target.Close();
        target.CopyFrom(source);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace senvara::middleware
