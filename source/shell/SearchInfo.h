#pragma once
// The conditions of the document line search "单据明细查询", as other windows hand them to it through the
// workspace (TDocumentMan::OpenRecDetailQueryTab) and as the window fills them from its boxes. A text is taken
// into account when it is not blank; every value reaches the database as a bound parameter.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::shell {

struct TSearchInfo {
    QString ProName;          // the project as shown to the user
    QStringList ProNo;        // the projects searched (none: every project)
    bool SubProjects = false; // with the enabled projects below each of them
    QString LibNo;            // depot number
    QDate BeginDate, EndDate; // whole days, from BeginDate 00:00 to before the day after EndDate
    bool DateChecked = false; // the dates apply only when set
    QString RecNo;            // document number
    QString OrgRecNo;         // source document number (原始单号)
    QString RecName;          // document name
    QStringList RecType;      // the document kinds searched, by their names in the kind list (none: every kind)
    QString ResNo;            // material number
    QString ResName;          // material name
    QString ResType;          // material category
    QString ResID;            // the material itself, when the caller knows it (then ResNo only shows it)
    QString SupplierName;     // supplier as shown (typed or picked)
    QString SupplierID;       // the picked supplier; blank when the name was typed (the name is matched then)
    QString Handled;          // 经办人
    QString OpUser;           // 编制人
    QString MatStaff;         // 领料人
    QString Site;             // 施工部位
    QString Department;       // 领料部门
    QString Remark;
};

// A document a document form asks the tracking dialog to follow (TDocumentMan::ShowRecTracking): its kind as the
// form names it ("入库单", "预算单" ...), its stored number (blank while it is being entered), and the form's line
// grid with the position of its material column, from which the materials of a document being entered are taken
// and the document's own quantity and amount per material are summed.
struct TTrackRequest {
    QString Kind;
    QString RecNo;
    QPointer<platform::TdxTreeList> Grid;
    int ResIDColumn = -1;
};

} // namespace senvara::shell
