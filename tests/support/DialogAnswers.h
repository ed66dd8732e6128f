#pragma once
// Answering the modal dialogs of one class in a test: the handler receives each dialog of that class after it
// is shown (laid out), fills it and clicks its buttons; dialogs of other classes are left to other handlers.
#include "platform/core/ModalRunner.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace testenv {

template <class Dlg>
std::unique_ptr<senvara::platform::TModalHandlerScope> AnswerDialogs(std::function<void(Dlg &)> fn)
{
    return std::make_unique<senvara::platform::TModalHandlerScope>([fn](QDialog &d) {
        if (auto *dlg = qobject_cast<Dlg *>(&d))
            fn(*dlg);
    });
}

} // namespace testenv
