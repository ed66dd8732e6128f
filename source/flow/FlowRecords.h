#pragma once
// The records of the approval flow (those of the shell's module interfaces) and what the flow module needs of
// the program around it.
#include "shell/ModuleInterfaces.h"

#include <QString>

namespace senvara::organisation {
class TProjectInfo;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::flow {

// The records the flow shares with the shell and the document modules.
using shell::TMsgHintRec;
using shell::TSMSMsgRec;
using shell::TStepInfo;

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
