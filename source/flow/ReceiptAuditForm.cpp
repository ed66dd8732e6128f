/*
 * Shows one approval request and passes the user's answer to a TAuditSession, which holds the
 * rules and does the storing. SetAuditMan comes first, as it creates the session; LoadAudit then
 * fills the fields, and a store hook may be set only after that, because loading clears it.
 * Changing the opinion makes the session work out new candidates, which the combo box then mirrors
 * in the same order. OK goes through Confirm, and its outcome decides between a message with the
 * dialog still open and closing as accepted.
 */
#include "flow/ReceiptAuditForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace senvara::flow {

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace {
// Cell numbers of the history grid, in the order in which the constructor adds its columns.
// FillHistory writes by these numbers, so a column inserted in one place has to be inserted in the
// other.
enum { acSender, acDate, acState, acOpinion, acRemark };
const QColor kFormColour(213, 230, 250);
} // namespace

TReceiptAuditForm::TReceiptAuditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TReceiptAuditForm"));
    setWindowTitle(QStringLiteral("单据送审"));
    SetPanelColour(this, kFormColour);
    resize(640, 480);

    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setTextFormat(Qt::PlainText); // a document's title and the approvers' names, as they were entered
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblTitle->setFont(big);
    lblTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitle);
    lblFlowHint = new QLabel(this);
    lblFlowHint->setTextFormat(Qt::PlainText);
    QFont bold = lblFlowHint->font();
    bold.setBold(true);
    lblFlowHint->setFont(bold);
    lblFlowHint->setWordWrap(true);
    layout->addWidget(lblFlowHint);

    auto *fields = new QGridLayout;
    auto label = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    edtAuditRecNo = new QLineEdit(this);
    edtSendApprover = new QLineEdit(this);
    edtAuditRecNo->setEnabled(false);
    edtSendApprover->setEnabled(false);
    cbbAuditOpinion = new QComboBox(this);
    // The agreeing opinion has to stay first: LoadAudit selects index 0 as the starting answer,
    // and the session has prepared its candidates for that opinion.
    cbbAuditOpinion->addItems({kOpinionAgree, kOpinionDisagree});
    cbbNextApprover = new QComboBox(this);
    // A name may be typed as well as picked. NoInsert keeps typed text out of the list, so the
    // entries stay in step with the session's candidates; Confirm refuses a text that matches none
    // of them.
    cbbNextApprover->setEditable(true);
    cbbNextApprover->setInsertPolicy(QComboBox::NoInsert);
    memRemark = new QPlainTextEdit(this);
    memRemark->setMaximumHeight(70);
    fields->addWidget(label(QStringLiteral("单据编号："), "lblAuditRecNo"), 0, 0);
    fields->addWidget(edtAuditRecNo, 0, 1);
    fields->addWidget(label(QStringLiteral("送审人："), "lblSendApprover"), 0, 2);
    fields->addWidget(edtSendApprover, 0, 3);
    fields->addWidget(label(QStringLiteral("审批意见："), "lblAuditOpinion"), 1, 0);
    fields->addWidget(cbbAuditOpinion, 1, 1);
    fields->addWidget(label(QStringLiteral("下一步审核人："), "lblNextApprover"), 1, 2);
    fields->addWidget(cbbNextApprover, 1, 3);
    fields->addWidget(label(QStringLiteral("备    注："), "lblRemark"), 2, 0, Qt::AlignTop);
    fields->addWidget(memRemark, 2, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);

    tlAuditListView = new TdxTreeListView(this);
    tlAuditList = tlAuditListView->grid();
    tlAuditList->setObjectName(QStringLiteral("tlAuditList"));
    tlAuditList->addColumn(QStringLiteral("送审人"), TdxColumnKind::Text, QStringLiteral("tlAuditListColHandled"));
    tlAuditList->addColumn(QStringLiteral("审批日期"), TdxColumnKind::Text, QStringLiteral("tlAuditListColDate"))
        ->setWidth(140);
    tlAuditList->addColumn(QStringLiteral("状态"), TdxColumnKind::Text, QStringLiteral("tlAuditListColState"));
    tlAuditList->addColumn(QStringLiteral("审核意见"), TdxColumnKind::Text,
                           QStringLiteral("tlAuditListColAuditOpinion"));
    tlAuditList->addColumn(QStringLiteral("备注"), TdxColumnKind::Text, QStringLiteral("tlAuditListColRemark"))
        ->setWidth(200);
    tlAuditList->setOption(aoEditing, false);
    tlAuditList->setOption(aoRowSelect, true);
    // The history cannot be typed into.
    tlAuditList->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
    layout->addWidget(tlAuditListView, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    SetPanelColour(bottom, kFormColour);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnSendMsg = new QPushButton(QStringLiteral("发短信"), bottom);
    btnOK = new QPushButton(QStringLiteral("确定"), bottom);
    btnCancel = new QPushButton(QStringLiteral("取消"), bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSendMsg->setObjectName(QStringLiteral("btnSendMsg"));
    btnOK->setDefault(true);
    buttons->addWidget(btnSendMsg);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(bottom);

    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSendMsg, &QPushButton::clicked, this, Guarded([this] { btnSendMsgClick(); }));
    // Setting the index in code fires this signal too, not just a choice by the user; m_loading
    // tells the two apart.
    connect(cbbAuditOpinion, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbAuditOpinionChange(); }));
}

TReceiptAuditForm::~TReceiptAuditForm() = default;

// The session is bound to the manager given here, so a new manager means a new session and the
// loss of the loaded request. The form does not own the manager, which has to outlive its use
// here. Null removes the session, after which LoadAudit returns false and OK does nothing.
void TReceiptAuditForm::SetAuditMan(TReceiptAuditMan *man)
{
    m_man = man;
    m_session = man ? std::make_unique<TAuditSession>(*man) : nullptr;
}

// False means that the dialog need not be shown, either because there is no session or because the
// session found nothing to ask; in the latter case the session has already set the result flags in
// rec. True also covers the read-only view, where the stored record is displayed and OK is
// disabled.
bool TReceiptAuditForm::LoadAudit(TRecAuditRec &rec)
{
    // A hook left from an earlier document must not run in the transaction of this one.
    m_hook = {};
    if (!m_session)
        return false;
    // Keeps cbbAuditOpinionChange quiet while the opinion is set below. Every way out has to clear
    // it again, or later changes of the opinion would no longer refresh the candidates.
    m_loading = true;
    const bool show = m_session->Load(rec);
    if (!show) {
        m_loading = false;
        return false;
    }
    TReceiptAuditInfo *record = m_session->Record();
    cbbAuditOpinion->setCurrentIndex(-1);
    cbbNextApprover->clear();
    const bool readOnly = m_session->ReadOnly();
    if (readOnly) {
        edtAuditRecNo->setText(record->RecNo);
        edtSendApprover->setText(record->SendApprover);
        // findText gives -1 for an opinion that is not in the list, such as the blank one of a
        // record without any step, and the box then shows nothing.
        cbbAuditOpinion->setCurrentIndex(cbbAuditOpinion->findText(record->AuditOpinion));
        // The record stores the approver's id, so the name is looked up and set as edit text; the
        // list itself stays empty in the read-only view.
        cbbNextApprover->setEditText(m_session->ShownNextApprover());
        memRemark->setPlainText(record->Remark);
    } else {
        edtAuditRecNo->setText(rec.DocNo);
        edtSendApprover->setText(rec.SubmitUser);
        memRemark->clear();
        cbbAuditOpinion->setCurrentIndex(0);
        // The candidates are already there: Load has worked them out for the agreeing opinion,
        // which is the one just selected.
        FillCandidates();
    }
    cbbAuditOpinion->setEnabled(!readOnly);
    cbbNextApprover->setEnabled(!readOnly);
    memRemark->setEnabled(!readOnly);
    btnOK->setEnabled(!readOnly);
    btnCancel->setEnabled(true);
    FillHistory();
    lblTitle->setText(rec.Title);
    lblFlowHint->setText(m_session->FlowHint());
    m_loading = false;
    return true;
}

// Entries are added in the order of the session's list, so the current index of the box can be
// passed to Confirm as an index into that list. This is what keeps two candidates with the same
// name apart.
void TReceiptAuditForm::FillCandidates()
{
    cbbNextApprover->clear();
    for (const TApprover &a : m_session->Candidates())
        cbbNextApprover->addItem(a.Name, a.ID);
    if (cbbNextApprover->count() > 0)
        cbbNextApprover->setCurrentIndex(0);
    else
        cbbNextApprover->setEditText(QString());
}

// Rebuilds the grid from the record's history, oldest entry first as stored. Without a record the
// grid is just emptied.
void TReceiptAuditForm::FillHistory()
{
    tlAuditList->beginUpdate();
    tlAuditList->clearNodes();
    if (TReceiptAuditInfo *record = m_session->Record()) {
        const TAuditInfoStream &history = record->History();
        for (int i = 0; i < history.Count(); ++i) {
            const TAuditInfoItem *e = history.Item(i);
            TdxTreeListNode *node = tlAuditList->add();
            node->setValue(acSender, e->Sender);
            node->setValue(acDate, e->AuditTime);
            node->setValue(acState, e->AuditState);
            node->setValue(acOpinion, e->Opinion);
            node->setValue(acRemark, e->Remark);
        }
    }
    tlAuditList->endUpdate();
}

void TReceiptAuditForm::cbbAuditOpinionChange()
{
    if (m_loading)
        return;
    // When the session returns false, its candidate list has not been replaced, so the box is left
    // alone.
    if (m_session && !m_session->ReadOnly() && m_session->OpinionChanged(cbbAuditOpinion->currentText()))
        FillCandidates();
}

// The dialog closes only for Stored. The other outcomes return with opinion, approver and remark
// still in the fields, so the user can correct them and press OK again.
void TReceiptAuditForm::btnOKClick()
{
    if (!m_session)
        return;
    // A second click must not enter Confirm while the first is still at work, as the step could
    // then be recorded twice.
    btnOK->setEnabled(false);
    const TAuditSession::TConfirm outcome =
        m_session->Confirm(cbbAuditOpinion->currentText(), cbbNextApprover->currentText(),
                           cbbNextApprover->currentIndex(), memRemark->toPlainText(), m_hook);
    btnOK->setEnabled(true);
    switch (outcome) {
    case TAuditSession::TConfirm::NeedOpinion: HintBox(QStringLiteral("请选择审批意见！")); return;
    case TAuditSession::TConfirm::NeedApprover: HintBox(QStringLiteral("请选择下一步审核人！")); return;
    case TAuditSession::TConfirm::NotACandidate:
        HintBox(QStringLiteral("下一步审核人必须是列表中的人员，请重新选择！"));
        return;
    case TAuditSession::TConfirm::Failed:
        // a refusal of the caller explains itself; a write the database refused is told here
        if (m_session->WriteFailed())
            HintBox(m_session->Request().FailedText);
        return;
    case TAuditSession::TConfirm::Stored: break;
    }
    btnSendMsgClick();
    // The step is in the database by now, so the accepted result tells the caller that the
    // session's results can be read.
    accept();
}

void TReceiptAuditForm::btnSendMsgClick()
{
    // The short message to the next approver is not sent from here: the button does nothing.
    constexpr bool kSendFromDialog = false;
    if (kSendFromDialog)
        SendMessageToNextApprover();
}

// Puts the message together from the fields of the dialog and the session's record, then hands it
// to the manager. Nothing happens without a manager or a session.
void TReceiptAuditForm::SendMessageToNextApprover()
{
    if (!m_man || !m_session)
        return;
    TSMSMsgRec message;
    message.Sender = edtSendApprover->text().trimmed();
    message.Recipient = cbbNextApprover->currentText().trimmed();
    // The number is searched by the name shown in the box, not by user id, and is empty when the
    // lookup fails.
    message.ReceiveNo = m_man->GetStaffTel(message.Recipient);
    message.Conent = m_man->BuildSMSContent(m_session->Record(), edtAuditRecNo->text());
    // Both dates are midnight at the start of the current local day; no time of day is carried.
    message.ReqDate = QDate::currentDate().startOfDay();
    message.SendDate = message.ReqDate;
    message.MsgKind = QStringLiteral("发送");
    message.RecKind = QStringLiteral("单据类型");
    message.RecNo = edtAuditRecNo->text();
    message.ContentKind = QStringLiteral("审批");
    m_man->SendSMS(message);
}

TApprover TReceiptAuditForm::GetNextApprover() const
{
    return m_session ? m_session->NextApprover() : TApprover{};
}

bool TReceiptAuditForm::Completed() const
{
    return m_session && m_session->Completed();
}

bool TReceiptAuditForm::Returned() const
{
    return m_session && m_session->Returned();
}

} // namespace senvara::flow
