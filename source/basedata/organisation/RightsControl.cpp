#include "basedata/organisation/RightsControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace senvara::organisation {

bool IsRightHeld(const QString &rightsText, const QString &code)
{
    if (code.isEmpty())
        return false;
    const QString entry = code + QLatin1Char(';');
    if (rightsText.startsWith(entry))
        return true;
    return rightsText.contains(QLatin1Char(';') + entry);
}

QStringList BrowseListEntries(const QString &browseList)
{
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
    return BrowseListEntries(browseList).contains(name);
}

bool BrowseListAdmits(const QString &browseList, const QString &displayName)
{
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
    int width = 0;
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && IsCommandButton(w) && !w->isHidden())
            width += w->width() + 15;
    }
    panel->setFixedWidth(width);
}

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
    column.SetRightsTag(held ? 1 : 0);
    const QString caption = column.Caption();
    if (caption.contains(QStringLiteral("标书")))
        column.SetVisible(held);
    else if (caption.contains(QStringLiteral("单价")) || caption.contains(QStringLiteral("金额")))
        column.SetVisible(!held); // price rights are "hide" rights
    else
        column.SetVisible(held);
}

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
    auto item = std::make_unique<TRightsControl>();
    item->Code = code;
    item->Name = name;
    item->Control = control;
    item->Mark = mark;
    m_items.push_back(std::move(item));
    TRightsControl &added = *m_items.back();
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
    if (rightsText.trimmed().isEmpty())
        return false;
    for (const auto &item : m_items) {
        if (!item->HasControl())
            continue;
        const bool held = IsRightHeld(rightsText, item->Code);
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

QString TRightsControlList::AllCodes() const
{
    QString out;
    for (const auto &item : m_items)
        out += item->Code + QLatin1Char(';');
    return out;
}

QList<TRightsControlList *> RegisteredRightsLists()
{
    return Registry();
}

void SetRightsCollector(RightsCollector collector)
{
    Collector() = std::move(collector);
}

void CollectAllRights(QList<TRightsControlList *> &lists)
{
    if (Collector()) {
        Collector()(lists);
        return;
    }
    lists.append(Registry());
}

} // namespace senvara::organisation
