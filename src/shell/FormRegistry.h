// Forms by name: a registry of form factories and the forms they made.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace jc {

class Form;

// Forms by name. A factory is registered once; LoadForm creates the form (not modal) and
// keeps it until DestroyForm. Loading a form whose window exists returns it unchanged (it is
// not shown); a form closed by the user is created again. DestroyForm destroys the window and
// releases the object once the current event has returned: pointers to it become invalid.
using FormFactory = std::function<std::unique_ptr<Form>()>;
void RegisterForm(const std::string& name, FormFactory factory);
Form* LoadForm(const std::string& name);
Form* FindForm(const std::string& name);  // null unless its window exists
void DestroyForm(const std::string& name);
void DestroyAllForms();

}  // namespace jc
