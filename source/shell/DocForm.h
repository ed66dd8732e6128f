#pragma once
// The tab host: the one tabbed container in which every module form is shown. Pages are keyed by their
// caption (the module's title), so a module is open in at most one tab. Closing the last tab frees the host.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QTabWidget;

namespace senvara::shell {

class TDocForm : public QWidget {
    Q_OBJECT
public:
    // (form docked in the closing page, title); the host itself and a blank title when the host closes.
    using TabClosedFn = std::function<void(QWidget *form, const QString &title)>;
    using PageChangeFn = std::function<void(QTabWidget *pages)>;
    // (title of the page being left, new index) -> allow
    using PageChangingFn = std::function<bool(const QString &leavingTitle, int newIndex)>;
    // May the module of the active page close?
    using CloseQueryFn = std::function<bool()>;

    explicit TDocForm(QWidget *parent = nullptr);
    ~TDocForm() override;

    // The page of that caption, created when missing, made active without asking or reloading the modules
    // (the opener asked already and reloads once its form sits in the page). nullptr for a blank title.
    QWidget *GetPage(const QString &title);
    // The activation of the active page, as a click on its tab runs it (the hosts reload its module).
    void ActivatePage();
    QString GetActiveTitle() const;
    // The first widget docked in the page, nullptr when there is none.
    QWidget *FindDockedForm(QWidget *page) const;
    // Docks a form into the page of its title (creating it) and shows it.
    QWidget *DockForm(const QString &title, QWidget *form);

    void SetOnTabClosed(TabClosedFn fn) { m_onTabClosed = std::move(fn); }
    void SetOnPageChange(PageChangeFn fn) { m_onPageChange = std::move(fn); }
    void SetOnPageChanging(PageChangingFn fn) { m_onPageChanging = std::move(fn); }
    void SetCloseQuery(CloseQueryFn fn) { m_closeQuery = std::move(fn); }

    QTabWidget *PageControl() const { return m_pages; }
    int PageCount() const;
    QStringList Titles() const;
    bool IsBusy() const { return m_busy; }
    bool IsClosing() const { return m_closed; }

    // The close road of the active page (close button, double click): close query, then the page closes;
    // the last page closes the host, which frees itself. True when a page (or the host) was closed.
    bool CloseActivePage();
    // Closes page by page until the host is gone; false when a module refused.
    bool CloseAll();
    // Closes the host with every page at once, without asking (the caller asked the modules already).
    void CloseWhole();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnCurrentChanged(int index);
    void OnTabCloseRequested(int index);
    void FormClose();

    QTabWidget *m_pages = nullptr;
    struct Entry {
        QString title;
        QPointer<QWidget> page;
    };
    QList<Entry> m_titles;
    bool m_closing = false;
    bool m_busy = false;
    bool m_reverting = false;
    bool m_closed = false;
    int m_current = -1;
    TabClosedFn m_onTabClosed;
    PageChangeFn m_onPageChange;
    PageChangingFn m_onPageChanging;
    CloseQueryFn m_closeQuery;
};

} // namespace senvara::shell
