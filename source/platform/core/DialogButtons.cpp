/*
 * Builds the button row and hands both buttons back through the reference parameters; connecting
 * their clicks is left to the caller.
 */
#include "platform/core/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace senvara::platform {

QHBoxLayout *OkCancelButtons(QWidget *dialog, QPushButton *&ok, QPushButton *&cancel, const QString &okCaption,
                             bool okIsDefault, QWidget *rowParent, const QString &okObjectName)
{
    ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(okObjectName);
    ok->setDefault(okIsDefault);
    cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Given rowParent, the layout installs itself there; otherwise the caller has to add the
    // returned row to a layout.
    auto *row = rowParent ? new QHBoxLayout(rowParent) : new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace senvara::platform
