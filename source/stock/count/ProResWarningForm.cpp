/*
 * Shows the warning levels as an editable grid under a toolbar with filter, search and save.
 * Loading, searching and saving are done by the TProResWarningMan that SetManager binds to the
 * form's grid; until then those handlers do nothing. The form itself keeps the quantity to
 * replenish in step with an edited lower limit and notes edits in m_modified, which CanCloseModule
 * reads before the page goes.
 */
#include "stock/count/ProResWarningForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "stock/count/CountRules.h"
#include "stock/count/ProResWarningMan.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::count {

namespace {

QLabel *Legend(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("background-color: %1; padding: 2px 6px;").arg(colour.name()));
    return label;
}

} // namespace

TProResWarningForm::TProResWarningForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ProResWarningForm"));
    setWindowTitle(QStringLiteral("材料警戒设置"));
    auto *layout = new QVBoxLayout(this);
    m_toolbar = new QToolBar(this);
    // Lets the toolbar fill itself with the window colour set below.
    m_toolbar->setAutoFillBackground(true);
    QPalette tp = m_toolbar->palette();
    tp.setColor(QPalette::Window, OddRowColor());
    m_toolbar->setPalette(tp);
    ckbWarnFilter = new QCheckBox(QStringLiteral("显示警戒材料"), m_toolbar);
    m_toolbar->addWidget(ckbWarnFilter);
    m_toolbar->addSeparator();
    edtSearch = new QLineEdit(m_toolbar);
    edtSearch->setMaximumWidth(200);
    m_toolbar->addWidget(edtSearch);
    btnSearch = m_toolbar->addAction(QStringLiteral("查询"));
    m_toolbar->addSeparator();
    // Both legends take their colour from WarnColour, which the grid's drawing uses too, so they
    // cannot drift apart.
    m_toolbar->addWidget(Legend(QStringLiteral("低于下线数量"), WarnColour(TWarnState::BelowLower), m_toolbar));
    m_toolbar->addWidget(Legend(QStringLiteral("高于上线数量"), WarnColour(TWarnState::AboveUpper), m_toolbar));
    m_toolbar->addSeparator();
    btnSave = m_toolbar->addAction(QStringLiteral("保存"));
    layout->addWidget(m_toolbar);

    tlProResListView = new TdxTreeListView(this);
    tlProResListView->setObjectName(QStringLiteral("tlProResList"));
    tlProResList = tlProResListView->grid();
    SetupWarningGrid(*tlProResList);
    layout->addWidget(tlProResListView);

    tlProResList->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int, const QString &) { m_modified = true; };
    tlProResList->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
        // The quantity to replenish follows an edited lower limit.
        if (node && column == wcWarnQty) {
            const auto need = ReplenishQuantity(node->number(wcResQty), node->number(wcWarnQty));
            // Written in the same form as LoadWarningList uses, such as 12.500, and blanked when
            // nothing is needed.
            node->setValue(wcAddQty, need ? QString::number(*need, 'f', 3) : QString());
        }
        m_modified = true;
    };
    // clicked comes from the user's action; setting the box in code does not reload the list.
    connect(ckbWarnFilter, &QCheckBox::clicked, this, Guarded([this] {
                if (m_man)
                    m_man->LoadList(ckbWarnFilter->isChecked());
            }));
    connect(btnSearch, &QAction::triggered, this, Guarded([this] {
                if (m_man)
                    m_man->SearchNext(edtSearch->text());
            }));
    connect(edtSearch, &QLineEdit::returnPressed, btnSearch, &QAction::trigger);
    connect(btnSave, &QAction::triggered, this, Guarded([this] { btnSaveClick(); }));
}

TProResWarningForm::~TProResWarningForm()
{
    // The manager may have been given another grid since, so it is unbound only while it still
    // holds this form's own. Otherwise it could go on using a destroyed grid.
    if (m_man && m_man->ListGrid() == tlProResList)
        m_man->SetListGrid(nullptr);
}

void TProResWarningForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    // Null for a manager of another class, which the handlers test for.
    m_man = qobject_cast<TProResWarningMan *>(manager);
    if (m_man)
        m_man->SetListGrid(tlProResList);
}

void TProResWarningForm::ReloadModule()
{
    if (m_man)
        m_man->LoadList(ckbWarnFilter->isChecked());
    m_modified = false;
}

void TProResWarningForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // The list is read again on each show, with the filter as it stands.
    GuardUi([this] { ReloadModule(); });
}

void TProResWarningForm::btnSaveClick()
{
    // A save that fails or finds no open project leaves the flag as it was.
    if (m_man && m_man->SaveLevels())
        m_modified = false;
}

bool TProResWarningForm::CanCloseModule()
{
    if (!m_modified)
        return true;
    const int answer = AskBox(QStringLiteral("是否保存"), true);
    if (answer == mrCancel)
        return false; // the page and its changes stay
    if (answer == mrYes)
        btnSaveClick();
    m_modified = false;
    return true;
}

} // namespace senvara::count
