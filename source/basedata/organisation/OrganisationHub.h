#pragma once
// What the managers of roles, users and depots need of the master-data hub that owns them. The application's hub
// implements it; tests use a small one of their own.
#include <QList>
#include <QString>

namespace senvara::organisation {

class TRightsControlList;
class TSysUser;

class TOrganisationHub {
public:
    virtual ~TOrganisationHub() = default;
    // The user who logged in, or none before the login.
    virtual TSysUser *LoggedInUser() const = 0;
    // Appends every rights list of the system, in the order the rights editor shows them. The default takes
    // the registered lists (see CollectAllRights).
    virtual void CollectRights(QList<TRightsControlList *> &lists);
    // One operation-log row under the logged-in user; nothing when nobody is logged in or content is blank.
    virtual void WriteLog(const QString &documentNo, const QString &operationType, const QString &content) = 0;
    // The employee picker (the depot dialog's keeper button): true with the chosen employee's name, false when
    // cancelled or when no employee register is part of the program.
    virtual bool PickEmployeeName(QString &name) { return false; }
    // Whether PickEmployeeName can show a picker at all (an employee register is part of the program); the
    // keeper button of the depot dialog is shown only then.
    virtual bool HasEmployeePicker() const { return false; }
};

} // namespace senvara::organisation
