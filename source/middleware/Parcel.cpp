/*
 * Keeps named, typed values in one memory block and converts it to and from a byte form. The field
 * entries grow downward from a fixed point and the values grow upward from it, so the used part is
 * one contiguous run that can be saved with a single copy or framed where it lies. The typed
 * writers all end in Put, which replaces a value or appends one; the readers look the name up and
 * copy the bytes out. Both loaders pass through LoadBody, which admits only values that follow
 * each other without gaps, the order Put relies on when it moves them.
 */
#include "middleware/Parcel.h"

#include "middleware/DataSetImage.h"
#include "middleware/FieldCipher.h"
#include "middleware/TextEnvelope.h"
#include "platform/core/AnsiText.h"

#include <QBuffer>
#include <QFileDevice>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

namespace senvara::middleware {

namespace {

constexpr qsizetype kUnit = 8192;
// Room below the entry table for what FrameInPlace writes when every entry is in use: an 8-byte
// header, a CR and up to ten digits, 19 bytes in all.
constexpr int kHeadroom = 32;
constexpr int kEntrySize = 40;
constexpr int kNameSize = 30;
// One byte less than the name area, so a stored name is followed by at least one blank.
constexpr int kNameKept = 29;
// The values start here however few fields there are, so adding an entry never moves a value.
constexpr int kDataStart = kHeadroom + kParcelMaxFields * kEntrySize; // 5152
constexpr int kHeaderSize = 8;
// Entry field offsets.
constexpr int kAttrAt = 30, kTypeAt = 31, kOffsetAt = 32, kLengthAt = 36;

// The next multiple of kUnit: 5153 gives 8192, 8192 stays 8192 and 8193 gives 16384.
qsizetype RoundUp(qsizetype n)
{
    return (n + kUnit - 1) / kUnit * kUnit;
}

// The size a value of a fixed-size type must have, or 0 for the variable types.
int FixedSize(uint8_t type)
{
    switch (TParcelType(type)) {
    case TParcelType::Integer: return 4;
    case TParcelType::Int64: return 8;
    case TParcelType::Boolean: return 1;
    default: return 0;
    }
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The stored 30-byte name without surrounding blanks (spaces and control characters).
QByteArrayView TrimmedName(const char *entry)
{
    int b = 0, e = kNameSize;
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and count as
    // blanks, cutting non-ASCII names.
    const auto blank = [entry](int i) { return static_cast<unsigned char>(entry[i]) <= ' '; };
    while (b < e && blank(b))
        ++b;
    while (e > b && blank(e - 1))
        --e;
    return QByteArrayView(entry + b, e - b);
}

// Empties a stream for a new content: a memory buffer or a file is cut to nothing and rewound. Another
// device (a socket, a pipe) cannot be emptied: what is written goes after what it holds. False when the
// stream cannot be cut.
bool EmptyStream(QIODevice &stream)
{
    // Clearing the byte array leaves the buffer's position where it was, hence the seek before
    // anything is written.
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->buffer().clear();
        return buffer->seek(0);
    }
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        return file->resize(0) && file->seek(0);
    return true;
}

// Writes all of bytes; false when the device takes less.
bool WriteAll(QIODevice &stream, const QByteArray &bytes)
{
    return stream.write(bytes) == bytes.size();
}

// Only A to Z are folded, independent of the locale; other bytes must match exactly.
bool SameName(QByteArrayView stored, QByteArrayView name)
{
    if (stored.size() != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (AsciiLower(stored[i]) != AsciiLower(name[i]))
            return false;
    return true;
}

} // namespace

// The block comes from realloc, so it has to go back through free, not delete.
void TParcel::FreeBlock::operator()(char *p) const
{
    std::free(p);
}

TParcel::TParcel() = default;

TParcel::~TParcel() = default;

// A key that is empty or longer than kMaxKeyBytes is ignored without a sign and the previous key
// stays. The limit counts bytes, so for the text overload it applies to the GBK form, where a
// Chinese character takes two.
void TParcel::SetKey(const QByteArray &key)
{
    if (key.size() >= 1 && key.size() <= kMaxKeyBytes && key != m_key)
        m_key = key;
}

void TParcel::SetKey(const QString &key)
{
    SetKey(KeyBytes(key));
}

QByteArray TParcel::KeyBytes(const QString &key)
{
    return platform::ToGbk(key);
}

// Drops the fields and their memory but leaves the key alone. m_valuesLeft starts afresh, since it
// belongs to the content.
void TParcel::Clear()
{
    m_block.reset();
    m_blockSize = 0;
    m_count = 0;
    m_dataSize = 0;
    m_valuesLeft = kMaxReplyValues;
}

// Entry 0 lies directly below the values and each later one 40 bytes lower: entry 0 at 5112, entry
// 1 at 5072, entry 127 at 32. With i = -1 the result is the start of the values, which
// FrameInPlace uses for an empty parcel.
char *TParcel::Entry(int i) const
{
    return m_block.get() + (kDataStart - kEntrySize) - kEntrySize * i;
}

char *TParcel::Data() const
{
    return m_block.get() + kDataStart;
}

qint32 TParcel::EntryOffset(int i) const
{
    return qFromLittleEndian<qint32>(Entry(i) + kOffsetAt);
}

qint32 TParcel::EntryLength(int i) const
{
    return qFromLittleEndian<qint32>(Entry(i) + kLengthAt);
}

// Resizes the block, keeping its content. It may move, so pointers from Entry or Data must be
// fetched again afterwards. On failure it throws and the old block stays valid and owned.
void TParcel::SizeBlock(qsizetype bytes, const char *failure)
{
    if (bytes == m_blockSize)
        return;
    if (bytes > qsizetype(INT32_MAX))
        throw EParcelError(failure);
    void *p = std::realloc(m_block.get(), size_t(bytes));
    if (!p)
        throw EParcelError(failure);
    (void)m_block.release();
    // realloc has already disposed of the old address, so it was released above without being
    // freed; a plain reset would free it a second time.
    m_block.reset(static_cast<char *>(p));
    m_blockSize = bytes;
}

// A linear search in order of addition. LoadBody does not compare names, so a loaded parcel can
// hold one twice; the first added is then found.
int TParcel::IndexOf(QByteArrayView name) const
{
    if (!m_block)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (SameName(TrimmedName(Entry(i)), name))
            return i;
    return -1;
}

QByteArray TParcel::FieldName(int i) const
{
    return TrimmedName(Entry(i)).toByteArray();
}

uint8_t TParcel::FieldType(int i) const
{
    return uint8_t(Entry(i)[kTypeAt]);
}

uint8_t TParcel::FieldAttr(int i) const
{
    return uint8_t(Entry(i)[kAttrAt]);
}

// Adds a value or replaces the one of the same name. A replaced field keeps its place and its
// attr; a name held under another type leaves the parcel untouched and gives OtherType. value must
// not point into this parcel's own block, whose bytes may move before the copy. The size checks
// and the allocation come before any change, so a throw leaves the fields as they were.
TParcel::TPutResult TParcel::Put(QByteArrayView name, TParcelType type, uint8_t attr, const char *value,
                                 qsizetype length)
{
    const int fixed = FixedSize(uint8_t(type));
    if (qsizetype(m_dataSize) + length + kDataStart > qsizetype(INT32_MAX))
        throw EParcelError("Reallocate memory block failed!");
    const int at = IndexOf(name);
    if (at >= 0) {
        char *entry = Entry(at);
        if (uint8_t(entry[kTypeAt]) != uint8_t(type))
            return TPutResult::OtherType;
        const qint32 offset = EntryOffset(at);
        const qint32 oldLength = EntryLength(at);
        if (oldLength != length) {
            // Cut the old value out and open room for the new one; the later values move with it.
            const qsizetype delta = length - oldLength;
            // Example: values of 4, 10 and 3 bytes lie at 0, 4 and 14, and the second shrinks to
            // 6. delta is -4, the third value moves from 14 to 10, its entry's offset follows and
            // m_dataSize goes from 17 to 13.
            if (m_blockSize < m_dataSize + delta + kDataStart)
                SizeBlock(RoundUp(m_dataSize + delta + kDataStart), "Reallocate memory block failed!");
            char *data = Data();
            std::memmove(data + offset + length, data + offset + oldLength, size_t(m_dataSize - offset - oldLength));
            m_dataSize = int(m_dataSize + delta);
            qToLittleEndian<qint32>(qint32(length), Entry(at) + kLengthAt);
            // Values lie in entry order, so exactly the entries after this one have moved.
            for (int j = at + 1; j < m_count; ++j)
                qToLittleEndian<qint32>(qint32(EntryOffset(j) + delta), Entry(j) + kOffsetAt);
        }
        if (length > 0)
            std::memcpy(Data() + offset, value, size_t(length));
        return TPutResult::Replaced;
    }
    if (m_count >= kParcelMaxFields)
        throw EParcelError("Too many fields in a parcel!");
    if (!m_block) {
        SizeBlock(fixed ? kUnit : RoundUp(length + kDataStart), "Out of memory!");
    } else if (m_blockSize < m_dataSize + length + kDataStart) {
        // A fixed-size value grows the block by one unit, a variable one straight to the size it needs.
        SizeBlock(fixed ? m_blockSize + kUnit : RoundUp(m_dataSize + length + kDataStart),
                  "Reallocate memory block failed!");
    }
    // Fetched only now because SizeBlock may have moved the block. All 40 bytes of the entry are
    // written below, which also overwrites anything FrameInPlace left in this slot.
    char *entry = Entry(m_count);
    std::memset(entry, ' ', kNameSize);
    std::memcpy(entry, name.data(), size_t(std::min<qsizetype>(name.size(), kNameKept)));
    entry[kAttrAt] = char(attr);
    entry[kTypeAt] = char(type);
    qToLittleEndian<qint32>(m_dataSize, entry + kOffsetAt);
    qToLittleEndian<qint32>(qint32(length), entry + kLengthAt);
    ++m_count;
    if (length > 0)
        std::memcpy(Data() + m_dataSize, value, size_t(length));
    m_dataSize = int(m_dataSize + length);
    return TPutResult::Added;
}

void TParcel::PutInteger(QByteArrayView name, qint32 value, uint8_t attr)
{
    char b[4];
    qToLittleEndian(value, b);
    Put(name, TParcelType::Integer, attr, b, 4);
}

void TParcel::PutInt64(QByteArrayView name, qint64 value, uint8_t attr)
{
    char b[8];
    qToLittleEndian(value, b);
    Put(name, TParcelType::Int64, attr, b, 8);
}

void TParcel::PutBoolean(QByteArrayView name, bool value, uint8_t attr)
{
    const char b = value ? 1 : 0;
    Put(name, TParcelType::Boolean, attr, &b, 1);
}

void TParcel::PutRawString(QByteArrayView name, QByteArrayView value, uint8_t attr)
{
    Put(name, TParcelType::RawString, attr, value.data(), value.size());
}

void TParcel::PutString(QByteArrayView name, const QString &value, uint8_t attr)
{
    const QByteArray envelope = EncodeCodePagedText(value);
    Put(name, TParcelType::String, attr, envelope.constData(), envelope.size());
}

// Builds the cipher on first use, so a parcel without encrypted fields needs no key.
TFieldCipher &TParcel::Cipher()
{
    if (!m_cipher) {
        if (m_key.isEmpty())
            throw EKeyError("Blowfish: Key not set");
        auto cipher = std::make_unique<TFieldCipher>();
        cipher->SetKey(m_key);
        m_cipher = std::move(cipher);
    }
    return *m_cipher;
}

void TParcel::PutEncryptedString(QByteArrayView name, const QString &value)
{
    // Outside the try on purpose of the contract: a missing key raises EKeyError to the caller,
    // while a text that cannot be enciphered is stored as an empty value.
    TFieldCipher &cipher = Cipher();
    QByteArray text;
    try {
        text = cipher.EncryptString(platform::ToGbk(value));
    } catch (const ECipherError &) {
        text.clear();
    }
    PutRawString(name, text, kAttr);
}

bool TParcel::PutBinary(QByteArrayView name, QByteArrayView value, uint8_t attr)
{
    try {
        return Put(name, TParcelType::Binary, attr, value.data(), value.size()) != TPutResult::OtherType;
    } catch (const EParcelError &) {
        return false;
    }
}

// A null or empty stream stores an empty value. Otherwise the whole stream is read from its start,
// wherever it stood, and left rewound.
bool TParcel::PutStream(QByteArrayView name, QIODevice *stream, uint8_t attr)
{
    QByteArray bytes;
    if (stream && stream->size() > 0) {
        if (!stream->seek(0))
            return false;
        bytes = stream->readAll();
        stream->seek(0);
    }
    return PutBinary(name, bytes, attr);
}

bool TParcel::PutDataSet(QByteArrayView name, const platform::TDataSet &dataSet, uint8_t attr)
{
    QByteArray bytes;
    try {
        // The packet is built before the parcel is touched, so a failure here leaves an existing
        // value in place.
        bytes = DataSetToDataPacket(dataSet);
    } catch (const std::exception &) {
        return false;
    }
    return PutBinary(name, bytes, attr);
}

template <typename T>
T TParcel::GetFixed(QByteArrayView name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return T{};
    // The stored type is not checked. A shorter value is filled up with zero bytes and a longer
    // one gives its low bytes, as the order is little-endian: a Boolean true reads as 1, an Int64
    // of 4294967298 read as Integer gives 2. A missing name gives 0.
    char b[sizeof(T)] = {};
    std::memcpy(b, Data() + EntryOffset(i), size_t(std::min<qint32>(EntryLength(i), qint32(sizeof(T)))));
    return qFromLittleEndian<T>(b);
}

qint32 TParcel::GetInteger(QByteArrayView name) const
{
    return GetFixed<qint32>(name);
}

qint64 TParcel::GetInt64(QByteArrayView name) const
{
    return GetFixed<qint64>(name);
}

bool TParcel::GetBoolean(QByteArrayView name) const
{
    const int i = IndexOf(name);
    return i >= 0 && EntryLength(i) > 0 && Data()[EntryOffset(i)] != 0;
}

QByteArray TParcel::GetRawString(QByteArrayView name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return {};
    return QByteArray(Data() + EntryOffset(i), EntryLength(i));
}

QString TParcel::GetString(QByteArrayView name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return {};
    return DecodeCodePagedText(QByteArrayView(Data() + EntryOffset(i), EntryLength(i)));
}

QString TParcel::GetEncryptedString(QByteArrayView name)
{
    // Asked for before the lookup, so a missing key is reported even when the field is absent or
    // empty.
    TFieldCipher &cipher = Cipher();
    const QByteArray text = GetRawString(name);
    if (text.isEmpty())
        return {};
    try {
        return platform::FromGbk(cipher.DecryptString(text));
    } catch (const ECipherError &) {
        return {};
    }
}

// A missing field empties the stream and still counts as success.
bool TParcel::GetStream(QByteArrayView name, QIODevice &stream) const
{
    const bool written = EmptyStream(stream) && WriteAll(stream, GetRawString(name));
    stream.seek(0);
    return written;
}

bool TParcel::GetDataSet(QByteArrayView name, platform::TDataSet &dataSet, QString *tooLarge) const
{
    // The same counter goes into every call, so the data sets of one parcel share it until the
    // next load or Clear.
    return StreamToDataSet(GetRawString(name), dataSet, &m_valuesLeft, tooLarge);
}

// The form is the count, the data size, the entries with the last added first, then the values. An
// Integer and a Boolean field make 8 + 2 * 40 + 5 = 93 bytes; an empty parcel makes 8 zero bytes
// and has no block to copy from.
QByteArray TParcel::SaveToBytes() const
{
    QByteArray out(kHeaderSize + qsizetype(kEntrySize) * m_count + m_dataSize, Qt::Uninitialized);
    qToLittleEndian<qint32>(m_count, out.data());
    qToLittleEndian<qint32>(m_dataSize, out.data() + 4);
    if (m_count > 0)
        std::memcpy(out.data() + kHeaderSize, Entry(m_count - 1), size_t(kEntrySize * m_count + m_dataSize));
    return out;
}

bool TParcel::SaveToStream(QIODevice &stream) const
{
    return EmptyStream(stream) && WriteAll(stream, SaveToBytes());
}

QByteArray TParcel::SaveToFramedText() const
{
    const QByteArray bytes = SaveToBytes();
    return QByteArray::number(bytes.size()) + '\r' + bytes;
}

// Builds the text of SaveToFramedText inside the block, without copying the values, and leaves its
// length in m_framedLength. The result points into the block, so it holds only until the parcel is
// next changed or destroyed. For a byte form of 93 bytes, "93" and CR go right before the header
// and the length is 96.
const char *TParcel::FrameInPlace()
{
    if (!m_block)
        SizeBlock(kUnit, "Out of memory!");
    char *header = Entry(m_count - 1) - kHeaderSize; // before the most recently added entry
    qToLittleEndian<qint32>(m_count, header);
    qToLittleEndian<qint32>(m_dataSize, header + 4);
    const qsizetype byteForm = kHeaderSize + qsizetype(kEntrySize) * m_count + m_dataSize;
    const QByteArray digits = QByteArray::number(byteForm);
    char *first = header - 1 - digits.size();
    std::memcpy(first, digits.constData(), size_t(digits.size()));
    header[-1] = '\r';
    m_framedLength = digits.size() + 1 + byteForm;
    return first;
}

// The caller must have checked count and dataSize and that body holds all the bytes they call for.
// Nothing is changed until the entries have passed.
bool TParcel::LoadBody(int count, int dataSize, const char *body)
{
    // Every entry, in order of addition (the byte form lists the last added first), must hold its value right
    // after the previous one, inside the data area.
    qint64 next = 0;
    // With lengths 4 and 1 the offsets must be 0 and 4 and dataSize 5. next is 64 bits wide, so
    // adding a large length cannot wrap past the comparison.
    for (int i = 0; i < count; ++i) {
        const char *entry = body + qsizetype(kEntrySize) * (count - 1 - i);
        const qint32 offset = qFromLittleEndian<qint32>(entry + kOffsetAt);
        const qint32 length = qFromLittleEndian<qint32>(entry + kLengthAt);
        const int fixed = FixedSize(uint8_t(entry[kTypeAt]));
        if (offset != next || length < 0 || next + length > dataSize || (fixed && length != fixed))
            return false;
        next += length;
    }
    // Bytes that belong to no entry are refused too; Put would otherwise append behind them.
    if (next != dataSize)
        return false;
    try {
        SizeBlock(RoundUp(qsizetype(dataSize) + kDataStart), "Out of memory!");
    } catch (const EParcelError &) {
        Clear();
        return false;
    }
    std::memcpy(m_block.get() + kDataStart - qsizetype(kEntrySize) * count, body,
                size_t(qsizetype(kEntrySize) * count + dataSize));
    m_count = count;
    m_dataSize = dataSize;
    m_valuesLeft = kMaxReplyValues;
    return true;
}

// Replaces the content; on failure the parcel is left empty, not as it was. Bytes after the body
// are ignored, and a count of zero is a valid empty parcel whatever the data size says.
bool TParcel::LoadFromText(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderSize) {
        Clear();
        return false;
    }
    const qint32 count = qFromLittleEndian<qint32>(bytes.data());
    const qint32 dataSize = qFromLittleEndian<qint32>(bytes.data() + 4);
    if (count == 0) {
        Clear();
        return true;
    }
    // The ranges are tested first, so the size computed last comes from bounded numbers.
    if (count < 0 || count > kParcelMaxFields || dataSize < 0 || dataSize > kMaxFrameLength ||
        bytes.size() - kHeaderSize < qsizetype(kEntrySize) * count + dataSize) {
        Clear();
        return false;
    }
    if (!LoadBody(count, dataSize, bytes.data() + kHeaderSize)) {
        Clear();
        return false;
    }
    return true;
}

// Reads from the current position and takes no more than the header announces, so what follows
// stays in the stream. A short read counts as failure and is not waited for.
bool TParcel::LoadFromStream(QIODevice &stream)
{
    char header[kHeaderSize];
    if (stream.read(header, kHeaderSize) != kHeaderSize) {
        Clear();
        return false;
    }
    const qint32 count = qFromLittleEndian<qint32>(header);
    const qint32 dataSize = qFromLittleEndian<qint32>(header + 4);
    if (count == 0) {
        Clear();
        return true;
    }
    // Checked before the read below, which reserves memory by these two numbers.
    if (count < 0 || count > kParcelMaxFields || dataSize < 0 || dataSize > kMaxFrameLength) {
        Clear();
        return false;
    }
    const QByteArray body = stream.read(qsizetype(kEntrySize) * count + dataSize);
    if (body.size() < qsizetype(kEntrySize) * count + dataSize || !LoadBody(count, dataSize, body.constData())) {
        Clear();
        return false;
    }
    return true;
}

} // namespace senvara::middleware
