#pragma once
// The service manager's stand-in (tests/support/ServiceManagerDouble) copied to where the program looks for the
// service manager: a real program, so the system shows its image at that path. Without arguments it notes "start"
// in "calls.log" beside itself and stays up until a "/d" comes (a minute at most); with "/d" it notes "stop" and
// the running copy ends. Every copy started from this path is ended at destruction.
#include <QString>
#include <QStringList>
#include <functional>

namespace testenv {

// Waits until done() holds, timeoutMs at the most (without running the event loop: the processes watched run on
// their own); the outcome of done().
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 20000);

class ServiceManagerDouble {
public:
    explicit ServiceManagerDouble(const QString &path);
    ~ServiceManagerDouble();
    ServiceManagerDouble(const ServiceManagerDouble &) = delete;
    ServiceManagerDouble &operator=(const ServiceManagerDouble &) = delete;

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    // The calls noted so far, in order ("start", "stop").
    QStringList Calls() const;
    // Waits (bounded) until the calls noted are these, in any order; false when they were not after timeoutMs.
    bool WaitForCalls(const QStringList &calls, int timeoutMs = 20000) const;
    // The process id of the copy that runs from this path now, 0 when none does.
    qint64 RunningPid() const;

private:
    QString m_path;
    bool m_ok = false;
};

} // namespace testenv
