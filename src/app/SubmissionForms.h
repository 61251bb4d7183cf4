// The two small forms on the settings window that send a message to the service: feedback
// ("反馈建议") and program requests or error reports ("节目报错或节目申请"). Each is checked on
// the UI thread, sent from a worker thread over the settings window's own TCP client (port
// 5200), and its answer is picked up by a one-second polling timer.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/Control.h"

namespace jc {

class Form;

// The rows of the two group boxes, their labels, edit boxes, radio buttons and buttons, the
// polling timer 时钟2 and the submission client 客户1, placed on the settings window.
std::vector<ControlRow> SubmissionFormRows();

// Wires the forms' controls on a created settings window. The window keeps this object for
// as long as its controls exist.
//
// The service's answer is held here, not in a label of the window: the window's clock
// rewrites its label every second, and an answer kept there could be wiped before the poll
// reads it. A sender still running on its worker thread when the window goes finds the
// shared state marked and stops without touching the window.
class SubmissionForms {
public:
    explicit SubmissionForms(Form& settings);
    ~SubmissionForms();
    SubmissionForms(const SubmissionForms&) = delete;
    SubmissionForms& operator=(const SubmissionForms&) = delete;

    // The service's last answer not yet handled; "等待信息" after one was handled, "" before
    // any arrived.
    std::string HeldAnswer() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace jc
