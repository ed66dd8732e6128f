#include "shell/MainForm.h"

#include "basedata/organisation/RightsControl.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/MainCommands.h"
#include "shell/ShellColours.h"
#include "shell/ShellForms.h"
#include "shell/SingleInstance.h"
#include "toolkit/DocRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::organisation;

namespace senvara::shell {

using senvara::organisation::IsRightHeld;
using senvara::organisation::TRightsControlList;

static QObject *const kNoControl = nullptr;

TMainForm::TMainForm(TAppBuilder *builder, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(TAppBuilder::ApplicationTitle());
    resize(1200, 800);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QWidget(central);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    SetPanelColour(pnlTop, ShellBandColour());
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(2, 2, 2, 2);
    pgcToolBar = new QTabWidget(pnlTop);
    pgcToolBar->setObjectName(QStringLiteral("pgcToolBar"));
    pgcToolBar->setMaximumHeight(150);
    topLayout->addWidget(pgcToolBar, 1);
    pnlTopRight = new QWidget(pnlTop);
    pnlTopRight->setObjectName(QStringLiteral("pnlTopRight"));
    auto *rightLayout = new QHBoxLayout(pnlTopRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(pnlTopRight);
    layout->addWidget(pnlTop);

    pnlClient = new QWidget(central);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    SetPanelColour(pnlClient, Qt::white);
    auto *clientLayout = new QVBoxLayout(pnlClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlClient, 1);
    setCentralWidget(central);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    SetPanelColour(bar, ShellBandColour());
    const QStringList texts = {QStringLiteral("澄翊建筑材料管理系统"), QString(),
                               QStringLiteral("技术支持：请联系本单位系统管理员"), QString()};
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts.at(i), bar);
        label->setTextFormat(Qt::PlainText); // the operator's name as it was entered
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(i == 3 ? 20 : 200);
        bar->addWidget(label, i == 3 ? 1 : 0);
        m_statusPanels << label;
    }

    // The mark by which a second copy of the program finds this one.
    setProperty("APP.PROP.MWKT", 9527);
    MarkRunningMainWindow();

    m_postLoginPending = true;
    m_projectListPending = true;
    m_rights = std::make_unique<TRightsControlList>();
    RegisterRights();
    // The rights editor and the first administrator's role see the window's rights from the start.
    m_wiredBuilder = builder;
    if (builder)
        builder->SetRightsListCallback([this](QList<TRightsControlList *> &lists) { AddRightsList(lists); });
    connect(pgcToolBar, &QTabWidget::currentChanged, this, &TMainForm::ToolBarPageChanged);
}

TMainForm::~TMainForm()
{
    // A builder that outlives the window forgets its callbacks.
    for (TAppBuilder *b : {m_wiredBuilder.data(), m_builder}) {
        if (b && (b == m_wiredBuilder.data())) {
            b->SetRightsListCallback({});
            b->SetFormShownHook({});
            b->SetProjectStateCallback({});
        }
    }
}

QString TMainForm::StatusText(int panel) const
{
    return panel >= 0 && panel < m_statusPanels.size() ? m_statusPanels.at(panel)->text() : QString();
}

int TMainForm::PageIndex(const QString &caption) const
{
    for (int i = 0; i < pgcToolBar->count(); ++i) {
        if (pgcToolBar->tabText(i) == caption)
            return i;
    }
    return -1;
}

void TMainForm::SetBuilder(TAppBuilder *builder)
{
    m_builder = builder;
    m_wiredBuilder = builder;
    if (!m_builder)
        return;
    m_builder->SetClientPanel(pnlClient);
    BuildCommandSurface();
    m_builder->SetFormShownHook([this](QWidget *form) { FormShown(form); });
    m_builder->SetRightsListCallback([this](QList<TRightsControlList *> &lists) { AddRightsList(lists); });
    m_builder->SetProjectStateCallback([this](int open) { ProjectStateChanged(open); });
    ShowOperator();
    ProjectStateChanged(0);
}

bool TMainForm::CommandAvailable(const TMainCommand &cmd) const
{
    if (!m_builder)
        return false;
    switch (cmd.kind) {
    case TCommandKind::Tab: return m_builder->ModuleAvailable(QString::fromUtf8(cmd.target), false);
    case TCommandKind::FinanceTab: return m_builder->ModuleAvailable(QString::fromUtf8(cmd.target), true);
    case TCommandKind::Command:
        return qstrcmp(cmd.target, "Exit") == 0 || m_builder->CommandAvailable(QString::fromUtf8(cmd.target));
    case TCommandKind::Popup:
        for (const TPopupItem &item : PopupItems()) {
            if (qstrcmp(item.menu, cmd.target) == 0 && PopupItemAvailable(item))
                return true;
        }
        return false;
    case TCommandKind::Submenu: return m_builder->SubmenuAvailable(QString::fromUtf8(cmd.target));
    }
    return false;
}

bool TMainForm::PopupItemAvailable(const TPopupItem &item) const
{
    const QString target = QString::fromUtf8(item.target);
    if (item.kind == TCommandKind::Command)
        return m_builder->CommandAvailable(target);
    return m_builder->ModuleAvailable(target, item.kind == TCommandKind::FinanceTab);
}

namespace {

// The picture of a command button: by what the command does.
QIcon CommandIcon(const TMainCommand &cmd)
{
    static const QHash<QByteArray, QStyle::StandardPixmap> byCommand = {
        {"NewProject", QStyle::SP_FileDialogNewFolder},        {"OpenProjectList", QStyle::SP_DirOpenIcon},
        {"NewDepot", QStyle::SP_FileDialogNewFolder},          {"ShowDepotForm", QStyle::SP_DirIcon},
        {"ShowSysUserForm", QStyle::SP_DirHomeIcon},           {"ShowRightsForm", QStyle::SP_FileDialogInfoView},
        {"ChangePassword", QStyle::SP_DialogResetButton},      {"ShowLogForm", QStyle::SP_FileDialogListView},
        {"BackupDatabase", QStyle::SP_DialogSaveButton},       {"RestoreDatabase", QStyle::SP_BrowserReload},
        {"ShowAppOptions", QStyle::SP_FileDialogDetailedView}, {"ShowDecimalPlaces", QStyle::SP_FileDialogContentsView},
        {"ClearBusinessData", QStyle::SP_TrashIcon},           {"ClearBasicData", QStyle::SP_TrashIcon},
        {"ClearMaterialLibrary", QStyle::SP_TrashIcon},        {"ShowHelp", QStyle::SP_DialogHelpButton},
        {"ShowAboutBox", QStyle::SP_MessageBoxInformation},    {"Exit", QStyle::SP_DialogCloseButton},
        {"ShowShortCuts", QStyle::SP_DialogApplyButton},       {"ShowFileTools", QStyle::SP_DirLinkIcon},
    };
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    switch (cmd.kind) {
    case TCommandKind::Tab: pixmap = QStyle::SP_FileIcon; break;
    case TCommandKind::FinanceTab: pixmap = QStyle::SP_FileDialogContentsView; break;
    case TCommandKind::Popup:
    case TCommandKind::Submenu: pixmap = QStyle::SP_ToolBarVerticalExtensionButton; break;
    case TCommandKind::Command: pixmap = byCommand.value(QByteArray(cmd.target), QStyle::SP_CommandLink); break;
    }
    return QApplication::style()->standardIcon(pixmap);
}

// A page of the command bar is as tall as its buttons, and taller by its scroll bar only while it is shown in a
// window too narrow for them: a wide window, or another page, gives no row to a scroll bar it does not show.
// The command buttons: the least width, the room beside the caption and the room between buttons.
constexpr int kLeastButtonWidth = 48;
constexpr int kButtonCaptionMargins = 10;
constexpr int kButtonSpacing = 2;
constexpr int kButtonHeight = 48;
// The property that marks a box of command buttons on a page (a group, or a run of buttons outside groups).
constexpr const char *kCommandBoxProperty = "commandBox";

// A command button as a page shows it: wide, its picture above its caption; compact, its caption alone, two
// buttons above each other in the height of one wide button.
void ShapeCommandButton(QToolButton *button, bool compact)
{
    const int caption = button->fontMetrics().horizontalAdvance(button->text()) + kButtonCaptionMargins;
    button->setToolButtonStyle(compact ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    // Never narrower than its caption: a narrow window scrolls the page instead (an explicit minimum below
    // the caption's width would let the layout cut it to "初…础"). No wider either: a page's buttons side by
    // side fit a 1366 pixels wide screen.
    button->setMinimumSize(compact ? caption : std::max(kLeastButtonWidth, caption),
                           compact ? (kButtonHeight - kButtonSpacing) / 2 : kButtonHeight);
}

// Lays the buttons of a box out again: side by side, or two to a column.
void LayOutCommandBox(QWidget *box, bool compact)
{
    QList<QToolButton *> buttons;
    if (QLayout *old = box->layout()) {
        for (int i = 0; i < old->count(); ++i)
            if (auto *b = qobject_cast<QToolButton *>(old->itemAt(i)->widget()))
                buttons << b;
        delete old;
    }
    const int margin = qobject_cast<QGroupBox *>(box) ? 2 : 0;
    QLayout *layout = nullptr;
    if (compact) {
        auto *grid = new QGridLayout(box);
        grid->setHorizontalSpacing(kButtonSpacing);
        grid->setVerticalSpacing(kButtonSpacing);
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons[i], i % 2, i / 2);
        layout = grid;
    } else {
        auto *row = new QHBoxLayout(box);
        row->setSpacing(kButtonSpacing);
        for (QToolButton *b : buttons)
            row->addWidget(b);
        layout = row;
    }
    layout->setContentsMargins(margin, margin, margin, margin);
    for (QToolButton *b : buttons)
        ShapeCommandButton(b, compact);
}

class TPageHeight : public QObject {
public:
    explicit TPageHeight(QScrollArea *scroll) : QObject(scroll), m_scroll(scroll) { Fit(); }
    void Fit()
    {
        QWidget *content = m_scroll->widget();
        if (!content || m_fitting)
            return;
        m_fitting = true;
        // A window too narrow for the wide buttons shows them compact; the width they need wide is measured
        // while they are wide.
        if (!m_compact)
            m_wideWidth = content->minimumSizeHint().width();
        if (m_scroll->isVisible() && (m_wideWidth > m_scroll->width()) != m_compact) {
            m_compact = !m_compact;
            for (QWidget *box : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (box->property(kCommandBoxProperty).toBool())
                    LayOutCommandBox(box, m_compact);
            content->adjustSize();
        }
        const bool sideways = m_scroll->isVisible() && content->minimumSizeHint().width() > m_scroll->width();
        m_scroll->setMinimumHeight(content->sizeHint().height() +
                                   (sideways ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide)
            Fit();
        return false;
    }

private:
    QScrollArea *m_scroll;
    int m_wideWidth = 0;
    bool m_compact = false;
    bool m_fitting = false;
};

} // namespace

void TMainForm::BuildCommandSurface()
{
    QHash<QString, QWidget *> pages;
    QHash<QString, QHBoxLayout *> pageLayouts;
    QHash<QString, QWidget *> looseRuns; // page -> the box its buttons outside groups go to now
    for (const TMainPage &p : MainPages()) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromUtf8(p.name));
        page->setProperty("needsProject", p.needsProject);
        page->setProperty("rightsCode", QString::fromUtf8(p.right));
        // A narrow window scrolls the page sideways rather than cutting the buttons' captions.
        auto *outer = new QVBoxLayout(page);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(page);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto *content = new QWidget(scroll);
        content->setObjectName(QString::fromUtf8(p.name) + QStringLiteral("Buttons"));
        auto *pl = new QHBoxLayout(content);
        pl->setContentsMargins(4, 2, 4, 2);
        pl->setSpacing(kButtonSpacing);
        pl->setSizeConstraint(QLayout::SetMinimumSize);
        pl->addStretch(1);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        pgcToolBar->addTab(page, QString::fromUtf8(p.caption));
        pages.insert(QString::fromUtf8(p.name), content);
        pageLayouts.insert(QString::fromUtf8(p.name), pl);
    }

    // The maintenance buttons exist only while the maintenance marker does.
    QSet<QByteArray> maintenanceOnly;
    if (!toolkit::IsDebugLogOn()) {
        for (const char *name : MaintenanceOnlyControls())
            maintenanceOnly.insert(QByteArray(name));
    }
    for (const TMainCommand &cmd : MainCommands()) {
        const QString name = QString::fromUtf8(cmd.name);
        const QString right = QString::fromUtf8(cmd.right);
        if (maintenanceOnly.contains(QByteArray(cmd.name)) || !CommandAvailable(cmd))
            continue; // its right stays listed for the rights editor, but no dead button is made
        auto *button = new QToolButton;
        button->setObjectName(name);
        button->setText(QString::fromUtf8(cmd.caption));
        button->setAutoRaise(true);
        button->setIcon(CommandIcon(cmd));
        button->setIconSize(QSize(24, 24));
        ShapeCommandButton(button, false);
        button->setProperty(senvara::organisation::kCommandButtonProperty, true);
        m_buttons.insert(name, button);
        if (!right.isEmpty())
            m_buttonRights.insert(name, right);
        if (cmd.kind == TCommandKind::Popup) {
            auto *menu = new QMenu(button);
            menu->setObjectName(QString::fromUtf8(cmd.target));
            for (const TPopupItem &item : PopupItems()) {
                if (qstrcmp(item.menu, cmd.target) != 0 || !PopupItemAvailable(item))
                    continue;
                const QString target = QString::fromUtf8(item.target);
                QAction *action = menu->addAction(QString::fromUtf8(item.caption));
                action->setObjectName(QString::fromUtf8(item.name));
                if (item.kind == TCommandKind::Command) {
                    connect(action, &QAction::triggered, this, [this, target] { RunCommand(target); });
                } else {
                    const bool finance = item.kind == TCommandKind::FinanceTab;
                    connect(action, &QAction::triggered, this,
                            Guarded([this, target, finance] { m_builder->OpenModule(target, finance); }));
                }
            }
            m_popups.insert(QString::fromUtf8(cmd.target), menu);
            connect(button, &QToolButton::clicked, this, [menu] { menu->popup(QCursor::pos()); });
        } else if (cmd.kind == TCommandKind::Submenu) {
            auto *menu = new QMenu(button);
            menu->setObjectName(QString::fromUtf8(cmd.target));
            const QString target = QString::fromUtf8(cmd.target);
            connect(button, &QToolButton::clicked, this, [this, menu, target] {
                GuardUi([&] { FillSubmenu(target, menu); });
                menu->popup(QCursor::pos());
            });
        } else {
            connect(button, &QToolButton::clicked, this, [this, &cmd] { CommandClicked(cmd); });
        }

        const QString pageName = QString::fromUtf8(cmd.page);
        if (pageName.isEmpty()) {
            button->setParent(pnlTopRight);
            pnlTopRight->layout()->addWidget(button);
            continue;
        }
        QWidget *page = pages.value(pageName);
        QHBoxLayout *pl = pageLayouts.value(pageName);
        const QString groupCaption = QString::fromUtf8(cmd.group);
        if (groupCaption.isEmpty()) {
            // the buttons outside groups in a box of their own, so a narrow window can lay them out compact
            QWidget *run = looseRuns.value(pageName);
            if (!run) {
                run = new QWidget(page);
                run->setProperty(kCommandBoxProperty, true);
                LayOutCommandBox(run, false);
                looseRuns.insert(pageName, run);
                pl->insertWidget(pl->count() - 1, run);
            }
            button->setParent(run);
            run->layout()->addWidget(button);
        } else {
            looseRuns.remove(pageName);
            const QString key = pageName + QLatin1Char('/') + groupCaption;
            QGroupBox *group = m_groups.value(key);
            if (!group) {
                group = new QGroupBox(groupCaption, page);
                group->setProperty(kCommandBoxProperty, true);
                LayOutCommandBox(group, false);
                m_groups.insert(key, group);
                pl->insertWidget(pl->count() - 1, group);
            }
            button->setParent(group);
            group->layout()->addWidget(button);
        }
    }
    // Room for the buttons and, below them, the scroll bar of a narrow window.
    for (QScrollArea *scroll : pgcToolBar->findChildren<QScrollArea *>())
        scroll->installEventFilter(new TPageHeight(scroll));
}

void TMainForm::RegisterRights()
{
    // Every right of the window, also of commands this build does not offer, so roles can hold them: the root,
    // then the pages and controls in their fixed order, then the default tabs.
    m_rights->AddRight(QStringLiteral("100"), QStringLiteral("主窗体"), kNoControl, QStringLiteral("-1"));
    const auto add = [this](const char *right, const char *rightName) {
        if (*right)
            m_rights->AddRight(QString::fromUtf8(right), QString::fromUtf8(rightName), kNoControl, QStringLiteral("0"));
    };
    for (const char *name : RightsRegistrationOrder()) {
        for (const TMainPage &p : MainPages()) {
            if (qstrcmp(p.name, name) == 0)
                add(p.right, p.rightName);
        }
        for (const QList<TMainCommand> *table : {&MainCommands(), &HiddenItems()}) {
            for (const TMainCommand &cmd : *table) {
                if (qstrcmp(cmd.name, name) == 0)
                    add(cmd.right, cmd.rightName);
            }
        }
    }
    for (const TRightOnly &r : DefaultTabRights())
        add(r.right, r.rightName);
}

void TMainForm::CommandClicked(const TMainCommand &cmd)
{
    GuardUi([&] {
        switch (cmd.kind) {
        case TCommandKind::Tab:
        case TCommandKind::FinanceTab:
            if (m_builder)
                m_builder->OpenModule(QString::fromUtf8(cmd.target), cmd.kind == TCommandKind::FinanceTab);
            break;
        case TCommandKind::Command: RunCommand(QString::fromUtf8(cmd.target)); break;
        case TCommandKind::Popup:
        case TCommandKind::Submenu: break;
        }
    });
}

void TMainForm::FillSubmenu(const QString &name, QMenu *menu)
{
    // A menu that stays empty says so instead of opening as nothing.
    delete menu->findChild<QAction *>(QStringLiteral("emptySubmenu"));
    if (m_builder)
        m_builder->FillSubmenu(name, menu);
    if (menu->actions().isEmpty()) {
        QAction *none = menu->addAction(QStringLiteral("（无）"));
        none->setObjectName(QStringLiteral("emptySubmenu"));
        none->setEnabled(false);
    }
}

void TMainForm::RunCommand(const QString &name)
{
    GuardUi([&] {
        if (name == QLatin1String("Exit")) {
            close();
            return;
        }
        if (m_builder)
            m_builder->RunCommand(name);
    });
}

void TMainForm::ApplyRights()
{
    const QString rights = m_builder ? m_builder->Permission() : QString();
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        const QString code = m_buttonRights.value(it.key());
        const bool held = code.isEmpty() || IsRightHeld(rights, code);
        it.value()->setVisible(held);
        senvara::organisation::SetRightsTag(it.value(), held ? 1 : 0);
    }
    // Popup items guarded by a right; a popup button without a visible item is not shown.
    for (const TPopupItemRight &guard : PopupItemRights()) {
        for (QMenu *menu : std::as_const(m_popups)) {
            if (QAction *action = menu->findChild<QAction *>(QString::fromUtf8(guard.item)))
                action->setVisible(IsRightHeld(rights, QString::fromUtf8(guard.right)));
        }
    }
    for (auto it = m_popups.begin(); it != m_popups.end(); ++it) {
        bool any = false;
        for (QAction *action : it.value()->actions())
            any = any || action->isVisible();
        if (!any)
            if (auto *button = qobject_cast<QToolButton *>(it.value()->parent()))
                button->setVisible(false);
    }
    // Groups and pages without a visible button are not shown.
    for (QGroupBox *group : std::as_const(m_groups)) {
        bool any = false;
        for (QToolButton *b : group->findChildren<QToolButton *>())
            any = any || !b->isHidden();
        group->setVisible(any);
    }
    // Hiding the current page moves the bar by itself: that is no switch of the user's, so no project hint.
    m_revertingPage = true;
    for (int i = 0; i < pgcToolBar->count(); ++i) {
        QWidget *page = pgcToolBar->widget(i);
        const QString code = page->property("rightsCode").toString();
        bool any = false;
        for (QToolButton *b : page->findChildren<QToolButton *>())
            any = any || !b->isHidden();
        pgcToolBar->setTabVisible(i, any && (code.isEmpty() || IsRightHeld(rights, code)));
    }
    QWidget *current = pgcToolBar->currentWidget();
    if (current && current->property("needsProject").toBool() && !m_projectOpen) {
        for (int i = 0; i < pgcToolBar->count(); ++i) {
            if (pgcToolBar->isTabVisible(i) && !pgcToolBar->widget(i)->property("needsProject").toBool()) {
                pgcToolBar->setCurrentIndex(i);
                break;
            }
        }
    }
    m_revertingPage = false;
    m_previousPage = pgcToolBar->currentIndex();
}

void TMainForm::ProjectStateChanged(int open)
{
    if (m_builder && m_builder->User())
        ApplyRights();
    m_projectOpen = open != 0;
    // The project information page becomes active (the first page the user may see when that one is hidden);
    // the project pages are gated while no project is open.
    m_revertingPage = true;
    int first = -1;
    for (int i = 0; i < pgcToolBar->count() && first < 0; ++i) {
        if (pgcToolBar->isTabVisible(i) && (m_projectOpen || !pgcToolBar->widget(i)->property("needsProject").toBool()))
            first = i;
    }
    if (first >= 0)
        pgcToolBar->setCurrentIndex(first);
    m_revertingPage = false;
    m_previousPage = pgcToolBar->currentIndex();
}

void TMainForm::ToolBarPageChanged(int index)
{
    if (m_revertingPage || index < 0)
        return;
    QWidget *page = pgcToolBar->widget(index);
    if (page && page->property("needsProject").toBool() && !m_projectOpen) {
        m_revertingPage = true;
        pgcToolBar->setCurrentIndex(m_previousPage);
        m_revertingPage = false;
        HintBox(QStringLiteral("请先打开一个工程！"));
        return;
    }
    m_previousPage = index;
}

void TMainForm::ShowOperator()
{
    if (m_builder)
        m_statusPanels.at(1)->setText(QStringLiteral("操作员：") + m_builder->OperatorName());
}

void TMainForm::FormShown(QWidget *form)
{
    if (!form)
        return;
    for (const QPointer<QWidget> &p : std::as_const(m_recoloured)) {
        if (p == form)
            return;
    }
    RecolourControls(form);
    m_recoloured.append(form);
}

void TMainForm::AddRightsList(QList<TRightsControlList *> &lists)
{
    lists.append(m_rights.get());
}

bool TMainForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        FirstActivation();
    } else if (e->type() == QEvent::Show && m_builder) {
        // the cloud's update check, each time the window is shown (the cloud door answers for itself)
        if (QObject *cloud = m_builder->Component(TBuilderComponent::CloudMan))
            GuardUi([cloud] { QMetaObject::invokeMethod(cloud, "CheckAutoUpdate", Qt::DirectConnection); });
    }
    if (e->type() == QEvent::Show && m_projectListPending) {
        // Where no window manager activates the window, its first showing does the first activation's work.
        QTimer::singleShot(0, this, [this] {
            if (m_builder && m_projectListPending)
                FirstActivation();
        });
    }
    return QMainWindow::event(e);
}

void TMainForm::FirstActivation()
{
    if (m_projectListPending) {
        m_projectListPending = false;
        if (m_builder && m_builder->CommandAvailable(QStringLiteral("OpenProjectList"))) {
            const TBusyCursor busy;
            RunCommand(QStringLiteral("OpenProjectList"));
        }
    }
    RunPostLoginWork();
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (isVisible())
        RunPostLoginWork();
}

void TMainForm::RunPostLoginWork()
{
    if (!m_postLoginPending)
        return;
    m_postLoginPending = false;
    if (!m_builder) {
        HintBox(QStringLiteral("软件将关闭，请重新打开软件"));
        QApplication::exit(0);
        return;
    }
    GuardUi([this] { m_builder->RunCommand(QStringLiteral("AfterLogin")); });
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    if (!m_builder) {
        e->accept();
        return;
    }
    bool close = false;
    GuardUi([&] {
        const bool backup = m_builder->CommandAvailable(QStringLiteral("BackupOnExit"));
        const int action = AskCloseAction(backup);
        if (action == caCancel)
            return;
        // Modules still editing are asked before the window goes.
        if (!m_builder->CloseTabHost())
            return;
        if (action == caBackupAndExit) {
            m_builder->WriteLog(QString(), QStringLiteral("退出备份数据库"), QStringLiteral("退出备份数据库"));
            m_builder->RunCommand(QStringLiteral("BackupOnExit"));
        }
        close = true;
    });
    if (close)
        e->accept();
    else
        e->ignore();
}

} // namespace senvara::shell
