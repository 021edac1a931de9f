// Base of the module kit's classes that must be neither copied nor assigned.
#pragma once

namespace Base {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace Base
