#pragma once
// A middleware node server of our own for tests: root addressing, a user node's message channel and its task
// channel, on loopback with ephemeral ports. It has its own small codec (byte form, framing, field cipher,
// text envelope, scrambled proof), written from the protocol and not from the client's code, so that a fault
// the client's encoder and decoder share shows up here.
//
// Faults on demand: a missing, wrong or unreadable handshake proof; a refused or unanswered login; a message
// channel that stops reading; replies in one-byte pieces, two frames in one write, bad length texts, an empty
// parcel, no answer, a close in the middle of a reply or right after it (a task reply, or the logout reply).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testpeer {

// A parcel as the peer reads and writes it: the fields in order of addition.
struct PeerField {
    QByteArray name;
    quint8 type = 0;
    quint8 attr = 1;
    QByteArray value;
};

class PeerParcel {
public:
    QList<PeerField> fields;

    const PeerField *find(QByteArrayView name) const;
    bool has(QByteArrayView name) const { return find(name) != nullptr; }
    qint32 i32(QByteArrayView name) const;
    qint64 i64(QByteArrayView name) const;
    bool flag(QByteArrayView name) const;
    QByteArray raw(QByteArrayView name) const;
    // A code-paged text field's GBK body read back as text.
    QString text(QByteArrayView name) const;
    // An encrypted field deciphered with key; nullopt when it does not decipher.
    std::optional<QString> enc(QByteArrayView name, const QByteArray &key) const;

    PeerParcel &addI32(const QByteArray &name, qint32 v);
    PeerParcel &addI64(const QByteArray &name, qint64 v);
    PeerParcel &addBool(const QByteArray &name, bool v);
    PeerParcel &addRaw(const QByteArray &name, const QByteArray &v);
    PeerParcel &addText(const QByteArray &name, const QString &v);
    PeerParcel &addEnc(const QByteArray &name, const QString &v, const QByteArray &key);

    // Byte form and framed form.
    QByteArray bytes() const;
    QByteArray framed() const;
    static std::optional<PeerParcel> parse(QByteArrayView bytes);
};

// The peer's own codec pieces, also used by tests as an independent check of the client's.
QByteArray PeerEncrypt(const QByteArray &key, const QByteArray &plain);
std::optional<QByteArray> PeerDecrypt(const QByteArray &key, const QByteArray &text);
QByteArray PeerEnvelope(const QByteArray &gbk);
QByteArray PeerScramble(const QByteArray &text, const QByteArray &key, quint8 seed);

// What the peer is configured with.
struct PeerOptions {
    QByteArray transferKey = "0123456789abcdefghijkl";
    QString rootNodeId = QStringLiteral("root");
    QString userNodeId = QStringLiteral("root");
    QString userId = QStringLiteral("clerk");
    QString password = QStringLiteral("s3cret");
    qint64 firstConnectionId = 4660;
    qint64 sessionId = 9001;
    qint64 publicSessionId = 77;
    QString compressMode; // announced in the handshake when not empty
    QString nodeList;     // "NodeId TAB NodeName TAB NodeType TAB NodeAddress TAB MsgPort TAB TaskPort" CR …
    QString portList;
    QString balanceList;
    int rootWebPort = 1880, rootWsPort = 1881, thisWebPort = 2880, thisWsPort = 2881;
};

class MiddlewarePeer {
public:
    enum class Channel { Addressing, Task, Message };
    enum class Proof { Correct, Missing, Wrong, NotHex };
    enum class TaskFault {
        None,
        NoAnswer,
        CloseMidReply,
        CloseAfterReply,
        EmptyParcel,
        BadLength,
        OneBytePieces,
        ExtraBytes
    };

    using Options = PeerOptions;

    struct Received {
        Channel channel;
        PeerParcel parcel;
        int connection; // accepted connection number on its channel, from 1
    };

    explicit MiddlewarePeer(Options options = {});
    ~MiddlewarePeer();
    MiddlewarePeer(const MiddlewarePeer &) = delete;
    MiddlewarePeer &operator=(const MiddlewarePeer &) = delete;

    // Listens on three ephemeral loopback ports; false when it cannot.
    bool start();
    void stop();
    int port(Channel channel) const;
    const Options &options() const { return m_options; }

    // ---- faults and scripted answers (may change while running) ----
    void setProof(Proof proof) { m_proof = proof; }
    void setLoginRefusal(const QString &reason); // empty: logins with the right account succeed
    void setAnswerLogin(bool answer) { m_answerLogin = answer; }
    void setAnswerLogout(bool answer) { m_answerLogout = answer; }
    // The node closes the message connection right after its logout reply.
    void setCloseAfterLogout(bool close) { m_closeAfterLogout = close; }
    void setReadMessages(bool read) { m_readMessages = read; }
    void setMessagePieces(bool oneByte) { m_messagePieces = oneByte; }
    void setTaskFault(TaskFault fault, const QByteArray &badLengthText = {});
    // Where addressing finds a node; unknown nodes are refused.
    void addAddress(const QString &nodeId, const QString &ip, int msgPort, int taskPort, int webPort = -1,
                    int wsPort = -1);
    // The reply to a task number (after the header was accepted); without one: ProcessResult true.
    void onTask(int taskId, std::function<PeerParcel(const PeerParcel &request)> reply);
    // The answer registered for a task number (empty when none), for a service that stands in front of it.
    std::function<PeerParcel(const PeerParcel &request)> taskReply(int taskId) const;

    // ---- the message channel ----
    // A parcel (or raw bytes) to every open message connection.
    void push(const PeerParcel &parcel);
    void pushRaw(const QByteArray &bytes);
    // Closes every open message connection.
    void dropMessageConnections();

    // ---- who is logged in on the message channel ----
    struct Online {
        QString userId;
        QString ip;
        qint64 connectionId = 0;
    };
    QList<Online> onlineUsers() const;
    // Closes the message connections of an account; false when none was open.
    bool dropUser(const QString &userId);

    // ---- what the peer saw ----
    // Off: parcels are no longer kept (a long run of tasks).
    void setRecording(bool on) { m_recording = on; }
    QList<Received> received() const;
    QList<PeerParcel> received(Channel channel) const;
    int accepted(Channel channel) const;
    // Connections of a channel that the peer still serves.
    int openConnections(Channel channel) const;
    // The handshakes sent, with the connection id each carried.
    QList<qint64> handshakeIds() const;

private:
    struct Listener;
    struct Client;
    void acceptLoop();
    void serve(std::shared_ptr<Client> client);
    void serveMessages(Client &client);
    void serveTasks(Client &client);
    bool sendFrame(Client &client, const QByteArray &framed, bool pieces);
    PeerParcel handshake(qint64 connectionId) const;
    std::optional<PeerParcel> answerMessage(const PeerParcel &request, Client &client);
    PeerParcel answerTask(Channel channel, const PeerParcel &request);
    QString nodeIdOf(const PeerParcel &request) const;
    void record(Channel channel, const PeerParcel &parcel, int connection);

    Options m_options;
    std::atomic<Proof> m_proof{Proof::Correct};
    std::atomic<bool> m_answerLogin{true};
    std::atomic<bool> m_answerLogout{true};
    std::atomic<bool> m_closeAfterLogout{false};
    std::atomic<bool> m_readMessages{true};
    std::atomic<bool> m_messagePieces{false};
    std::atomic<bool> m_recording{true};
    std::atomic<bool> m_stopping{false};
    int m_stopFd = -1;
    int m_listen[3] = {-1, -1, -1};
    int m_ports[3] = {0, 0, 0};
    std::thread m_acceptor;

    mutable std::mutex m_lock;
    QString m_loginRefusal;
    TaskFault m_taskFault = TaskFault::None;
    QByteArray m_badLength;
    struct Address {
        QString ip;
        int msg, task, web, ws;
    };
    QMap<QString, Address> m_addresses;
    QMap<int, std::function<PeerParcel(const PeerParcel &)>> m_taskReplies;
    QList<Received> m_received;
    int m_accepted[3] = {0, 0, 0};
    QList<qint64> m_handshakeIds;
    qint64 m_nextConnectionId = 0;
    std::vector<std::shared_ptr<Client>> m_clients;
    std::vector<std::thread> m_threads;
};

} // namespace testpeer
