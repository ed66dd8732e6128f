/*
 * Presets a project box only when nothing would be overwritten: the checks all come before the
 * first write, so on false both the box and proNo keep what they held.
 */
#include "shell/ProjectPreset.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "shell/DocumentMan.h"

#include <QLineEdit>

namespace senvara::shell {

bool PresetOpenProject(const TDocumentMan *workspace, QLineEdit *box, QString &proNo)
{
    if (!workspace || !box || !box->text().trimmed().isEmpty() || !workspace->ProjectOpen())
        return false;
    const organisation::TProjectInfo *project = workspace->CurrentProject();
    if (!project || project->ProNo.trimmed().isEmpty())
        return false;
    box->setText(project->Name);
    proNo = project->ProNo.trimmed();
    return true;
}

} // namespace senvara::shell
