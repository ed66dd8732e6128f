#pragma once
// The rights scheme: rights texts, the held test, and the per-form list of guarded controls.
//
// A rights text is a run of codes, each followed by ";" ("100;101;111-1;CW-01;"). A user holds a code when
// the text begins with code + ";" or contains ";" + code + ";". Every place in the system that asks whether
// a user holds a right goes through IsRightHeld; nothing tests rights by plain substring search.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace senvara::organisation {

// True when the rights text holds the code. The text is taken as it is (untrimmed, case-sensitive);
// an empty code is never held.
bool IsRightHeld(const QString &rightsText, const QString &code);

// Browse lists: display names each followed by ";" ("张三;李四;"). Entries are compared whole, so
// "李张三;" does not list "张三".
bool IsInBrowseList(const QString &browseList, const QString &displayName);
// An empty (or blank) browse list admits every user; otherwise only the listed names.
bool BrowseListAdmits(const QString &browseList, const QString &displayName);
// The entries of a browse list, in order, empty entries dropped.
QStringList BrowseListEntries(const QString &browseList);

// The integer Tag that applying rights leaves on a control: 1 held, 0 not held. Form code enables a guarded
// control only while its tag is 1. A control that rights were never applied to reads 0.
inline constexpr const char *kRightsTagProperty = "rightsTag";
int RightsTag(const QObject *control);
void SetRightsTag(QObject *control, int tag);
// Whether form code may enable the control: false only when rights were applied to it and its right is not held
// (its tag 0); a control no rights ever touched is the form's alone.
bool RightsAllowEnabling(const QObject *control);

// Buttons on a command page (a row of buttons on a panel) carry this dynamic property set to true. When
// rights hide one of them, the panel is narrowed to the visible command buttons' widths plus 15 each.
inline constexpr const char *kCommandButtonProperty = "commandPageButton";

// A grid column as the rights scheme sees it; the tree-list grid supplies an implementation.
class IRightsColumn {
public:
    virtual ~IRightsColumn() = default;
    virtual QString Caption() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetRightsTag(int tag) = 0;
    virtual int RightsTag() const = 0;
};

// The column rule of the rights scheme: a column captioned with a price or an amount ("单价", "金额") is hidden
// from the holder of its right (a hide-right), every other column, tender columns ("标书...") first, is shown
// only to its holder (a show-right). The rights decide the column everywhere: a column they hide is withheld
// from the screen, the column dialog, saved layouts, prints and exports alike.
bool ColumnHiddenFromHolder(const QString &caption);

// One guarded thing. Mark "-1": the group header; "": a disable-style item; any other text: show/hide.
struct TRightsControl {
    QString Code;
    QString Name;
    QPointer<QObject> Control;             // a widget or action, or none
    std::shared_ptr<IRightsColumn> Column; // a grid column, or none
    QString Mark;

    bool HasControl() const { return !Control.isNull() || Column != nullptr; }
    bool IsGroupHeader() const { return Mark == QLatin1String("-1"); }
    // A right that takes something away from its holder (see IsRestrictingRight).
    bool Restricts() const;
};

// A form's list of guarded controls. The list owns its items, never the controls. Every list registers
// itself in the rights registry while it lives, so the rights editor can gather all of them.
class TRightsControlList {
public:
    TRightsControlList();
    ~TRightsControlList();
    TRightsControlList(const TRightsControlList &) = delete;
    TRightsControlList &operator=(const TRightsControlList &) = delete;

    TRightsControl &AddRight(const QString &code, const QString &name, QObject *control, const QString &mark);
    TRightsControl &AddRight(const QString &code, const QString &name, std::shared_ptr<IRightsColumn> column,
                             const QString &mark);

    // Applies a rights text to every item that has a control. False, changing nothing, when the text is
    // blank. mode true: items with an empty mark are disabled when not held; all others are shown/hidden.
    bool ApplyRights(const QString &rightsText, bool mode = true);
    // For a window whose guarded commands have no state of their own (the master-data windows), as it is shown:
    // the commands of the disable-style items enabled by the window, then the text applied (mode true). Each
    // showing then reflects the rights of the user logged in now, whatever an earlier user did not hold.
    bool ApplyRightsAfresh(const QString &rightsText);

    int Count() const { return int(m_items.size()); }
    const TRightsControl &Items(int index) const { return *m_items.at(size_t(index)); }
    TRightsControl &Items(int index) { return *m_items.at(size_t(index)); }
    const TRightsControl *GroupHeader() const { return m_groupHeader; }

    // The codes of every item (group header and in-code rights included), each followed by ";".
    QString AllCodes() const;

private:
    std::vector<std::unique_ptr<TRightsControl>> m_items;
    TRightsControl *m_groupHeader = nullptr;
};

// Every live TRightsControlList in creation order (main thread only).
QList<TRightsControlList *> RegisteredRightsLists();

// Collects rights lists for the rights editor. The application's hub installs its own collector (which
// orders the lists as the main window, module forms, master-data forms, then the in-code rights); without
// one, every registered list is collected in creation order.
using RightsCollector = std::function<void(QList<TRightsControlList *> &)>;
void SetRightsCollector(RightsCollector collector);
void CollectAllRights(QList<TRightsControlList *> &lists);

// ---- restricting rights ----
// Most rights give their holder something (a command, a column, a page). Some take something away: a hide-right
// of a price or amount column, a check that refuses or asks at a save, a lock of paid or reconciled documents,
// the receiver that must come from the fingerprint reader. "Every right" (the first administrator, a new role,
// checking a whole group in the rights tree) never grants these: they are given one by one, on purpose.
//
// A code is restricting when the table of restricting codes lists it (RestrictingRightCodes), or when a list
// registers it on a grid column that the column rule hides from the holder.
bool IsRestrictingCode(const QString &code);
// The table: every restricting code with what it takes away (for the rights tree's description column).
const QHash<QString, QString> &RestrictingRightCodes();
// Whether the rights text holds a right that hides a price or an amount column from its holder. The tools that read
// the database past the windows (the SQL console, the database backup) refuse such a user: they would show every
// figure the role withholds.
bool HidesAnyFigure(const QString &rightsText);
// The note the rights tree shows beside a restricting right; empty for the others.
QString RestrictionNote(const TRightsControl &item);
// The codes of the lists and the further texts, each once and followed by ";", in first-seen order, without the
// restricting ones (those the table names, and those the lists register as restricting). What "every right"
// grants.
QString GrantableRightsCodes(const QList<TRightsControlList *> &lists, const QStringList &moreTexts = {});
// The restricting codes among the lists' items and the table, for removing them from a text.
QSet<QString> RestrictingCodesOf(const QList<TRightsControlList *> &lists);
// The text without the given codes (order kept, each code once).
QString WithoutCodes(const QString &rightsText, const QSet<QString> &codes);

} // namespace senvara::organisation
