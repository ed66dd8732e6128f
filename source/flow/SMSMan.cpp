/*
 * Puts short messages into an outbox table after the user has confirmed them in a modal form. The
 * manager opens the outbox when it is first needed, copies the caller's message into a new record
 * and passes that record to the form. The form works on its own edit fields and writes them back
 * only when accepted; the manager then saves the record, or drops it from the table's cache. The
 * form's two list tabs read the same table through the manager's database connection, split by the
 * SUCCESS column. Nothing here transmits a message.
 */
#include "flow/SMSMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::platform;

// ---- manager ---------------------------------------------------------------------------------------------------

TSMSMan::~TSMSMan() = default;

void TSMSMan::SetDbOp(TIntfDbOp *dbOp)
{
    // The outbox was created on the previous connection, so it is released before the pointer
    // changes. The next QueueSMS opens a new one.
    m_outbox.reset();
    m_dbOp = dbOp;
}

void TSMSMan::OpenOutbox()
{
    // Releasing first means that without a connection no table remains, which QueueSMS then
    // detects and reports as false.
    m_outbox.reset();
    if (!m_dbOp)
        return;
    m_outbox = TIoTable::Create<TSMSMsgContentTable>(m_dbOp);
    m_outbox->Open();
}

bool TSMSMan::QueueSMS(const TSMSMsgRec &message)
{
    // Opens the outbox on demand; the same test is repeated below because opening does nothing
    // when no connection is set.
    if (!m_outbox || !m_outbox->Active())
        OpenOutbox();
    if (!m_outbox || !m_outbox->Active())
        return false;
    auto *record = m_outbox->NewRecordAs<TSMSMsgContent>();
    record->Sender = message.Sender;
    record->Recipient = message.Recipient;
    record->ReceiveNo = message.ReceiveNo;
    record->Conent = message.Conent;
    record->ReqDate = message.ReqDate;
    record->MsgKind = message.MsgKind;
    record->RecKind = message.RecKind;
    record->RecNo = message.RecNo;
    record->ContentKind = message.ContentKind;
    record->Priority = message.Priority;
    // Marks the message as unsent, the value by which the form's 未发送列表 tab selects its rows.
    record->Success = 0;
    const QString id = record->ID;
    // The order counts: the form first writes the user's edits into the record and Save then
    // stores them. After a cancel the right-hand side is not evaluated, so nothing is written.
    if (ShowSMSForm(*record, this) && record->Save())
        return true;
    // Not sent (or not written): the record is dropped.
    m_outbox->Uncache(m_outbox->FindByID(id));
    return false;
}

int SMSCharacterCount(const QString &text)
{
    // Counts Unicode code points, not UTF-16 units: a character outside the basic plane, such as
    // an emoji, takes two units in a QString but counts as one here.
    return int(text.toUcs4().size());
}

// ---- window ----------------------------------------------------------------------------------------------------

TSMSForm::TSMSForm(TSMSMan *man, QWidget *parent) : QDialog(parent), m_man(man)
{
    setObjectName(QStringLiteral("TSMSForm"));
    setWindowTitle(QStringLiteral("短信发送"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetPanelColour(this, QColor(213, 230, 250));

    auto *layout = new QVBoxLayout(this);
    pgcClient = new QTabWidget(this);
    layout->addWidget(pgcClient);

    tsSendMsg = new QWidget(pgcClient);
    auto *page = new QVBoxLayout(tsSendMsg);
    auto *form = new QFormLayout;
    edtSender = new QLineEdit(tsSendMsg);
    edtRecipient = new QLineEdit(tsSendMsg);
    edtReceiveNo = new QLineEdit(tsSendMsg);
    meoContent = new QPlainTextEdit(tsSendMsg);
    meoContent->setMinimumHeight(90);
    dtpSend = new QDateEdit(QDate::currentDate(), tsSendMsg);
    dtpReqDate = new QDateEdit(QDate::currentDate(), tsSendMsg);
    for (QDateEdit *d : {dtpSend, dtpReqDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    edtSendCount = new QLineEdit(tsSendMsg);
    edtRecKind = new QLineEdit(tsSendMsg);
    edtRecNo = new QLineEdit(tsSendMsg);
    edtContentKind = new QLineEdit(tsSendMsg);
    form->addRow(QStringLiteral("发送人："), edtSender);
    form->addRow(QStringLiteral("接收人："), edtRecipient);
    form->addRow(QStringLiteral("接收号码："), edtReceiveNo);
    form->addRow(QStringLiteral("内容："), meoContent);
    form->addRow(QStringLiteral("发送时间："), dtpSend);
    form->addRow(QStringLiteral("请求时间："), dtpReqDate);
    form->addRow(QStringLiteral("已发送次数："), edtSendCount);
    form->addRow(QStringLiteral("单据类型："), edtRecKind);
    form->addRow(QStringLiteral("单据编号："), edtRecNo);
    form->addRow(QStringLiteral("内容类型："), edtContentKind);
    page->addLayout(form);
    lblHint = new QLabel(QStringLiteral("已输入0个字"), tsSendMsg);
    page->addWidget(lblHint);
    page->addWidget(new QLabel(QStringLiteral("短信内容支持长短信，最多500个字，65个字按一条短信计费"), tsSendMsg));
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("发送"), tsSendMsg);
    btnCancel = new QPushButton(QStringLiteral("取消"), tsSendMsg);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    page->addLayout(buttons);
    pgcClient->addTab(tsSendMsg, QStringLiteral("短信发送"));

    // Builds one list tab. The view and grid pointers are passed by reference because the lambda
    // fills the form's members, which FillList uses later.
    auto listPage = [this](const QString &title, const QString &dateCaption, TdxTreeListView *&view,
                           TdxTreeList *&grid) {
        auto *w = new QWidget(pgcClient);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        view = new TdxTreeListView(w);
        grid = view->grid();
        grid->addColumn(QStringLiteral("内容"))->setWidth(360);
        grid->addColumn(dateCaption)->setWidth(100);
        grid->setOption(aoEditing, false);
        l->addWidget(view);
        pgcClient->addTab(w, title);
        return w;
    };
    tsSendList = listPage(QStringLiteral("已发送列表"), QStringLiteral("发送时间"), tlSendListView, tlSendList);
    tsNotSend = listPage(QStringLiteral("未发送列表"), QStringLiteral("提交时间"), tlNotSendListView, tlNotSendList);
    pgcClient->setCurrentWidget(tsSendMsg);

    // Connected after all tabs exist and the first is selected, so building the window triggers no
    // list query. The text signal is in place before LoadRecord runs, so loading a message also
    // updates the character count.
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(meoContent, &QPlainTextEdit::textChanged, this, Guarded([this] { meoContentChange(); }));
    connect(pgcClient, &QTabWidget::currentChanged, this, Guarded([this] { pgcClientChange(); }));
    setFixedSize(sizeHint().expandedTo(QSize(460, 520)));
}

TSMSForm::~TSMSForm() = default;

void TSMSForm::LoadRecord(const TSMSMsgContent &record)
{
    edtSender->setText(record.Sender);
    edtRecipient->setText(record.Recipient);
    edtReceiveNo->setText(record.ReceiveNo);
    // A record without a valid date shows today, since a date field cannot be left empty.
    // Accepting the form then stores that day.
    dtpSend->setDate(record.SendDate.isValid() ? record.SendDate.date() : QDate::currentDate());
    dtpReqDate->setDate(record.ReqDate.isValid() ? record.ReqDate.date() : QDate::currentDate());
    edtSendCount->setText(QString::number(record.SendCount));
    edtRecNo->setText(record.RecNo);
    edtRecKind->setText(record.RecKind);
    edtContentKind->setText(record.ContentKind);
    meoContent->setPlainText(record.Conent);
}

void TSMSForm::StoreRecord(TSMSMsgContent &record) const
{
    record.Sender = edtSender->text().trimmed();
    record.Recipient = edtRecipient->text().trimmed();
    record.ReceiveNo = edtReceiveNo->text().trimmed();
    // The fields hold only a day, so the time of day is lost: a request for 14:30 comes back as
    // the start of the same day.
    record.SendDate = dtpSend->date().startOfDay();
    record.ReqDate = dtpReqDate->date().startOfDay();
    bool ok = false;
    const int count = edtSendCount->text().trimmed().toInt(&ok);
    // The count is free text; anything that does not parse as an integer, including an empty
    // field, is stored as 0.
    record.SendCount = ok ? count : 0;
    record.RecNo = edtRecNo->text().trimmed();
    record.RecKind = edtRecKind->text().trimmed();
    record.ContentKind = edtContentKind->text().trimmed();
    record.Conent = meoContent->toPlainText().trimmed();
    record.Priority = 0;
}

void TSMSForm::btnOKClick()
{
    if (edtRecipient->text().trimmed().isEmpty() || edtReceiveNo->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("接收人和接收号码不能为！"));
        return;
    }
    // Measures the trimmed text, which is what StoreRecord keeps, so spaces or line breaks at the
    // ends do not use up the limit.
    if (SMSCharacterCount(meoContent->toPlainText().trimmed()) > kSMSMaxCharacters) {
        HintBox(QStringLiteral("短信内容最多500个字！"));
        return;
    }
    // Reached only when both checks pass; each refusal returns with the window still open and the
    // input kept.
    accept();
}

void TSMSForm::meoContentChange()
{
    // Counts the text as typed, blanks at the ends included, so the label can show more than the
    // check in btnOKClick measures: "abc" plus two spaces shows 5 but is checked as 3.
    lblHint->setText(QStringLiteral("已输入") + QString::number(SMSCharacterCount(meoContent->toPlainText())) +
                     QStringLiteral("个字"));
}

void TSMSForm::FillList(TdxTreeList *grid, int success, const QString &dateColumn)
{
    // Cleared before anything can fail, so a missing connection or a refused query leaves an empty
    // list, not rows from an earlier visit.
    grid->clearNodes();
    TIntfDbOp *db = m_man ? m_man->DbOp() : nullptr;
    if (!db)
        return;
    std::unique_ptr<TDataSet> ds;
    try {
        // A column name cannot be bound as a parameter, so it is joined into the statement;
        // dateColumn must therefore be a fixed name from the code, as in pgcClientChange. The
        // success value is bound. Newest dates come first.
        ds = db->OpenQuery(QStringLiteral("SELECT CONENT,") + dateColumn +
                               QStringLiteral(" FROM tbSMSMsgContent WHERE SUCCESS=? ORDER BY ") + dateColumn +
                               QStringLiteral(" DESC"),
                           {success});
    } catch (const EDatabaseError &) {
        return;
    }
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *node = grid->add();
        node->setValue(0, ds->Fields(0).AsString());
        // Goes through the dialect helper to get a QDateTime from the raw column value; a value
        // that yields no valid date shows as an empty cell.
        const QDateTime date = TSqlDialect::DateTimeFromValue(ds->Fields(1).AsVariant());
        node->setValue(1, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    }
}

void TSMSForm::pgcClientChange()
{
    // A list is read again each time its tab is selected, so it reflects the table at that moment.
    // Sent messages are listed by send date, unsent ones by request date.
    if (pgcClient->currentWidget() == tsSendList)
        FillList(tlSendList, 1, QStringLiteral("SENDDATE"));
    else if (pgcClient->currentWidget() == tsNotSend)
        FillList(tlNotSendList, 0, QStringLiteral("REQDATE"));
}

bool ShowSMSForm(TSMSMsgContent &record, TSMSMan *man)
{
    TSMSForm form(man);
    form.LoadRecord(record);
    // On cancel the record keeps the values it came with, because the form has edited only its own
    // fields up to this point. The caller decides what happens to the record.
    if (RunModal(form) != QDialog::Accepted)
        return false;
    form.StoreRecord(record);
    return true;
}

} // namespace senvara::flow
