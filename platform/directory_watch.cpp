/*
 * Collects changed names without duplicates in a short, linearly searched list that collapses to
 * "anything" when it overflows.
 */
#include "platform/directory_watch.hpp"

#include <algorithm>

namespace tirramund::platform {

void DirectoryChanges::add(std::string_view name) {
    if (anything_ || includes(name)) return;
    // With 64 names held, a 65th distinct one drops the list; from then on add returns at once.
    if (names_.size() == kMaxNames) {
        anything_ = true;
        names_.clear();
        return;
    }
    names_.emplace_back(name);
}

void DirectoryChanges::merge(const DirectoryChanges& other) {
    if (other.anything_) {
        anything_ = true;
        names_.clear();
        return;
    }
    for (const std::string& name : other.names_) add(name);
}

bool DirectoryChanges::includes(std::string_view name) const {
    return anything_ || std::find(names_.begin(), names_.end(), name) != names_.end();
}

}  // namespace tirramund::platform
