#pragma once
// The button row of the program's dialogs: right-aligned "确定" and "取消" (object names btnOK, or the name
// given, and btnCancel).
#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace senvara::platform {

// Creates both buttons as children of dialog and returns the row to put into the dialog's layout (or onto a
// panel given as rowParent). The OK button is the default button unless okIsDefault is false.
QHBoxLayout *OkCancelButtons(QWidget *dialog, QPushButton *&ok, QPushButton *&cancel,
                             const QString &okCaption = QStringLiteral("确定"), bool okIsDefault = true,
                             QWidget *rowParent = nullptr, const QString &okObjectName = QStringLiteral("btnOK"));

} // namespace senvara::platform
