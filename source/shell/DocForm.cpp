/*
 * Keeps module forms as pages of one QTabWidget, one page per title, and runs switching and
 * closing through callbacks its owner sets. m_titles finds a page again by title; m_current holds
 * the last accepted tab index, to which a refused switch returns. QTabWidget signals a switch only
 * after making it, so switches made by the code itself are wrapped in m_reverting to keep
 * OnCurrentChanged out. m_busy bars switches while a module loads, m_closing bars a second close
 * during a close, and m_closed marks the host as finished for good.
 */
#include "shell/DocForm.h"

#include "platform/core/MessageBoxes.h"
#include "shell/ShellColours.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::shell {

TDocForm::TDocForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcDoc"));
    m_pages->setTabsClosable(true);
    m_pages->setDocumentMode(true);
    m_pages->setToolTip(QStringLiteral("双击关闭当前页"));
    m_pages->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: 22px; } QTabBar::tab:selected { font-weight: bold; }"));
    SetPanelColour(m_pages, ShellBandColour());
    // Double clicks on a tab go to the tab bar and not to this widget, so eventFilter has to watch
    // the bar itself.
    m_pages->tabBar()->installEventFilter(this);
    layout->addWidget(m_pages);
    connect(m_pages, &QTabWidget::currentChanged, this, &TDocForm::OnCurrentChanged);
    // Only the page shown asks for room: a tall module in a tab behind it does not make the window taller than a
    // small screen (a page's size hints count while its policy is not Ignored).
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int current) {
        // There is no m_reverting test here, so the policies also follow the silent switches made
        // by GetPage and FormClose.
        for (int i = 0; i < m_pages->count(); ++i)
            if (QWidget *page = m_pages->widget(i))
                page->setSizePolicy(i == current ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                                 : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    });
    connect(m_pages, &QTabWidget::tabCloseRequested, this, &TDocForm::OnTabCloseRequested);
}

TDocForm::~TDocForm() = default;

int TDocForm::PageCount() const
{
    return m_pages->count();
}

QStringList TDocForm::Titles() const
{
    QStringList titles;
    for (int i = 0; i < m_pages->count(); ++i)
        titles << m_pages->tabText(i);
    return titles;
}

QWidget *TDocForm::GetPage(const QString &title)
{
    // A finished host takes no more pages. Titles are compared exactly below, so "A" and "A "
    // would get two tabs.
    if (title.trimmed().isEmpty() || m_closed)
        return nullptr;
    QWidget *page = nullptr;
    for (const Entry &e : m_titles) {
        if (e.title == title && e.page) {
            page = e.page;
            break;
        }
    }
    if (!page) {
        page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_titles.append({title, page});
        // The first page becomes current as it is added: that is no activation either.
        m_reverting = true;
        m_pages->addTab(page, title);
        m_reverting = false;
    }
    // Opening a module makes its page active without asking the modules (the opener asked already).
    m_reverting = true;
    m_pages->setCurrentWidget(page);
    m_reverting = false;
    // OnCurrentChanged returned early above, so the accepted index is brought into step here;
    // otherwise a later refused switch would jump back to the wrong tab.
    if (m_current != m_pages->currentIndex()) {
        m_current = m_pages->currentIndex();
    }
    return page;
}

QString TDocForm::GetActiveTitle() const
{
    const int i = m_pages->currentIndex();
    return i < 0 ? QString() : m_pages->tabText(i);
}

QWidget *TDocForm::FindDockedForm(QWidget *page) const
{
    if (!page)
        return nullptr;
    // The page's layout is a child too; the cast skips it, as it is no widget.
    for (QObject *child : page->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            return w;
    }
    return nullptr;
}

QWidget *TDocForm::DockForm(const QString &title, QWidget *form)
{
    QWidget *page = GetPage(title);
    if (!page || !form)
        return page;
    // Reparenting and changing the window flags both hide a widget, hence the show() below. A form
    // already in its page is not added to the layout twice.
    if (form->parentWidget() != page) {
        form->setParent(page);
        form->setWindowFlags(Qt::Widget);
        page->layout()->addWidget(form);
    }
    form->show();
    return page;
}

void TDocForm::OnCurrentChanged(int index)
{
    if (m_reverting || m_closing)
        return;
    if (m_busy) {
        // The previous page is still loading its module.
        m_reverting = true;
        m_pages->setCurrentIndex(m_current);
        m_reverting = false;
        HintBox(QStringLiteral("数据加载中..."));
        return;
    }
    // The tab bar already shows the new tab, so the title being left has to come from m_current.
    // It is blank while no index has been accepted yet.
    const QString leaving = m_current >= 0 && m_current < m_pages->count() ? m_pages->tabText(m_current) : QString();
    if (m_onPageChanging && !m_onPageChanging(leaving, index)) {
        m_reverting = true;
        m_pages->setCurrentIndex(m_current);
        m_reverting = false;
        return;
    }
    m_current = index;
    ActivatePage();
}

void TDocForm::ActivatePage()
{
    if (m_busy || m_closing)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
    // The destructor clears the flag and pops the wait cursor even when the callback throws;
    // otherwise every later switch would be bounced as still loading.
    struct Restore {
        TDocForm *self;
        ~Restore()
        {
            self->m_busy = false;
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    if (m_onPageChange)
        m_onPageChange(m_pages);
}

void TDocForm::OnTabCloseRequested(int index)
{
    // The page control never removes a page by itself: the clicked page becomes active, then the host's
    // close road closes the active page.
    if (index != m_pages->currentIndex()) {
        // OnCurrentChanged runs inside this call and may switch back, so comparing the index
        // afterwards tells whether the switch was accepted.
        m_pages->setCurrentIndex(index);
        if (m_pages->currentIndex() != index)
            return; // the change was refused
    }
    CloseActivePage();
}

bool TDocForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pages->tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        CloseActivePage();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TDocForm::CloseActivePage()
{
    if (m_closing || m_closed)
        return false; // a close is under way
    if (m_closeQuery && m_pages->count() > 0 && !m_closeQuery())
        return false;
    FormClose();
    return true;
}

bool TDocForm::CloseAll()
{
    // Each round closes one page; with three pages the third round reaches CloseWhole, which sets
    // m_closed and ends the loop. The QPointer covers a host deleted during a callback.
    QPointer<TDocForm> self(this);
    while (self && !m_closed) {
        if (!CloseActivePage())
            return false;
    }
    return true;
}

void TDocForm::CloseWhole()
{
    if (m_closed)
        return;
    // Set before the callback, so that a nested CloseWhole returns at once and GetPage opens
    // nothing more.
    m_closed = true;
    if (m_onTabClosed)
        m_onTabClosed(this, QString());
    hide();
    // Deferred, because FormClose and CloseAll are still on the stack and touch members after this
    // returns.
    deleteLater();
}

void TDocForm::FormClose()
{
    m_closing = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{m_closing};

    if (m_pages->currentIndex() >= 0 && m_pages->count() > 1) {
        const int index = m_pages->currentIndex();
        QWidget *page = m_pages->widget(index);
        const QString title = m_pages->tabText(index);
        for (int i = 0; i < m_titles.size(); ++i) {
            if (m_titles[i].title == title) {
                m_titles.removeAt(i);
                break;
            }
        }
        // The left neighbour takes over, or the right one for the first tab: closing index 2
        // selects 1, closing 0 selects 1, which becomes 0 after the removal.
        const int neighbour = index == 0 ? 1 : index - 1;
        m_reverting = true;
        m_pages->setCurrentIndex(neighbour);
        m_reverting = false;
        // The callback runs while the page and its form still exist. The index is looked up again
        // afterwards, since the callback may have changed the tabs.
        if (m_onTabClosed)
            m_onTabClosed(FindDockedForm(page), title);
        m_pages->removeTab(m_pages->indexOf(page));
        m_current = m_pages->currentIndex();
        page->deleteLater();
        // The neighbour's module reloads as after a click on its tab.
        m_closing = false;
        if (m_onPageChange && m_pages->count() > 0) {
            m_busy = true;
            m_onPageChange(m_pages);
            m_busy = false;
        }
        return;
    }
    // The only page (or none): the host closes and frees itself.
    if (m_pages->count() > 0) {
        m_reverting = true;
        m_pages->setCurrentIndex(0);
        m_reverting = false;
    }
    CloseWhole();
}

} // namespace senvara::shell
