/*
 * Cuts a byte stream into frames, each led by its length in decimal digits and a carriage return.
 * Next takes one frame per call from m_buffer; m_length is 0 while a header is awaited and
 * otherwise keeps the body length between calls.
 */
#include "middleware/FrameReader.h"

#include "middleware/Parcel.h"

namespace senvara::middleware {

void TFrameReader::Reset()
{
    m_buffer.clear();
    m_length = 0;
}

TFrameReader::TResult TFrameReader::Next(QByteArray &frame)
{
    if (m_length == 0) {
        const qsizetype cr = m_buffer.indexOf('\r');
        if (cr < 0 || cr > m_maxHeader) {
            if (cr < 0 && m_buffer.size() <= m_maxHeader)
                return TResult::NeedMore;
            Reset();
            return TResult::Invalid;
        }
        QByteArrayView text(m_buffer.constData(), cr);
        if (m_trim)
            text = text.trimmed();
        qint64 length = 0;
        bool digits = !text.isEmpty();
        for (char c : text) {
            // The limit is tested before each multiplication, so a long row of digits cannot
            // overflow.
            if (c < '0' || c > '9' || length > kMaxFrameLength) {
                digits = false;
                break;
            }
            length = length * 10 + (c - '0');
        }
        if (!digits || length < 1 || length > kMaxFrameLength) {
            Reset();
            return TResult::Invalid;
        }
        m_buffer.remove(0, cr + 1);
        m_length = length;
        m_buffer.reserve(qsizetype(length));
    }
    if (m_buffer.size() < m_length)
        return TResult::NeedMore;
    // For "5\rhello" followed by more, "hello" is taken out and the rest stays for the next call.
    frame = m_buffer.left(m_length);
    m_buffer.remove(0, m_length);
    m_length = 0;
    return TResult::Frame;
}

} // namespace senvara::middleware
