#pragma once
// The names each print hands its template. A template reads its datasets and their fields by name, so these
// names are the contract between the windows that print and the files of the folder "Report": for every print
// of the stock modules (a report code a window prints, a stored document printed by kind, the material
// ledger) the table below gives the template key, the two dataset names and the fields of each.
//
// A window's print sends its print variables (with the four the workspace adds, WorkspacePrintVariables) as the
// master and the captions of its line grid's columns as the detail (band caption + caption, followed by the
// nine amount boxes "1" to "9"); the document prints and the ledger take theirs from their report classes.
// The shipped templates are checked against this table: a template may read only what every print of its key
// sends. The prints through the program are checked against it the other way: what a window really sends is
// what the table says.
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::reports {

struct TPrintSource {
    QString caller;      // who prints: "材料入库 A4" ...
    int code = 0;        // the report code (0 for a document print by kind and the ledger)
    int dataKind = -1;   // the document kind of a document print (8 the ledger), -1 for a report code
    QString templateKey; // the key in RptTemplate.ini
    QString masterName;
    QString detailName;
    QStringList master; // every field, "ID" first
    QStringList detail;
};

// The variables the workspace adds to a window's print when the window does not send them.
const QStringList &WorkspacePrintVariables();

// Every print of the stock modules.
const QList<TPrintSource> &PrintSources();
// The prints whose template key is key.
QList<TPrintSource> PrintSourcesOfKey(const QString &key);

} // namespace senvara::reports
