/*
 * Packs byte payloads as gzip or LZO and unpacks them again, the mode text picking the pair of
 * functions. The gzip side drives zlib in raw mode and builds or checks the header and trailer
 * around the data by hand. The LZO side puts a length header before the library's output and drops
 * the closing marker, which the decoder appends again before it calls the library. Both decoders
 * bound the length a payload announces before they allocate by it. The functions share no state
 * but the one-time LZO setup and a work buffer per thread.
 */
#include "middleware/Compression.h"

#include <QtEndian>
#include <algorithm>
#include <lzo/lzo1x.h>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace senvara::middleware {

namespace {

constexpr unsigned char kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0};
constexpr unsigned char kLzoEnd[3] = {0x11, 0x00, 0x00};
// The second header word holds N div 32768, and 0x7FFFFFFF div 32768 is 65535, the largest value
// that 16 bits take.
constexpr qsizetype kLzoMaxLength = 0x7FFFFFFF; // what the length header can carry
// The values are bits of the gzip flag byte. Bit value 1, the text hint, has no name here because
// GzipDecompress lets it pass without acting on it.
enum GzipFlag { FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16 };

const Bytef *Bytes(QByteArrayView v)
{
    return reinterpret_cast<const Bytef *>(v.data());
}

bool LzoReady()
{
    // The static initialiser runs once even when several threads arrive together. A failed setup
    // is remembered, so later LZO calls fail as well.
    static const bool ok = lzo_init() == LZO_E_OK;
    return ok;
}

} // namespace

bool CompressByMode(const QString &mode, QByteArrayView source, QByteArray &dest)
{
    return mode == QLatin1String("LZO") ? LzoCompressStream(source, dest) : GzipCompress(source, dest);
}

bool DecompressByMode(const QString &mode, QByteArrayView source, QByteArray &dest)
{
    return mode == QLatin1String("LZO") ? LzoDecompressStream(source, dest) : GzipDecompress(source, dest);
}

bool GzipCompress(QByteArrayView source, QByteArray &dest)
{
    z_stream z{};
    // Negative window bits make zlib write bare deflate data without its own header and checksum,
    // since the gzip ones are added by hand.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // With room for the bound, a single deflate call with Z_FINISH can take the whole input; any
    // result but Z_STREAM_END counts as failure.
    const uLong bound = deflateBound(&z, uLong(source.size()));
    dest.resize(qsizetype(sizeof kGzipHeader + bound + 8));
    std::copy(std::begin(kGzipHeader), std::end(kGzipHeader), dest.data());
    z.next_in = const_cast<Bytef *>(Bytes(source));
    z.avail_in = uInt(source.size());
    z.next_out = reinterpret_cast<Bytef *>(dest.data() + sizeof kGzipHeader);
    z.avail_out = uInt(bound);
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype used = qsizetype(sizeof kGzipHeader + z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return false;
    // If the deflate data took 100 bytes, used is 110: the CRC goes to 110-113, the length to
    // 114-117, and dest ends at 118 bytes.
    dest.resize(used + 8);
    qToLittleEndian<quint32>(quint32(crc32(0, Bytes(source), uInt(source.size()))), dest.data() + used);
    qToLittleEndian<quint32>(quint32(source.size()), dest.data() + used + 4);
    return true;
}

bool GzipDecompress(QByteArrayView source, QByteArray &dest)
{
    const auto *p = reinterpret_cast<const unsigned char *>(source.data());
    const qsizetype size = source.size();
    // 18 bytes are the 10 of the fixed header and the 8 of the trailer. Flag values from 32 up set
    // reserved bits, whose fields could not be skipped correctly.
    if (size < 18 || p[0] != 0x1F || p[1] != 0x8B || p[2] != 0x08 || p[3] >= 32)
        return false;
    const unsigned flags = p[3];
    qsizetype pos = 10;
    // The optional fields must be skipped in this order: extra, name, comment, header CRC. An
    // extra field of 5 bytes moves pos from 10 to 17. pos may run past the end in these steps; the
    // test after them catches that before pos is used as an offset.
    if (flags & FEXTRA) {
        if (pos + 2 > size)
            return false;
        pos += 2 + qFromLittleEndian<quint16>(p + pos);
    }
    for (const unsigned zeroEnded : {unsigned(FNAME), unsigned(FCOMMENT)}) {
        if (!(flags & zeroEnded))
            continue;
        while (pos < size && p[pos] != 0)
            ++pos;
        ++pos; // the terminating zero
    }
    if (flags & FHCRC)
        pos += 2;
    if (pos > size)
        return false;

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef *>(p + pos);
    z.avail_in = uInt(size - pos);
    // The trailer's length is a hint for the first allocation only (deflate expands at most 1032 times); the
    // data decide.
    const quint32 hinted = qFromLittleEndian<quint32>(p + size - 4);
    // std::clamp needs its lower bound not above its upper one. The smallest accepted size, 18,
    // gives 18 * 1032 = 18576, so 1024 stays below.
    qsizetype capacity = std::clamp<qsizetype>(qsizetype(hinted), 1024, std::min(kMaxPayloadBytes, size * 1032));
    dest.resize(capacity);
    z.next_out = reinterpret_cast<Bytef *>(dest.data());
    z.avail_out = uInt(capacity);
    int rc = Z_OK;
    for (;;) {
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (z.avail_out == 0 && capacity < kMaxPayloadBytes) { // the output is full: grow it
            // A resize may move the buffer, so next_out is computed anew from total_out. Growing
            // from 1024 to 2048 leaves 1024 more bytes to write.
            capacity = std::min(kMaxPayloadBytes, capacity * 2);
            dest.resize(capacity);
            z.next_out = reinterpret_cast<Bytef *>(dest.data() + z.total_out);
            z.avail_out = uInt(capacity - qsizetype(z.total_out));
            continue;
        }
        if (z.avail_in == 0 || z.avail_out == 0 || rc == Z_BUF_ERROR)
            break; // the input ends before the data do, or the data pass the limit
    }
    dest.resize(qsizetype(z.total_out));
    // total_in tells where the deflate data ended, and so where the trailer starts; it must be
    // read before inflateEnd releases the stream.
    const qsizetype end = pos + qsizetype(z.total_in);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || end + 8 > size)
        return false;
    const quint32 crc = qFromLittleEndian<quint32>(p + end);
    const quint32 length = qFromLittleEndian<quint32>(p + end + 4);
    return crc == quint32(crc32(0, Bytes(dest), uInt(dest.size()))) && length == quint32(dest.size());
}

qsizetype LzoMaxCompressedSize(qsizetype n)
{
    // 71 covers the 64 spare bytes of the library's worst case, the 3 of the marker and a header
    // of 4. For 1000 bytes the room is 1000 + 125 + 71 = 1196.
    return n + n / 8 + 71;
}

bool LzoStoredLength(QByteArrayView source, qint64 &n, int &headerSize)
{
    if (source.size() < 2)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(source.data());
    const quint16 first = qFromLittleEndian<quint16>(p);
    // The top bit of the first word tells the forms apart: clear means that the word is the length
    // itself, set means that a second word follows.
    if (!(first & 0x8000)) {
        n = first;
        headerSize = 2;
        return true;
    }
    if (source.size() < 4)
        return false;
    n = qint64(first & 0x7FFF) + 32768 * qint64(qFromLittleEndian<quint16>(p + 2));
    headerSize = 4;
    return true;
}

qsizetype LzoCompressBlock(QByteArrayView source, char *dest)
{
    const qsizetype n = source.size();
    if (n > kLzoMaxLength || !LzoReady())
        return -1;
    auto *out = reinterpret_cast<unsigned char *>(dest);
    const int headerSize = n < 32768 ? 2 : 4;
    if (n < 32768) {
        qToLittleEndian<quint16>(quint16(n), out);
    } else {
        // For 40000 bytes the words are 7232 + 32768 = 40000 and 1; LzoStoredLength turns them
        // back into 7232 + 32768 * 1.
        qToLittleEndian<quint16>(quint16(n % 32768 + 32768), out);
        qToLittleEndian<quint16>(quint16(n / 32768), out + 2);
    }
    if (n == 0)
        return 2;
    // The room the caller gives holds the header and the library's worst case (n + n/16 + 64, and the marker).
    thread_local std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint outLen = lzo_uint(LzoMaxCompressedSize(n) - headerSize);
    const int rc = lzo1x_1_compress(reinterpret_cast<const unsigned char *>(source.data()), lzo_uint(n),
                                    out + headerSize, &outLen, work.data());
    // The library ends the data with the end-of-stream marker, which this form leaves out.
    if (rc != LZO_E_OK || outLen < sizeof kLzoEnd ||
        !std::equal(std::begin(kLzoEnd), std::end(kLzoEnd), out + headerSize + outLen - sizeof kLzoEnd))
        return -1;
    return qsizetype(headerSize + outLen - sizeof kLzoEnd);
}

bool LzoCompressStream(QByteArrayView source, QByteArray &dest)
{
    // The worst case is reserved once and the destination cut to what the data took.
    if (source.size() > kLzoMaxLength)
        return false;
    dest.resize(LzoMaxCompressedSize(source.size()));
    const qsizetype written = LzoCompressBlock(source, dest.data());
    if (written < 0)
        return false;
    dest.resize(written);
    return true;
}

bool LzoDecompressStream(QByteArrayView source, QByteArray &dest)
{
    qint64 n = 0;
    int headerSize = 0;
    // LZO1X expands at most about 255 times (a long match costs one byte per 255 bytes of output): a header
    // promising more than that is refused before anything is allocated for it.
    if (!LzoStoredLength(source, n, headerSize) || n > kMaxPayloadBytes || n > 256 * source.size() + 64 || !LzoReady())
        return false;
    dest.clear();
    // A stored length of 0 is complete without calling the library; bytes after the header are not
    // looked at.
    if (n == 0)
        return true;
    // The marker goes back on, so that the library's checked decoder ends where the data end.
    QByteArray data;
    data.reserve(source.size() - headerSize + qsizetype(sizeof kLzoEnd));
    data.append(source.data() + headerSize, source.size() - headerSize);
    data.append(reinterpret_cast<const char *>(kLzoEnd), qsizetype(sizeof kLzoEnd));
    dest.resize(qsizetype(n));
    // outLen goes in as the room in dest and comes back as the bytes written, so data longer than
    // the header says fail in the library and shorter data fail in the comparison.
    lzo_uint outLen = lzo_uint(n);
    const int rc =
        lzo1x_decompress_safe(reinterpret_cast<const unsigned char *>(data.constData()), lzo_uint(data.size()),
                              reinterpret_cast<unsigned char *>(dest.data()), &outLen, nullptr);
    if (rc != LZO_E_OK || outLen != lzo_uint(n)) {
        dest.clear();
        return false;
    }
    return true;
}

} // namespace senvara::middleware
