#include "hostaccess/SimpleString.h"

namespace NSFRAMEWORK {

void SimpleString::Assign(const char* bytes, uint32_t length) {
    try {
        if (bytes) text_.assign(bytes, length);
        else text_.clear();
    } catch (...) {
        text_.clear();
    }
}

void SimpleString::AssignText(const char* text) {
    try {
        if (text) text_.assign(text);
        else text_.clear();
    } catch (...) {
        text_.clear();
    }
}

}  // namespace NSFRAMEWORK
