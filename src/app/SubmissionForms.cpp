#include "app/SubmissionForms.h"

#include "shell/Form.h"

namespace jc {

// The forms' controls and behaviour arrive with the feedback and program-request work; until
// then the settings window carries none of them.
struct SubmissionForms::State {};

std::vector<ControlRow> SubmissionFormRows() { return {}; }

SubmissionForms::SubmissionForms(Form&) : state_(std::make_shared<State>()) {}
SubmissionForms::~SubmissionForms() = default;

}  // namespace jc
