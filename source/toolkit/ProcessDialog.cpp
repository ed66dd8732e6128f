/*
 * Builds the progress window and keeps its labels, bar and cancel button in line with the calls
 * made on it. The position is stored apart from the bar, which can only show values within its
 * range, and each change of position, range or busy state ends in ApplyVisibility. A press on the
 * cancel button is latched: the button goes grey, the information line says so, and the signal
 * goes out.
 */
#include "toolkit/ProcessDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace senvara::toolkit {

TProcessDialog::TProcessDialog(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProcessDialog"));
    setWindowTitle(QStringLiteral("当前进度"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(QStringLiteral("正在计算，可能需要较长时间，请稍候....."), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // Plain text keeps Qt from reading markup into a title or information line that holds angle
    // brackets.
    lblTitle->setTextFormat(Qt::PlainText);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setMinimumSize(385, 36);
    lblInfo->setWordWrap(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(true);
    // Qt draws a bar whose minimum and maximum are both 0 as a busy indicator.
    ProgressBar->setRange(0, 0);
    ProgressBar->setValue(0);
    ProgressBar->hide();
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addWidget(lblTitle);
    layout->addWidget(lblInfo);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    resize(442, 133);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (m_cancelled)
            return;
        m_cancelled = true;
        btnCancel->setEnabled(false);
        SetInfo(QStringLiteral("正在取消，当前这一步完成后停止......"));
        Q_EMIT CancelRequested();
    });
    // centred on the desktop
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out space the desktop reserves, such as a taskbar.
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TProcessDialog::SetTitle(const QString &text)
{
    lblTitle->setText(text);
    // Painted at once, because the caller may not return to the event loop for some time.
    lblTitle->repaint();
}

void TProcessDialog::SetInfo(const QString &text)
{
    lblInfo->setText(text);
    lblInfo->repaint();
}

void TProcessDialog::SetPosition(int value)
{
    // the bar's own range would clamp a position above its maximum
    m_position = value;
    // With a maximum of 10 and a position of 12 the bar gets 10 while Position() still returns 12.
    // While busy, the bar is not touched, so its 0 to 0 range stays.
    if (!m_busy)
        ProgressBar->setValue(std::min(value, ProgressBar->maximum()));
    ApplyVisibility();
}

void TProcessDialog::SetMax(int value)
{
    m_busy = false;
    ProgressBar->setRange(0, std::max(0, value));
    // The stored position is applied again, since it may have been clipped by a smaller range or
    // set while busy: position 7 under a maximum of 5 shows as 7 once the maximum is 10.
    ProgressBar->setValue(std::min(m_position, ProgressBar->maximum()));
    ApplyVisibility();
}

void TProcessDialog::SetBusy()
{
    m_busy = true;
    ProgressBar->setRange(0, 0);
    ApplyVisibility();
}

int TProcessDialog::Position() const
{
    return m_position;
}

int TProcessDialog::Max() const
{
    return ProgressBar->maximum();
}

void TProcessDialog::SetCancellable(bool cancellable)
{
    btnCancel->setVisible(cancellable);
    // A pressed button stays grey even if the run is declared cancellable again.
    btnCancel->setEnabled(cancellable && !m_cancelled);
}

void TProcessDialog::ApplyVisibility()
{
    // With a maximum of 10 the bar is hidden at 0, shown from 1 to 9, and hidden again at 10.
    ProgressBar->setVisible(m_busy || (m_position > 0 && m_position < ProgressBar->maximum()));
}

} // namespace senvara::toolkit
