// The texts the module asked the pop-up manager to show.
#pragma once

#include <string>
#include <vector>

namespace hixcli {

// The "content" texts of the window descriptions in pop-up file lines (a description may
// stand as an object or as JSON text inside a record).
std::vector<std::string> PopupContents(const std::string& text);

}  // namespace hixcli
