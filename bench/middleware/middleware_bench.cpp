// A task's payload through the middleware client and back, beside the compression library alone.
//
// Ours, per iteration: a dataset image of 20,000 material rows compressed with the connection's mode, put in a
// task parcel with an enciphered header and SQL text and a code-paged text, framed; then the frame reassembled,
// the parcel loaded, the texts deciphered and decoded, the payload decompressed and checked.
// Raw: the same image compressed and decompressed by the library's own calls (zlib deflate/inflate, LZO1X-1).
// Throughput (MB/s of the image, processor time of this thread) and the ratio ours / raw are reported.
//   build/bench/middleware/bench_middleware --benchmark_counters_tabular=true
#include "middleware/Compression.h"
#include "middleware/FrameReader.h"
#include "middleware/Parcel.h"
#include "platform/data/DataSet.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QBuffer>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <vector>
#include <zlib.h>

using namespace senvara::middleware;
using senvara::platform::TDataSet;
using senvara::platform::TFieldType;

namespace {

const QByteArray kKey = "bench-transfer-key-22c";

QByteArray MaterialImage()
{
    TDataSet ds;
    ds.AddField(QStringLiteral("ID"), TFieldType::Integer);
    ds.AddField(QStringLiteral("编号"), TFieldType::String, 20);
    ds.AddField(QStringLiteral("名称"), TFieldType::String, 40);
    ds.AddField(QStringLiteral("规格"), TFieldType::String, 40);
    ds.AddField(QStringLiteral("数量"), TFieldType::Float);
    ds.AddField(QStringLiteral("单价"), TFieldType::Float);
    ds.AddField(QStringLiteral("日期"), TFieldType::DateTime);
    ds.CreateDataSet();
    const QDateTime day(QDate(2026, 3, 1), QTime(8, 0));
    for (int i = 0, rows = benchsupport::Sized(20000, 200); i < rows; ++i)
        ds.AppendRecord({i + 1, QStringLiteral("M%1").arg(100000 + i), QStringLiteral("螺纹钢 HRB400"),
                         QStringLiteral("Φ%1 × %2 m").arg(6 + i % 30).arg(9 + i % 4), (i % 97) * 1.5,
                         3800.0 + (i % 13) * 12.5, day.addSecs(qint64(i) * 600)});
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    ds.SaveToStream(out);
    return image;
}

const QByteArray &Image()
{
    static const QByteArray image = MaterialImage();
    return image;
}

const QString kSql =
    QStringLiteral("select m.ID, m.编号, m.名称, m.规格, s.数量, s.单价 from 材料 m join 库存 s on s.材料 = m.ID "
                   "where s.仓库 = :depot and m.类别 like :kind order by m.编号")
        .repeated(12);

// Sender and receiver of one task; the payload size that came back.
qsizetype RoundTrip(const QString &mode)
{
    QByteArray packed;
    if (!CompressByMode(mode, Image(), packed))
        return -1;
    TParcel request;
    request.SetKey(kKey);
    request.PutEncryptedString("SystemFlag", QStringLiteral("Task_Request"));
    request.PutEncryptedString("RequestUserId", QStringLiteral("clerk@user#root"));
    request.PutInt64("SessionId", 9001);
    request.PutInteger("TaskId", 62);
    request.PutEncryptedString("DatabaseId", QStringLiteral("ResourceDB"));
    request.PutEncryptedString("SQLCommand", kSql);
    request.PutString("TableName", QStringLiteral("库存"));
    request.PutBinary("Dataset", packed);
    const char *frame = request.FrameInPlace();

    TFrameReader reader = TFrameReader::ForTasks();
    reader.Append(frame, request.FramedLength());
    QByteArray bytes;
    if (reader.Next(bytes) != TFrameReader::TResult::Frame)
        return -1;
    TParcel received;
    received.SetKey(kKey);
    QByteArray data;
    if (!received.LoadFromText(bytes) || received.GetEncryptedString("SQLCommand") != kSql ||
        received.GetString("TableName").isEmpty() || !DecompressByMode(mode, received.GetBinary("Dataset"), data))
        return -1;
    return data.size();
}

// The compression library alone on the same image.
qsizetype LibraryAlone(bool lzo)
{
    const QByteArray &in = Image();
    std::vector<unsigned char> packed(size_t(in.size() + in.size() / 8 + 1024));
    std::vector<unsigned char> out(size_t(in.size()));
    const auto *src = reinterpret_cast<const unsigned char *>(in.constData());
    if (lzo) {
        static std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
        lzo_uint packedLen = packed.size(), outLen = out.size();
        lzo1x_1_compress(src, lzo_uint(in.size()), packed.data(), &packedLen, work.data());
        lzo1x_decompress_safe(packed.data(), packedLen, out.data(), &outLen, nullptr);
        return qsizetype(outLen);
    }
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<unsigned char *>(src);
    z.avail_in = uInt(in.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    const uLong packedLen = z.total_out;
    deflateEnd(&z);
    z_stream u{};
    inflateInit2(&u, -MAX_WBITS);
    u.next_in = packed.data();
    u.avail_in = uInt(packedLen);
    u.next_out = out.data();
    u.avail_out = uInt(out.size());
    inflate(&u, Z_FINISH);
    const uLong outLen = u.total_out;
    inflateEnd(&u);
    return qsizetype(outLen);
}

void BM_TaskPayloadRoundTrip(benchmark::State &state)
{
    const bool lzo = state.range(0) == 1;
    const QString mode = lzo ? QStringLiteral("LZO") : QStringLiteral("GZIP");
    lzo_init();
    Image(); // made once, outside the measured work
    benchsupport::TSideBySide side;
    for (auto _ : state) {
        qsizetype ours = 0, raw = 0;
        side.Run([&] { ours = RoundTrip(mode); }, [&] { raw = LibraryAlone(lzo); });
        if (ours != Image().size() || raw != Image().size()) {
            state.SkipWithError("the payload did not come back whole");
            break;
        }
    }
    side.Report(state);
    // Throughput of our whole round trip, from the processor time it took.
    const double oursCpuSeconds = state.counters["ours_cpu_ms"] / 1000.0;
    state.counters["image_mb"] = double(Image().size()) / 1e6;
    state.counters["ours_mb_s"] = oursCpuSeconds > 0 ? double(Image().size()) / 1e6 / oursCpuSeconds : 0;
    state.SetLabel(lzo ? "LZO" : "GZIP");
}
BENCHMARK(BM_TaskPayloadRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunBenchmarks(&argc, argv);
}
