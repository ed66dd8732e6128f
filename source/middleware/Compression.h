#pragma once
// Payload compression of middleware tasks, chosen by the connection's compress mode: the text "LZO" (exactly,
// case matters) selects LZO, any other text (the default "GZIP" included) selects gzip.
//
// gzip: one RFC 1952 member with the header 1F 8B 08 00, time 0, extra flags 0, system 0, raw deflate at the
// default level (memory level 9, 15-bit window), CRC-32 and length.
// LZO: a length header (N below 32768: N as a 16-bit little-endian word; else (N mod 32768) + 32768, then
// N div 32768), then LZO1X-1 data without the end-of-stream marker. Empty data is the two bytes 00 00.
//
// Both decoders refuse output above kMaxPayloadBytes, so a small hostile payload cannot demand gigabytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace senvara::middleware {

inline constexpr qsizetype kMaxPayloadBytes = qsizetype(256) * 1024 * 1024;

// dest receives the compressed form of source; false on failure (dest then undefined).
bool CompressByMode(const QString &mode, QByteArrayView source, QByteArray &dest);
// dest receives the data of the compressed form in source; false for a damaged or foreign form.
bool DecompressByMode(const QString &mode, QByteArrayView source, QByteArray &dest);

bool GzipCompress(QByteArrayView source, QByteArray &dest);
// Reads one member from the start of source (bytes after it are ignored); the trailer's CRC and length must
// match the data.
bool GzipDecompress(QByteArrayView source, QByteArray &dest);

bool LzoCompressStream(QByteArrayView source, QByteArray &dest);
// The LZO form of source written to dest, which has room for LzoMaxCompressedSize(source.size()) bytes; the
// bytes written, or -1 on failure.
qsizetype LzoCompressBlock(QByteArrayView source, char *dest);
// The decoded data must be exactly as long as the header says.
bool LzoDecompressStream(QByteArrayView source, QByteArray &dest);
// The room reserved for the LZO form of n bytes, its header included: n + n div 8 + 71.
qsizetype LzoMaxCompressedSize(qsizetype n);
// The length N in the header at the start of source and the header's size (2 or 4); false when source is too
// short for its header.
bool LzoStoredLength(QByteArrayView source, qint64 &n, int &headerSize);

} // namespace senvara::middleware
