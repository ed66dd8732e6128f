#pragma once
// What the project manager needs of the workspace that owns it. The workspace of the shell implements it;
// tests use a small one of their own. The project manager never includes the shell.
#include <QString>

namespace senvara::organisation {

class TProjectInfo;
class TSysUser;

class TProjectWorkspace {
public:
    virtual ~TProjectWorkspace() = default;

    // The user who logged in, or none before the login.
    virtual TSysUser *LoggedInUser() const = 0;
    // One operation-log row under the logged-in user (nothing when nobody is logged in).
    virtual void WriteLog(const QString &documentNo, const QString &operationType, const QString &content) = 0;

    // The name of the depot with that number; empty when there is none.
    virtual QString DepotName(const QString &libNo) = 0;
    // The depot picker; true with the chosen depot's number and name, false when cancelled or not available.
    virtual bool PickDepot(QString &libNo, QString &name) = 0;

    // Makes the project the open one (the project list's "打开" and double click). False when the workspace
    // did not open it (the user declined to leave the open project, a module refused to close ...).
    virtual bool OpenProject(TProjectInfo *project) = 0;
    // A project was edited: when it is the open one, the workspace refreshes its copy.
    virtual void UpdateCurrentProject(TProjectInfo *project) = 0;
    // Consent before a project is marked deleted (no module tab may be open). Shows its own message on refusal.
    virtual bool CanDeleteProject(const QString &proNo) = 0;
    // Removes the projects marked deleted, with their documents, in one transaction. True when removed.
    virtual bool PurgeDeletedProjects() = 0;
};

} // namespace senvara::organisation
