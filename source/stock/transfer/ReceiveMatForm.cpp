/*
 * Asks the user whether to take in transferred material and returns one of three answers. Each
 * button either stores an answer and accepts the dialog or rejects it, and AskReceiveMaterials
 * turns the outcome into a TReceiveAnswer.
 */
#include "stock/transfer/ReceiveMatForm.h"

#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::transfer {

TReceiveMatForm::TReceiveMatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReceiveMatForm"));
    setWindowTitle(QStringLiteral("接收材料"));
    SetPanelColour(this, QColor(213, 230, 250));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("是否接收调入的材料？"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("是"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnRefuse = new QPushButton(QStringLiteral("拒绝接收"), this);
    btnRefuse->setObjectName(QStringLiteral("btnRefuse"));
    btnCancel = new QPushButton(QStringLiteral("否"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnRefuse);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Stored before accept(), which ends the modal run after which the caller reads it.
        m_answer = TReceiveAnswer::Accept;
        accept();
    });
    connect(btnRefuse, &QPushButton::clicked, this, [this] {
        m_answer = TReceiveAnswer::Refuse;
        // Refusing also closes with Accepted; only the stored answer tells it from 是.
        accept();
    });
    // Rejecting stores nothing, so the answer stays None.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 120);
}

TReceiveAnswer AskReceiveMaterials(QWidget *parent)
{
    TReceiveMatForm dlg(parent);
    // 否 and a closed window both end here, as neither gives Accepted.
    if (RunModal(dlg) != QDialog::Accepted)
        return TReceiveAnswer::None;
    return dlg.Answer();
}

} // namespace senvara::transfer
