#pragma once
// The receive dialog "接收材料": the receiver accepts the transferred material, refuses it, or leaves it.
#include <QDialog>

class QPushButton;

namespace senvara::transfer {

// The receiver's answer.
enum class TReceiveAnswer { None, Accept, Refuse };

class TReceiveMatForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceiveMatForm(QWidget *parent = nullptr);
    TReceiveAnswer Answer() const { return m_answer; }

    QPushButton *btnOK = nullptr;     // 是
    QPushButton *btnRefuse = nullptr; // 拒绝接收
    QPushButton *btnCancel = nullptr; // 否

private:
    TReceiveAnswer m_answer = TReceiveAnswer::None;
};

// Shows the dialog modally: Accept for "是", Refuse for "拒绝接收", None for "否" or a closed window.
TReceiveAnswer AskReceiveMaterials(QWidget *parent = nullptr);

} // namespace senvara::transfer
