// Replies a node (or anyone on the path) may send to make the client hold more than it can: datasets of a few
// kilobytes that unpack to millions of NULL values, one after another in one reply. The images are written here
// from the layout (magic, version, field definitions, record count, a NULL flag per value), not by the client.
#include "DB/Engine/IntfDbOp.h"
#include "NodeSite.h"
#include "ResidentMemory.h"
#include "middleware/DbAccessor.h"
#include "middleware/Plugins.h"
#include "platform/data/DataSet.h"
#include "support/PeerNode.h"

#include <QDataStream>
#include <QIODevice>

using namespace senvara::middleware;
using namespace senvara::platform;
using namespace middlewaretest;

namespace {

// An image of count records of NULL values only, one field of each type given.
QByteArray NullImage(qint64 count, const QList<TFieldType> &types)
{
    QByteArray image;
    QDataStream ds(&image, QIODevice::WriteOnly);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << quint32(0x53564453) << quint32(1) << qint32(types.size());
    for (qsizetype i = 0; i < types.size(); ++i)
        ds << QStringLiteral("F%1").arg(i) << quint8(types[i]) << qint32(0);
    ds << count;
    image.append(QByteArray(count * types.size(), '\x01'));
    return image;
}

QList<TFieldType> Columns(int n, TFieldType type)
{
    return QList<TFieldType>(n, type);
}

constexpr long long kMiB = 1024 * 1024;

class HostileReplies : public NodeTest {
protected:
    std::unique_ptr<TDBAccessor> Accessor()
    {
        auto a = std::make_unique<TDBAccessor>();
        a->SetUserConnection(&connection);
        a->SetTargetNodeId(peer().options().rootNodeId);
        a->SetTargetDatabaseId(testpeer::PeerSite::databaseId());
        return a;
    }
    // Every query is answered with this image, gzipped as the node sends it.
    void AnswerQueries(const QByteArray &image)
    {
        const QByteArray zipped = testpeer::PeerGzip(image);
        peer().onTask(61, [zipped](const PeerParcel &) {
            PeerParcel r;
            r.addBool("ProcessResult", true);
            r.fields.append({"Dataset", 0x29, 1, zipped});
            return r;
        });
    }
};

} // namespace

// A query's dataset: refused before its records are stored when it says more records or values than the client
// may hold, with a reason that says so; the bound itself loads.
TEST_F(HostileReplies, ADatasetLargerThanTheClientHoldsIsRefusedBeforeItCosts)
{
    struct Case {
        const char *what;
        qint64 records;
        QList<TFieldType> types;
        bool loads;
        long long mostBytes; // what answering it may cost this process (the node in it included)
    };
    const Case cases[] = {
        // 16 KiB of gzip; read whole it took 1.25 GB
        {"16,777,216 NULL records of an Integer field", 16777216, {TFieldType::Integer}, false, 96 * kMiB},
        {"16,777,216 NULL records of a Blob field", 16777216, {TFieldType::Blob}, false, 96 * kMiB},
        {"one record more than an image holds", 1000001, {TFieldType::Integer}, false, 96 * kMiB},
        {"a million records of five fields", 1000000, Columns(5, TFieldType::Blob), false, 96 * kMiB},
        {"a page of 4,000 records too wide", 4000, Columns(1001, TFieldType::Blob), false, 96 * kMiB},
        // the dearest values at the bound: 226 MiB measured, of which half is the copy the load makes
        {"4,000,000 Blob values, the most one image holds", 1000000, Columns(4, TFieldType::Blob), true, 320 * kMiB},
    };
    auto a = Accessor();
    for (const Case &c : cases) {
        AnswerQueries(NullImage(c.records, c.types));
        TDataSet ds;
        TResidentPeak peak;
        const bool loaded = a->CreateDataSet(QStringLiteral("SELECT * FROM ANYTHING"), ds);
        const long long grew = peak.GrowthBytes();
        EXPECT_EQ(loaded, c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(ds.RecordCount(), c.records) << c.what;
        } else {
            EXPECT_EQ(a->LastErrorCode(), QStringLiteral("0206107")) << c.what;
            EXPECT_TRUE(a->LastErrorText().startsWith(QStringLiteral("数据集过大")))
                << c.what << ": " << a->LastErrorText().toStdString();
        }
        if (peak.Available()) {
            EXPECT_LT(grew, c.mostBytes) << c.what << ": " << grew / kMiB << " MiB";
        }
    }
}

// The images of one reply hold kMaxReplyValues values together: the result sets of a procedure and the datasets of
// a module's answer each load until the reply's share is spent, and the rest is refused. A new reply starts afresh.
TEST_F(HostileReplies, TheDatasetsOfOneReplyShareItsBound)
{
    const QByteArray image = NullImage(1000000, Columns(4, TFieldType::Integer)); // 4,000,000 values each
    const int fit = int(kMaxReplyValues / 4000000);
    ASSERT_EQ(kMaxReplyValues % 4000000, 0);
    const QByteArray zipped = testpeer::PeerGzip(image);
    peer().onTask(56, [zipped, fit](const PeerParcel &) {
        PeerParcel r;
        r.addBool("ProcessResult", true).addI32("DatasetCount", fit + 1);
        for (int i = 0; i <= fit; ++i)
            r.fields.append({"ResultDataset_" + QByteArray::number(i), 0x29, 1, zipped});
        return r;
    });
    node().addPlugin(QStringLiteral("Lists"), [image, fit](const PeerParcel &, PeerParcel &out, QString &) {
        for (int i = 1; i <= fit + 1; ++i)
            out.fields.append({"DataSet" + QByteArray::number(i), 0x29, 1, image});
        return true;
    });

    auto a = Accessor();
    for (int call = 0; call < 2; ++call) {
        int count = 0;
        ASSERT_TRUE(a->ExecuteProc(QStringLiteral("Lists"), nullptr, count));
        ASSERT_EQ(count, fit + 1);
        for (int i = 0; i <= fit; ++i) {
            TDataSet ds;
            EXPECT_EQ(a->LoadResultDataSet(i, ds), i < fit) << "call " << call << ", result set " << i;
            if (i == fit) {
                EXPECT_EQ(a->LastErrorCode(), QStringLiteral("0205612"));
                EXPECT_TRUE(a->LastErrorText().startsWith(QStringLiteral("数据集过大")));
            }
        }
    }

    TDllPlugin plugin;
    plugin.SetUserConnection(&connection);
    plugin.SetTargetNodeId(peer().options().rootNodeId);
    TParcel in, out;
    ASSERT_TRUE(plugin.CallPlugin(QStringLiteral("Lists"), QString(), in, out));
    for (int i = 1; i <= fit + 1; ++i) {
        TDataSet ds;
        QString tooLarge;
        const QByteArray name = "DataSet" + QByteArray::number(i);
        EXPECT_EQ(out.GetDataSet(name, ds, &tooLarge), i <= fit) << i;
        EXPECT_EQ(tooLarge.startsWith(QStringLiteral("数据集过大")), i > fit) << i;
    }
}

// A query fetched page by page holds what one reply may: a node that announces more records than that is refused
// at its first page, whatever small pages it would send.
TEST_F(HostileReplies, AQueryInPagesHoldsNoMoreThanOneReply)
{
    const int fields = 5;
    const qint64 announced = kMaxReplyValues / fields + 1; // 801 pages of 4,000
    const QByteArray page = testpeer::PeerGzip(NullImage(1, Columns(fields, TFieldType::Integer)));
    peer().onTask(70, [announced](const PeerParcel &) {
        PeerParcel r;
        return r.addBool("ProcessResult", true)
            .addI32("QueryId", 1)
            .addI32("QuerySessionId", 1)
            .addI32("AllRecords", qint32(announced));
    });
    int pages = 0;
    peer().onTask(71, [page, &pages](const PeerParcel &) {
        ++pages;
        PeerParcel r;
        r.addBool("ProcessResult", true);
        r.fields.append({"PageData", 0x29, 1, page});
        return r;
    });
    auto a = Accessor();
    TDataSet ds;
    EXPECT_FALSE(a->CreateDataSetByPages(QStringLiteral("SELECT * FROM ANYTHING"), 4000, ds));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(a->LastErrorCode(), QStringLiteral("0207107"));
    EXPECT_TRUE(a->LastErrorText().startsWith(QStringLiteral("查询结果过大"))) << a->LastErrorText().toStdString();
}

// A query the node sends in pages through the database operation: the first page makes the dataset and each later
// page's records go into every one of its columns, so a later page must have the first page's fields, and a node
// that gives no count of records has nothing to page through. Each is refused with the reason, before it costs.
TEST_F(HostileReplies, APagedQueryWhosePagesDoNotFitIsRefusedWithTheReason)
{
    struct Case {
        const char *what;
        qint32 allRecords;
        QByteArray first, later; // the images of page 1 and of every later page
        const char *reason;      // contained in the error raised
    };
    const Case cases[] = {
        // 1 MB of NULL flags (a few KB gzipped) that would take every one of the first page's 3,998 columns:
        // a million records times 3,998 values, some 36 GB
        {"a later page of one field and a million records after a first page of 3,998 fields", 4001,
         NullImage(1, Columns(3998, TFieldType::Integer)), NullImage(1000000, Columns(1, TFieldType::Integer)),
         "第 2 页的字段与第 1 页不同"},
        {"a later page of as many fields of another type", 4001, NullImage(1, Columns(3, TFieldType::Integer)),
         NullImage(1, Columns(3, TFieldType::Blob)), "第 2 页的字段与第 1 页不同"},
        {"a count of records below zero",
         -1,
         NullImage(1, Columns(3, TFieldType::Integer)),
         {},
         "The response message is invalid. (AllRecords = -1)"},
    };
    const QByteArray key = peer().options().transferKey;
    peer().onTask(61, [key](const PeerParcel &) {
        PeerParcel r;
        return r.addBool("ProcessResult", false)
            .addEnc("ErrorCode", QStringLiteral("0206104"), key)
            .addEnc("ErrorText", QStringLiteral("The result is a dataset too large to send at once."), key);
    });
    // the retry question an unreadable reply asks is answered No
    presenter->AnswerWhenText(QStringLiteral("是否重新读取"), mrNo);
    QString error;
    auto op = site->connect(&error);
    ASSERT_TRUE(op) << error.toStdString();
    for (const Case &c : cases) {
        const QByteArray first = testpeer::PeerGzip(c.first), later = testpeer::PeerGzip(c.later);
        peer().onTask(70, [&c](const PeerParcel &) {
            PeerParcel r;
            return r.addBool("ProcessResult", true)
                .addI32("QueryId", 1)
                .addI32("QuerySessionId", 1)
                .addI32("AllRecords", c.allRecords);
        });
        peer().onTask(71, [first, later](const PeerParcel &request) {
            PeerParcel r;
            r.addBool("ProcessResult", true);
            r.fields.append({"PageData", 0x29, 1, request.i32("PageNumber") == 0 ? first : later});
            return r;
        });
        const int closed = Tasks(73).size();
        QString raised;
        TResidentPeak peak;
        try {
            op->OpenQuery(QStringLiteral("SELECT * FROM ANYTHING"));
        } catch (const senvara::db::EDatabaseError &e) {
            raised = e.message();
        }
        const long long grew = peak.GrowthBytes();
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.reason))) << c.what << ": " << raised.toStdString();
        EXPECT_EQ(Tasks(73).size(), closed + 1) << c.what << ": the node's page query is closed";
        if (peak.Available()) {
            EXPECT_LT(grew, 96 * kMiB) << c.what << ": " << grew / kMiB << " MiB";
        }
    }
}

// One page through the node's paging procedure: a reply that holds no page the client can take (a result set larger
// than it holds, none at all, or a count of records below zero) is refused, and the operation says why, as for every
// other failure of the call; never an empty answer without a reason.
TEST_F(HostileReplies, APageFromTheNodesProcedureThatCannotBeTakenSaysWhy)
{
    struct Case {
        const char *what;
        qint32 allRecords;
        QList<QByteArray> sets; // the result sets after the first
        const char *reason;
    };
    const Case cases[] = {
        {"a page larger than the client holds", 1, {NullImage(1000001, Columns(1, TFieldType::Integer))}, "数据集过大"},
        {"no page at all", 1, {}, "No result dataset 1"},
        {"a count of records below zero", -1, {NullImage(1, Columns(1, TFieldType::Integer))}, "(@AllRecords = -1)"},
    };
    QString error;
    auto op = site->connect(&error);
    ASSERT_TRUE(op) << error.toStdString();
    for (const Case &c : cases) {
        QList<QByteArray> zipped;
        for (const QByteArray &set : c.sets)
            zipped << testpeer::PeerGzip(set);
        const qint32 all = c.allRecords;
        peer().onTask(56, [zipped, all](const PeerParcel &) {
            PeerParcel r;
            r.addBool("ProcessResult", true).addI32("DatasetCount", qint32(zipped.size() + 1));
            r.fields.append(
                {"Parameters", 0x29, 1, testpeer::PeerGzip(PeerParcel().addI32("@AllRecords", all).bytes())});
            r.fields.append({"ResultDataset_0", 0x29, 1, testpeer::PeerGzip(NullImage(1, {TFieldType::Integer}))});
            for (qsizetype i = 0; i < zipped.size(); ++i)
                r.fields.append({QByteArray("ResultDataset_") + QByteArray::number(i + 1), 0x29, 1, zipped[i]});
            return r;
        });
        std::unique_ptr<TDataSet> page;
        int pages = -1;
        QString raised;
        try {
            op->PagedQuery(QStringLiteral("SELECT * FROM ANYTHING"), 1, page, pages, 100);
        } catch (const senvara::db::EDatabaseError &e) {
            raised = e.message();
        }
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.reason))) << c.what << ": " << raised.toStdString();
        EXPECT_FALSE(page) << c.what;
        EXPECT_EQ(pages, 0) << c.what;
    }
}
