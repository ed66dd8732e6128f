/*
 * Runs the dialog in which one payment or receipt is created, changed, approved and given
 * attachments, with hooks such as CheckBody, CopyExtra and ShowExtra for what differs by kind.
 * OpenAs is the way in; from there m_state and m_record, the document on screen, decide what the
 * buttons may do. A new document lives in m_draft under a reserved number until SaveDocument makes
 * it m_record or ReleaseReservedNumber gives it up. Storing and approval go through the manager,
 * and a stale refusal makes the dialog show the document again. SetEditState has to run before
 * ShowAuditState, which takes back what approval forbids.
 */
#include "finance/PayRecEditor.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResPicture.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/FinanceForms.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "flow/AttachmentMan.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// Letters are not typed into the amount fields.
class TNoLetters : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Just single Latin letters from the keyboard are swallowed. Pasted text does not
            // arrive as one key press per letter, so code reading these fields must still cope
            // with text that is no number.
            const QString t = static_cast<QKeyEvent *>(event)->text();
            if (t.size() == 1 && ((t[0] >= QLatin1Char('A') && t[0] <= QLatin1Char('Z')) ||
                                  (t[0] >= QLatin1Char('a') && t[0] <= QLatin1Char('z'))))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The list sits in a function-local static and is created on first use, so a kind can register at
// any point of program start.
QHash<int, std::shared_ptr<organisation::TRightsControlList>> &RightsCatalogues()
{
    static QHash<int, std::shared_ptr<organisation::TRightsControlList>> lists;
    return lists;
}

void Paint(QWidget *w)
{
    // A child widget does not fill its background by default, and the colour set below would not
    // show without this.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    w->setPalette(pal);
}

} // namespace

void RegisterPayRecEditor(int kind, const TPayEditorRight (&rights)[5],
                          std::function<void(TPayRecMan &, int, TPayRec *)> open)
{
    // The catalogue entries have no control attached, since they describe a kind while no dialog
    // is open. Each dialog adds the same codes to its own m_rights together with its buttons.
    auto list = std::make_shared<organisation::TRightsControlList>();
    for (const auto &r : rights)
        list->AddRight(QString::fromUtf8(r.code), QString::fromUtf8(r.name), static_cast<QObject *>(nullptr),
                       QString());
    // The catalogue goes in before the editor can be opened. Registering a kind again replaces its
    // list, which ends the life of pointers obtained earlier from PayRecEditorRights.
    RightsCatalogues().insert(kind, list);
    RegisterPayEditor(kind, std::move(open));
}

void UnregisterPayRecEditor(int kind)
{
    // Undone in the reverse order of registering, so the kind can no longer be opened by the time
    // its catalogue goes.
    UnregisterPayEditor(kind);
    RightsCatalogues().remove(kind);
}

organisation::TRightsControlList *PayRecEditorRights(int kind)
{
    // The hash keeps ownership. The pointer holds until the kind is unregistered or registered
    // anew, and is null for an unknown kind.
    return RightsCatalogues().value(kind).get();
}

TPayRecEditor::TPayRecEditor(TPayRecMan &man, int kind, const QString &caption, const QString &title,
                             const TPayEditorRight (&rights)[5], QWidget *parent)
    : QDialog(parent), m_man(man), m_kind(kind), m_newCaption(caption), m_title(title)
{
    setWindowTitle(caption);
    Paint(this);
    m_layout = new QVBoxLayout(this);
    pnlTitle = new QLabel(title, this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    QFont f = pnlTitle->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    pnlTitle->setFont(f);
    Paint(pnlTitle);
    m_layout->addWidget(pnlTitle);

    // The header every kind has: project, supplier, handler; number, date, method.
    m_headerPanel = new QWidget(this);
    Paint(m_headerPanel);
    m_grid = new QGridLayout(m_headerPanel);
    // PickerBox creates the edit and button and assigns them to these members, so it must run
    // after m_headerPanel exists and before the members are used.
    QWidget *pro = PickerBox(edtProName, btnProName, "btnProName");
    QWidget *unt = PickerBox(edtUnt, btnUnt, "btnUnt");
    QWidget *man_ = PickerBox(edtManager, btnManager, "btnManager");
    edtProName->setReadOnly(true);
    edtManager->setReadOnly(true);
    edtRecNo = new QLineEdit(m_headerPanel);
    edtRecNo->setObjectName(QStringLiteral("edtRecNo"));
    edtRecNo->setEnabled(false);
    dtpDate = new QDateEdit(QDate::currentDate(), m_headerPanel);
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    mmoRemark = new QPlainTextEdit(m_headerPanel);
    mmoRemark->setMaximumHeight(48);
    CmbKind = new QComboBox(m_headerPanel);
    CmbKind->setObjectName(QStringLiteral("CmbKind"));
    CmbKind->addItems({QString(), QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("汇款")});
    // This field and cbbPayType are created but not put into the grid here. They must exist for
    // every kind, because ClearHeader and SaveDocument use them without a null test.
    edtTotal = new QLineEdit(m_headerPanel);
    edtTotal->setObjectName(QStringLiteral("edtTotal"));
    cbbPayType = new QComboBox(m_headerPanel);
    cbbPayType->setObjectName(QStringLiteral("cbbPayType"));
    Put(0, 0, QStringLiteral("项目名称："), pro, 1, true);
    Put(0, 2, QStringLiteral("往来单位："), unt, 1, true);
    Put(0, 4, QStringLiteral("经 办 人："), man_, 1, true);
    // Added without Put, so the number and its label stay out of m_headerFields and do not follow
    // the edit state.
    auto *noLabel = new QLabel(QStringLiteral("单据编号："), m_headerPanel);
    m_grid->addWidget(noLabel, 1, 0, Qt::AlignRight);
    m_grid->addWidget(edtRecNo, 1, 1);
    Put(1, 2, QStringLiteral("发生日期："), dtpDate);
    Put(1, 4, kind == prkReceipt ? QStringLiteral("收款方式：") : QStringLiteral("付款方式："), CmbKind);
    for (int c : {1, 3, 5})
        m_grid->setColumnStretch(c, 1);
    m_layout->addWidget(m_headerPanel);

    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("新增"), this);
    btnAlter = new QPushButton(QStringLiteral("修改"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnAudit = new QPushButton(QStringLiteral("审核"), this);
    btnReturnAudit = new QPushButton(QStringLiteral("返审核"), this);
    buttons->addStretch(1);
    // Runs parallel to the button list in the loop below; a button added to one needs its name at
    // the same place in the other.
    const char *names[] = {"btnAdd", "btnAlter", "btnSave", "btnCancel", "btnAudit", "btnReturnAudit"};
    int n = 0;
    for (QPushButton *b : {btnAdd, btnAlter, btnSave, btnCancel, btnAudit, btnReturnAudit}) {
        b->setObjectName(QString::fromLatin1(names[n++]));
        // Otherwise Enter in a text field of a QDialog could press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QPushButton::clicked, this, Guarded([this] { btnAlterClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    connect(btnAudit, &QPushButton::clicked, this, Guarded([this] { btnAuditClick(); }));
    connect(btnReturnAudit, &QPushButton::clicked, this, Guarded([this] { btnReturnAuditClick(); }));

    // A picked project or supplier is kept by its key; the kind may load what belongs to it.
    const auto pick = [this](bool (TFinanceMan::*picker)(QString &, QString &), QString &id, QLineEdit *edit) {
        // Picking into locals leaves key and name untouched when the user cancels. The key is set
        // before Picked() runs, so the hook can already load by it. setText does not emit
        // textEdited, so writing the supplier's name does not clear the key just set.
        QString picked, name;
        if (m_man.Hub() && (m_man.Hub()->*picker)(picked, name)) {
            id = picked;
            edit->setText(name);
            Picked();
        }
    };
    // pick is local to the constructor, so the handler needs its own copy. The key and the edit
    // are members and outlive it.
    connect(btnProName, &QToolButton::clicked, this,
            Guarded([this, pick] { pick(&TFinanceMan::PickProject, ProjectNo, edtProName); }));
    connect(btnUnt, &QToolButton::clicked, this,
            Guarded([this, pick] { pick(&TFinanceMan::PickSupplier, SupplierID, edtUnt); }));
    // The handler is kept by name alone: the picked id is dropped and Picked() is not called.
    connect(btnManager, &QToolButton::clicked, this, Guarded([this] {
                QString id, name;
                if (m_man.Hub() && m_man.Hub()->PickEmployee(id, name))
                    edtManager->setText(name);
            }));
    // typing a supplier's name forgets the picked one
    connect(edtUnt, &QLineEdit::textEdited, this, [this] { SupplierID.clear(); });

    // Same order as the rights array passed in: add, alter, save, audit, return audit. Cancel has
    // no right of its own, so it is missing here.
    QPushButton *controls[] = {btnAdd, btnAlter, btnSave, btnAudit, btnReturnAudit};
    for (int i = 0; i < 5; ++i)
        m_rights.AddRight(QString::fromUtf8(rights[i].code), QString::fromUtf8(rights[i].name), controls[i], QString());
}

TPayRecEditor::~TPayRecEditor() = default;

QWidget *TPayRecEditor::PickerBox(QLineEdit *&edit, QToolButton *&button, const char *buttonName)
{
    edit = new QLineEdit(m_headerPanel);
    button = new QToolButton(m_headerPanel);
    button->setText(QStringLiteral("…"));
    button->setObjectName(QString::fromLatin1(buttonName));
    auto *box = new QWidget(m_headerPanel);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return box;
}

void TPayRecEditor::Put(int row, int col, const QString &caption, QWidget *field, int span, bool mandatory)
{
    // The caption takes column col and the field starts at col + 1, so span counts the field's
    // columns only. mandatory just colours the caption and checks nothing. Both widgets join
    // m_headerFields and so follow SetHeaderEnabled.
    auto *l = new QLabel(caption, m_headerPanel);
    if (mandatory)
        l->setStyleSheet(QStringLiteral("color: red;"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(l, row, col);
    m_grid->addWidget(field, row, col + 1, 1, span);
    m_headerFields << l << field;
}

void TPayRecEditor::FinishHeader(int row)
{
    // The remark fills columns 1 to 5 beside its caption in column 0, the full width of the three
    // pairs above it.
    Put(row, 0, QStringLiteral("说    明："), mmoRemark, 5);
}

void TPayRecEditor::RefuseLetters(std::initializer_list<QLineEdit *> fields)
{
    // One filter serves all the fields and is owned by the dialog.
    auto *filter = new TNoLetters(this);
    for (QLineEdit *e : fields)
        e->installEventFilter(filter);
}

void TPayRecEditor::BuildAttachments(QWidget *page)
{
    // An editor may do without this page: ClearHeader, ShowDocument and SaveDocument test
    // tlAttachmentList for null. The button handlers do not need to, since their buttons are
    // created here together with the list.
    Paint(page);
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    btnUpLoad = new QPushButton(QStringLiteral("上传"), page);
    btnDownLoad = new QPushButton(QStringLiteral("下载"), page);
    btnDel = new QPushButton(QStringLiteral("删除"), page);
    btnUpLoad->setObjectName(QStringLiteral("btnUpLoad"));
    btnDownLoad->setObjectName(QStringLiteral("btnDownLoad"));
    btnDel->setObjectName(QStringLiteral("btnDel"));
    for (QPushButton *b : {btnUpLoad, btnDownLoad, btnDel}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    ResBar = new QProgressBar(page);
    ResBar->setTextVisible(false);
    bar->addWidget(ResBar, 1);
    v->addLayout(bar);
    tlAttachmentList = new TdxTreeList(page);
    tlAttachmentList->setObjectName(QStringLiteral("tlAttachmentList"));
    // a stored path is long: the column shows it whole
    tlAttachmentList->addColumn(QStringLiteral("文件名称"))->setWidth(700);
    // The cell text is the stored path by which a file is fetched, deleted and listed in the
    // document, so it must not be edited.
    tlAttachmentList->setOption(aoEditing, false);
    v->addWidget(new TdxTreeListView(tlAttachmentList, page), 1);
    connect(btnUpLoad, &QPushButton::clicked, this, Guarded([this] { btnUpLoadClick(); }));
    connect(btnDownLoad, &QPushButton::clicked, this, Guarded([this] { btnDownLoadClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guarded([this] { btnDelClick(); }));
    // a double-clicked file is shown by the picture viewer
    tlAttachmentList->OnDblClick = [this](TdxTreeList *list) {
        GuardUi([&] {
            // No focused row and a path without a stored file both end as an empty name, and then
            // nothing opens.
            TdxTreeListNode *row = list->focusedNode();
            const QString file = row ? flow::TAttachmentMan::StoredFile(row->text(0)) : QString();
            if (file.isEmpty())
                return;
            materials::TResPictureForm viewer(this);
            viewer.setWindowTitle(QStringLiteral("材料图片浏览"));
            viewer.ShowPictureFile(file);
        });
    };
}

// ---- states ----------------------------------------------------------------------------------------------------

void TPayRecEditor::SetHeaderEnabled(bool on)
{
    for (QWidget *w : std::as_const(m_headerFields))
        w->setEnabled(on);
    for (QWidget *w :
         {static_cast<QWidget *>(btnProName), static_cast<QWidget *>(btnUnt), static_cast<QWidget *>(btnManager)})
        w->setEnabled(on);
    EnableEditCommands(on);
    // The number comes from the manager and is not typed. It is locked last, so it stays locked
    // whatever the kind's EnableEditCommands did.
    edtRecNo->setEnabled(false);
}

void TPayRecEditor::SetEditState(int state)
{
    m_state = state;
    // Being right for the state is not enough to enable a button: its right must allow it too.
    // Cancel bypasses this check, because no right is attached to it.
    auto allowed = [](QWidget *w, bool on) { w->setEnabled(on && organisation::RightsAllowEnabling(w)); };
    switch (state) {
    case pesAdd:
    case pesAlter:
        SetHeaderEnabled(true);
        // A document being altered keeps its own date.
        if (state == pesAdd)
            dtpDate->setDate(QDate::currentDate());
        allowed(btnAdd, false);
        allowed(btnAlter, false);
        allowed(btnSave, true);
        btnCancel->setEnabled(true);
        break;
    default:
        // Any value other than add or alter ends here and is stored as browse, so later tests of
        // m_state meet one of three known states.
        m_state = pesBrowse;
        SetHeaderEnabled(false);
        allowed(btnAdd, true);
        allowed(btnAlter, m_record != nullptr);
        allowed(btnSave, false);
        btnCancel->setEnabled(false);
        break;
    }
    // The hook gets the settled state and runs before the approval buttons and the caption are
    // set, so it cannot override those.
    StateApplied(m_state);
    btnAudit->setText(QStringLiteral("审核"));
    btnReturnAudit->setText(QStringLiteral("返审核"));
    // approval works on a stored document: none after a new one was given up
    allowed(btnAudit, m_state == pesBrowse && m_record);
    allowed(btnReturnAudit, m_state == pesBrowse && m_record);
    UpdateCaption();
    if (m_record) {
        if (m_record->Audit == praApproved)
            btnAudit->setText(QStringLiteral("已审核"));
        else if (m_record->Audit == praInApproval || m_record->Audit == praReturned)
            btnAudit->setText(QStringLiteral("审核中"));
    }
}

void TPayRecEditor::UpdateCaption()
{
    // m_record may still point to the document shown before while a new one is being entered,
    // which is why the add state is tested as well as the number.
    const QString no = m_record ? m_record->PayRecNo.trimmed() : QString();
    setWindowTitle(m_state == pesAdd || no.isEmpty() ? m_newCaption : m_title + QLatin1Char(' ') + no);
}

void TPayRecEditor::ShowAuditState()
{
    if (!m_record)
        return;
    // SetEditState enables this button for any record in browse state if the right allows it. This
    // takes it back while the document is in approval or approved, so it has to come afterwards.
    if (organisation::RightsTag(btnAlter) == 1)
        btnAlter->setEnabled(m_state == pesBrowse && m_record->Audit != praInApproval &&
                             m_record->Audit != praApproved);
    btnAudit->setText(m_record->Audit == praInApproval ? QStringLiteral("审核中")
                      : m_record->Audit == praApproved ? QStringLiteral("已审核")
                                                       : QStringLiteral("审核"));
}

void TPayRecEditor::OpenAs(int mode, TPayRec *record)
{
    // Set first, because SetEditState reads m_record for the buttons and the caption.
    m_record = record;
    SetEditState(mode);
    m_rights.ApplyRights(RightsText());
    // A null record is handled as a new document whatever the mode. That path uses the same
    // btnAddClick as the button, so number, project and cleared fields come out alike. Without the
    // right to add, the header is just locked.
    if (mode != pesAdd && record) {
        ShowDocument(record);
        ReloadBody();
        RefreshSummary();
    } else if (organisation::RightsTag(btnAdd) == 1) {
        btnAddClick();
    } else {
        btnCancel->setEnabled(false);
        SetHeaderEnabled(false);
    }
    ShowAuditState();
}

void TPayRecEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowAuditState();
}

void TPayRecEditor::done(int result)
{
    // Accepting, rejecting and closing the window all pass through done(), so an unsaved new
    // document gives its number back in each case.
    if (m_state == pesAdd)
        ReleaseReservedNumber();
    QDialog::done(result);
}

// ---- the document ------------------------------------------------------------------------------------------------

void TPayRecEditor::ClearHeader()
{
    // m_record is left alone on purpose of the cancel path, which shows it again. The date is not
    // cleared either; SetEditState sets it for a new document.
    for (QLineEdit *e : {edtRecNo, edtProName, edtUnt, edtManager, edtTotal})
        e->clear();
    ProjectNo.clear();
    SupplierID.clear();
    CmbKind->setCurrentIndex(0);
    mmoRemark->clear();
    cbbPayType->setCurrentIndex(0);
    if (tlAttachmentList)
        tlAttachmentList->clearNodes();
    ClearExtra();
}

void TPayRecEditor::ShowDocument(TPayRec *record)
{
    // With null the dialog forgets its document but the controls keep their contents.
    m_record = record;
    if (!record)
        return;
    ProjectNo = record->ProNo;
    edtProName->setText(ProjectName(record->ProNo));
    edtRecNo->setText(record->PayRecNo);
    SupplierID = record->SupplierID;
    // The supplier's current name wins. The name stored in the document is the fallback, for
    // instance when the supplier was typed and has no key.
    const QString name = m_man.GetSupplierName(record->SupplierID);
    edtUnt->setText(name.isEmpty() ? record->SupplierName : name);
    if (record->PayDate.isValid())
        dtpDate->setDate(record->PayDate.date());
    edtManager->setText(record->Handled);
    CmbKind->setCurrentText(record->PayRecType);
    cbbPayType->setCurrentText(record->PayType);
    // The remark is stored on one line with commas for line breaks, so "a,b" shows as two lines. A
    // comma typed inside a line also comes back as a break.
    mmoRemark->setPlainText(QString(record->Remark).replace(QLatin1Char(','), QLatin1Char('\n')));
    if (tlAttachmentList) {
        tlAttachmentList->clearNodes();
        for (const QString &path : QString(record->FileList).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            tlAttachmentList->add()->setText(0, path.trimmed());
    }
    ShowExtra(*record);
}

void TPayRecEditor::btnAddClick()
{
    // Clearing comes before the project is filled in below, which it would otherwise wipe out.
    ClearHeader();
    ClearBody();
    SetEditState(pesAdd);
    m_draft = m_man.NewDocument(m_kind);
    if (!m_draft) {
        // no number could be reserved: the manager has said why
        SetEditState(pesBrowse);
        return;
    }
    // A filled m_reservedNo means that a number is on loan. Cancelling or closing gives it back; a
    // successful save clears the field without giving it back.
    m_reservedNo = m_draft->PayRecNo;
    edtRecNo->setText(m_reservedNo);
    // a new document is of the project open in the workspace, as the lists are
    if (organisation::TProjectInfo *project = m_man.Hub() ? m_man.Hub()->CurrentProject() : nullptr;
        project && !project->ProNo.trimmed().isEmpty()) {
        ProjectNo = project->ProNo.trimmed();
        edtProName->setText(project->Name);
    }
}

void TPayRecEditor::btnAlterClick()
{
    if (m_record)
        SetEditState(pesAlter);
}

void TPayRecEditor::ReleaseReservedNumber()
{
    // Does nothing on a second call, because number and draft are both emptied. The draft also
    // leaves its owner's cache, so an abandoned document does not linger there.
    if (!m_reservedNo.isEmpty())
        m_man.ReleaseNumber(m_reservedNo);
    m_reservedNo.clear();
    if (m_draft && m_draft->Owner())
        m_draft->Owner()->Uncache(m_draft);
    m_draft = nullptr;
}

void TPayRecEditor::btnCancelClick()
{
    if (m_state == pesAdd) {
        ReleaseReservedNumber();
        ClearHeader();
        ClearBody();
    }
    // Serves both cases: giving up changes restores the stored values, and giving up a new
    // document returns to the one shown before it. Without a record the form stays empty.
    if (m_record) {
        ShowDocument(m_record);
        ReloadBody();
    }
    SetEditState(pesBrowse);
    if (m_record)
        RefreshSummary();
}

void TPayRecEditor::btnSaveClick()
{
    SaveDocument();
}

bool TPayRecEditor::Require(const QString &text, const QString &key, const QString &message)
{
    // Both are needed: a name typed by hand has text but no key, and is refused like an empty
    // field.
    if (!text.trimmed().isEmpty() && !key.trimmed().isEmpty())
        return true;
    HintBox(message);
    return false;
}

bool TPayRecEditor::SaveDocument()
{
    // The header is checked before the body, so a failing header gives its message first and the
    // body check does not run.
    if (m_state == pesBrowse || !CheckHeader() || !CheckBody())
        return false;
    TPayRec *header = m_state == pesAdd ? m_draft : m_record;
    if (!header) {
        HintBox(pay_text::SaveFailed);
        return false;
    }
    const QString logText = (m_state == pesAdd ? QStringLiteral("新增：") : QStringLiteral("修改：")) + Caption();
    // Blocks a second save while this one runs. A failure enables the button again, and after a
    // success SetEditState decides.
    btnSave->setEnabled(false);
    const TBusyCursor busy;
    // header is the draft or the record itself, not a copy, so it carries the typed values before
    // StoreDocument has answered.
    header->ProNo = ProjectNo;
    header->PayRecNo = edtRecNo->text();
    header->SupplierID = SupplierID;
    header->SupplierName = edtUnt->text();
    header->PayDate = dtpDate->date().startOfDay();
    header->Handled = edtManager->text();
    header->PayRecType = CmbKind->currentText();
    header->Kind = m_kind;
    // Empty lines are dropped: "a", a blank line and "b" are stored as "a,b".
    header->Remark = mmoRemark->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(','));
    header->PayType = cbbPayType->currentText().trimmed();
    if (tlAttachmentList) {
        QStringList files;
        for (int i = 0; i < tlAttachmentList->count(); ++i)
            files << tlAttachmentList->item(i)->text(0);
        header->FileList = files.join(QLatin1Char('\n'));
    }
    CopyExtra(*header);
    if (!StoreDocument(*header)) {
        btnSave->setEnabled(true);
        // another client changed or deleted the document since it was opened: it is shown as stored
        if (m_state == pesAlter && m_man.LastError() == pay_text::Stale) {
            // ShowStoredAfterRefusal reads LastError again, so nothing called in between may
            // change it.
            SetEditState(pesBrowse);
            ShowStoredAfterRefusal();
            return false;
        }
        // the manager has said why; still editing: the user may correct and save again
        return false;
    }
    // The draft is now the shown document. m_draft and m_reservedNo must be emptied without
    // ReleaseReservedNumber, which would hand out the number of a saved document again and drop it
    // from the cache.
    m_record = header;
    m_draft = nullptr;
    m_reservedNo.clear();
    m_man.WriteLog(header->PayRecNo, logText);
    ShowExtra(*header);
    ReloadBody();
    SetEditState(pesBrowse);
    RefreshSummary();
    ShowAuditState();
    HintBox(QStringLiteral("保存成功！"));
    return true;
}

// ---- approval ----------------------------------------------------------------------------------------------------

void TPayRecEditor::PrepareAudit(TPayRec &header)
{
    // Read once more from the control, so a type chosen since the last save goes along into
    // approval.
    header.PayType = cbbPayType->currentText().trimmed();
}

void TPayRecEditor::btnAuditClick()
{
    if (!m_record || !CheckBeforeAudit())
        return;
    PrepareAudit(*m_record);
    // Success alone does not mean approved, since the document may just have entered approval;
    // hence the second test.
    if (m_man.SubmitForAudit(*m_record) && m_record->Audit == praApproved)
        btnAlter->setEnabled(false);
    // a refusal has been said by the manager or the approval flow
    ShowStoredAfterRefusal();
    ShowAuditState();
}

void TPayRecEditor::ShowStoredAfterRefusal()
{
    // Acts only on a stale refusal, so callers may run it after any outcome. Other refusals leave
    // the screen as it is.
    if (!m_record || m_man.LastError() != pay_text::Stale)
        return;
    ShowDocument(m_record);
    ReloadBody();
    RefreshSummary();
    ShowAuditState();
}

void TPayRecEditor::btnReturnAuditClick()
{
    if (!m_record)
        return;
    // Disabled while the manager works, so a second click cannot start another withdrawal. It
    // comes back by right alone, after success and failure alike.
    btnReturnAudit->setEnabled(false);
    const bool ok = m_man.UnAudit(*m_record);
    btnReturnAudit->setEnabled(organisation::RightsAllowEnabling(btnReturnAudit));
    if (!ok) {
        // the manager has said why, or the question was answered No; any other failure is told here
        if (m_man.LastError().isEmpty() && !m_man.UnauditDeclined())
            HintBox(pay_text::UnauditFailed);
        ShowStoredAfterRefusal();
        return;
    }
    AfterUnaudit();
    btnAudit->setText(QStringLiteral("审核"));
    HintBox(QStringLiteral("返审成功！"));
    // Approval had locked this button, and the document may be changed again now.
    btnAlter->setEnabled(organisation::RightsAllowEnabling(btnAlter));
}

// ---- attachments -------------------------------------------------------------------------------------------------

bool TPayRecEditor::StoreFileList()
{
    // The list is taken from the rows on screen, so add or delete the row before calling this.
    // Returns false without a document.
    QStringList files;
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        files << tlAttachmentList->item(i)->text(0);
    // only the list is stored: attachments go with approved documents too (the manager says why it failed)
    return m_record && m_man.StoreFileList(*m_record, files);
}

void TPayRecEditor::btnUpLoadClick()
{
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("单据保存后，才能上传文件！"));
        return;
    }
    if (!m_record) {
        HintBox(QStringLiteral("请选中一张单据，再上传文件！"));
        return;
    }
    // For document 0012 this is the folder 材料付款单\0012\. After the upload the same variable is used
    // as the path of the stored file, both for the row and for the comparison below.
    QString subPath = QStringLiteral("材料付款单\\") + QString(m_record->PayRecNo).trimmed() + QStringLiteral("\\");
    if (!flow::UploadAttachment(subPath, &m_man.DbOp(), ResBar))
        return;
    // a file uploaded again under its name replaced the stored one: it keeps its row
    for (int i = 0; i < tlAttachmentList->count(); ++i)
        if (tlAttachmentList->item(i)->text(0) == subPath)
            return;
    // The row comes first because StoreFileList collects the rows. If storing fails, row and file
    // are both taken away again.
    TdxTreeListNode *node = tlAttachmentList->add();
    node->setText(0, subPath);
    if (StoreFileList())
        return;
    // the document does not name the file: neither the row nor the copied file stays
    tlAttachmentList->deleteNode(node);
    flow::TAttachmentMan(&m_man.DbOp()).RemoveStoredFile(subPath);
}

void TPayRecEditor::btnDownLoadClick()
{
    if (auto *node = tlAttachmentList->focusedNode())
        flow::DownloadAttachment(node->text(0), &m_man.DbOp(), ResBar);
}

void TPayRecEditor::btnDelClick()
{
    if (m_state == pesAdd || m_state == pesAlter) {
        HintBox(QStringLiteral("单据保存后，才能删除文件！"));
        return;
    }
    auto *node = tlAttachmentList->focusedNode();
    if (!node) {
        HintBox(QStringLiteral("请选择一行再删除!"));
        return;
    }
    if (!m_record) {
        HintBox(QStringLiteral("请选中一个付款单!"));
        return;
    }
    // Copied before the row is deleted, because the log entry still needs it.
    const QString path = node->text(0);
    // An exception counts like a refusal: the row stays and the document goes on naming the file.
    try {
        if (!flow::DeleteAttachment(path, &m_man.DbOp(), ResBar))
            return;
    } catch (const std::exception &) {
        return;
    }
    // File first, then row, then stored list. Stopping at the first step leaves all three in
    // agreement.
    tlAttachmentList->deleteNode(node);
    m_man.WriteLog(m_record->PayRecNo, QStringLiteral("删除附件:") + path);
    // the file is gone: a list that could not be stored is read again as the document keeps it
    if (!StoreFileList())
        ShowDocument(m_record);
}

// ---- lookups -----------------------------------------------------------------------------------------------------

QString TPayRecEditor::RightsText() const
{
    // The signed-in user's permissions come first; the manager's own rights text is used when
    // there is no hub or no user.
    organisation::TSysUser *user = m_man.Hub() ? m_man.Hub()->User() : nullptr;
    return user ? user->Permission : m_man.Rights();
}

QString TPayRecEditor::ProjectName(const QString &proNo) const
{
    // Hub, workspace, project manager and project may each be missing; the name is then empty and
    // no error is raised.
    shell::TDocumentMan *ws = m_man.Hub() ? m_man.Hub()->Builder().Workspace() : nullptr;
    organisation::TProjectInfo *project =
        ws && ws->ProjectManager() ? ws->ProjectManager()->FindProjectByNo(proNo) : nullptr;
    return project ? project->Name : QString();
}

QString TPayRecEditor::Caption() const
{
    // The title label and not the window title, which also carries the number of a stored
    // document. SaveDocument uses it for the log text.
    return pnlTitle->text();
}

QList<QPair<QString, QString>> TPayRecEditor::PrintTexts(const QList<QPair<QString, QString>> &kindTexts) const
{
    // These texts come from the controls, so they print as shown even when unsaved. The bank
    // details and remark at the end are taken from m_record and are left out when there is none.
    const QString no = edtRecNo->text().trimmed();
    QList<QPair<QString, QString>> fields = {{QStringLiteral("单据编号"), no},
                                             {QStringLiteral("项目名称"), edtProName->text().trimmed()},
                                             {QStringLiteral("往来单位"), edtUnt->text().trimmed()}};
    fields.append(kindTexts);
    fields.append({QStringLiteral("经办人"), edtManager->text().trimmed()});
    // The approval text is looked up by the module id of this kind and the number on screen.
    fields.append(
        {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(PayRecApproval(m_kind).ModId, no, &m_man.DbOp())});
    // the supplier's bank details and the remark, under the names the payment list's print sends them
    if (m_record)
        fields.append(PayRecPrintTexts(m_man, *m_record));
    return fields;
}

} // namespace senvara::finance
