#pragma once
// Reassembly of framed parcels ("<decimal length>" CR <byte form>) from the pieces a TCP stream delivers.
//   Task channel: the CR within the first 21 bytes, a length of digits only from 1 to 33554432; one frame per
//   exchange, bytes after it dropped.
//   Message channel: the CR within the first 33 bytes, the length text trimmed, from 1 to 33554432; frames
//   follow each other, the bytes after one frame start the next.
// An invalid header discards everything buffered.
#include <QByteArray>

namespace senvara::middleware {

class TFrameReader {
public:
    enum class TResult { NeedMore, Frame, Invalid };

    static TFrameReader ForTasks() { return TFrameReader(20, false); }
    static TFrameReader ForMessages() { return TFrameReader(32, true); }

    void Append(const char *data, qsizetype size) { m_buffer.append(data, size); }
    // A complete frame's byte form into frame, an invalid header (the buffer is then emptied), or the need for
    // more bytes.
    TResult Next(QByteArray &frame);
    // Bytes received since the last frame (header included while it is not yet read).
    qsizetype Buffered() const { return m_buffer.size(); }
    bool LengthKnown() const { return m_length > 0; }
    void Reset();

private:
    TFrameReader(int maxHeaderBytes, bool trimLength) : m_maxHeader(maxHeaderBytes), m_trim(trimLength) {}

    int m_maxHeader;
    bool m_trim;
    qint64 m_length = 0; // 0 while the header is not read
    QByteArray m_buffer;
};

} // namespace senvara::middleware
