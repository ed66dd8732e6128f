/*
 * Converts between Qt strings and GB18030 bytes with iconv, going through UTF-8. Pure ASCII skips
 * the converter, being the same bytes in both encodings; other text uses a converter kept per
 * thread, and when that fails the bytes are taken as UTF-8.
 */
#include "platform/core/AnsiText.h"

#include <iconv.h>
#include <vector>

namespace senvara::platform {

namespace {

// One converter per direction and thread, opened on first use (opening one is costly).
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool Run(const QByteArray &in, QByteArray &out)
    {
        if (m_cd == iconv_t(-1))
            return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // fresh shift state
        // Room for the longest result in either direction: the three UTF-8 bytes of "中" get 28
        // bytes and need two.
        std::vector<char> buf(size_t(in.size()) * 4 + 16);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = size_t(in.size());
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        // An invalid or cut-off sequence rejects the whole text, and out stays untouched.
        if (r == size_t(-1) || srcLeft != 0)
            return false;
        out = QByteArray(buf.data(), qsizetype(buf.size() - dstLeft));
        return true;
    }

private:
    iconv_t m_cd;
};

bool IsAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray ToGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (IsAscii(utf8))
        return utf8;
    thread_local Converter toGbk("GB18030", "UTF-8");
    QByteArray out;
    return toGbk.Run(utf8, out) ? out : utf8;
}

QString FromGbk(const QByteArray &bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local Converter fromGbk("UTF-8", "GB18030");
    QByteArray out;
    return fromGbk.Run(bytes, out) ? QString::fromUtf8(out) : QString::fromUtf8(bytes);
}

} // namespace senvara::platform
