/*
 * Keeps one table that maps a name to a factory and to at most one form. LoadForm fills an entry
 * on demand, FindForm only looks, and the destroy calls empty it but leave the factory, so the
 * name can be loaded again. Each public function does its work inside Toolkit::RunOnUi, which is
 * why the table has no lock.
 */
#include "shell/FormRegistry.h"

#include <map>
#include <utility>

#include "shell/Form.h"
#include "shell/FormInternals.h"

namespace jc {

namespace {

struct Registered {
    FormFactory factory;
    std::unique_ptr<Form> form;
};

std::map<std::string, Registered>& Forms() {
    static std::map<std::string, Registered> forms;  // touched on the UI thread only
    return forms;
}

// Released after the current event: DestroyForm is often called from a handler of the very
// form it destroys.
void ReleaseLater(std::unique_ptr<Form> form) {
    if (!form) return;
    Form* raw = form.release();
    Toolkit::PostToUi([raw] { delete raw; });
}

}  // namespace

void RegisterForm(const std::string& name, FormFactory factory) {
    // Registering a name again replaces only the factory; a form already made stays in place.
    Toolkit::RunOnUi([&] { Forms()[name].factory = std::move(factory); });
}

Form* LoadForm(const std::string& name) {
    return Toolkit::RunOnUi([&]() -> Form* {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.factory) return nullptr;
        Registered& r = it->second;
        if (!r.form) r.form = r.factory();
        if (!r.form) return nullptr;
        // A form whose window was closed is still in the table, so it gets a new window without a
        // new object. If Create fails, the object stays and the next load tries again.
        if (!r.form->IsCreated() && !r.form->Create()) return nullptr;
        return r.form.get();
    });
}

Form* FindForm(const std::string& name) {
    return Toolkit::RunOnUi([&]() -> Form* {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.form || !it->second.form->IsCreated()) return nullptr;
        return it->second.form.get();
    });
}

void DestroyForm(const std::string& name) {
    Toolkit::RunOnUi([&] {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.form) return;
        // Taken out of the table first: a handler that runs during Destroy and destroys the same
        // name again finds no form and returns.
        std::unique_ptr<Form> form = std::move(it->second.form);
        form->Destroy();
        ReleaseLater(std::move(form));
    });
}

void DestroyAllForms() {
    Toolkit::RunOnUi([&] {
        for (auto& entry : Forms()) {
            if (!entry.second.form) continue;
            std::unique_ptr<Form> form = std::move(entry.second.form);
            form->Destroy();
            ReleaseLater(std::move(form));
        }
    });
}

}  // namespace jc
