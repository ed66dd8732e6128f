#pragma once
// The outbox of short messages: a message is shown in "短信发送" for the user to review and is written into
// tbSMSMsgContent (SUCCESS 0) when the user confirms. A sender outside this system takes the rows from there;
// nothing here sends a message or marks one sent.
#include "flow/FlowRecords.h"
#include "flow/FlowTables.h"

#include <QDialog>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::flow {

// The builder's SMS component: the workspace's SendSMS reaches QueueSMS.
class TSMSMan : public QObject, public shell::TIntfSmsQueue {
    Q_OBJECT
public:
    explicit TSMSMan(db::TIntfDbOp *dbOp = nullptr) : m_dbOp(dbOp) {}
    ~TSMSMan() override;
    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // A new outbox record from the message, shown for review; written when the user sends it. True when written.
    bool QueueSMS(const TSMSMsgRec &message) override;
    // A new outbox table over every row (the previous one is freed).
    void OpenOutbox();
    TSMSMsgContentTable *Outbox() const { return m_outbox.get(); }

private:
    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TSMSMsgContentTable> m_outbox;
};

// The number of characters of a message as the counter shows it ("已输入N个字"): every character counts one.
int SMSCharacterCount(const QString &text);
// The most characters a message may have.
inline constexpr int kSMSMaxCharacters = 500;

class TSMSForm : public QDialog {
    Q_OBJECT
public:
    explicit TSMSForm(TSMSMan *man, QWidget *parent = nullptr);
    ~TSMSForm() override;

    void LoadRecord(const TSMSMsgContent &record);
    void StoreRecord(TSMSMsgContent &record) const;

    QTabWidget *pgcClient = nullptr;
    QWidget *tsSendMsg = nullptr;
    QWidget *tsSendList = nullptr;
    QWidget *tsNotSend = nullptr;
    QLineEdit *edtSender = nullptr;
    QLineEdit *edtRecipient = nullptr;
    QLineEdit *edtReceiveNo = nullptr;
    QPlainTextEdit *meoContent = nullptr;
    QDateEdit *dtpSend = nullptr;
    QDateEdit *dtpReqDate = nullptr;
    QLineEdit *edtSendCount = nullptr;
    QLineEdit *edtRecKind = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtContentKind = nullptr;
    QLabel *lblHint = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    platform::TdxTreeListView *tlSendListView = nullptr;
    platform::TdxTreeList *tlSendList = nullptr;
    platform::TdxTreeListView *tlNotSendListView = nullptr;
    platform::TdxTreeList *tlNotSendList = nullptr;

    void btnOKClick();
    void meoContentChange();
    void pgcClientChange();

private:
    void FillList(platform::TdxTreeList *grid, int success, const QString &dateColumn);
    TSMSMan *m_man = nullptr;
};

// The confirming window for one outbox record: true (record filled from the window) when the user sent it.
bool ShowSMSForm(TSMSMsgContent &record, TSMSMan *man);

} // namespace senvara::flow
