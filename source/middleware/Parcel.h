#pragma once
// The message of the middleware protocol: up to 128 named, typed fields in one growing memory block, with a
// byte form for streams and a framed form ("<decimal length>" CR <byte form>) for TCP.
//
// Byte form (integers little-endian):
//   Count int32 | DataSize int32 | Count directory entries of 40 bytes, the last added first |
//   the data area: the values in order of addition, back to back.
// Directory entry: the name (its first 29 bytes, padded with blanks to 30) | attribute byte | type byte |
//   offset of the value in the data area int32 | length int32.
// In the block the directory grows downward below the data area and 32 bytes of headroom stay in front, so a
// parcel frames itself in place and is written to a socket without a copy.
//
// Loading a byte form from a peer checks everything before it is used: Count 0..128, DataSize 0..the frame
// limit, every value inside the data area and back to back in order of addition (the only layout a writer
// produces), fixed-size values of their exact size. Anything else leaves the parcel empty and returns false.
#include "middleware/DataSetImage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

class TFieldCipher;

inline constexpr int kParcelMaxFields = 128;
// The largest byte form a frame may carry.
inline constexpr int kMaxFrameLength = 33554432;

enum class TParcelType : uint8_t {
    Integer = 6,      // 32-bit signed, 4 bytes
    Int64 = 7,        // 64-bit signed, 8 bytes
    Boolean = 11,     // 1 byte, 0 or 1
    RawString = 0x20, // bytes unchanged; an encrypted field's Base64 text
    String = 0x22,    // code-paged text envelope
    Binary = 0x29,    // a stream's content, a dataset's binary image
};

// "Out of memory!", "Reallocate memory block failed!", "Too many fields in a parcel!".
class EParcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TParcel {
public:
    // Every field this system writes carries attribute 1; a stored-procedure parameter to be returned 3.
    static constexpr uint8_t kAttr = 1;

    TParcel();
    ~TParcel();
    TParcel(const TParcel &) = delete;
    TParcel &operator=(const TParcel &) = delete;

    // The Blowfish key of encrypted fields: taken when 1 to 56 bytes long and different from the current one.
    // A new parcel has no key: an encrypted field needs SetKey first. The cipher is keyed once, on the first
    // encrypted put or get; a later SetKey does not reach it.
    void SetKey(const QByteArray &key);
    // A key given as text: its bytes as KeyBytes gives them.
    void SetKey(const QString &key);
    // The bytes of a key given as text, as every peer keys its cipher with them: the text's GBK form.
    static QByteArray KeyBytes(const QString &key);
    const QByteArray &Key() const { return m_key; }

    void Clear();
    int Count() const { return m_count; }
    int DataSize() const { return m_dataSize; }
    // Bytes held by the block: a whole number of 8192-byte units, 0 while the parcel is empty.
    qsizetype BlockSize() const { return m_blockSize; }

    // The index of a field (in order of addition), or -1. The stored name, trimmed, is compared with name
    // without regard to ASCII case; name itself is not trimmed.
    int IndexOf(QByteArrayView name) const;
    bool FieldExists(QByteArrayView name) const { return IndexOf(name) >= 0; }
    // The stored name (trimmed), type and attribute of field i (0 <= i < Count()).
    QByteArray FieldName(int i) const;
    uint8_t FieldType(int i) const;
    uint8_t FieldAttr(int i) const;

    // Puts add a field, or overwrite one of the same name and type (keeping its attribute); a field of that
    // name with another type stays unchanged. A 129th field throws EParcelError.
    void PutInteger(QByteArrayView name, qint32 value, uint8_t attr = kAttr);
    void PutInt64(QByteArrayView name, qint64 value, uint8_t attr = kAttr);
    void PutBoolean(QByteArrayView name, bool value, uint8_t attr = kAttr);
    void PutRawString(QByteArrayView name, QByteArrayView value, uint8_t attr = kAttr);
    void PutString(QByteArrayView name, const QString &value, uint8_t attr = kAttr);
    // The text (as GBK bytes) enciphered to its Base64 text, stored as a raw string with attribute 1. The empty
    // text, or a value the cipher refuses, stores the empty value. Without a key: EKeyError.
    void PutEncryptedString(QByteArrayView name, const QString &value);
    // False when the name exists with another type.
    bool PutBinary(QByteArrayView name, QByteArrayView value, uint8_t attr = kAttr);
    // The whole content of stream from position 0 (the stream is left at 0); none or an empty one gives an
    // empty value.
    bool PutStream(QByteArrayView name, QIODevice *stream, uint8_t attr = kAttr);
    // The dataset's binary image.
    bool PutDataSet(QByteArrayView name, const platform::TDataSet &dataSet, uint8_t attr = kAttr);

    // Getters of a missing field give 0, false or empty. The fixed-size getters read the value's bytes
    // whatever its type, and never more bytes than the value has (a shorter value is zero-extended).
    qint32 GetInteger(QByteArrayView name) const;
    qint64 GetInt64(QByteArrayView name) const;
    bool GetBoolean(QByteArrayView name) const;
    QByteArray GetRawString(QByteArrayView name) const;
    QByteArray GetBinary(QByteArrayView name) const { return GetRawString(name); }
    // The text of the envelope; empty when the envelope is invalid.
    QString GetString(QByteArrayView name) const;
    // The deciphered text; empty when the value is empty or cannot be deciphered. Without a key: EKeyError.
    QString GetEncryptedString(QByteArrayView name);
    // The stream (a buffer or a file) is emptied, then receives the value's bytes and is rewound; a missing
    // field leaves it empty. False only when the stream could not be emptied or written.
    bool GetStream(QByteArrayView name, QIODevice &stream) const;
    // The dataset, closed first, receives the image; false for a missing or empty value (dataset untouched)
    // or an image it cannot read. The images of one parcel (one reply) hold kMaxReplyValues values together
    // (DataSetImage.h); an image beyond that, or beyond what one image may hold, is refused and tooLarge says so.
    bool GetDataSet(QByteArrayView name, platform::TDataSet &dataSet, QString *tooLarge = nullptr) const;

    // The byte form.
    QByteArray SaveToBytes() const;
    // Empties the stream (a buffer or a file) and writes the byte form; false only when the stream could not
    // be emptied or written.
    bool SaveToStream(QIODevice &stream) const;
    // Reads a byte form from the stream's position (which ends after it).
    bool LoadFromStream(QIODevice &stream);
    // Reads a byte form; bytes after it are ignored.
    bool LoadFromText(QByteArrayView bytes);
    // The framed form as a new byte string.
    QByteArray SaveToFramedText() const;
    // Builds the framed form inside the block and returns its first byte; FramedLength() bytes follow.
    const char *FrameInPlace();
    qsizetype FramedLength() const { return m_framedLength; }

private:
    enum class TPutResult { Added, Replaced, OtherType };
    TPutResult Put(QByteArrayView name, TParcelType type, uint8_t attr, const char *value, qsizetype length);
    template <typename T>
    T GetFixed(QByteArrayView name) const;
    char *Entry(int i) const;
    char *Data() const;
    qint32 EntryOffset(int i) const;
    qint32 EntryLength(int i) const;
    void SizeBlock(qsizetype bytes, const char *failure);
    TFieldCipher &Cipher();
    bool LoadBody(int count, int dataSize, const char *body);

    struct FreeBlock {
        void operator()(char *p) const;
    };
    std::unique_ptr<char, FreeBlock> m_block;
    qsizetype m_blockSize = 0;
    int m_count = 0;
    int m_dataSize = 0;
    QByteArray m_key;
    std::unique_ptr<TFieldCipher> m_cipher;
    qsizetype m_framedLength = 0;
    // What the images read from this parcel leave of kMaxReplyValues (reset by a load and by Clear).
    mutable qint64 m_valuesLeft = kMaxReplyValues;
};

} // namespace senvara::middleware
