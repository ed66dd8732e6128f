/*
 * Turns a user's rights text, a run of codes each closed by ";", into the state of buttons,
 * actions, tab pages and grid columns. A TRightsControlList registers itself when constructed and
 * is filled by AddRight; ApplyRights then shows, hides or disables each control and leaves a tag
 * on it, which RightsAllowEnabling consults when a control is to be enabled. Some codes restrict
 * their holder instead of granting something; the last part recognises these and leaves them out
 * of the codes that can be granted.
 */
#include "basedata/organisation/RightsControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace senvara::organisation {

bool ColumnHiddenFromHolder(const QString &caption)
{
    // Tested first, so a caption with "标书" follows its right in the ordinary way even if it also
    // contains "单价" or "金额".
    if (caption.contains(QStringLiteral("标书")))
        return false;
    return caption.contains(QStringLiteral("单价")) || caption.contains(QStringLiteral("金额"));
}

bool IsRightHeld(const QString &rightsText, const QString &code)
{
    if (code.isEmpty())
        return false;
    // The closing ";" and the one before the code make this a match of the whole code: "2691;"
    // holds neither "269" nor "691". A last code without its ";" is not found, and blanks around a
    // code prevent a match.
    const QString entry = code + QLatin1Char(';');
    if (rightsText.startsWith(entry))
        return true;
    return rightsText.contains(QLatin1Char(';') + entry);
}

QStringList BrowseListEntries(const QString &browseList)
{
    // Blanks around names and empty parts are dropped: "A; B;;" gives "A" and "B".
    QStringList out;
    for (const QString &part : browseList.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

bool IsInBrowseList(const QString &browseList, const QString &displayName)
{
    const QString name = displayName.trimmed();
    if (name.isEmpty())
        return false;
    // Compares whole names with regard to letter case, so "A" is not found in a list that only has
    // "AB".
    return BrowseListEntries(browseList).contains(name);
}

bool BrowseListAdmits(const QString &browseList, const QString &displayName)
{
    // Only a blank list admits everyone. A list of just ";" is not blank, has no entries and
    // admits nobody.
    if (browseList.trimmed().isEmpty())
        return true;
    return IsInBrowseList(browseList, displayName);
}

int RightsTag(const QObject *control)
{
    if (!control)
        return 0;
    return control->property(kRightsTagProperty).toInt();
}

void SetRightsTag(QObject *control, int tag)
{
    if (control)
        control->setProperty(kRightsTagProperty, tag);
}

bool RightsAllowEnabling(const QObject *control)
{
    // The property is read directly because RightsTag gives 0 both for "not held" and for "never
    // tagged". An untagged control is not governed by rights and may be enabled; a tag of 0
    // forbids it.
    const QVariant tag = control ? control->property(kRightsTagProperty) : QVariant();
    return !tag.isValid() || tag.toInt() == 1;
}

namespace {

bool IsCommandButton(const QObject *o)
{
    return qobject_cast<const QAbstractButton *>(o) && o->property(kCommandButtonProperty).toBool();
}

// The tab widget whose page this widget is, with the page's index; nullptr when it is no tab page.
QTabWidget *TabHostOf(QObject *o, int *index)
{
    auto *page = qobject_cast<QWidget *>(o);
    if (!page)
        return nullptr;
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. index is written only on success.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    if (!stack)
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    if (!tabs)
        return nullptr;
    const int i = tabs->indexOf(page);
    if (i < 0)
        return nullptr;
    *index = i;
    return tabs;
}

// A command button was hidden: keep the row packed by narrowing its panel.
void RepackCommandPanel(QWidget *button)
{
    QWidget *panel = button->parentWidget();
    if (!panel)
        return;
    // Each button still shown takes its width plus 15: two of width 80 give 190. isHidden is used
    // because isVisible is also false while the form itself has not been shown. The button must be
    // hidden before this runs, or it would still be counted.
    int width = 0;
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && IsCommandButton(w) && !w->isHidden())
            width += w->width() + 15;
    }
    panel->setFixedWidth(width);
}

// The order of the tests matters: a command button is also a QAbstractButton, and the general
// branch at the end would hide it without repacking its panel. A tab page is hidden through its
// tab widget so that the tab goes too.
void ShowOrHide(QObject *control, bool held)
{
    const int tag = held ? 1 : 0;
    if (IsCommandButton(control)) {
        auto *button = static_cast<QWidget *>(control);
        SetRightsTag(button, tag);
        button->setVisible(held);
        if (!held)
            RepackCommandPanel(button);
        return;
    }
    int tabIndex = -1;
    if (QTabWidget *tabs = TabHostOf(control, &tabIndex)) {
        SetRightsTag(control, tag);
        tabs->setTabVisible(tabIndex, held);
        return;
    }
    if (auto *action = qobject_cast<QAction *>(control)) {
        SetRightsTag(action, tag);
        action->setVisible(held);
        return;
    }
    // Tool, push, check and other buttons. A button captioned "审核"/"反审核" follows its right like any
    // other button, so approval stays reachable for those who hold it.
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        SetRightsTag(button, tag);
        button->setVisible(held);
        return;
    }
    // Any other kind of control is left alone.
}

void ShowOrHideColumn(IRightsColumn &column, bool held)
{
    // The tag records whether the right is held, not whether the column shows: a held right on a
    // "单价" column gives tag 1 and a hidden column.
    column.SetRightsTag(held ? 1 : 0);
    column.SetVisible(ColumnHiddenFromHolder(column.Caption()) ? !held : held);
}

// Command buttons and tab pages are left untouched, tag included; they are only ever shown or
// hidden.
void DisableUnheld(QObject *control, bool held)
{
    if (IsCommandButton(control))
        return;
    int tabIndex = -1;
    if (TabHostOf(control, &tabIndex))
        return;
    if (qobject_cast<QAction *>(control) || qobject_cast<QAbstractButton *>(control)) {
        // A held right never enables: enabling is the form's business, governed by the tag.
        SetRightsTag(control, held ? 1 : 0);
        if (!held) {
            if (auto *action = qobject_cast<QAction *>(control))
                action->setEnabled(false);
            else
                static_cast<QWidget *>(control)->setEnabled(false);
        }
    }
}

QList<TRightsControlList *> &Registry()
{
    // Created on first use, so lists that are themselves static objects can register during
    // start-up. It is complete before such a list is, and is therefore destroyed after it, when
    // the list's destructor has already removed its entry.
    static QList<TRightsControlList *> lists;
    return lists;
}

RightsCollector &Collector()
{
    static RightsCollector collector;
    return collector;
}

} // namespace

TRightsControlList::TRightsControlList()
{
    Registry().append(this);
}

TRightsControlList::~TRightsControlList()
{
    Registry().removeAll(this);
}

TRightsControl &TRightsControlList::AddRight(const QString &code, const QString &name, QObject *control,
                                             const QString &mark)
{
    // Each item has its own heap allocation, so the returned reference and m_groupHeader stay
    // valid while the vector grows.
    auto item = std::make_unique<TRightsControl>();
    item->Code = code;
    item->Name = name;
    item->Control = control;
    item->Mark = mark;
    m_items.push_back(std::move(item));
    TRightsControl &added = *m_items.back();
    // With several group headers the last one added is remembered.
    if (added.IsGroupHeader())
        m_groupHeader = &added;
    return added;
}

TRightsControl &TRightsControlList::AddRight(const QString &code, const QString &name,
                                             std::shared_ptr<IRightsColumn> column, const QString &mark)
{
    TRightsControl &added = AddRight(code, name, static_cast<QObject *>(nullptr), mark);
    added.Column = std::move(column);
    return added;
}

bool TRightsControlList::ApplyRights(const QString &rightsText, bool mode)
{
    // A blank text changes nothing, and false tells the caller that no rights were applied.
    if (rightsText.trimmed().isEmpty())
        return false;
    for (const auto &item : m_items) {
        if (!item->HasControl())
            continue;
        const bool held = IsRightHeld(rightsText, item->Code);
        // With mode false each item is shown or hidden. With mode true only marked items are;
        // unmarked controls are disabled when not held, and unmarked columns keep their state.
        const bool showHide = !mode || !item->Mark.isEmpty();
        if (item->Column) {
            if (showHide)
                ShowOrHideColumn(*item->Column, held);
            continue;
        }
        if (showHide)
            ShowOrHide(item->Control, held);
        else
            DisableUnheld(item->Control, held);
    }
    return true;
}

bool TRightsControlList::ApplyRightsAfresh(const QString &rightsText)
{
    // Checked here as well, because ApplyRights would stop at a blank text after the loop had
    // enabled the controls.
    if (rightsText.trimmed().isEmpty())
        return false;
    // DisableUnheld never enables, so a button disabled under an earlier text would stay disabled
    // under one that holds its code. This pass first enables the controls that mode true would
    // disable and skips those it shows or hides.
    for (const auto &item : m_items) {
        if (item->Column || !item->Control || !item->Mark.isEmpty() || IsCommandButton(item->Control))
            continue;
        if (auto *action = qobject_cast<QAction *>(item->Control.data()))
            action->setEnabled(true);
        else if (auto *button = qobject_cast<QAbstractButton *>(item->Control.data()))
            button->setEnabled(true);
    }
    return ApplyRights(rightsText, true);
}

QString TRightsControlList::AllCodes() const
{
    // Nothing is filtered: restricting codes and group headers are included.
    QString out;
    for (const auto &item : m_items)
        out += item->Code + QLatin1Char(';');
    return out;
}

QList<TRightsControlList *> RegisteredRightsLists()
{
    // Returns a copy of the registry; the pointers in it are not owned and last only as long as
    // their lists.
    return Registry();
}

void SetRightsCollector(RightsCollector collector)
{
    Collector() = std::move(collector);
}

void CollectAllRights(QList<TRightsControlList *> &lists)
{
    // A collector that has been set replaces the registry completely. Either way the result is
    // added to what lists already holds.
    if (Collector()) {
        Collector()(lists);
        return;
    }
    lists.append(Registry());
}

// ---- restricting rights ------------------------------------------------------------------------------------------

namespace {

// The rights that hide a price or an amount column of the document lines and the stock lists from their holder.
constexpr const char *kFigureHidingCodes[] = {
    "192-12", "192-13", "193-12", "193-13", "218",   "219",   "248",       "249",      "259",   "2591",
    "269",    "2691",   "278",    "279",    "288",   "289",   "298",       "299",      "308",   "309",
    "319",    "3191",   "328",    "329",    "338-1", "338-2", "348",       "349",      "358",   "359",
    "368",    "369",    "3703",   "3704",   "3705",  "3706",  "3707",      "3708",     "37103", "37104",
    "37105",  "37106",  "37107",  "37108",  "238",   "239",   "MatReg256", "MatReg257"};

} // namespace

bool HidesAnyFigure(const QString &rightsText)
{
    for (const char *code : kFigureHidingCodes)
        if (IsRightHeld(rightsText, QString::fromLatin1(code)))
            return true;
    return false;
}

// Maps each restricting code to the note shown for it. Built at the first call and constant
// afterwards; a new restricting code belongs here, or GrantableRightsCodes would hand it out.
const QHash<QString, QString> &RestrictingRightCodes()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        auto add = [&t](std::initializer_list<const char *> codes, const char *note) {
            for (const char *code : codes)
                t.insert(QString::fromLatin1(code), QString::fromUtf8(note));
        };
        // Price and amount columns of the document lines and the stock lists.
        for (const char *code : kFigureHidingCodes)
            t.insert(QString::fromLatin1(code),
                     QStringLiteral("限制：勾选后此列对持有者隐藏（屏幕、打印、导出都不显示）"));
        // Checks of a save against budgets, requisitions, plans and contracts. The stock-in's own checks only ask
        // before saving (the clerk may go on), so they lock nobody out and a new site's administrator holds them;
        // refusing (258-6) and counting approved documents only (258-9) stay restricting.
        add({"227-1", "237-1", "237-2", "237-3", "247-1", "247-2", "247-3", "318-3", "318-4", "318-5", "318-6", "318-7",
             "318-8", "318-9"},
            "限制：勾选后保存时做此项检查");
        add({"227-2", "237-4", "247-4", "258-6", "318-2"}, "限制：勾选后检查不通过即不能保存");
        add({"193-11", "217-2", "227-3", "237-5", "247-5", "258-9", "268-1", "279-2", "307-1", "318-1", "327-1",
             "374-3", "387-1"},
            "限制：勾选后只认已审核的单据");
        add({"192-11", "217-3", "247-6", "259-1"}, "限制：勾选后单价为0的材料不能保存");
        add({"2594"}, "限制：勾选后已付款的单据不能修改、删除");
        add({"CW-03"}, "限制：勾选后已对账的单据不能修改");
        add({"279-1"}, "限制：勾选后领料人只能用指纹仪选定");
        add({"3701-1"}, "限制：勾选后不显示“全部仓库库存”");
        return t;
    }();
    return table;
}

bool IsRestrictingCode(const QString &code)
{
    return RestrictingRightCodes().contains(code);
}

bool TRightsControl::Restricts() const
{
    if (IsGroupHeader())
        return false;
    if (IsRestrictingCode(Code))
        return true;
    // Catches price and amount columns whose code is not in the table. The mark is required
    // because ApplyRights with mode true leaves unmarked columns alone.
    return Column && !Mark.isEmpty() && ColumnHiddenFromHolder(Column->Caption());
}

QString RestrictionNote(const TRightsControl &item)
{
    if (!item.Restricts())
        return {};
    const QString note = RestrictingRightCodes().value(item.Code);
    // An empty note means the item was recognised by its column caption, so the wording for hidden
    // columns applies.
    return note.isEmpty() ? QStringLiteral("限制：勾选后此列对持有者隐藏（屏幕、打印、导出都不显示）") : note;
}

QSet<QString> RestrictingCodesOf(const QList<TRightsControlList *> &lists)
{
    QSet<QString> codes;
    for (auto it = RestrictingRightCodes().cbegin(); it != RestrictingRightCodes().cend(); ++it)
        codes.insert(it.key());
    // Adds the codes that only a list's own columns reveal. Null lists are skipped by the loop
    // condition.
    for (const TRightsControlList *list : lists)
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->Items(i).Restricts())
                codes.insert(list->Items(i).Code);
    return codes;
}

QString WithoutCodes(const QString &rightsText, const QSet<QString> &codes)
{
    // Rebuilds the text in the form IsRightHeld expects, in order of first appearance: "218;
    // 5;5;7" without "218" becomes "5;7;".
    QString text;
    QSet<QString> seen;
    for (const QString &part : rightsText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString code = part.trimmed();
        if (code.isEmpty() || codes.contains(code) || seen.contains(code))
            continue;
        seen.insert(code);
        text += code + QLatin1Char(';');
    }
    return text;
}

QString GrantableRightsCodes(const QList<TRightsControlList *> &lists, const QStringList &moreTexts)
{
    QString all;
    for (const TRightsControlList *list : lists)
        for (int i = 0; list && i < list->Count(); ++i)
            all += list->Items(i).Code + QLatin1Char(';');
    // A further text may be a single code or a whole rights text; the extra ";" after one that
    // already ends in it yields an empty part, which WithoutCodes drops.
    for (const QString &more : moreTexts)
        all += more + QLatin1Char(';');
    return WithoutCodes(all, RestrictingCodesOf(lists));
}

} // namespace senvara::organisation
