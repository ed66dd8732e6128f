#pragma once
// The binary image in which remote database calls carry datasets (structure and visible records).
#include <QByteArray>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

// The image of a dataset.
QByteArray DataSetToDataPacket(const platform::TDataSet &dataSet);
// An image read into dataSet (closed first, its index cleared); false for empty or unreadable bytes, which
// leave the dataset's structure as it was.
bool StreamToDataSet(const QByteArray &bytes, platform::TDataSet &dataSet);
// Structure and records of source into target (closed first); false on any error.
bool CopyDataSet(const platform::TDataSet &source, platform::TDataSet &target);

} // namespace senvara::middleware
