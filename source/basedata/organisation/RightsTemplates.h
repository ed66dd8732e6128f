#pragma once
// The built-in position templates of the roles and rights editor ("系统内置岗位权限："): seven positions,
// each naming one fixed rights text.
#include <QString>
#include <QStringList>

namespace senvara::organisation {

// The positions in the order the editor offers them.
QStringList PositionTemplateNames();
// The rights text of a position; empty for a name that is no position (or an empty name).
QString PositionTemplateRights(const QString &position);

} // namespace senvara::organisation
