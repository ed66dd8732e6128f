/*
 * Plays the middleware server for client tests over real TCP on the loopback address, with one
 * listener for each of its three channels. acceptLoop gives every connection a Client and a thread
 * of its own; there serve reads frames, parses them as PeerParcel, records them and sends what
 * answerMessage or answerTask builds. The codec at the top produces the enciphered, enveloped and
 * scrambled values inside the parcels. m_lock guards what the test's thread and the connection
 * threads share, and a Client's writeLock keeps its frames whole. The ports are known once start
 * has returned true; stop, which the destructor runs too, ends the threads before it closes the
 * sockets.
 */
#include "support/MiddlewarePeer.h"

#include "platform/core/AnsiText.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nettle/blowfish.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testpeer {

namespace {

// A symbol's index is the six-bit value it stands for, so the order is part of the format: '+' is
// 0, 'A' is 12 and 'z' is 63.
constexpr char kSymbols[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Each byte passes through quint8 first: where char is signed, a byte such as 0xFF would otherwise
// fill the upper bits with ones. The caller makes sure that four bytes are there.
quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

// Low byte first whatever the machine's own order: 258 in four bytes becomes 02 01 00 00.
void putLe(QByteArray &out, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Nettle specifies Blowfish keys of 8 to 56 bytes, so the transfer key has to stay within that
// range.
blowfish_ctx keyed(const QByteArray &key)
{
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()));
    return ctx;
}

} // namespace

// ---- the peer's codec ----------------------------------------------------------------------------------------

QByteArray PeerEncrypt(const QByteArray &key, const QByteArray &plain)
{
    // Empty text stays empty instead of becoming a block of mere padding; PeerDecrypt mirrors
    // this.
    if (plain.isEmpty())
        return {};
    QByteArray block = plain;
    // Padding is added even to a full block, and each padding byte holds the count: 5 bytes get
    // three of 03, 8 bytes get eight of 08. PeerDecrypt can therefore rely on the last byte. It
    // also makes the length the multiple of eight that the cipher call needs.
    const int pad = 8 - int(plain.size() % 8);
    block.append(QByteArray(pad, char(pad)));
    const blowfish_ctx ctx = keyed(key);
    auto *p = reinterpret_cast<uint8_t *>(block.data());
    blowfish_encrypt(&ctx, size_t(block.size()), p, p);
    // Groups of three bytes as four symbols; a last group of one or two bytes as two or three.
    QByteArray text;
    for (qsizetype i = 0; i < block.size(); i += 3) {
        const qsizetype n = std::min<qsizetype>(3, block.size() - i);
        quint32 group = 0;
        for (qsizetype k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? quint8(block[i + k]) : 0);
        // n bytes take n + 1 symbols: the 8 bytes of one block go as 3 + 3 + 2 and give 4 + 4 + 3
        // = 11 symbols, with no filler at the end.
        for (qsizetype k = 0; k <= n; ++k)
            text.append(kSymbols[(group >> (18 - 6 * k)) & 63]);
    }
    return text;
}

std::optional<QByteArray> PeerDecrypt(const QByteArray &key, const QByteArray &text)
{
    if (text.isEmpty())
        return QByteArray();
    QByteArray block;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const qsizetype n = std::min<qsizetype>(4, text.size() - i);
        quint32 group = 0;
        for (qsizetype k = 0; k < 4; ++k) {
            // Places beyond a short last group count as symbol 0. strchr also finds the string's
            // closing zero, so a zero byte in the text gives a pointer to that end; the test of
            // *at below rejects it.
            const char *at = k < n ? std::strchr(kSymbols, text[i + k]) : kSymbols;
            if (!at || !*at)
                return std::nullopt;
            group = group << 6 | quint32(at - kSymbols);
        }
        // The reverse of the encoder's n + 1: 11 symbols come in groups of 4, 4 and 3 and give 3 +
        // 3 + 2 = 8 bytes.
        for (qsizetype k = 0; k < n - 1; ++k)
            block.append(char((group >> (16 - 8 * k)) & 0xFF));
    }
    if (block.size() < 8 || block.size() % 8 != 0)
        return std::nullopt;
    const blowfish_ctx ctx = keyed(key);
    auto *p = reinterpret_cast<uint8_t *>(block.data());
    blowfish_decrypt(&ctx, size_t(block.size()), p, p);
    // The last byte says how much to cut. PeerEncrypt writes 1 to 8 there, so another value means
    // a different key or damaged text.
    const int pad = quint8(block.back());
    if (pad < 1 || pad > 8)
        return std::nullopt;
    block.chop(pad);
    return block;
}

// Wraps text as code page, length, bytes and the XOR of the two numbers, each number in four hex
// digits. Five bytes of text give "03A8" "0005", the text, then "03AD" (0x3A8 ^ 5). The text must
// stay below 65536 bytes, or the length takes a fifth digit and the head is no longer 8 bytes
// wide.
QByteArray PeerEnvelope(const QByteArray &gbk)
{
    const quint32 page = 936, length = quint32(gbk.size());
    return QByteArray::number(page, 16).rightJustified(4, '0').toUpper() +
           QByteArray::number(length, 16).rightJustified(4, '0').toUpper() + gbk +
           QByteArray::number((page ^ length) & 0xFFFF, 16).rightJustified(4, '0').toUpper();
}

// The seed leads the output, and each result feeds the next byte. With seed A5, text "A" and key
// "1": (165 + 65) % 255 = 230, XOR 49 gives 215, so the output is "A5D7". The remainder is at most
// 254 and the key byte at most 255, so s always fits two hex digits. The key must not be empty,
// since its size is the divisor.
QByteArray PeerScramble(const QByteArray &text, const QByteArray &key, quint8 seed)
{
    QByteArray out = QByteArray::number(seed, 16).rightJustified(2, '0');
    int s = seed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        s = ((s + quint8(text[i])) % 255) ^ quint8(key[i % key.size()]);
        out += QByteArray::number(s, 16).rightJustified(2, '0');
    }
    return out.toUpper();
}

// ---- parcels -------------------------------------------------------------------------------------------------

const PeerField *PeerParcel::find(QByteArrayView name) const
{
    // With duplicate names the field added first wins. The pointer leads into fields and does not
    // outlast a later add.
    for (const PeerField &f : fields)
        if (sameName(f.name, name))
            return &f;
    return nullptr;
}

qint32 PeerParcel::i32(QByteArrayView name) const
{
    // A missing field and one of the wrong size both read as 0; where absence matters, as for
    // SessionId in answerTask, the caller asks has() as well.
    const PeerField *f = find(name);
    return f && f->value.size() == 4 ? qint32(le32(f->value.constData())) : 0;
}

qint64 PeerParcel::i64(QByteArrayView name) const
{
    const PeerField *f = find(name);
    if (!f || f->value.size() != 8)
        return 0;
    return qint64(quint64(le32(f->value.constData())) | quint64(le32(f->value.constData() + 4)) << 32);
}

bool PeerParcel::flag(QByteArrayView name) const
{
    const PeerField *f = find(name);
    return f && f->value.size() == 1 && f->value[0] != 0;
}

QByteArray PeerParcel::raw(QByteArrayView name) const
{
    const PeerField *f = find(name);
    return f ? f->value : QByteArray();
}

QString PeerParcel::text(QByteArrayView name) const
{
    // The 12 bytes are PeerEnvelope's 8 in front and 4 behind. They are cut off without being
    // compared with the text.
    const QByteArray v = raw(name);
    if (v.size() < 12)
        return {};
    return senvara::platform::FromGbk(v.mid(8, v.size() - 12));
}

std::optional<QString> PeerParcel::enc(QByteArrayView name, const QByteArray &key) const
{
    // A missing field gives empty bytes, which decrypt to an empty text; nullopt is kept for a
    // value that is there but cannot be deciphered.
    const auto clear = PeerDecrypt(key, raw(name));
    if (!clear)
        return std::nullopt;
    return senvara::platform::FromGbk(*clear);
}

PeerParcel &PeerParcel::addI32(const QByteArray &name, qint32 v)
{
    QByteArray b;
    putLe(b, quint32(v), 4);
    // The numbers are the field's type and then its attr; bytes() writes these two in the opposite
    // order, and parse reads them back accordingly.
    fields.append({name, 6, 1, b});
    return *this;
}

PeerParcel &PeerParcel::addI64(const QByteArray &name, qint64 v)
{
    QByteArray b;
    putLe(b, quint64(v), 8);
    fields.append({name, 7, 1, b});
    return *this;
}

PeerParcel &PeerParcel::addBool(const QByteArray &name, bool v)
{
    fields.append({name, 11, 1, QByteArray(1, v ? 1 : 0)});
    return *this;
}

PeerParcel &PeerParcel::addRaw(const QByteArray &name, const QByteArray &v)
{
    fields.append({name, 0x20, 1, v});
    return *this;
}

PeerParcel &PeerParcel::addText(const QByteArray &name, const QString &v)
{
    fields.append({name, 0x22, 1, PeerEnvelope(senvara::platform::ToGbk(v))});
    return *this;
}

PeerParcel &PeerParcel::addEnc(const QByteArray &name, const QString &v, const QByteArray &key)
{
    // Enciphered text travels under the raw type, so nothing in the parcel marks it: the reader
    // has to know which fields to open with enc().
    return addRaw(name, PeerEncrypt(key, senvara::platform::ToGbk(v)));
}

// Writes the field count and the data size in 4 bytes each, then one directory entry per field,
// then the values. An entry is 30 bytes of name, attr, type, offset and size: 30 + 1 + 1 + 4 + 4 =
// 40 bytes, the step parse uses.
QByteArray PeerParcel::bytes() const
{
    QByteArray directory, data;
    // The directory lists the last added field first.
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        qint64 offset = 0;
        // The values stand in the order they were added although the directory is reversed, so the
        // offset is the sum of the earlier values' sizes. After addI32 and addI64 the directory
        // starts with the second field at offset 4, followed by the first at offset 0.
        for (qsizetype k = 0; k < i; ++k)
            offset += fields[k].value.size();
        const PeerField &f = fields[i];
        // The cut at 29 leaves at least one space after the name; parse trims the spaces off.
        directory += f.name.left(29).leftJustified(30, ' ');
        directory.append(char(f.attr));
        directory.append(char(f.type));
        putLe(directory, quint32(offset), 4);
        putLe(directory, quint32(f.value.size()), 4);
    }
    for (const PeerField &f : fields)
        data += f.value;
    QByteArray out;
    putLe(out, quint32(fields.size()), 4);
    putLe(out, quint32(data.size()), 4);
    return out + directory + data;
}

QByteArray PeerParcel::framed() const
{
    // The length counts only what follows the CR. A parcel without fields is "8", CR and eight
    // zero bytes.
    const QByteArray b = bytes();
    return QByteArray::number(b.size()) + '\r' + b;
}

std::optional<PeerParcel> PeerParcel::parse(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    const qint64 count = qint32(le32(bytes.data())), size = qint32(le32(bytes.data() + 4));
    // Checked before an entry is read, so that the directory and the data both lie within bytes.
    // The sums are 64-bit and cannot wrap; surplus bytes behind the data are ignored.
    if (count < 0 || count > 128 || size < 0 || bytes.size() < 8 + 40 * count + size)
        return std::nullopt;
    PeerParcel p;
    const char *data = bytes.data() + 8 + 40 * count;
    // Walking the directory backwards undoes the reversal made by bytes(), so the fields come out
    // in the order they were added.
    for (qint64 i = count - 1; i >= 0; --i) {
        const char *e = bytes.data() + 8 + 40 * i;
        const qint64 offset = qint32(le32(e + 32)), length = qint32(le32(e + 36));
        if (offset < 0 || length < 0 || offset + length > size)
            return std::nullopt;
        p.fields.append({QByteArray(e, 30).trimmed(), quint8(e[31]), quint8(e[30]), QByteArray(data + offset, length)});
    }
    return p;
}

// ---- the server ----------------------------------------------------------------------------------------------

struct MiddlewarePeer::Client {
    // Closed only in stop, after all threads have been joined. Until then other places merely shut
    // the socket down, so the system cannot give the same number to a new connection while a
    // thread still uses it.
    int fd = -1;
    Channel channel = Channel::Task;
    int number = 0;
    qint64 connectionId = 0;
    QString userId; // logged in on the message channel (empty: not logged in)
    QString ip;
    // Held for a whole frame: a push from the test's thread must not land between the bytes of a
    // reply.
    std::mutex writeLock;
    // Turned false by serve when its loop ends. The Client stays in m_clients after that, so
    // whoever walks the list has to look at this.
    std::atomic<bool> open{true};
};

MiddlewarePeer::MiddlewarePeer(Options options) : m_options(std::move(options))
{
    m_nextConnectionId = m_options.firstConnectionId;
}

MiddlewarePeer::~MiddlewarePeer()
{
    stop();
}

bool MiddlewarePeer::start()
{
    // The wake-up for every poll in the peer. stop writes to it once and nobody reads it, so it
    // stays readable for all threads.
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    for (int i = 0; i < 3; ++i) {
        m_listen[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen[i], SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        // The port is left at 0, which lets the system choose a free one; getsockname then tells
        // which, and parallel tests do not collide.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen[i], reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen[i], 16) != 0 ||
            ::getsockname(m_listen[i], reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        m_ports[i] = ntohs(a.sin_port);
    }
    // Started only when all three sockets listen, since the loop polls all of them.
    m_acceptor = std::thread(&MiddlewarePeer::acceptLoop, this);
    return true;
}

void MiddlewarePeer::stop()
{
    // The exchange makes a second call return at once, as when the destructor follows an explicit
    // stop.
    if (m_stopping.exchange(true))
        return;
    if (m_stopFd >= 0) {
        const quint64 one = 1;
        (void)!::write(m_stopFd, &one, sizeof one);
    }
    // The acceptor has to end first: after this join no client or thread is added, so the loops
    // below may walk m_threads without the lock.
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        // The shutdown wakes threads blocked in recv or send, which the event alone would not
        // reach. The lock is released before the joins, because the serving threads take it
        // themselves.
        std::lock_guard lock(m_lock);
        for (auto &c : m_clients)
            ::shutdown(c->fd, SHUT_RDWR);
    }
    for (auto &t : m_threads)
        if (t.joinable())
            t.join();
    for (auto &c : m_clients)
        ::close(c->fd);
    for (int &fd : m_listen)
        if (fd >= 0)
            ::close(fd);
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

int MiddlewarePeer::port(Channel channel) const
{
    return m_ports[int(channel)];
}

void MiddlewarePeer::setLoginRefusal(const QString &reason)
{
    std::lock_guard lock(m_lock);
    m_loginRefusal = reason;
}

void MiddlewarePeer::setTaskFault(TaskFault fault, const QByteArray &badLengthText)
{
    std::lock_guard lock(m_lock);
    m_taskFault = fault;
    m_badLength = badLengthText;
}

void MiddlewarePeer::addAddress(const QString &nodeId, const QString &ip, int msgPort, int taskPort, int webPort,
                                int wsPort)
{
    std::lock_guard lock(m_lock);
    // Stored in lower case, and answerTask lowers the requested name as well, so node names match
    // in any case. A negative web or ws port is left out of the reply.
    m_addresses.insert(nodeId.toLower(), Address{ip, msgPort, taskPort, webPort, wsPort});
}

void MiddlewarePeer::onTask(int taskId, std::function<PeerParcel(const PeerParcel &)> reply)
{
    std::lock_guard lock(m_lock);
    m_taskReplies.insert(taskId, std::move(reply));
}

std::function<PeerParcel(const PeerParcel &)> MiddlewarePeer::taskReply(int taskId) const
{
    std::lock_guard lock(m_lock);
    return m_taskReplies.value(taskId);
}

void MiddlewarePeer::acceptLoop()
{
    while (!m_stopping) {
        pollfd p[4] = {
            {m_listen[0], POLLIN, 0}, {m_listen[1], POLLIN, 0}, {m_listen[2], POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // On the stop event this goes back to the loop condition, which ends the loop because stop
        // sets m_stopping before it writes.
        if (::poll(p, 4, -1) <= 0 || p[3].revents)
            continue;
        for (int i = 0; i < 3; ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            const int fd = ::accept4(m_listen[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Without this the system could merge small sends, and the one-byte pieces of
            // sendFrame would arrive joined together.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // Shared between m_clients, the serving thread and the copies pushRaw makes.
            auto client = std::make_shared<Client>();
            client->fd = fd;
            client->channel = Channel(i);
            sockaddr_in peerAddress{};
            socklen_t peerLength = sizeof peerAddress;
            if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peerAddress), &peerLength) == 0) {
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &peerAddress.sin_addr, text, sizeof text);
                client->ip = QString::fromLatin1(text);
            }
            // Counter, id and list entry change under one lock, so a connection that accepted()
            // counts is already in m_clients.
            std::lock_guard lock(m_lock);
            client->number = ++m_accepted[i];
            // Ids are handed out in sequence to message connections alone; on the other channels
            // connectionId stays 0.
            if (client->channel == Channel::Message)
                client->connectionId = m_nextConnectionId++;
            m_clients.push_back(client);
            m_threads.emplace_back(&MiddlewarePeer::serve, this, client);
        }
    }
}

namespace {

// Reads one frame: up to maxHeader bytes before CR, a decimal length, the byte form. False on a close, a stop
// or garbage.
bool readFrame(int fd, int stopFd, QByteArray &pending, QByteArray &frame, const std::atomic<bool> &read)
{
    // -1 means that the header has not been read yet. What arrives beyond the frame stays in
    // pending, which the caller keeps for the next call.
    qint64 length = -1;
    for (;;) {
        if (length < 0) {
            const qsizetype cr = pending.indexOf('\r');
            if (cr > 32 || (cr < 0 && pending.size() > 32))
                return false;
            if (cr >= 0) {
                bool ok = false;
                length = pending.left(cr).trimmed().toLongLong(&ok);
                if (!ok || length < 1)
                    return false;
                pending.remove(0, cr + 1);
            }
        }
        // Looked at before waiting: two frames can arrive in one recv, and the second would
        // otherwise lie in pending until the client sent something more.
        if (length >= 0 && pending.size() >= length) {
            frame = pending.left(length);
            pending.remove(0, length);
            return true;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (!read) { // a stalled reader: only the stop ends the wait
            if (::poll(&p[1], 1, 20) != 0)
                return false;
            continue;
        }
        // The wait ends after 100 ms at the latest so that read is looked at again, and a test can
        // stall the reader while it waits for bytes.
        if (::poll(p, 2, 100) < 0 || p[1].revents)
            return false;
        if (!p[0].revents)
            continue;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        pending.append(buf, n);
    }
}

} // namespace

void MiddlewarePeer::serve(std::shared_ptr<Client> client)
{
    if (client->channel == Channel::Message)
        serveMessages(*client);
    else
        serveTasks(*client);
    // open goes false before the shutdown, so that a push starting now passes over this
    // connection.
    client->open = false;
    ::shutdown(client->fd, SHUT_RDWR);
}

bool MiddlewarePeer::sendFrame(Client &client, const QByteArray &bytes, bool pieces)
{
    std::lock_guard lock(client.writeLock);
    if (!client.open)
        return false;
    // In pieces, each byte is a send of its own followed by a pause of 300 microseconds, so a
    // frame of 200 bytes takes at least 60 ms. With empty input the step is 0, but the loop is not
    // entered.
    const qsizetype step = pieces ? 1 : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const qsizetype n = std::min(step, bytes.size() - at);
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // would end the whole test process.
        if (::send(client.fd, bytes.constData() + at, size_t(n), MSG_NOSIGNAL) != n)
            return false;
        if (pieces)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

void MiddlewarePeer::record(Channel channel, const PeerParcel &parcel, int connection)
{
    if (!m_recording)
        return;
    std::lock_guard lock(m_lock);
    m_received.append({channel, parcel, connection});
}

PeerParcel MiddlewarePeer::handshake(qint64 connectionId) const
{
    const QByteArray id = QByteArray::number(connectionId);
    PeerParcel p;
    p.addI32("ResponseId", 9999).addBool("ProcessResult", true).addI64("ConnectionId", connectionId);
    p.addI64("PublicSessionId", m_options.publicSessionId);
    p.addI32("RootWebPort", m_options.rootWebPort).addI32("RootWsPort", m_options.rootWsPort);
    p.addI32("ThisWebPort", m_options.thisWebPort).addI32("ThisWsPort", m_options.thisWsPort);
    p.addRaw("NodeList", senvara::platform::ToGbk(m_options.nodeList));
    p.addRaw("PortList", senvara::platform::ToGbk(m_options.portList));
    // The proof is the transfer key scrambled with the connection's id in decimal digits, so it
    // belongs to this one connection. Wrong keeps the form and changes the content, NotHex breaks
    // the form and Missing leaves the field out, which gives tests three separate failures.
    switch (m_proof.load()) {
    case Proof::Correct: p.addRaw("ConnectionVerifyId", PeerScramble(m_options.transferKey, id, 0xA5)); break;
    case Proof::Wrong: p.addRaw("ConnectionVerifyId", PeerScramble("not the transfer key!!", id, 0x3C)); break;
    case Proof::NotHex: p.addRaw("ConnectionVerifyId", "ZZ-not-hex"); break;
    case Proof::Missing: break;
    }
    if (!m_options.compressMode.isEmpty())
        p.addRaw("CompressMode", m_options.compressMode.toLatin1());
    return p;
}

void MiddlewarePeer::serveMessages(Client &client)
{
    {
        std::lock_guard lock(m_lock);
        // Noted before the handshake is sent, so a test whose client has received it finds the id
        // in handshakeIds().
        m_handshakeIds.append(client.connectionId);
    }
    if (!sendFrame(client, handshake(client.connectionId).framed(), m_messagePieces))
        return;
    QByteArray pending, frame;
    while (!m_stopping && readFrame(client.fd, m_stopFd, pending, frame, m_readMessages)) {
        const auto request = PeerParcel::parse(frame);
        // The frame's length was sound, so the stream is still in step and the connection goes on;
        // serveTasks ends the connection in the same case.
        if (!request)
            continue;
        record(Channel::Message, *request, client.number);
        const auto reply = answerMessage(*request, client);
        if (reply)
            sendFrame(client, reply->framed(), m_messagePieces);
        if (reply && m_closeAfterLogout && request->i32("RequestId") == 3)
            return;
    }
}

std::optional<PeerParcel> MiddlewarePeer::answerMessage(const PeerParcel &request, Client &client)
{
    const QByteArray &key = m_options.transferKey;
    // A flag that cannot be deciphered is nullopt, which also compares unequal, so a request made
    // with another key gets no answer at all.
    if (request.enc("SystemFlag", key) != QStringLiteral("Message_Request"))
        return std::nullopt;
    PeerParcel reply;
    switch (request.i32("RequestId")) {
    case 1: {
        // nullopt means silence on an open connection: the client has to run into its own time
        // limit.
        if (!m_answerLogin)
            return std::nullopt;
        QString refusal;
        {
            std::lock_guard lock(m_lock);
            refusal = m_loginRefusal;
        }
        // A refusal set by the test comes before the account check, so even correct credentials
        // are turned down with that reason.
        if (refusal.isEmpty() &&
            (request.enc("UserId", key) != m_options.userId || request.enc("UserPassword", key) != m_options.password ||
             request.enc("NodeId", key) != m_options.userNodeId))
            refusal = QStringLiteral("Invalid user or password.");
        reply.addI32("ResponseId", 1).addBool("ProcessResult", refusal.isEmpty());
        if (!refusal.isEmpty())
            return reply.addEnc("FailReason", refusal, key);
        {
            std::lock_guard lock(m_lock);
            // Written under the lock because onlineUsers and dropUser read it from other threads.
            client.userId = m_options.userId;
        }
        reply.addI64("SessionId", m_options.sessionId).addI64("PublicSessionId", m_options.publicSessionId);
        reply.addEnc("UserName", QStringLiteral("材料员 ") + m_options.userId, key).addI32("UserType", 2);
        reply.addEnc("UserAttr", QStringLiteral("attr"), key).addEnc("UserDesc", QStringLiteral("仓库"), key);
        reply.addI32("RootWebPort", m_options.rootWebPort).addI32("RootWsPort", m_options.rootWsPort);
        reply.addI32("ThisWebPort", m_options.thisWebPort).addI32("ThisWsPort", m_options.thisWsPort);
        reply.addRaw("NodeList", senvara::platform::ToGbk(m_options.nodeList));
        return reply.addRaw("PortList", senvara::platform::ToGbk(m_options.portList));
    }
    case 2:
        reply.addI32("ResponseId", 2).addBool("ProcessResult", request.i64("SessionId") == m_options.sessionId);
        reply.addI64("PublicSessionId", m_options.publicSessionId);
        reply.addRaw("NodeList", senvara::platform::ToGbk(m_options.nodeList));
        return reply.addRaw("PortList", senvara::platform::ToGbk(m_options.portList));
    case 3:
        if (!m_answerLogout)
            return std::nullopt;
        {
            std::lock_guard lock(m_lock);
            client.userId.clear();
        }
        return reply.addI32("ResponseId", 3).addBool("ProcessResult", true);
    case 8888:
        reply.addI32("ResponseId", 8888).addBool("ProcessResult", true);
        return reply.addRaw("BalanceNodeList", senvara::platform::ToGbk(m_options.balanceList));
    case 9999: return handshake(client.connectionId);
    default: return std::nullopt;
    }
}

QString MiddlewarePeer::nodeIdOf(const PeerParcel &request) const
{
    // A node name that cannot be deciphered is treated like a missing one, as empty.
    return request.enc("NodeId", m_options.transferKey).value_or(QString());
}

PeerParcel MiddlewarePeer::answerTask(Channel channel, const PeerParcel &request)
{
    const QByteArray &key = m_options.transferKey;
    PeerParcel reply;
    // refuse adds to the shared reply and returns a copy of it, so it has to be called before
    // anything else has been put in.
    const auto refuse = [&reply, &key](const QString &code, const QString &text) {
        reply.addBool("ProcessResult", false).addEnc("ErrorCode", code, key).addEnc("ErrorText", text, key);
        return reply;
    };
    if (channel == Channel::Addressing) {
        if (request.enc("SystemFlag", key) != QStringLiteral("Addressing_Request") || request.i32("TaskId") != 1)
            return refuse(QStringLiteral("0000101"), QStringLiteral("Not an addressing request."));
        std::lock_guard lock(m_lock);
        // The iterator leads into the table, so the lock is held until the reply is built;
        // addAddress could change the table meanwhile.
        const auto it = m_addresses.constFind(nodeIdOf(request).toLower());
        if (it == m_addresses.constEnd())
            return refuse(QStringLiteral("0000102"), QStringLiteral("Node not found."));
        reply.addBool("ProcessResult", true).addEnc("IPAddress", it->ip, key);
        reply.addI32("MessagePort", it->msg).addI32("TaskPort", it->task);
        if (it->web >= 0)
            reply.addI32("WebPort", it->web);
        if (it->ws >= 0)
            reply.addI32("WsPort", it->ws);
        return reply;
    }
    // The task header: a session when logged in, else the account itself.
    if (request.enc("SystemFlag", key) != QStringLiteral("Task_Request"))
        return refuse(QStringLiteral("0000201"), QStringLiteral("Not a task request."));
    const QString user = request.enc("RequestUserId", key).value_or(QString());
    // Two ways in. With a SessionId the user must read like "u1@n1", with the user's own node, and
    // the number must be the private or the public session. Without one it must read
    // "u1@Abs_Root_Node", with account and password sent along. A wrong SessionId does not fall
    // back to the account.
    const bool bySession =
        request.has("SessionId") &&
        (request.i64("SessionId") == m_options.sessionId || request.i64("SessionId") == m_options.publicSessionId) &&
        user == m_options.userId + QLatin1Char('@') + m_options.userNodeId;
    const bool byAccount = !request.has("SessionId") && user == m_options.userId + QStringLiteral("@Abs_Root_Node") &&
                           request.enc("_Admin_Id", key) == m_options.userId &&
                           request.enc("_Admin_Password", key) == m_options.password;
    if (!bySession && !byAccount)
        return refuse(QStringLiteral("0000202"), QStringLiteral("Not authorised."));
    std::function<PeerParcel(const PeerParcel &)> handler;
    {
        std::lock_guard lock(m_lock);
        // Copied out and called after the lock is released, because a test's handler may call
        // methods of the peer that take m_lock.
        handler = m_taskReplies.value(request.i32("TaskId"));
    }
    if (handler)
        return handler(request);
    // A task without a handler simply succeeds, so tests need to register only the replies they
    // care about.
    return reply.addBool("ProcessResult", true);
}

void MiddlewarePeer::serveTasks(Client &client)
{
    QByteArray pending, frame;
    // Always true: the switch that stalls reading applies to the message channel alone.
    const std::atomic<bool> reading{true};
    while (!m_stopping && readFrame(client.fd, m_stopFd, pending, frame, reading)) {
        const auto request = PeerParcel::parse(frame);
        if (!request)
            return;
        record(client.channel, *request, client.number);
        // Read anew for each request, so a fault set between two requests takes effect on an open
        // connection.
        TaskFault fault;
        QByteArray badLength;
        {
            std::lock_guard lock(m_lock);
            fault = m_taskFault;
            badLength = m_badLength;
        }
        // Built even when the fault withholds or spoils it: the handler has run and the request
        // counts as carried out, whatever the client gets to see.
        const QByteArray framed = answerTask(client.channel, *request).framed();
        switch (fault) {
        case TaskFault::None: sendFrame(client, framed, false); break;
        case TaskFault::NoAnswer: break;
        case TaskFault::CloseMidReply: sendFrame(client, framed.left(framed.size() / 2), false); return;
        case TaskFault::CloseAfterReply: sendFrame(client, framed, false); return;
        case TaskFault::EmptyParcel: sendFrame(client, PeerParcel().framed(), false); break;
        case TaskFault::BadLength:
            // Swaps only the text before the CR; the body that follows is the genuine reply.
            sendFrame(client, badLength + '\r' + framed.mid(framed.indexOf('\r') + 1), false);
            break;
        case TaskFault::OneBytePieces: sendFrame(client, framed, true); break;
        case TaskFault::ExtraBytes: sendFrame(client, framed + "trailing bytes of nothing", false); break;
        }
    }
}

void MiddlewarePeer::push(const PeerParcel &parcel)
{
    pushRaw(parcel.framed());
}

void MiddlewarePeer::pushRaw(const QByteArray &bytes)
{
    std::vector<std::shared_ptr<Client>> clients;
    {
        // The list is copied under the lock and the sending done without it. A client that does
        // not read can block send, and holding m_lock meanwhile would stop the rest of the peer.
        std::lock_guard lock(m_lock);
        clients = m_clients;
    }
    for (auto &c : clients)
        if (c->channel == Channel::Message && c->open)
            sendFrame(*c, bytes, m_messagePieces);
}

void MiddlewarePeer::dropMessageConnections()
{
    // Only the sockets are shut down here; each serving thread then notices the end and clears
    // open itself. openConnections may therefore count them a moment longer, so a test should wait
    // for the number rather than read it once.
    std::lock_guard lock(m_lock);
    for (auto &c : m_clients)
        if (c->channel == Channel::Message && c->open)
            ::shutdown(c->fd, SHUT_RDWR);
}

QList<MiddlewarePeer::Online> MiddlewarePeer::onlineUsers() const
{
    std::lock_guard lock(m_lock);
    QList<Online> users;
    for (const auto &c : m_clients)
        if (c->channel == Channel::Message && c->open && !c->userId.isEmpty())
            users.append({c->userId, c->ip, c->connectionId});
    return users;
}

bool MiddlewarePeer::dropUser(const QString &userId)
{
    std::lock_guard lock(m_lock);
    bool any = false;
    // A user may be logged in on several connections, and all of them are dropped; the result
    // tells whether there was one.
    for (auto &c : m_clients)
        if (c->channel == Channel::Message && c->open && c->userId == userId) {
            ::shutdown(c->fd, SHUT_RDWR);
            any = true;
        }
    return any;
}

QList<MiddlewarePeer::Received> MiddlewarePeer::received() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

QList<PeerParcel> MiddlewarePeer::received(Channel channel) const
{
    QList<PeerParcel> out;
    // received() takes the lock and returns a copy, so this overload must not hold m_lock itself.
    for (const Received &r : received())
        if (r.channel == channel)
            out.append(r.parcel);
    return out;
}

int MiddlewarePeer::accepted(Channel channel) const
{
    std::lock_guard lock(m_lock);
    return m_accepted[int(channel)];
}

int MiddlewarePeer::openConnections(Channel channel) const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (auto &c : m_clients)
        n += c->channel == channel && c->open;
    return n;
}

QList<qint64> MiddlewarePeer::handshakeIds() const
{
    std::lock_guard lock(m_lock);
    return m_handshakeIds;
}

} // namespace testpeer
