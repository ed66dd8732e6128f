#pragma once
// The running service manager (it shows no window): it starts the site's PostgreSQL server, checks it with a
// real connection every 5 seconds, starts it again when it has ended without being asked to, answers the
// control datagrams on 127.0.0.1 at the socket port, and ends the server when it closes.
//
// Engine state: 0 after creation; 1 during every check that has not (yet) reached the server, and after STOP; 2
// once a check reached it, and after STARTUP. On the first answer of a run (once, not after a restart) the
// application database is made when the server lacks it and the start-up entry is written or removed as
// "AutoRun" says.
#include "servicemanager/AutoStart.h"
#include "servicemanager/ControlProtocol.h"
#include "servicemanager/EngineProbe.h"
#include "servicemanager/EngineServer.h"
#include "servicemanager/ServiceMessages.h"
#include "servicemanager/VantrelSettings.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;

namespace senvara::servicemanager {

struct TVantrelOptions {
    int probeIntervalMs = 5000;
    int stopGraceMs = 30000;
    std::optional<TAutoStart> autoStart; // nothing: the entry of this account
    TMessageSink messages;               // empty: standard error and the log
    QString executablePath;              // the program the start-up entry runs; blank: this program
    // True once the manager is asked to end (the end of the session) while it starts: a cluster still being made
    // is given up and a server already started is ended again.
    std::function<bool()> endRequested;
};

class TVantrelForm : public QObject {
    Q_OBJECT
public:
    explicit TVantrelForm(const QString &programFolder, TVantrelOptions options = {}, QObject *parent = nullptr);
    ~TVantrelForm() override;

    // Reads the settings, checks the port, makes the cluster when needed, starts the server, opens the control
    // port and starts the checks. False (after its message) when the manager is to end, and when the end was
    // requested during the start (then everything it started is ended again).
    bool FormCreate();
    // A control datagram from fromIP; anything not sent from this machine is dropped. HELLO names the address
    // the request reached (the control port's, on this machine's loopback), where the server admits the SA login.
    void ServiceUDPDataReceived(const QByteArray &datagram, const QHostAddress &fromIP, quint16 port);
    // The session ends: the server is ended and the manager closes.
    void EndSession();

    int EngineState() const { return m_state; }
    const TEngineServer *Engine() const { return m_engine.get(); }
    const TVantrelSettings &Settings() const { return m_settings; }
    bool IsClosed() const { return m_closed; }
    // How many timer passes have run.
    int TimerPasses() const { return m_passes; }

Q_SIGNALS:
    // The manager has closed; the program ends with that code.
    void Closed(int exitCode);

private:
    bool GetLocalIP();
    void Timer1Timer();
    void ReadDatagrams();
    bool StartEngine(bool creation, QString *failure);
    bool EndRequested() const { return m_options.endRequested && m_options.endRequested(); }
    void EngineFinished(int exitCode, bool stopped);
    void FirstAnswer();
    void Reply(const QHostAddress &to, int port, const QString &text);
    void Close(int exitCode);
    void Error(const QString &text, const QString &caption = ErrorCaption());
    void Note(const QString &text);
    TEngineLogin Login() const;

    QString m_programFolder;
    TVantrelOptions m_options;
    TVantrelSettings m_settings;
    std::unique_ptr<TEngineServer> m_engine;
    QUdpSocket *m_udp = nullptr;
    QTimer m_timer;
    int m_state = 0;
    bool m_wanted = false; // the server is to run (not stopped by STOP, not closing)
    // The server started at creation has not answered yet and no command has touched it: when it ends now, it
    // does not come up, and the manager ends with the message.
    bool m_creationStart = false;
    bool m_answeredSinceStart = false;
    TPasswordState m_datagramPassword = TPasswordState::Ok; // the ini's password at the last datagram
    bool m_firstAnswerDone = false;
    bool m_startAfterStop = false; // STARTUP came while the server was still ending
    int m_failedRestarts = 0;
    QString m_lastProbeError;
    bool m_closed = false;
    int m_passes = 0;
};

} // namespace senvara::servicemanager
