#pragma once
// Fields whose text the user replaces rather than extends: a pre-filled account, a proposed number prefix, the
// quantity of a grid cell. Entering such a field (Tab, the program giving it the focus, the click that gives it
// the focus, the first click into a cell editor just opened) selects its whole text, so what is typed replaces
// it ("26" typed into a cell showing 0 gives 26, not 260). Once the user types or drags a selection the field
// behaves as any other until it is entered again.
#include <QString>

class QAbstractButton;
class QAbstractSpinBox;
class QLineEdit;

namespace senvara::platform {

// enteredNow: the field is being entered as this is called (an editor the grid opens for the user).
void SelectContentOnEntry(QLineEdit *edit, bool enteredNow = false);
// The same for a spin box (a port, a count): the number shown is replaced by what is typed.
void SelectContentOnEntry(QAbstractSpinBox *box);

// A field filled only by its picker button (a keeper chosen among the employees, a material's category chosen in
// the category tree): it looks read-only, and a click into it or a key typed in it (a letter, Enter, Space, F4)
// opens the picker instead of being dropped without a word. hint, when given, is shown while the field is empty
// and says where the values come from.
void MakePickerField(QLineEdit *edit, QAbstractButton *picker, const QString &hint = {});

// A field that takes a number between minimum and maximum with at most `decimals` decimals (0: whole numbers):
// a key that makes no such number is refused as it is typed, and the field says so ("请输入数字").
void MakeNumberField(QLineEdit *edit, double minimum, double maximum, int decimals);
// The number of a field made by MakeNumberField: true with the value (0 when the field is empty) when its text
// is such a number; otherwise a box names the field ("年龄必须是0到150之间的整数！", "参考价必须是数字！"), the
// field takes the focus with its text selected, and false.
bool ReadNumberField(QLineEdit *edit, const QString &label, double &value);
// What a whole number between minimum and maximum is called in the system's messages ("0到150之间的整数"): the
// field above and a sheet import that refuses such a cell say it alike.
QString WholeNumberRangeText(int minimum, int maximum);

} // namespace senvara::platform
