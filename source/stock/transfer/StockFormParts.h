#pragma once
// Small pieces the transfer and loss forms share: an edit with a picker button, and the depot picker of a line.
#include <QString>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::shell {
class TDocumentMan;
class TModuleForm;
} // namespace senvara::shell

namespace senvara::transfer {

// A row of an edit and a "…" button, in a widget of its own (laid out by the caller).
QWidget *EditWithButton(QWidget *parent, QLineEdit *&edit, QPushButton *&button);

// The header boxes the transfer and loss forms begin with, on the panel in this order (the focus runs so): the
// number (named numberName, given by the numbering), the paper number, the name, the date (today, with a calendar),
// the remark, and the handler's edit and button in a row of their own (returned; the caller lays the boxes out).
// The button puts the name of the employee picked in the form's workspace into the handler's edit.
QWidget *MakeHeaderBoxes(shell::TModuleForm *form, QWidget *panel, const char *numberName, QLineEdit *&number,
                         QLineEdit *&orgNo, QLineEdit *&name, QDateEdit *&date, QLineEdit *&remark, QLineEdit *&handled,
                         QPushButton *&handledButton);

// The depot picker for a header edit: the edit takes the picked depot; with fillLines every line's depot cell
// too. True when a depot was picked.
bool PickHeaderDepot(shell::TDocumentMan *workspace, QLineEdit *edit, platform::TdxTreeList *grid, int depotColumn,
                     bool fillLines);

// The captions of a document form's list and header panels ("调出单列表", "材料调出").
void SetPanelCaptions(QWidget *form, QWidget *headerPanel, const QString &oldListCaption, const QString &listCaption,
                      const QString &headerCaption);

} // namespace senvara::transfer
