#pragma once
// The small window shown while a large query arrives page by page: "读取数据进度", a progress bar and "取消",
// which stops the fetch before its next page.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace senvara::middleware {

class TDBAccessor;

class TFetchProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TFetchProgressForm(QWidget *parent = nullptr);
    ~TFetchProgressForm() override;

    // Watches the accessor's page progress (the form shows itself at the first page).
    void AttachAccessor(TDBAccessor *accessor);
    void FetchProgress(int allPages, int currentPage);
    QProgressBar *ProgressBar() const { return m_bar; }

private:
    void btnCancelClick();

    TDBAccessor *m_accessor = nullptr;
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};

} // namespace senvara::middleware
