#include "middleware/DataSetImage.h"

#include "platform/data/DataSet.h"

#include <QBuffer>

namespace senvara::middleware {

QByteArray DataSetToDataPacket(const platform::TDataSet &dataSet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    dataSet.SaveToStream(buffer);
    return bytes;
}

bool StreamToDataSet(const QByteArray &bytes, platform::TDataSet &dataSet)
{
    if (bytes.isEmpty())
        return false;
    try {
        dataSet.Close();
        if (!dataSet.IndexFieldNames().isEmpty())
            dataSet.SetIndexFieldNames(QString());
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        dataSet.LoadFromStream(buffer);
        return true;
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
