#include "util/StringTokenizer.h"

namespace hix {

StringTokenizer::StringTokenizer(const std::string& text) : text_(text) {}

std::string StringTokenizer::NextToken(const std::string& delimiters) {
    const size_t size = text_.size();
    if (!delimiters.empty() && position_ < size) {
        const size_t found = text_.find_first_of(delimiters, position_);
        if (found != std::string::npos) {
            std::string token = text_.substr(position_, found - position_);
            const size_t next = found + delimiters.size();
            position_ = static_cast<uint32_t>(next < size ? next : size);
            return token;
        }
    }
    std::string token = position_ < size ? text_.substr(position_) : std::string();
    position_ = static_cast<uint32_t>(size);
    return token;
}

}  // namespace hix
