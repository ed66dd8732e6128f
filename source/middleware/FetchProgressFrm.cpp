/*
 * Builds a frameless window that stays on top and follows a fetch page by page. AttachAccessor
 * hangs a callback on the accessor, which leads each report to FetchProgress, and the button
 * passes a cancel back to the accessor before closing the window. The accessor is held as a plain
 * pointer that the form does not own, so it has to outlive the form.
 */
#include "middleware/FetchProgressFrm.h"

#include "middleware/DbAccessor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace senvara::middleware {

TFetchProgressForm::TFetchProgressForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFetchProgressForm"));
    setFixedSize(450, 55);
    auto *layout = new QHBoxLayout(this);
    m_label = new QLabel(QStringLiteral("读取数据进度"), this);
    m_bar = new QProgressBar(this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setDefault(true);
    layout->addWidget(m_label);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &TFetchProgressForm::btnCancelClick);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFetchProgressForm::~TFetchProgressForm()
{
    // The callback captures this form, so it is cleared here; otherwise the accessor would call
    // into a destroyed object.
    if (m_accessor)
        m_accessor->OnDatasetFetchProgress = nullptr;
}

void TFetchProgressForm::AttachAccessor(TDBAccessor *accessor)
{
    m_accessor = accessor;
    if (m_accessor)
        m_accessor->OnDatasetFetchProgress = [this](int all, int current) { FetchProgress(all, current); };
}

void TFetchProgressForm::FetchProgress(int allPages, int currentPage)
{
    if (isHidden())
        show();
    m_bar->setMaximum(allPages);
    m_bar->setValue(currentPage);
}

void TFetchProgressForm::btnCancelClick()
{
    if (m_accessor)
        m_accessor->CancelFetch();
    close();
}

} // namespace senvara::middleware
