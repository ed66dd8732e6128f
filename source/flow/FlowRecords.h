#pragma once
// The plain records of the approval flow that travel between the document modules, the workspace and the
// flow module, and what the flow module needs of the program around it.
#include <QDateTime>
#include <QString>

namespace senvara::organisation {
class TProjectInfo;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::flow {

// One approval step to notify: the next approver gets a row in tbMessageHint.
struct TStepInfo {
    QString ProNo;        // project number (the workspace puts the open project's number in)
    QString RecID;        // the document record's identifier
    QString RecNo;        // document number
    QString RecName;      // a document name (only the transfer documents fill it; not read here)
    QString RecType;      // document kind as text, e.g. "材料入库单"
    QString ModID;        // module id of the document kind
    int SendFlag = 0;     // 0: nothing is written
    QString NextApprover; // user ID of the next approver (TRecAuditRec::NextUser)
};

// A waiting notification that names a document; the workspace opens the document from it.
struct TMsgHintRec {
    QString ProNo;
    QString RecID;
    QString RecNo;
    QString RecType;
    int RecKind = 0; // document kind code (KindOfRecType)
    QString OpUser;
};

// One short message for the outbox tbSMSMsgContent (the same fourteen fields in the same order).
struct TSMSMsgRec {
    QString Sender;
    QString Recipient;
    QString ReceiveNo;
    QString Conent;
    QDateTime ReqDate;
    QDateTime SendDate;
    int Success = 0;
    int SendCount = 0;
    QString MsgKind;
    QString RecKind;
    QString RecNo;
    QString ContentKind;
    int Priority = 0;
    QString SerialNo;
};

// What the flow module needs of the program: the logged-in user, the open project, opening a document and
// queueing a short message. The application's workspace gives it; tests use a small one of their own.
class TFlowContext {
public:
    virtual ~TFlowContext() = default;
    // The user who logged in, or none.
    virtual organisation::TSysUser *LoggedInUser() const = 0;
    // The open project, or none.
    virtual organisation::TProjectInfo *OpenProject() const = 0;
    // Opens the document a notification names in its module tab.
    virtual void OpenReceiptByMsgHint(const TMsgHintRec &hint) = 0;
    // Hands a short message to the outbox.
    virtual void SendSMS(const TSMSMsgRec &message) = 0;
};

} // namespace senvara::flow
