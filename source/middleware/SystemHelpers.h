#pragma once
// Small helpers of the middleware client: addresses and host names, waits that keep the window alive, the
// text of the last system error, the hardware address of the local adapter, and keeping the machine awake
// while a connection exists.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QProcess;

namespace senvara::middleware {

// Dotted decimal IPv4: 7 to 15 characters, not "0.0.0.0", parts of 1 to 3 digits up to 255, at most three dots.
// Text that passes is used as an address without name resolution.
bool IsIPv4Address(const QString &text);
// The first IPv4 address of the host's address list as "a.b.c.d"; false when the name does not resolve.
bool ResolveHostAddress(const QString &hostName, QString &address);
// An interface other than loopback is up, running and has an address.
bool IsInternetConnected();
// Processes the application's events until ms milliseconds have passed (main thread only); 0 returns at once. The
// user's input stays queued meanwhile and no guarded entry point runs (platform::TRunEventsScope). Inside a
// transaction of this thread no event is handled (the wait only sleeps); inside a long run whose window is up the
// run's step handles them (toolkit/LongRun.h: its window alone takes input, 取消 among it).
void WaitWithMessages(int ms);
// Processes events until done() holds or ms milliseconds have passed, looking every stepMs; done()'s last value.
bool WaitWithMessagesUntil(const std::function<bool()> &done, int ms, int stepMs = 10);
// The system's text for the calling thread's last error (errno), at most 512 characters.
QString SystemErrorText();
// The hardware address ("XX-XX-XX-XX-XX-XX") of the first adapter whose first IPv4 address is ipAddress; empty
// when none matches.
QString GetMacAddress(const QString &ipAddress);

// A property value a component refuses: the box captioned "Invalid" with text and an OK button; false.
bool RefuseValue(const QString &text);
// "Invalid value! (Must be 1-300 seconds)" unless seconds lies in 1..300; true when it does.
bool TaskTimeoutValid(int seconds);
// The maintenance marker "$APPDIR\_DeBug.Log" exists: failures show their details.
bool MaintenanceMarkerExists();

// Keeps the machine from going to sleep while the flag is set (a sleep inhibitor of the session's login
// manager, released when the flag is cleared or the program ends).
class TSystemCritical {
public:
    TSystemCritical();
    virtual ~TSystemCritical();
    TSystemCritical(const TSystemCritical &) = delete;
    TSystemCritical &operator=(const TSystemCritical &) = delete;

    bool Critical() const { return m_flag; }
    // Stores the value and applies it when it differs from the flag.
    void SetCritical(bool value);

    // One process-wide holder: every middleware connection holds it while it exists; the machine stays awake
    // while at least one connection exists.
    static void HoldForConnection();
    static void ReleaseForConnection();
    static bool HeldForConnections();

protected:
    virtual void Apply(bool flag);

private:
    bool m_flag = false;
    std::unique_ptr<QProcess> m_inhibitor;
};

} // namespace senvara::middleware
