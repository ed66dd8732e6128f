#pragma once
// Which projects' fees and labour items a user may see: the lists' one rule (settlement/CostAnalysisMan.h,
// ListedProjectNumbers): an enabled project whose own RIGHTS names the user (whole names) or names nobody, also
// below a project the user may not see; the right "1695" sees all.
#include <QSet>
#include <QString>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::organisation {
class TSysUser;
}

namespace senvara::projectcost {

// The project numbers (trimmed) the user may see; nullopt when the user sees every project. Raises
// db::EDatabaseError when the projects cannot be read.
std::optional<QSet<QString>> VisibleProjectNumbers(db::TIntfDbOp *db, const organisation::TSysUser *user);

// Whether a project number passes the visible set (nullopt: every project does).
inline bool ProjectShown(const std::optional<QSet<QString>> &visible, const QString &proNo)
{
    return !visible || visible->contains(proNo.trimmed());
}

} // namespace senvara::projectcost
