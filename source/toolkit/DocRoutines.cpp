/*
 * Collects the small services that document forms lean on: dates and stamps, date text, log rows,
 * approval history, machine and process look-ups, material checks and value comparison. Dates run
 * through ServerDate, which asks the database first and falls back to LocalNow, and LocalNow in
 * turn reads the replaceable clock kept in ClockHook. Both log writers end in InsertSysLogRow,
 * which has EnsureSysLogTable prepare the table before each try. Look-ups over identifier lists go
 * through ForIdChunks, so QueryIds and ExecIds may run several statements for one call. Failures
 * are treated differently: QueryIds and ExecIds throw, while the history and material-kind readers
 * turn a database error into an empty result.
 */
#include "toolkit/DocRoutines.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SysLogTable.h"
#include "util/PathUtils.h"
#include "util/Pinyin.h"
#include "util/SqlErrorLog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>
#include <iconv.h>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::toolkit {

namespace {

// The static lives inside the function so that it exists at the first call, whatever the order in
// which other statics are built. It is returned by reference because SetDocRoutinesClock assigns
// through it.
std::function<QDateTime()> &ClockHook()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Rebuilds the time from hour, minute and second to drop the milliseconds: 10:00:05.730 becomes
// 10:00:05.000. NextChangeStamp relies on this, since the milliseconds it adds are then free to
// tell saves within one second apart.
QDateTime LocalNow()
{
    const QDateTime now = ClockHook() ? ClockHook()() : QDateTime::currentDateTime();
    const QTime t = now.time();
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

// A text from the server that does not parse as yyyy-MM-dd is treated like a missing connection:
// the local date is used, so callers get a date in either case.
QDate ServerDate(TIntfDbOp *dbOp)
{
    if (dbOp) {
        const QDate d = QDate::fromString(dbOp->GetServerDateText(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    }
    return LocalNow().date();
}

// Text for the error log only. The statement is logged with its question marks, and the values
// follow in the order in which they are bound.
QString ParamsText(const QVariantList &params)
{
    QStringList parts;
    for (const QVariant &v : params)
        parts << v.toString();
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// One audit row; a failure is followed by one repair of the table and one more try. A statement that failed
// inside an open transaction has spoiled it: no repair there, the caller's commit reports the failure.
bool InsertSysLogRow(TIntfDbOp *dbOp, const char *operation, const QString &docNo, const QString &opType,
                     const QString &content, const QString &user)
{
    // Without a database operation there is nothing to write to and nothing is logged; the caller
    // only sees false.
    if (!dbOp)
        return false;
    static const QString sql =
        QStringLiteral("INSERT INTO TBSYSLOG(ID,DOCNO,OPTYPE,OPCONTENT,OPUSER,OPDATE) VALUES(?,?,?,?,?,?)");
    // The values are built once, ahead of the loop, so a second try carries the same identifier
    // and the same time as the first.
    const QVariantList params = {NewObjectID(), docNo, opType, content, user, TIntfDbOp::DateTimeParam(LocalNow())};
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // Clearing the mark makes EnsureSysLogTable go through the schema again; with the mark
            // still set it would return at once and the second try would meet the same table.
            if (attempt > 0)
                dbOp->SetSchemaChecked(kSysLogTable, false);
            EnsureSysLogTable(*dbOp);
            if (dbOp->ExecSQL(sql, params))
                return true;
            // ExecSQL returning false is handled like an exception: the text is kept for the log
            // and the loop goes on to the transaction test below.
            error = QStringLiteral("数据库未连接");
        } catch (const EDatabaseError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Leaves after the first failure when a transaction is open; otherwise the loop goes round
        // once more, and after the second failure it ends by its own count.
        if (dbOp->InTransaction())
            break;
    }
    LogSqlError(QString::fromLatin1(operation), QStringLiteral("日志未写入：") + error,
                sql + QLatin1Char(' ') + ParamsText(params));
    return false;
}

// Text of a stored string: UTF-8 as the program writes it; GBK bytes of older data are read as GBK.
QString StreamTextToString(const QByteArray &bytes)
{
    // Stateless makes the decoder report a sequence cut off at the end of the bytes as an error
    // instead of holding it back for a next call. Without it, a GBK text whose last byte looks
    // like the start of a UTF-8 character could pass as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to a QString is what runs the decoding, so it has to come before hasError()
    // is asked. The result is also the fallback for the failures below: readable parts survive and
    // bad bytes show as replacement characters.
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return s;
    // A two-byte GBK character needs at most three bytes in UTF-8 and an ASCII byte needs one, so
    // twice the input is enough. For 10 bytes holding 5 characters the result takes up to 15 bytes
    // and the buffer has 24.
    QByteArray out(bytes.size() * 2 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    char *outp = out.data();
    size_t inLeft = size_t(bytes.size()), outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
    // Closed before the result is tested, so the descriptor is released on the failure path too.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return s;
    // iconv lowers outLeft by what it wrote; cutting that remainder off removes the uninitialised
    // tail of the buffer.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

} // namespace

namespace {

// The identifiers in pieces small enough for every backend's number of bound values: the marks "?,?,..." and
// the values of each piece.
void ForIdChunks(const QStringList &ids, const std::function<void(const QString &marks, QVariantList &values)> &fn)
{
    // With 950 identifiers fn runs three times, for 400, 400 and 150 values; with none it does not
    // run at all, so an empty "IN ()" is not produced. The values are handed over as a changeable
    // list so that a caller can append the parameters of its tail.
    constexpr int kChunk = 400;
    for (int from = 0; from < ids.size(); from += kChunk) {
        const QStringList part = ids.mid(from, kChunk);
        QStringList marks;
        QVariantList values;
        for (const QString &id : part) {
            marks << QStringLiteral("?");
            values << id;
        }
        fn(marks.join(QLatin1Char(',')), values);
    }
}

} // namespace

// dbOp must not be null once ids has entries. Results come chunk after chunk, so an ORDER BY in
// tail sorts only within a chunk, and an identifier given twice can be reported twice when its
// copies fall into different chunks.
QStringList QueryIds(TIntfDbOp *dbOp, const QString &head, const QStringList &ids, const QString &tail,
                     const QVariantList &tailParams, const QString &resultField)
{
    QStringList out;
    ForIdChunks(ids, [&](const QString &marks, QVariantList &params) {
        // The tail's marks stand after the identifier list in the statement, so their values have
        // to follow the identifiers in the parameter list.
        params += tailParams;
        std::unique_ptr<TDataSet> ds = dbOp->OpenQuery(head + marks + tail, params);
        if (!ds)
            throw EDatabaseError(QStringLiteral("数据库未连接"));
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(resultField).AsString();
    });
    return out;
}

// Each chunk is a statement of its own: when a later one throws, the earlier ones have already
// run. A caller that needs all or nothing puts the call inside a transaction.
int ExecIds(TIntfDbOp *dbOp, const QString &head, const QStringList &ids, const QString &tail)
{
    int rows = 0;
    ForIdChunks(ids, [&](const QString &marks, QVariantList &params) {
        const int changed = dbOp->ExecSQLRows(head + marks + tail, params);
        // A negative count signals a statement that did not run; it is turned into an exception
        // before it could reduce the sum.
        if (changed < 0)
            throw EDatabaseError(QStringLiteral("数据库未连接"));
        rows += changed;
    });
    return rows;
}

// ---------------------------------------------------------------------------------------------------------
// server date

QString GetServerDateStamp(TIntfDbOp *dbOp)
{
    return ServerDate(dbOp).toString(QStringLiteral("yyyyMMdd"));
}

QDateTime GetServerDate(TIntfDbOp *dbOp)
{
    return QDateTime(ServerDate(dbOp), QTime(0, 0));
}

// The server supplies only the day; the time of day comes from the local clock. Passing false
// gives midnight of that same day.
QDateTime GetServerDateTime(TIntfDbOp *dbOp, bool withTime)
{
    const QDateTime now = LocalNow();
    const QDate day = dbOp ? ServerDate(dbOp) : now.date();
    return QDateTime(day, withTime ? now.time() : QTime(0, 0));
}

void SetDocRoutinesClock(std::function<QDateTime()> clock)
{
    ClockHook() = std::move(clock);
}

// Writing the milliseconds out even when they are zero gives equal moments equal texts: a stamp
// read without a fraction ends in ".000". A value that yields no valid date gives an empty text.
QString ChangeStampText(const QVariant &stamp)
{
    const QDateTime t = platform::TSqlDialect::DateTimeFromValue(stamp);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

// With 10:00:05.000 stored and the clock still at 10:00:05, the new stamp is 10:00:05.001, and
// another save in that second gets .002. The result is later than a valid stored stamp even when
// the clock has been set back, which is what lets a stale copy be recognised.
QDateTime NextChangeStamp(TIntfDbOp *dbOp, const QVariant &stored)
{
    QDateTime next = GetServerDateTime(dbOp, true);
    const QDateTime last = platform::TSqlDialect::DateTimeFromValue(stored);
    if (last.isValid() && next <= last)
        next = last.addMSecs(1);
    return next;
}

// ---------------------------------------------------------------------------------------------------------
// formats

namespace {
// The defaults are in the members themselves, so the formats are usable before SetDateTimeLocale
// has run; that call puts them back to the same values.
struct TProgramFormats {
    QString shortDate = QStringLiteral("yyyy-MM-dd");
    QString longTime = QStringLiteral("H:mm:ss");
};
TProgramFormats &Formats()
{
    static TProgramFormats f;
    return f;
}
} // namespace

void SetDateTimeLocale()
{
    // Only the program's own formats: the system's settings are left as the user made them.
    Formats() = TProgramFormats{};
}

QString ShortDateFormat()
{
    return Formats().shortDate;
}
QString LongTimeFormat()
{
    return Formats().longTime;
}

// Midnight cannot be told from "no time given": both appear as the bare date, and TextToDateTime
// reads that back as midnight. Milliseconds are not written.
QString DateTimeToText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    QString s = value.date().toString(ShortDateFormat());
    if (value.time() != QTime(0, 0))
        s += QLatin1Char(' ') + value.time().toString(LongTimeFormat());
    return s;
}

// Reduces the accepted spellings to one form before parsing: "2024/5/6T9:05:30.123" becomes the
// parts "2024-5-6" and "9:05:30.123". More than two parts, such as a trailing AM or PM, make the
// result invalid.
QDateTime TextToDateTime(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return {};
    const QDate d = QDate::fromString(parts[0], QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        return {};
    if (parts.size() == 1)
        return QDateTime(d, QTime(0, 0));
    QString timePart = parts[1];
    // The fraction of a second is cut off because neither time format below accepts one; it is
    // lost, not rounded.
    const int dot = timePart.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        timePart.truncate(dot);
    QTime tm = QTime::fromString(timePart, QStringLiteral("H:m:s"));
    if (!tm.isValid())
        tm = QTime::fromString(timePart, QStringLiteral("H:m"));
    // A time that cannot be read makes the whole value invalid, so a bad time is not mistaken for
    // midnight.
    return tm.isValid() ? QDateTime(d, tm) : QDateTime();
}

// ---------------------------------------------------------------------------------------------------------
// audit

QString AuditStatusName(int status)
{
    switch (status) {
    case 0: return QStringLiteral("待审");
    case 1: return QStringLiteral("审中");
    case 2: return QStringLiteral("已审");
    case 3: return QStringLiteral("回退");
    default: return {};
    }
}

QColor AuditStatusColor(int status)
{
    switch (status) {
    case 1: return QColor(Qt::red);
    case 2: return QColor(Qt::blue);
    case 3: return QColor(0, 128, 0);
    default: return QColor(Qt::black);
    }
}

void EnsureSysLogTable(TIntfDbOp &dbOp)
{
    // The mark belongs to the database operation, so another connection goes through its own
    // schema check.
    if (dbOp.SchemaChecked(kSysLogTable))
        return;
    auto table = TIoTable::Create<TSysLogTable>(&dbOp);
    table->EnsureSchema();
}

bool WriteAuditLog(TIntfDbOp *dbOp, const TRecAuditRec &rec)
{
    if (!dbOp)
        return false;
    // Complete is tested before Returned and wins when both are set. The status name is used only
    // when neither is, and a status outside 0 to 3 leaves the content empty.
    QString content;
    if (rec.Complete)
        content = QStringLiteral("审核完成");
    else if (rec.Returned)
        content = QStringLiteral("审核回退");
    else
        content = AuditStatusName(rec.AuditStatus);
    return InsertSysLogRow(dbOp, "WriteAuditLog", rec.DocNo, rec.Title, content, rec.SubmitUser);
}

bool WriteUnauditLog(TIntfDbOp *dbOp, const QString &docNo, const QString &user)
{
    return InsertSysLogRow(dbOp, "WriteUnauditLog", docNo, QStringLiteral("反审"), QStringLiteral("反审核"), user);
}

// Walks the bytes with one shared position that readInt and readString move forward. Both check
// what remains before they read, so a shortened blob ends in a failed read rather than one past
// its end.
QList<QPair<QString, QString>> ReadAuditHistory(const QByteArray &blob)
{
    // version, count, then per entry five strings (sender first), a sixth from version 2, a seventh (the role
    // of the step) and an eighth from version 3; each string is a 32-bit length and its bytes
    QList<QPair<QString, QString>> out;
    qsizetype pos = 0;
    auto readInt = [&](qint32 &v) {
        if (blob.size() - pos < 4)
            return false;
        v = qFromLittleEndian<qint32>(blob.constData() + pos);
        pos += 4;
        return true;
    };
    auto readString = [&](QString &s) {
        qint32 len = 0;
        if (!readInt(len))
            return false;
        s.clear();
        // A length of zero or less stands for an empty string and takes up only its own four
        // bytes.
        if (len <= 0)
            return true;
        if (blob.size() - pos < len)
            return false;
        s = StreamTextToString(blob.mid(pos, len));
        pos += len;
        return true;
    };
    // A large count needs no separate limit: each entry uses at least 20 bytes, five lengths of
    // four, so a count beyond the data soon fails in readString.
    qint32 version = 0, count = 0;
    if (!readInt(version) || !readInt(count) || count < 0)
        return out;
    const int strings = version > 2 ? 8 : version > 1 ? 6 : 5;
    for (qint32 i = 0; i < count; ++i) {
        QString fields[8];
        // One unreadable string discards the entries already read as well; callers get the
        // complete history or nothing.
        for (int k = 0; k < strings; ++k)
            if (!readString(fields[k]))
                return {};
        // The role is the seventh string, so entries from versions below 3 carry an empty role.
        out.append({fields[0], fields[6]});
    }
    return out;
}

QString GetAuditInfoText(const QString &modId, const QString &recNo, TIntfDbOp *dbOp)
{
    if (!dbOp)
        return {};
    try {
        std::unique_ptr<TDataSet> ds = dbOp->OpenQuery(
            QStringLiteral("SELECT AUDITINFO FROM TBRECEIPTAUDITINFO WHERE MODID=? AND RECNO=?"), {modId, recNo});
        if (!ds || ds->IsEmpty())
            return {};
        const QList<QPair<QString, QString>> history = ReadAuditHistory(ds->Fields(0).AsBytes());
        // Also guarantees at least one role below, so the IN list of the second query is not
        // empty.
        if (history.isEmpty())
            return {};
        // Each role is asked for once, however many steps carry it; the steps themselves keep
        // their order and their repetitions when the line is put together.
        QStringList roles;
        for (const auto &entry : history)
            if (!roles.contains(entry.second))
                roles << entry.second;
        QStringList marks;
        QVariantList params;
        for (const QString &r : roles) {
            marks << QStringLiteral("?");
            params << r;
        }
        std::unique_ptr<TDataSet> names =
            dbOp->OpenQuery(QStringLiteral("SELECT ID,NAME FROM TBUSERTYPE WHERE ID IN (") +
                                marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                            params);
        if (!names)
            return {};
        QHash<QString, QString> roleName;
        for (names->First(); !names->Eof(); names->Next())
            roleName.insert(names->FieldByName(QStringLiteral("ID")).AsString(),
                            names->FieldByName(QStringLiteral("NAME")).AsString());
        QStringList parts;
        for (const auto &entry : history) {
            auto it = roleName.constFind(entry.second);
            // A step whose role has no row in TBUSERTYPE is left out of the line without a sign.
            if (it != roleName.constEnd())
                parts << it.value() + QLatin1Char(':') + entry.first.trimmed();
        }
        return parts.join(QStringLiteral("　　"));
    } catch (const EDatabaseError &) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------------------
// markers, machine, files

bool IsDebugLogOn()
{
    // Only its existence matters, whatever the letter case of its name.
    return !FindFileIgnoringCase(ExpandPath(QStringLiteral("$APPDIR")), QStringLiteral("_DeBug.Log")).isEmpty();
}

QString GetLocalComputerName()
{
    return QHostInfo::localHostName();
}

QString GetLocalIPAddress(bool all)
{
    // The addresses of the machine's running interfaces (no name lookup that could wait on a DNS server):
    // outward-facing ones first, loopback last.
    QList<QHostAddress> outward, loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    bool anyInterface = false;
    for (const QNetworkInterface &ni : interfaces) {
        if (!ni.isValid() || !(ni.flags() & QNetworkInterface::IsUp))
            continue;
        anyInterface = true;
        for (const QNetworkAddressEntry &e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            (a.isLoopback() ? loopback : outward) << a;
        }
    }
    // Only an empty interface list counts as unreadable. A machine whose interfaces are all down
    // passes this test and gets the zero address below.
    if (!anyInterface && interfaces.isEmpty())
        return QStringLiteral("异常");
    const QList<QHostAddress> list = outward + loopback;
    if (list.isEmpty())
        return QStringLiteral("0.0.0.0");
    // Because loopback addresses are at the end, all = true gives the last loopback address where
    // one exists, while false prefers an outward one.
    return (all ? list.last() : list.first()).toString();
}

// Works on the Linux process directory: its numeric entries are process identifiers, and the exe
// link of each names the program file. Both names pass through bare(), so "Tool.exe" finds a
// running "tool".
QString GetProcessPath(const QString &exeName)
{
    auto bare = [](QString n) {
        n = n.trimmed();
        if (n.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            n.chop(4);
        return n;
    };
    const QString wanted = bare(exeName);
    if (wanted.isEmpty())
        return {};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QList<qint64> pids;
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (ok)
            pids << pid;
    }
    // Sorting as numbers makes "first" the lowest identifier; by name, 10 would come before 9.
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        // The link cannot be read for kernel threads or for processes this user may not inspect;
        // those are passed over.
        if (target.isEmpty())
            continue;
        // The kernel adds this ending when the program file was removed while running, so the text
        // is no longer the path of an existing file.
        if (target.endsWith(QLatin1String(" (deleted)")))
            continue;
        if (bare(QFileInfo(target).fileName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return target;
    }
    return {};
}

QString ReadUnitList()
{
    QFile f(ExpandPath(QStringLiteral("$APPDIR\\Conf\\Unit.ini")));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// ---------------------------------------------------------------------------------------------------------
// materials

QStringList GetMaterialsOfKind(int kindBit, const QStringList &ids, TIntfDbOp *dbOp)
{
    // Trims, drops blanks and removes repeats while keeping the order. An identifier is therefore
    // bound only once, and QueryIds does not report it again from a later chunk.
    QStringList wanted;
    for (const QString &id : ids)
        if (!id.trimmed().isEmpty() && !wanted.contains(id.trimmed()))
            wanted << id.trimmed();
    if (!dbOp || wanted.isEmpty())
        return {};
    try {
        return QueryIds(dbOp, QStringLiteral("SELECT ID FROM TBRESOURCE WHERE ID IN ("), wanted,
                        QStringLiteral(") AND (BSKKIND & ?) <> 0"), {kindBit}, QStringLiteral("ID"));
    } catch (const EDatabaseError &) {
        return {};
    }
}

void CheckMaterialsExist(const std::function<void()> &reloadMaterials, TdxTreeList *grid, int idColumn, TIntfDbOp *dbOp)
{
    if (!grid || idColumn < 0 || idColumn >= grid->columnCount() || !dbOp)
        return;
    // The selection is how the user is shown the faulty rows, so earlier selections have to go
    // before any row is marked.
    grid->clearSelection();
    QStringList ids;
    for (int i = 0; i < grid->count(); ++i) {
        const QString id = grid->item(i)->text(idColumn).trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    // Reached when the column is blank in every row and also when the grid has no rows; both stop
    // the operation before a query is made.
    if (ids.isEmpty()) {
        HintBox(QStringLiteral("材料库不存在，请补充到材料库！"));
        Abort();
    }
    // a query that cannot run stops the operation with its error (EDatabaseError)
    const QStringList found = QueryIds(dbOp, QStringLiteral("SELECT ID FROM TBRESOURCE WHERE ID IN ("), ids,
                                       QStringLiteral(")"), {}, QStringLiteral("ID"));
    // Trimmed and upper-cased on both sides, so that "ab1 " from the database accepts "AB1" in the
    // grid.
    QSet<QString> known;
    for (const QString &id : found)
        known.insert(id.trimmed().toUpper());
    bool anyMissing = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        const QString id = node->text(idColumn).trimmed();
        // Blank rows were left out of the query but still count as missing here, so one blank row
        // among good ones stops the operation.
        if (id.isEmpty() || !known.contains(id.toUpper())) {
            node->setSelected(true);
            anyMissing = true;
        }
    }
    if (!anyMissing)
        return;
    HintBox(QStringLiteral("选中的材料，材料库不存在，请删除重新选择！"));
    if (reloadMaterials) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor puts the cursor back when the block ends, before Abort(), and also when
        // reloadMaterials throws.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        reloadMaterials();
    }
    Abort();
}

// ---------------------------------------------------------------------------------------------------------
// conversions

QString FullWidthToHalfWidth(const QString &s)
{
    // Goes by the GB2312 bytes of each character. Row A3 repeats ASCII with 0x80 added, so
    // full-width "Ａ", bytes A3 C1, becomes 41, which is "A". Row A1 holds the full-width space at
    // A1 A1. Characters that do not give two bytes are kept.
    QString r;
    r.reserve(s.size());
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            r.append(ch);
            continue;
        }
        const QByteArray gb = ToGb2312(QString(ch));
        if (gb.size() == 2) {
            const auto lead = static_cast<unsigned char>(gb[0]);
            const auto trail = static_cast<unsigned char>(gb[1]);
            if (lead == 0xA3) {
                r.append(QLatin1Char(static_cast<char>(trail - 0x80)));
                continue;
            }
            if (lead == 0xA1 && trail == 0xA1) {
                r.append(QStringLiteral("   "));
                continue;
            }
        }
        r.append(ch);
    }
    return r;
}

// The list tests come before the test for empty values, so a list against an empty value gives 1,
// and the reverse -1. Length outranks content: [9] is less than [1, 2], while [1, 3] against [1,
// 2] is decided by the second element and gives 1.
int CompareVariants(const QVariant &left, const QVariant &right)
{
    auto isList = [](const QVariant &v) {
        return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
    };
    const bool l = isList(left), r = isList(right);
    if (l && r) {
        const QVariantList a = left.toList(), b = right.toList();
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (const int c = CompareVariants(a[i], b[i]))
                return c;
        return 0;
    }
    if (l)
        return 1;
    if (r)
        return -1;
    // Two empty values also give -1, so a caller cannot use 0 to find out that both are empty.
    if (!left.isValid() || !right.isValid())
        return -1;
    const QPartialOrdering o = QVariant::compare(left, right);
    if (o == QPartialOrdering::Equivalent)
        return 0;
    if (o == QPartialOrdering::Greater)
        return 1;
    return -1;
}

// The dataset is neither replaced nor moved; the caller keeps the same object.
bool ConvertToClientDataSet(std::unique_ptr<TDataSet> &dataSet)
{
    return dataSet != nullptr;
}

} // namespace senvara::toolkit
