/*
 * A picker dialog with an optional category tree, a record list and a filter box, which the owner
 * adapts through callbacks such as FillTree, ListByText and FillRow. Typing in the filter or
 * moving in the tree asks the matching callback for records, and ShowRecords turns them into rows;
 * whichever happened last decides what is listed. Rows hold pointers to records of the owner's
 * tables, so they are cleared before a refresh or other work rereads those tables. After
 * acceptance the caller takes the choice from FocusedRecord.
 */
#include "basedata/organisation/PickerForm.h"

#include "basedata/organisation/RegisterFormParts.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

TTreePickerForm::TTreePickerForm(const QString &caption, bool withTree, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    resize(withTree ? 620 : 360, 460);
    auto *layout = new QVBoxLayout(this);
    tbTools = NewBandToolBar(this);
    lblFilter = new QLabel(QStringLiteral("查询(首字母)："), this);
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(tbTools);
    filterRow->addStretch();
    filterRow->addWidget(lblFilter);
    filterRow->addWidget(edtFilter);
    layout->addLayout(filterRow);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    tlTreeView = new TdxTreeListView(splitter);
    tlTreeView->setObjectName(QStringLiteral("tlTree"));
    tlTree = tlTreeView->grid();
    tlTree->setOption(aoEditing, false);
    // This flag also tells later code whether the tree is in use. It is read with isHidden,
    // because isVisible would be false for both kinds of picker until the dialog is on screen.
    tlTreeView->setVisible(withTree);
    tlListView = new TdxTreeListView(splitter);
    tlListView->setObjectName(QStringLiteral("tlList"));
    tlList = tlListView->grid();
    tlList->setOption(aoRowSelect, true);
    tlList->setOption(aoEditing, false);
    ColourGridHeader(tlTreeView);
    ColourGridHeader(tlListView);
    PaintOddRows(tlTree);
    PaintOddRows(tlList);
    splitter->setSizes({withTree ? 260 : 0, 360});
    layout->addWidget(splitter, 1);

    auto *bottom = new QWidget(this);
    SetPanelColour(bottom, OddRowColor());
    OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("确定"), false, bottom);
    // Push buttons in a QDialog are auto-default, so Enter in the filter box could otherwise press
    // one of them and close the picker.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(bottom);

    connect(edtFilter, &QLineEdit::textChanged, this, Guarded([this] { ListText(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    tlTree->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { ListCategory(); });
    };
    tlList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlListDblClick(); }); };
}

TTreePickerForm::~TTreePickerForm()
{
    // The child widgets are destroyed by the base class after this object's own members are gone;
    // a focus change during that teardown must not reach ListCategory.
    tlTree->OnChangeNode = nullptr;
}

void TTreePickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; reloading then would lose the user's row.
    if (!event->spontaneous())
        GuardUi([this] {
            if (TablesOutOfDate && ReopenTables && TablesOutOfDate())
                ReopenTables();
            ShowLists();
        });
}

void TTreePickerForm::ShowLists()
{
    if (FillTree && !tlTreeView->isHidden()) {
        // The handler stays off through clearing, filling and expanding, as each may move the
        // focus; ListText below fills the list once.
        const auto hold = tlTree->OnChangeNode; // filling the tree lists nothing by category
        tlTree->OnChangeNode = nullptr;
        tlTree->clearNodes();
        FillTree(tlTree);
        tlTree->fullExpand();
        tlTree->OnChangeNode = hold;
    }
    ListText();
}

// The button may be null; otherwise it is disabled during the reload so that it cannot be started
// twice.
void TTreePickerForm::RefreshLists(QAction *button)
{
    if (button)
        button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GuardUi([this] {
        tlTree->clearNodes();
        tlList->clearNodes();
        if (ReopenTables)
            ReopenTables();
        ShowLists();
    });
    QApplication::restoreOverrideCursor();
    if (button)
        button->setEnabled(true);
}

void TTreePickerForm::RebuildAfter(const std::function<void()> &work)
{
    // The rows refer to records of the tables the work may read again: none is left while it runs.
    tlTree->clearNodes();
    tlList->clearNodes();
    GuardUi(work);
    // Clearing the box would emit textChanged and list once more, just before ShowLists does so
    // anyway.
    edtFilter->blockSignals(true);
    edtFilter->clear();
    edtFilter->blockSignals(false);
    ShowLists();
}

// Widens only the first visible column of the list, passing over hidden ones before it; call it
// after the columns have been added.
void TTreePickerForm::FitNameColumns()
{
    if (tlTree->columnCount() > 0)
        tlTree->column(0)->setWidth(230);
    for (int c = 0; c < tlList->columnCount(); ++c)
        if (tlList->column(c)->isVisible()) {
            tlList->column(c)->setWidth(tlTreeView->isHidden() ? 300 : 320);
            break;
        }
}

void TTreePickerForm::ShowRecords(const TIoObjectArray &records)
{
    tlList->beginUpdate();
    tlList->clearNodes();
    for (TIoObject *o : records) {
        if (!o)
            continue;
        TdxTreeListNode *row = tlList->add();
        if (FillRow)
            FillRow(row, o);
        // Attached after FillRow, so that callback must use the record it is handed, not the
        // row's.
        row->setRecord(o);
    }
    tlList->endUpdate();
    // Focuses the first match, so typing a filter and pressing "确定" picks it without a click.
    if (tlList->count() > 0)
        tlList->setFocusedNode(tlList->item(0));
}

void TTreePickerForm::ListText()
{
    if (!ListByText)
        return;
    TIoObjectArray list;
    ListByText(edtFilter->text().trimmed(), list);
    ShowRecords(list);
}

// With no focused node the list stays as it is. The filter text is not cleared, and the next
// keystroke lists by text again.
void TTreePickerForm::ListCategory()
{
    if (!ListByCategory || !tlTree->focusedNode())
        return;
    TIoObjectArray list;
    ListByCategory(tlTree->focusedNode(), list);
    ShowRecords(list);
}

// Null when no row is focused. The record still belongs to its table, not to this form.
TIoObject *TTreePickerForm::FocusedRecord() const
{
    TdxTreeListNode *row = tlList->focusedNode();
    return row ? qobject_cast<TIoObject *>(row->record()) : nullptr;
}

void TTreePickerForm::btnOKClick()
{
    // With RequireRow off the dialog can be accepted without a row, so the caller must then expect
    // a null FocusedRecord.
    if (RequireRow && !FocusedRecord()) {
        HintBox(QStringLiteral("请选择一行!"));
        return;
    }
    accept();
}

void TTreePickerForm::tlListDblClick()
{
    // A double click without a record does nothing, even when RequireRow is off.
    if (FocusedRecord())
        accept();
}

} // namespace senvara::organisation
