// The projects a cost analysis covers and who may see them (CostAnalysisMan.h), and the drill-down record.
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/data/DataSet.h"
#include "settlement/CostAnalysisMan.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace senvara::settlement {

namespace {

// Fields of the workspace's record (texts) that hold the level and the period.
constexpr int kLevelField = 12;
constexpr int kBeginField = 13;
constexpr int kEndField = 14;
// ToShell writes and FromShell parses with this one format; if the two differed, a period would be
// lost on the way.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// A row of the project table together with what is needed only to filter and order it;
// CostProjects returns just the project part.
struct TStoredProject {
    TCostProject project;
    QString rights;
    int seq = 0;
    bool enabled = true;
};

} // namespace

shell::TSearchRec TSearchRec::ToShell() const
{
    shell::TSearchRec rec;
    // The position in this array is the field number in the shell's record. The empty text holds
    // place 5, which FromShell skips; without it MaterialNo and all that follow would move down by
    // one.
    const QString texts[] = {ProjectID,  ProjectNo,   ProjectName, MaterialName, MaterialType, QString(),
                             MaterialNo, HandlerName, MakerName,   DepotName,    DepotNo};
    for (int i = 0; i < int(std::size(texts)); ++i)
        rec.Fields[size_t(i)] = texts[i];
    rec.Fields[kLevelField] = QString::number(Level);
    if (HasPeriod()) {
        rec.Fields[kBeginField] = BeginDate.toString(kDayFormat);
        rec.Fields[kEndField] = EndDate.toString(kDayFormat);
    }
    return rec;
}

TSearchRec TSearchRec::FromShell(const shell::TSearchRec &rec)
{
    TSearchRec s;
    s.ProjectID = rec.Fields[0];
    s.ProjectNo = rec.Fields[1];
    s.ProjectName = rec.Fields[2];
    s.MaterialName = rec.Fields[3];
    s.MaterialType = rec.Fields[4];
    s.MaterialNo = rec.Fields[6];
    s.HandlerName = rec.Fields[7];
    s.MakerName = rec.Fields[8];
    s.DepotName = rec.Fields[9];
    s.DepotNo = rec.Fields[10];
    bool ok = false;
    const int level = rec.Fields[kLevelField].toInt(&ok);
    // A missing or unreadable level becomes -1, so it can't be mistaken for a real level 0.
    s.Level = ok ? level : -1;
    s.BeginDate = QDate::fromString(rec.Fields[kBeginField], kDayFormat);
    s.EndDate = QDate::fromString(rec.Fields[kEndField], kDayFormat);
    // Clears both dates together, so a record with just one readable date doesn't pass on half a
    // period.
    if (!s.HasPeriod())
        s.BeginDate = s.EndDate = QDate();
    return s;
}

// An empty rights text opens the project to everyone, even to a blank user name. Otherwise a whole
// name must match, case included: with "ab; cd" the user "cd" matches after trimming, but "c" does
// not.
bool ProjectVisibleTo(const QString &rights, const QString &userName)
{
    if (rights.trimmed().isEmpty())
        return true;
    const QString name = userName.trimmed();
    if (name.isEmpty())
        return false;
    const QStringList names = rights.split(QLatin1Char(';'));
    return std::any_of(names.cbegin(), names.cend(), [&name](const QString &n) { return n.trimmed() == name; });
}

bool SeesAllProjects(const TProjectViewer &viewer)
{
    // Whoever holds this right skips the name check of ProjectVisibleTo in CostProjects.
    return organisation::IsRightHeld(viewer.Rights, QStringLiteral("1695"));
}

// No value means no restriction, whereas an empty list means that no project is visible. Callers
// must keep the two apart.
std::optional<QStringList> ListedProjectNumbers(db::TIntfDbOp *db, const TProjectViewer &viewer)
{
    if (SeesAllProjects(viewer))
        return std::nullopt;
    return CostProjectNumbers(CostProjects(db, {}, viewer));
}

// Reads the whole table once, then links and filters it in memory, so that hidden and disabled
// projects can still shape the tree. A null db or a failed read throws EDatabaseError instead of
// giving an empty list.
QList<TCostProject> CostProjects(db::TIntfDbOp *db, const TSearchRec &search, const TProjectViewer &viewer)
{
    // The loop below reads the columns by position, so their order here must match Value(0) to
    // Value(6).
    const QString sql = QStringLiteral("SELECT ID,PRONO,NAME,PARENTID,RIGHTS,SEQ,DISABLE FROM tbProjectInfo");
    QList<TStoredProject> stored;
    try {
        std::unique_ptr<platform::TDataSet> ds = db ? db->OpenQuery(sql) : nullptr;
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("读取项目列表失败"), sql);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TStoredProject p;
            p.project.ID = ds->Value(0).toString().trimmed();
            p.project.ProNo = ds->Value(1).toString().trimmed();
            p.project.Name = ds->Value(2).toString().trimmed();
            p.project.ParentID = ds->Value(3).toString().trimmed();
            p.rights = ds->Value(4).toString();
            p.seq = ds->Value(5).toInt();
            // Only the value 1 disables a project; null or any other number leaves it enabled.
            p.enabled = ds->Value(6).isNull() || ds->Value(6).toInt() != 1;
            if (!p.project.ID.isEmpty())
                stored << p;
        }
    } catch (const db::EDatabaseError &e) {
        throw db::EDatabaseError(QStringLiteral("读取项目列表失败"), sql, e.message());
    }

    const bool all = SeesAllProjects(viewer);
    QHash<QString, int> byId;
    for (int i = 0; i < stored.size(); ++i)
        byId.insert(stored[i].project.ID, i);
    // children by parent, siblings by SEQ then number
    QHash<QString, QList<int>> children;
    QList<int> tops;
    for (int i = 0; i < stored.size(); ++i) {
        const QString &parent = stored[i].project.ParentID;
        // a top project, or one whose parent is no stored project at all, hangs at the top
        if (parent.isEmpty() || parent == QLatin1String("-1") || !byId.contains(parent))
            tops << i;
        else
            children[parent] << i;
    }
    // Numbers are compared as text, so with equal SEQ "10" comes before "9". A null SEQ reads as
    // 0.
    const auto order = [&stored](QList<int> &list) {
        std::sort(list.begin(), list.end(), [&stored](int a, int b) {
            return stored[a].seq != stored[b].seq ? stored[a].seq < stored[b].seq
                                                  : stored[a].project.ProNo < stored[b].project.ProNo;
        });
    };
    order(tops);
    for (auto it = children.begin(); it != children.end(); ++it)
        order(*it);

    QList<TCostProject> list;
    QSet<QString> visited;
    // depth first through enabled projects; a project reached twice (a loop) is taken once. A project the viewer
    // may not see is passed through to the ones below it that the viewer may see.
    std::function<void(int, int)> walk = [&](int at, int depth) {
        const TStoredProject &p = stored[at];
        // Returning here also cuts off everything below a disabled project, unlike a hidden one.
        // Its children are not in tops either, since their parent is a stored project.
        if (visited.contains(p.project.ID) || !p.enabled)
            return;
        // Marked before going down, so a loop back to this project ends at the check above.
        visited.insert(p.project.ID);
        const bool seen = all || ProjectVisibleTo(p.rights, viewer.UserName);
        if (seen) {
            TCostProject project = p.project;
            project.Depth = depth;
            list << project;
        }
        // A hidden project adds no level: under a visible root at depth 0, the visible child of a
        // hidden project gets depth 1, not 2.
        for (int child : children.value(p.project.ID))
            walk(child, seen ? depth + 1 : depth);
    };

    const QString rootId = search.ProjectID.trimmed();
    const QString rootNo = search.ProjectNo.trimmed();
    if (rootId.isEmpty() && rootNo.isEmpty()) {
        for (int top : std::as_const(tops))
            walk(top, 0);
        return list;
    }
    // The ID takes precedence over the number. If an ID is given but not stored, the number isn't
    // tried and the result is empty.
    int root = rootId.isEmpty() ? -1 : byId.value(rootId, -1);
    if (root < 0 && rootId.isEmpty()) {
        // Takes the first stored row with this number, in the order the rows were read.
        for (int i = 0; i < stored.size() && root < 0; ++i)
            if (stored[i].project.ProNo == rootNo)
                root = i;
    }
    if (root >= 0)
        walk(root, 0);
    return list;
}

// Keeps the order of first appearance and drops empty and repeated numbers.
QStringList CostProjectNumbers(const QList<TCostProject> &projects)
{
    QStringList numbers;
    QSet<QString> seen;
    for (const TCostProject &p : projects)
        if (!p.ProNo.isEmpty() && !seen.contains(p.ProNo)) {
            seen.insert(p.ProNo);
            numbers << p.ProNo;
        }
    return numbers;
}

} // namespace senvara::settlement
