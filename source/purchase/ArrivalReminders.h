#pragma once
// The arrival reminder of purchase documents: when a user opens a project from the project list, the documents
// of a kind (plans, contracts) whose expected arrival is today, with reminding on and the arrival not confirmed,
// are listed in one Yes/No box ("是否确认到货？"); Yes confirms the arrival of every document listed, No leaves
// them to be shown again at the next opening. A kind of document is a source: its table and columns, the labels
// of its lines and the box's caption.
#include <QDate>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::organisation {
class TProjectInfo;
}

namespace senvara::purchase {

struct TArrivalReminderSource {
    const char *table;        // header table ("tbPurChasePlan"); PRONO, ARRIVALREMIND, CONFIRMARRIVAL, ID
    const char *numberColumn; // the document number ("PLANNO")
    const char *nameColumn;   // the document name ("PLANNAME")
    const char *dateColumn;   // the expected arrival ("ARRIVALDATE")
    const char *numberLabel;  // " 采购单编号："
    const char *nameLabel;    // " 单据名称："
    const char *caption;      // the box's caption ("采购到货提醒")
};

struct TDueArrivals {
    QStringList ids; // the documents' record identifiers, in list order
    QString text;    // the box's text ("" when nothing is due)
};

// The documents of the project due on the day (its whole day, whatever the stored time of day).
TDueArrivals DueArrivals(db::TIntfDbOp &db, const TArrivalReminderSource &source,
                         const organisation::TProjectInfo &project, const QDate &day);
// CONFIRMARRIVAL := 1 on the documents, in one transaction; false (nothing changed) when a write fails.
bool ConfirmArrivals(db::TIntfDbOp &db, const TArrivalReminderSource &source, const QStringList &ids);
// The reminder of today for the project: the box, and on Yes the confirmation. Returns the number of documents
// confirmed.
int RemindOfArrivals(db::TIntfDbOp *db, const TArrivalReminderSource &source,
                     const organisation::TProjectInfo *project);

} // namespace senvara::purchase
