/*
 * Shared header behaviour of the purchase document forms. A module makes its widgets with the
 * helpers, places them in a grid and hands them over, after which one list of edits and column
 * names drives loading, storing and clearing. SetHeaderControls and SetHeaderColumns must both
 * have run before a record is exchanged or the header cleared. One pointer, set by UseAttachments,
 * decides whether attachment commands are offered, run and refreshed. Anything about lines,
 * project or rights is asked of the document manager.
 */
#include "purchase/PurchaseDocForm.h"

#include "DB/Engine/IoObject.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/PurchaseDocMan.h"
#include "shell/DocumentMan.h"
#include "toolkit/FieldLimits.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::purchase {

QLineEdit *TPurchaseDocForm::NewHeaderEdit(const char *objectName) const
{
    auto *edit = new QLineEdit(HeaderPanel());
    if (objectName)
        edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QPlainTextEdit *TPurchaseDocForm::NewRemarkEdit() const
{
    auto *remark = new QPlainTextEdit(HeaderPanel());
    remark->setFixedHeight(48);
    return remark;
}

void TPurchaseDocForm::PlaceHeaderFields(QGridLayout *layout, const QList<TPurchaseHeaderField> &fields)
{
    // The layout must already sit on a widget, because parentWidget() gives null for one that does
    // not and the captions take this panel as their parent.
    QWidget *panel = layout->parentWidget();
    for (const TPurchaseHeaderField &f : fields) {
        // The caption goes one column to the left, so a captioned field needs column 1 or higher.
        // A field at column 3 with span 3 fills columns 3 to 5 and has its caption in column 2.
        if (f.caption)
            layout->addWidget(new QLabel(QString::fromUtf8(f.caption), panel), f.row, f.column - 1,
                              Qt::AlignRight | Qt::AlignVCenter);
        // An item that is neither a layout nor a widget, null included, is skipped, though its
        // caption has been placed by then.
        if (auto *inner = qobject_cast<QLayout *>(f.item))
            layout->addLayout(inner, f.row, f.column, 1, f.span);
        else if (auto *widget = qobject_cast<QWidget *>(f.item))
            layout->addWidget(widget, f.row, f.column, 1, f.span);
    }
    // The caption columns 0, 2 and 4 keep a stretch of 0, so extra width goes to the fields.
    for (int c : {1, 3, 5})
        layout->setColumnStretch(c, 1);
}

void TPurchaseDocForm::SetHeaderControls(QLineEdit *number, QLineEdit *originalNo, QLineEdit *handled,
                                         QPushButton *handledButton, QPlainTextEdit *remark)
{
    m_number = number;
    m_originalNo = originalNo;
    m_handled = handled;
    m_handledButton = handledButton;
    m_remark = remark;
    platform::MakePickerField(m_number, nullptr); // the number is the program's, never typed
    // Only the name is kept; the picked id is dropped. When nothing is picked the old handler
    // stays in the box.
    connect(m_handledButton, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickEmployee(id, name))
                m_handled->setText(name);
        });
    });
}

void TPurchaseDocForm::SetHeaderColumns(const QMetaObject &record, const char *numberColumn,
                                        const QList<QPair<QLineEdit *, const char *>> &texts)
{
    // The meta-object and the column names are kept as plain pointers, not copies, so they must
    // outlive the form: a class's staticMetaObject and string literals do.
    m_record = &record;
    m_numberColumn = numberColumn;
    m_texts = texts;
    QList<QPair<QWidget *, QString>> limited;
    for (const auto &[edit, column] : texts)
        limited.append({edit, QString::fromLatin1(column)});
    toolkit::LimitToColumns(record, limited);
}

bool TPurchaseDocForm::ExchangeHeader(int direction, db::TIoObject *header)
{
    // Until SetHeaderColumns has run, m_record is null and every record is turned away. A class
    // derived from the record class is accepted.
    if (!header || !m_record || !header->metaObject()->inherits(m_record))
        return false;
    // Direction 0 takes the form into the record; every other value shows the record.
    if (direction == 0) {
        header->setProperty(m_numberColumn, m_number->text().trimmed());
        for (const auto &[edit, column] : m_texts)
            header->setProperty(column, edit->text().trimmed());
        // Unlike the number and the texts, the remark is not trimmed, so its blanks and line
        // breaks are stored as entered.
        header->setProperty("Remark", m_remark->toPlainText());
        ExchangeOwnHeader(direction, header);
        return true;
    }
    const QString number = header->property(m_numberColumn).toString();
    m_number->setText(number);
    for (const auto &[edit, column] : m_texts)
        edit->setText(header->property(column).toString());
    m_remark->setPlainText(header->property("Remark").toString()); // shown exactly as typed
    ExchangeOwnHeader(direction, header);
    if (m_attachments)
        m_attachments->Show(header->property("FileList").toString());
    // The lines are looked up by the number in the record, not by the text of the box.
    if (DocManager())
        DocManager()->LoadLines(number);
    return true;
}

void TPurchaseDocForm::ClearHeader()
{
    // The original number and the handler are not named here: they are emptied, stored and shown
    // only if the module lists them in SetHeaderColumns.
    m_number->clear();
    for (const auto &[edit, column] : m_texts)
        edit->clear();
    m_remark->clear();
    ClearOwnHeader();
    if (m_attachments)
        m_attachments->Show(QString());
}

QString TPurchaseDocForm::DocNo() const
{
    // This may be asked before the header is built; the answer is then an empty number.
    return m_number ? m_number->text() : QString();
}

void TPurchaseDocForm::SetDocNo(const QString &number)
{
    // Both boxes start out equal; nothing here keeps them equal afterwards.
    m_number->setText(number);
    m_originalNo->setText(number);
}

void TPurchaseDocForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    // This must follow the base call, so that the number stays disabled whatever the base call has
    // set.
    m_number->setEnabled(false);
    m_handledButton->setEnabled(enabled);
    m_remark->setEnabled(enabled);
}

void TPurchaseDocForm::StartNewDocument(const QString &)
{
    // The given number is not used here. The manager's PrepareNewHeader fills the same name into
    // the record when its handler is still empty.
    if (DocManager())
        m_handled->setText(DocManager()->UserName());
}

QList<document::TDocCommand> TPurchaseDocForm::Commands() const
{
    using P = document::TDocCommandPlace;
    using S = document::TDocCommandState;
    // a document is entered anew (no 复制新增) and shows its lines as entered (no merged view)
    QList<document::TDocCommand> commands;
    // the budget plan and the requisition print the ticked documents together as well
    const bool batchPrint =
        m_module == document::TDocModule::BudgetPlan || m_module == document::TDocModule::PurchaseRequisition;
    // The standard order is kept, and the batch print lands directly behind print3.
    for (const document::TDocCommand &c : document::StandardDocCommands()) {
        if (QLatin1String(c.id) != QLatin1String("copynew") && QLatin1String(c.id) != QLatin1String("merge"))
            commands << c;
        if (batchPrint && QLatin1String(c.id) == QLatin1String("print3"))
            commands << document::BatchPrintCommand();
    }
    // the lines of the documents before this one in the purchase chain, copied through the import-lines picker
    switch (m_module) {
    case document::TDocModule::PurchaseRequisition:
        document::AddImportCommands(commands, {{"import1", "导入预算计划材料", "", P::LineToolbar, S::Edit}});
        break;
    case document::TDocModule::PurchasePlan:
        document::AddImportCommands(commands,
                                    {{"import3", "导入申请采购单", "LOADPURCHASEREQUISITION", P::LineToolbar, S::Edit},
                                     {"import1", "导入预算计划材料", "LOADBUDGETPLAN", P::LineToolbar, S::Edit}});
        break;
    case document::TDocModule::PurchaseContract:
        document::AddImportCommands(commands,
                                    {{"import3", "导入申请采购单", "", P::LineToolbar, S::Edit},
                                     {"import2", "导入采购计划", "", P::LineToolbar, S::Edit},
                                     {"import1", "导入预算计划材料", "LOADBUDGETPLAN", P::LineToolbar, S::Edit}});
        break;
    // The budget plan comes here too: it has no import commands.
    default: break;
    }
    // UseAttachments must have run before the commands are asked for, or these are left out.
    if (m_attachments)
        commands << document::AttachmentCommands();
    return commands;
}

void TPurchaseDocForm::UseAttachments()
{
    // A module without an entry leaves m_attachments null. The entry is a static of the lookup
    // function, so the reference passed on stays valid.
    if (const TAttachmentDocument *document = PurchaseAttachmentDocument(m_module))
        m_attachments = new TPurchaseAttachments(this, *document);
}

bool TPurchaseDocForm::RunCommand(const QString &id)
{
    return m_attachments && m_attachments->Run(id);
}

bool TPurchaseDocForm::CheckFilled(const QList<QPair<QString, QString>> &textsAndRefusals)
{
    // The first blank text ends the check, so the user sees one refusal at a time. A text of
    // blanks only counts as blank.
    for (const auto &[text, refusal] : textsAndRefusals)
        if (text.trimmed().isEmpty()) {
            HintBox(refusal);
            return false;
        }
    // With all texts filled the check still fails, without a message, when there is no manager to
    // save through.
    return DocManager() != nullptr;
}

bool TPurchaseDocForm::CheckNumberAndHandler(const QString &handlerMessage)
{
    // The number stands first, so its refusal wins when both are blank.
    return CheckFilled({{m_number->text(), QStringLiteral("单据编号有误，请取消此单据重新增加！")},
                        {m_handled->text(), handlerMessage}});
}

QList<QPair<QString, QString>> TPurchaseDocForm::ProjectPrintVariables() const
{
    if (!DocManager() || !DocManager()->Project())
        return {};
    return {{QStringLiteral("工程编号"), DocManager()->Project()->ProNo.trimmed()},
            {QStringLiteral("工程名称"), DocManager()->Project()->Name.trimmed()}};
}

void TPurchaseDocForm::ShowAuditState()
{
    // The base call sets the commands first. What follows touches only the alter command, and only
    // for a focused header with AUDITSTATUS 1 while the form's status is esNone; in other cases
    // the base call's choice stands.
    TDocModuleForm::ShowAuditState();
    auto *man = qobject_cast<TPurchaseDocMan *>(DocManager());
    db::TIoObject *header = man ? man->FocusedHeader() : nullptr;
    const QString inApproval = man ? man->AlterInApprovalRight() : QString();
    if (!header || inApproval.isEmpty() || m_status != shell::esNone ||
        header->Value(QStringLiteral("AUDITSTATUS")).toInt() != 1)
        return;
    // the module's 修改 is the second code of its rights group ("210" -> "212")
    const QString alterRight = QString::number(document::DocModuleRow(m_module).RightsGroup().toInt() + 2);
    // Both rights are needed: with the approval right alone the command is disabled.
    if (QAction *alter = Command(QStringLiteral("alter")))
        alter->setEnabled(man->HoldsRight(inApproval) && man->HoldsRight(alterRight));
}

} // namespace senvara::purchase
