#pragma once
// "当前进度": the window of a long run (toolkit/LongRun.h shows it): a title line, an information line, a progress
// bar shown only while work is under way (0 < position < maximum; a busy bar when the run counts no steps), and
// 取消, which asks the run to stop at its next step (what the run committed stays). Without a border, on top of
// the others, centred on the desktop; the run makes it modal to the whole program.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace senvara::toolkit {

class TProcessDialog : public QWidget {
    Q_OBJECT
public:
    explicit TProcessDialog(QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblInfo = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnCancel = nullptr; // 取消

    void SetTitle(const QString &text);
    void SetInfo(const QString &text);
    void SetPosition(int value);
    void SetMax(int value);
    // A run that counts no steps: the bar runs busy (until SetMax gives it steps).
    void SetBusy();
    int Position() const;
    int Max() const;
    // 取消 shown and usable, or absent (a run that cannot stop part way).
    void SetCancellable(bool cancellable);
    bool Cancelled() const { return m_cancelled; }

Q_SIGNALS:
    // 取消 was pressed (once).
    void CancelRequested();

private:
    void ApplyVisibility();
    bool m_cancelled = false;
    bool m_busy = false;
    int m_position = 0;
};

} // namespace senvara::toolkit
