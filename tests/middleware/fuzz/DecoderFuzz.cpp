// Feeds the decoders of what a node server sends with generated and mutated inputs: the parcel loader (and
// every getter, the dataset image reader among them, and a rewrite of what it loaded), the frame readers of
// both channels, the text envelope, both payload decompressors, the field cipher, the dataset image reader
// and the node and balance lists. Built with the sanitizers: an out-of-bounds access, undefined behaviour or a
// leak ends the run with an error. A parcel that loads must save back to the very bytes it was read from; a
// dataset image that loads must save and load again. What unpacks from a payload is read as a dataset image too,
// as the accessor reads it. No input may cost more than kMostBytes of resident memory: among the inputs are
// payloads of a few kilobytes that unpack to millions of NULL values, fed whole and mutated.
//
// Usage: fuzz_middleware_decoders [inputs] [seed]
#include "../ResidentMemory.h"
#include "middleware/Compression.h"
#include "middleware/DataSetImage.h"
#include "middleware/FieldCipher.h"
#include "middleware/FrameReader.h"
#include "middleware/NodeLists.h"
#include "middleware/Parcel.h"
#include "middleware/TextEnvelope.h"
#include "platform/core/AnsiText.h"
#include "platform/data/DataSet.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace senvara::middleware;
using senvara::platform::TDataSet;
using senvara::platform::TFieldType;

namespace {

const QByteArray kKey = "fuzzing-transfer-key22";
// What one input may cost: an image at the bounds of what a reply may hold, read and read again, with the
// sanitizers' own share.
constexpr long long kMostBytes = 192LL * 1024 * 1024;

// A dataset image with a field of every kind, some values missing.
QByteArray DataSetImage()
{
    TDataSet ds;
    ds.AddField(QStringLiteral("名称"), TFieldType::String, 20);
    ds.AddField(QStringLiteral("说明"), TFieldType::Memo);
    ds.AddField(QStringLiteral("编号"), TFieldType::Integer);
    ds.AddField(QStringLiteral("序号"), TFieldType::LargeInt);
    ds.AddField(QStringLiteral("数量"), TFieldType::Float);
    ds.AddField(QStringLiteral("金额"), TFieldType::Currency);
    ds.AddField(QStringLiteral("审核"), TFieldType::Boolean);
    ds.AddField(QStringLiteral("日期"), TFieldType::DateTime);
    ds.AddField(QStringLiteral("附件"), TFieldType::Blob);
    ds.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.SetValue(QStringLiteral("名称"), QStringLiteral("水泥%1").arg(i));
        if (i != 1) {
            ds.SetValue(QStringLiteral("说明"), QStringLiteral("袋装"));
            ds.SetValue(QStringLiteral("附件"), QByteArray(5 + i, char(i)));
        }
        ds.SetValue(QStringLiteral("编号"), i + 1);
        ds.SetValue(QStringLiteral("序号"), qlonglong(1) << (20 + i));
        ds.SetValue(QStringLiteral("数量"), 12.5 * i);
        ds.SetValue(QStringLiteral("金额"), 3.25);
        ds.SetValue(QStringLiteral("审核"), i == 2);
        ds.SetValue(QStringLiteral("日期"), QDateTime(QDate(2024, 5, 1 + i), QTime(8, 30)));
        ds.Post();
    }
    return DataSetToDataPacket(ds);
}

// A dataset image of count records of NULL values in fields Integer fields, as the client writes it.
QByteArray NullImage(qint64 count, int fields)
{
    TDataSet ds;
    for (int i = 0; i < fields; ++i)
        ds.AddField(QStringLiteral("F%1").arg(i), TFieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.Post();
    QByteArray image = DataSetToDataPacket(ds); // one record: its count, then its flags, at the end
    const qsizetype countAt = image.size() - 8 - fields;
    image.truncate(countAt);
    QDataStream out(&image, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    out << count;
    image.append(QByteArray(count * fields, '\x01'));
    return image;
}

// Payloads that unpack to far more than they are: a query's answer of 16,777,216 NULL records, and one of as many
// values in 16 fields, in both compressions.
std::vector<QByteArray> Bombs()
{
    std::vector<QByteArray> bombs;
    for (const QByteArray &image : {NullImage(16777216, 1), NullImage(1048576, 16)}) {
        QByteArray packed;
        GzipCompress(image, packed);
        bombs.push_back(packed);
        LzoCompressStream(image, packed);
        bombs.push_back(packed);
    }
    return bombs;
}

std::vector<QByteArray> Corpus()
{
    std::vector<QByteArray> corpus;
    TParcel p;
    p.SetKey(kKey);
    corpus.push_back(p.SaveToBytes());
    p.PutInteger("RequestId", 9999);
    corpus.push_back(p.SaveToBytes());
    p.PutEncryptedString("SystemFlag", QStringLiteral("Message_Request"));
    p.PutInt64("SessionId", 0x123456789ALL);
    p.PutBoolean("ProcessResult", true);
    p.PutString("SQLCommand", QStringLiteral("select * from 材料 where 编号 = :no"));
    p.PutRawString("NodeList", "a#root\tA\t1\t127.0.0.1\t5882\t5881\r");
    p.PutBinary("Dataset", QByteArray(300, 'x'));
    p.PutRawString("Empty", {});
    corpus.push_back(p.SaveToBytes());
    corpus.push_back(p.SaveToFramedText() + p.SaveToFramedText());
    corpus.push_back(EncodeCodePagedText(QStringLiteral("中文 text")));
    corpus.push_back(EncodeCodePagedBytes(QByteArray(70000, 'b')).left(300));
    QByteArray packed;
    LzoCompressStream(QByteArray(QByteArray(5000, 'a') + "tail of the data"), packed);
    corpus.push_back(packed);
    GzipCompress(QByteArray("hello hello hello hello"), packed);
    corpus.push_back(packed);
    TFieldCipher cipher;
    cipher.SetKey(kKey);
    corpus.push_back(cipher.EncryptString("Addressing_Request"));
    const QByteArray image = DataSetImage();
    corpus.push_back(image);
    TParcel reply;
    reply.PutBoolean("ProcessResult", true);
    reply.PutBinary("DataSet", image);
    corpus.push_back(reply.SaveToBytes());
    corpus.push_back(senvara::platform::ToGbk(QStringLiteral("a#root\t一号库\t1\t127.0.0.1\t5882\t5881\r\n"
                                                             "b#root\tB\t2\thost.b\t6882\t6881\r80\t81\r")));
    corpus.push_back(
        QByteArray("n1#root\t10.0.0.5\t7\t5891\t0\t0\t3.5\tA\rn2#root\t10.0.0.6\t8\t5991\t0\t0\t1.25\tB\r"));
    return corpus;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : m_rng(seed) {}

    int Below(int n) { return int(m_rng() % unsigned(std::max(1, n))); }

    QByteArray Mutate(QByteArray b)
    {
        static const qint32 interesting[] = {-1,    0,     1,        7,        8,          40,
                                             127,   128,   129,      4096,     5152,       8192,
                                             65535, 65536, 33554432, 33554433, 0x7FFFFFFF, qint32(0x80000000)};
        const int rounds = 1 + Below(4);
        for (int r = 0; r < rounds; ++r) {
            switch (Below(7)) {
            case 0:
                if (!b.isEmpty())
                    b[Below(int(b.size()))] ^= char(1 << Below(8));
                break;
            case 1:
                if (!b.isEmpty())
                    b[Below(int(b.size()))] = char(m_rng());
                break;
            case 2: b.truncate(Below(int(b.size()) + 1)); break;
            case 3: b.insert(Below(int(b.size()) + 1), QByteArray(1 + Below(16), char(m_rng()))); break;
            case 4:
                if (b.size() >= 4) {
                    const int at = Below(int(b.size()) - 3) & ~3;
                    const qint32 v = interesting[Below(int(std::size(interesting)))];
                    std::memcpy(b.data() + at, &v, 4);
                }
                break;
            case 5:
                if (b.size() >= 8) { // the header of a byte form: Count and DataSize
                    const qint32 v = interesting[Below(int(std::size(interesting)))];
                    std::memcpy(b.data() + 4 * Below(2), &v, 4);
                }
                break;
            case 6: {
                QByteArray random(Below(64), Qt::Uninitialized);
                for (char &c : random)
                    c = char(m_rng());
                b += random;
                break;
            }
            }
        }
        return b;
    }

private:
    std::mt19937 m_rng;
};

void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void FeedDataSet(const QByteArray &image)
{
    TDataSet ds;
    if (!StreamToDataSet(image, ds))
        return;
    TDataSet again;
    if (!StreamToDataSet(DataSetToDataPacket(ds), again) || again.RecordCount() != ds.RecordCount())
        Fail("a dataset image that loaded does not save and load again");
}

// What a payload unpacks to, read as the accessor reads a dataset.
void FeedPayload(const QByteArray &input)
{
    QByteArray out;
    if (LzoDecompressStream(input, out))
        FeedDataSet(out);
    if (GzipDecompress(input, out))
        FeedDataSet(out);
}

void FeedLists(const QByteArray &input)
{
    const QString text = senvara::platform::FromGbk(input);
    (void)ParseNodeList(text, text, 0);
    (void)ParseNodeList(text.left(text.size() / 2), text.mid(text.size() / 2), 0);
    (void)ParseBalanceList(text);
}

void FeedParcel(const QByteArray &input)
{
    TParcel p;
    p.SetKey(kKey);
    if (!p.LoadFromText(input))
        return;
    const QByteArray again = p.SaveToBytes();
    if (p.Count() > 0 && !input.startsWith(again)) // Count 0 loads as empty whatever DataSize says
        Fail("a loaded parcel saves to other bytes");
    for (int i = 0; i < p.Count(); ++i) {
        const QByteArray name = p.FieldName(i);
        (void)p.GetInteger(name);
        (void)p.GetInt64(name);
        (void)p.GetBoolean(name);
        (void)p.GetRawString(name);
        (void)p.GetString(name);
        (void)p.GetEncryptedString(name);
        TDataSet ds;
        (void)p.GetDataSet(name, ds);
    }
    // Rewriting what came in must keep the parcel whole.
    if (p.Count() > 0) {
        const QByteArray first = p.FieldName(0);
        p.PutRawString(first, QByteArray(int(p.GetRawString(first).size()) + 17, 'r'));
        p.PutBinary(first, {});
        p.PutInteger(first, 1);
    }
    TParcel back;
    if (!back.LoadFromText(p.SaveToBytes()) || back.Count() != p.Count())
        Fail("a rewritten parcel does not load back");
    const QByteArray framed = p.SaveToFramedText();
    const char *inPlace = p.FrameInPlace();
    if (QByteArray(inPlace, p.FramedLength()) != framed)
        Fail("framing in place differs from the framed text");
}

void FeedFrames(const QByteArray &input, Mutator &m)
{
    for (TFrameReader reader : {TFrameReader::ForTasks(), TFrameReader::ForMessages()}) {
        qsizetype at = 0;
        QByteArray frame;
        while (at < input.size()) {
            const qsizetype n = std::min<qsizetype>(1 + m.Below(64), input.size() - at);
            reader.Append(input.constData() + at, n);
            at += n;
            while (reader.Next(frame) == TFrameReader::TResult::Frame)
                FeedParcel(frame);
        }
    }
}

// Ends the run when the input just fed cost more than kMostBytes.
void CheckCost(const middlewaretest::TResidentPeak &peak, const QByteArray &input)
{
    const long long grew = peak.GrowthBytes();
    if (!peak.Available() || grew <= kMostBytes)
        return;
    std::fprintf(stderr, "fuzz: an input of %lld bytes cost %lld MiB of resident memory\n", (long long)input.size(),
                 grew / (1024 * 1024));
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    const long inputs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 20261216u;
    const std::vector<QByteArray> corpus = Corpus();
    Mutator m(seed);
    TFieldCipher cipher;
    cipher.SetKey(kKey);
    middlewaretest::TResidentPeak peak;
    // the payloads that unpack far: each whole, then mutated (their unpacking is too slow to be among every input)
    const std::vector<QByteArray> bombs = Bombs();
    for (long i = 0; i < long(bombs.size()) * 50; ++i) {
        const QByteArray &bomb = bombs[size_t(i % long(bombs.size()))];
        const QByteArray input = i < long(bombs.size()) ? bomb : m.Mutate(bomb);
        peak.Restart();
        FeedPayload(input);
        CheckCost(peak, input);
    }
    long loaded = 0;
    for (long i = 0; i < inputs; ++i) {
        const QByteArray input = m.Mutate(corpus[size_t(m.Below(int(corpus.size())))]);
        peak.Restart();
        TParcel probe;
        loaded += probe.LoadFromText(input) ? 1 : 0;
        FeedParcel(input);
        FeedFrames(QByteArray::number(input.size() + m.Below(3) - 1) + '\r' + input, m);
        FeedFrames(input, m);
        (void)DecodeCodePagedBytes(input);
        FeedDataSet(input);
        FeedLists(input);
        FeedPayload(input);
        try {
            (void)cipher.DecryptString(input);
        } catch (const ECipherError &) {}
        CheckCost(peak, input);
    }
    std::printf("%ld inputs, %ld loaded as parcels\n", inputs, loaded);
    return 0;
}
