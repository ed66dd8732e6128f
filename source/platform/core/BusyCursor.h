#pragma once
// The hourglass for the length of a scope: the long work of a command (a query, a load, a marking).

namespace senvara::platform {

// Sets the wait cursor when made and restores it when it goes, however the scope ends. Nothing happens without a
// QApplication (a manager run by a test or a tool without windows).
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    bool m_set = false;
};

} // namespace senvara::platform
