#include "purchase/PurchaseDocForm.h"

#include "DB/Engine/IoObject.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "shell/DocumentMan.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::purchase {

void TPurchaseDocForm::SetHeaderControls(QLineEdit *number, QLineEdit *originalNo, QLineEdit *handled,
                                         QPushButton *handledButton, QPlainTextEdit *remark)
{
    m_number = number;
    m_originalNo = originalNo;
    m_handled = handled;
    m_handledButton = handledButton;
    m_remark = remark;
    m_number->setReadOnly(true); // the number is the program's, never typed
    connect(m_handledButton, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickEmployee(id, name))
                m_handled->setText(name);
        });
    });
}

QString TPurchaseDocForm::DocNo() const
{
    return m_number ? m_number->text() : QString();
}

void TPurchaseDocForm::SetDocNo(const QString &number)
{
    m_number->setText(number);
    m_originalNo->setText(number);
}

void TPurchaseDocForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    m_number->setEnabled(false);
    m_handledButton->setEnabled(enabled);
    m_remark->setEnabled(enabled);
}

void TPurchaseDocForm::StartNewDocument(const QString &)
{
    if (DocManager())
        m_handled->setText(DocManager()->UserName());
}

bool TPurchaseDocForm::CheckNumberAndHandler(const QString &handlerMessage)
{
    if (m_number->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单据编号有误，请取消此单据重新增加！"));
        return false;
    }
    if (m_handled->text().trimmed().isEmpty()) {
        HintBox(handlerMessage);
        return false;
    }
    return DocManager() != nullptr;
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
    TDocModuleForm::ShowAuditState();
    document::TDocModuleMan *man = DocManager();
    db::TIoObject *header = man ? man->FocusedHeader() : nullptr;
    if (!header || m_status != shell::esNone || header->Value(QStringLiteral("AUDITSTATUS")).toInt() != 1)
        return;
    // the module's 修改 is the second code of its rights group ("210" -> "212")
    const QString alterRight = QString::number(document::DocModuleRow(m_module).RightsGroup().toInt() + 2);
    if (QAction *alter = Command(QStringLiteral("alter")))
        alter->setEnabled(man->HoldsRight(QStringLiteral("1696")) && man->HoldsRight(alterRight));
}

} // namespace senvara::purchase
