/*
 * Finds a project's documents of one kind that are due and unconfirmed, asks about them in one box
 * and marks them as arrived if the user agrees. RemindOfArrivals leads the way: DueArrivals
 * collects the identifiers together with the text, and ConfirmArrivals writes to just those
 * identifiers. A document that falls due while the box is open is therefore not confirmed unseen.
 */
#include "purchase/ArrivalReminders.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"

using namespace senvara::platform;

namespace senvara::purchase {

TDueArrivals DueArrivals(db::TIntfDbOp &db, const TArrivalReminderSource &source,
                         const organisation::TProjectInfo &project, const QDate &day)
{
    TDueArrivals due;
    // the table and columns are the source's constants; every value is bound. The day is a half-open range, so
    // an arrival stored with a time of day counts; a NULL confirmation is an unconfirmed arrival.
    const QString sql = QStringLiteral("SELECT ID, %2, %3 FROM %1 WHERE PRONO=? AND ARRIVALREMIND=1 AND "
                                       "COALESCE(CONFIRMARRIVAL,0)<>1 AND %4>=? AND %4<? ORDER BY %4, %2")
                            .arg(QString::fromLatin1(source.table), QString::fromLatin1(source.numberColumn),
                                 QString::fromLatin1(source.nameColumn), QString::fromLatin1(source.dateColumn));
    // The values follow the order of the question marks. An arrival stored for 16:30 on the day is
    // found, one for the next midnight is not.
    auto ds = db.OpenQuery(sql, {project.ProNo, day.startOfDay(), day.addDays(1).startOfDay()});
    // Without a data set the result stays empty, which RemindOfArrivals takes as nothing due.
    if (!ds)
        return due;
    QStringList blocks;
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        due.ids << ds->Value(QStringLiteral("ID")).toString();
        blocks << QStringLiteral(" 工程名称：") + project.Name.trimmed() + QStringLiteral("\r\n") +
                      QString::fromUtf8(source.numberLabel) +
                      ds->Value(QString::fromLatin1(source.numberColumn)).toString().trimmed() +
                      QStringLiteral("\r\n") + QString::fromUtf8(source.nameLabel) +
                      ds->Value(QString::fromLatin1(source.nameColumn)).toString().trimmed() +
                      QStringLiteral("\r\n 到货时间：") + dayText;
    }
    // The question is added once, after the last document, and an empty list leaves the text
    // empty.
    if (!blocks.isEmpty())
        due.text = blocks.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n是否确认到货？");
    return due;
}

bool ConfirmArrivals(db::TIntfDbOp &db, const TArrivalReminderSource &source, const QStringList &ids)
{
    // Nothing to confirm counts as success and opens no transaction.
    if (ids.isEmpty())
        return true;
    const QString sql =
        QStringLiteral("UPDATE %1 SET CONFIRMARRIVAL=1 WHERE ID=?").arg(QString::fromLatin1(source.table));
    db.BeginTrans();
    try {
        for (const QString &id : ids)
            if (db.ExecSQLRows(sql, {id}) < 0) {
                // A negative row count is a failed write and undoes the documents already marked.
                // A count of 0, as for a document deleted meanwhile, does not stop the others.
                db.RollbackTrans();
                return false;
            }
        return db.CommitTrans();
    } catch (const std::exception &) {
        db.RollbackTrans();
        return false;
    }
}

int RemindOfArrivals(db::TIntfDbOp *db, const TArrivalReminderSource &source, const organisation::TProjectInfo *project)
{
    // The query picks documents by project number, so a project without one is turned away first.
    if (!db || !project || project->ProNo.trimmed().isEmpty())
        return 0;
    const TDueArrivals due = DueArrivals(*db, source, *project, QDate::currentDate());
    if (due.ids.isEmpty())
        return 0;
    TMessageRequest box;
    box.kind = TMessageKind::Ask;
    box.caption = QString::fromUtf8(source.caption);
    box.text = due.text;
    box.buttons = {mrYes, mrNo};
    if (MessagePresenter().Message(box) != mrYes)
        return 0;
    // a failed confirmation is rolled back whole (the database operation tells the user); nothing is confirmed
    return ConfirmArrivals(*db, source, due.ids) ? int(due.ids.size()) : 0;
}

} // namespace senvara::purchase
