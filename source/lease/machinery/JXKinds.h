#pragma once
// The machinery register as data: one row per kind of record (the machine itself and its five kinds of records)
// with its table, the fields of its dialog, the columns of its grid, the names of its page's commands, its print
// and the rights that guard its changes. The ledger's five record pages are one page built from these rows, the
// six dialogs one dialog; what differs between them is in the rows.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct QMetaObject;

namespace senvara::db {
class TAdoDataTable;
class TIntfDbOp;
} // namespace senvara::db

namespace senvara::machinery {

enum class TJXKind { Machine, Use, Repair, ZJ, QTF, Fuel };

// The rights of the register: the group and what each guards.
inline constexpr const char *kJXRightGroup = "JX1";      // 机械设备管理
inline constexpr const char *kJXRightAddMachine = "JX2"; // 增加机械
inline constexpr const char *kJXRightAlterMachine = "JX3";
inline constexpr const char *kJXRightDeleteMachine = "JX4"; // the machine with all its records
inline constexpr const char *kJXRightAddRecord = "JX5";     // a record on any of the five pages
inline constexpr const char *kJXRightAlterRecord = "JX6";
inline constexpr const char *kJXRightDeleteRecord = "JX7";
inline constexpr const char *kJXRightExport = "JX8"; // 导出Excel of every grid of the window
inline constexpr const char *kJXRightPrint = "JX9";  // 打印 of every grid of the window

// A field of a dialog.
enum class TJXFieldKind {
    Key,       // the machine number: proposed for a new machine, fixed once stored
    Text,      // one line
    Memo,      // several lines
    Number,    // blank reads 0; text that is no number is refused
    Date,      // a date picker
    FixedList, // a drop-down of its items only
    TypedList, // a drop-down of its items that also takes typed text
    Project,   // the project's name, chosen with the picker only
    Shown      // shown, never stored (the fuel's amount: quantity × price)
};

struct TJXField {
    const char *label;   // "负责人："
    const char *control; // "edtXMFZR"
    const char *column;  // the record's column (nullptr for Shown)
    TJXFieldKind kind;
    const char *lookup;     // the look-up button listing the values stored in the column; nullptr: none
    const char *required;   // the message when it is left blank; nullptr: it may stay blank
    QStringList items = {}; // the lists' items
    int group = 0;          // the machine dialog's box: 0 "机械设备信息", 1 "供应信息"
};

// What a grid cell shows.
enum class TJXCell {
    Hidden,    // the row's identifier (a hidden column)
    Text,      // the column's text
    Date,      // "yyyy-MM-dd"
    Number,    // the number in its shortest form
    Money,     // an amount (a number, summed where the row names its footer)
    Check,     // 付款: "是" when paid (stored 1), "否" otherwise
    Project,   // the name of the record's project (empty for one deleted or unknown)
    Position,  // the row's position, from 1
    Audit,     // the approval state's name
    FuelAmount // quantity × price, "0.00"
};

struct TJXColumn {
    const char *caption;
    const char *column; // the record's column or the result's field; with the grid's name, the column's name
    TJXCell cell;
};

struct TJXKindRow {
    TJXKind kind;
    const char *table;
    const char *pageCaption; // the tab of its page
    const char *grid;        // its grid
    const char *addCommand;  // the page's commands
    const char *alterCommand;
    const char *deleteCommand;
    const char *exportCommand;
    const char *printCommand;
    const char *dialogCaption; // its dialog's title
    QList<TJXField> fields;
    QList<TJXColumn> columns;
    const char *footer; // the caption of the column whose sum the footer shows; nullptr: no footer
    int printCode;      // the report code of its grid's print
    const char *rightAdd;
    const char *rightAlter;
    const char *rightDelete;
};

const TJXKindRow &JXKindRow(TJXKind kind);
// The five kinds of records in the order of their pages.
const QList<TJXKind> &JXRecordKinds();
// A table object of the kind on the database operation (not opened).
std::unique_ptr<db::TAdoDataTable> NewJXTable(TJXKind kind, db::TIntfDbOp *db);
const QMetaObject *JXRecordClass(TJXKind kind);

// The two summaries: their grids' columns over the fields of their results, and their prints.
const QList<TJXColumn> &JXUsageColumns();
const QList<TJXColumn> &JXQuantityColumns();
inline constexpr int kJXUsagePrintCode = 1307;
inline constexpr int kJXQuantityPrintCode = 1308;

// The items of the machine's source ("设备来源") and of a use's kind ("使用类型").
const QStringList &JXSources();
const QStringList &JXUseKinds();

} // namespace senvara::machinery
