#pragma once
// The project box of a query or report, preset to the project the clerk opened.
#include <QString>

class QLineEdit;

namespace senvara::shell {

class TDocumentMan;

// Fills an empty project box with the project open in the workspace (its name shown, its number in proNo); true
// when it did.
bool PresetOpenProject(const TDocumentMan *workspace, QLineEdit *box, QString &proNo);

} // namespace senvara::shell
