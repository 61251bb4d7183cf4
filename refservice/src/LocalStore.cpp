// The SQLite store of a single node: each call is done before it returns.
#include "Store.h"

namespace jc::ref {

void LocalStore::Add(Submission s, std::function<void(int64_t, const std::string&)> done) {
    std::string error;
    int64_t id = db_.Add(s, error);
    done(id, error);
}

void LocalStore::All(std::function<void(std::vector<Submission>, const std::string&)> done) {
    std::string error;
    auto all = db_.All(error);
    done(std::move(all), error);
}

void LocalStore::Clear(Done done) {
    std::string error;
    db_.Clear(error);
    done(error);
}

}  // namespace jc::ref
