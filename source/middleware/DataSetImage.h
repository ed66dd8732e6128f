#pragma once
// The binary image in which remote database calls carry datasets (structure and visible records).
//
// An image from a node is read within bounds: one image holds at most platform::TDataSet::kMaxImageRecords
// records and kMaxImageValues values (records times fields), and the images of one reply together at most
// kMaxReplyValues values. A few kilobytes of compressed NULLs could otherwise demand gigabytes.
#include <QByteArray>
#include <QString>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

// The most values that the images of one reply may hold together.
inline constexpr qint64 kMaxReplyValues = 16000000;

// The image of a dataset.
QByteArray DataSetToDataPacket(const platform::TDataSet &dataSet);
// An image read into dataSet (closed first, its index cleared); false for empty or unreadable bytes, which
// leave the dataset's structure as it was, and for an image larger than it may be. With valuesLeft (what a
// reply's earlier images left of kMaxReplyValues) the image may hold no more values than that, and its values
// are taken off. For an image refused for its size, tooLarge receives the reason (it is emptied otherwise).
bool StreamToDataSet(const QByteArray &bytes, platform::TDataSet &dataSet, qint64 *valuesLeft = nullptr,
                     QString *tooLarge = nullptr);
// Structure and records of source into target (closed first); false on any error.
bool CopyDataSet(const platform::TDataSet &source, platform::TDataSet &target);

} // namespace senvara::middleware
