#pragma once
// "当前进度": the small window of a long run (the generation and removal of a sheet's documents): a title line,
// an information line, a progress bar shown only while work is under way (0 < position < maximum), and 取消,
// which asks the run to stop before its next step (what the run committed stays). The window stays on top of
// the others, without a border; the caller shows it, sets title, maximum and position as it goes and lets the
// window repaint (Step), and closes it at the end.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace senvara::exchange {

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
    int Position() const;
    int Max() const;
    // Position and the information line set, pending events handled (a click on 取消 among them); false once the
    // user asked to stop.
    bool Step(int position, const QString &info = {});
    bool Cancelled() const { return m_cancelled; }

private:
    void ApplyVisibility();
    bool m_cancelled = false;
    int m_position = 0;
};

} // namespace senvara::exchange
