/*
 * Builds the docked list of user materials and forwards its toolbar to the attached TUserResMan
 * through Run. SetUserResMan lends the grid to the manager, which fills it and works on its
 * focused or selected rows; the destructor takes the grid back. Clicks, chosen materials and
 * pictures leave through callbacks, and one that is not set is passed over. Until a manager is
 * attached the toolbar has no effect and ShowChildMaterials returns false.
 */
#include "basedata/materials/UserResManForm.h"

#include "basedata/materials/UserResMan.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

TUserResManForm::TUserResManForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("子材料列表"));
    setObjectName(QStringLiteral("UserResManFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbTools = new QToolBar(this);
    btnAddUserRes = tbTools->addAction(QStringLiteral("新增"));
    btnAlterUserRes = tbTools->addAction(QStringLiteral("修改"));
    btnDelUserRes = tbTools->addAction(QStringLiteral("删除"));
    edtUserResFilter = new QLineEdit(tbTools);
    edtUserResFilter->setObjectName(QStringLiteral("edtUserResFilter"));
    edtUserResFilter->setMaximumWidth(160);
    tbTools->addWidget(edtUserResFilter);
    btnUserResSearch = tbTools->addAction(QStringLiteral("查找当前"));
    btnUserResSearchALL = tbTools->addAction(QStringLiteral("查找所有"));
    btnImportUserRes = tbTools->addAction(QStringLiteral("导入Excel"));
    btnExportUserRes = tbTools->addAction(QStringLiteral("导出Excel"));
    btnPicture = tbTools->addAction(QStringLiteral("图片"));
    layout->addWidget(tbTools);
    tlUserResView = new TdxTreeListView(this);
    tlUserResView->setObjectName(QStringLiteral("tlUserRes"));
    tlUserRes = tlUserResView->grid();
    // Gives the grid its columns right away, so the list has its headings before a manager is
    // attached, and TUserResMan::SetGrid then leaves them alone.
    SetupUserResGrid(*tlUserRes);
    layout->addWidget(tlUserResView);
    SetPanelColour(tbTools, OddRowColor());
    tlUserRes->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Every second row is tinted, starting with index 1; a selected row keeps its selection
        // colour.
        if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };

    connect(btnAddUserRes, &QAction::triggered, this,
            [this] { Run(btnAddUserRes, [this] { m_man->AddChildMaterial(); }); });
    connect(btnAlterUserRes, &QAction::triggered, this,
            [this] { Run(btnAlterUserRes, [this] { m_man->AlterChildMaterial(); }); });
    connect(btnDelUserRes, &QAction::triggered, this,
            [this] { Run(btnDelUserRes, [this] { m_man->DeleteChildMaterials(); }); });
    connect(btnUserResSearch, &QAction::triggered, this,
            [this] { Run(btnUserResSearch, [this] { m_man->Search(edtUserResFilter->text().trimmed(), false); }); });
    connect(btnUserResSearchALL, &QAction::triggered, this,
            [this] { Run(btnUserResSearchALL, [this] { m_man->Search(edtUserResFilter->text().trimmed(), true); }); });
    // Enter in the filter box searches all user materials, not just the current list.
    connect(edtUserResFilter, &QLineEdit::returnPressed, btnUserResSearchALL, &QAction::trigger);
    connect(btnImportUserRes, &QAction::triggered, this,
            [this] { Run(btnImportUserRes, [this] { m_man->ImportMaterials(); }); });
    connect(btnExportUserRes, &QAction::triggered, this,
            [this] { Run(btnExportUserRes, [this] { m_man->ExportMaterials(); }); });
    connect(btnPicture, &QAction::triggered, this, [this] {
        Run(btnPicture, [this] {
            // The viewer is opened before it is told which material to show; later changes of row
            // reach it through OnChangeNode.
            if (ShowPictureForm)
                ShowPictureForm();
            ShowFocusedPictures();
        });
    });
    tlUserRes->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { ShowFocusedPictures(); });
    };
    tlUserRes->OnClick = [this](TdxTreeList *grid) {
        // A click on empty space can come without a focused row, and a row without a record is not
        // reported either.
        if (OnResClick && grid->focusedNode())
            if (auto *m = grid->focusedNode()->recordAs<TResource>())
                OnResClick(m);
    };
    tlUserRes->OnDblClick = [this](TdxTreeList *) {
        GuardUi([this] {
            TResRecArray recs;
            // Without a manager the array stays empty. GetSelectedResRecs also leaves it empty for
            // a disabled material, and then nothing is handed on.
            if (m_man)
                m_man->GetSelectedResRecs(recs);
            if (m_onSelect && !recs.isEmpty())
                m_onSelect(this, recs);
        });
    };
}

void TUserResManForm::ShowFocusedPictures()
{
    TdxTreeListNode *row = tlUserRes->focusedNode();
    // Without a focused record or a viewer callback nothing is sent.
    if (auto *m = row ? row->recordAs<TResource>() : nullptr; m && ShowPictures)
        ShowPictures(m->ID);
}

TUserResManForm::~TUserResManForm()
{
    // The grid's view is a child widget, destroyed only after this body has run. A change of node
    // during that time would otherwise call into a form that is already being taken down.
    tlUserRes->OnChangeNode = nullptr;
    // The manager may have been given another grid since, and that one must stay attached.
    if (m_man && m_man->Grid() == tlUserRes)
        m_man->SetGrid(nullptr);
}

void TUserResManForm::SetUserResMan(TUserResMan *man)
{
    m_man = man;
    if (man)
        man->SetGrid(tlUserRes);
}

bool TUserResManForm::ShowChildMaterials(const QString &sysResId, const QString &sysResNo, const QString &sysResName)
{
    return m_man && m_man->LoadChildMaterials(sysResId, sysResNo, sysResName);
}

void TUserResManForm::Run(QAction *action, const std::function<void()> &fn)
{
    // The toolbar lambdas use m_man without testing it, so they rely on this check.
    if (!m_man)
        return;
    // Disabled while it runs: a dialog opened by the action keeps processing events, and a second
    // trigger could otherwise start the same action inside the first. GuardUi has to return for
    // the action to be enabled again.
    action->setEnabled(false);
    GuardUi(fn);
    action->setEnabled(true);
}

} // namespace senvara::materials
