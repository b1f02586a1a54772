#pragma once

// The object root that every stand-in layer builds on. Every object is made
// with std::make_shared and held through std::shared_ptr: a strong reference
// is a shared_ptr, a weak one (targets, delegates, observers) a weak_ptr, and
// releasing means resetting it. Timers and display links are also held by the
// run loop until they are invalidated.

#include <QString>

#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace quilvaron::foundation {

using NSInteger = long;
using NSUInteger = unsigned long;
using NSTimeInterval = double;

class SEL;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    virtual QString description() const
    {
        return QStringLiteral("<%1: 0x%2>")
            .arg(QString::fromLatin1(typeid(*this).name()))
            .arg(reinterpret_cast<quintptr>(this), 0, 16);
    }

    bool respondsToSelector(const SEL& selector) const;

protected:
    // This object as a strong reference of its own type; null when it was not
    // made with std::make_shared (or is being destroyed).
    template <class T>
    std::shared_ptr<T> self()
    {
        return std::static_pointer_cast<T>(weak_from_this().lock());
    }
};

using id = std::shared_ptr<NSObject>;

template <class T>
using NSArray = std::vector<std::shared_ptr<T>>;

// Two weak references name the same object (also after it is gone).
template <class A, class B>
bool sameObject(const std::weak_ptr<A>& a, const std::weak_ptr<B>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// A selector: a method of an NSObject class that takes the sender, e.g.
// SEL(&Hook::step) for `void Hook::step(const std::shared_ptr<CADisplayLink>&)`.
// Performed on an object of another class it does nothing, as a message to nil
// would; a sender of another class arrives as null.
class SEL {
public:
    SEL() = default;

    template <class T, class S>
    SEL(void (T::*method)(const std::shared_ptr<S>& sender)) : call_(&callOn<T, S>), type_(&typeid(method))
    {
        static_assert(std::is_base_of_v<NSObject, T>, "a selector names a method of an NSObject class");
        static_assert(sizeof(method) <= sizeof(method_), "unexpected member function pointer size");
        std::memcpy(method_, &method, sizeof(method));
    }

    explicit operator bool() const { return call_ != nullptr; }

    friend bool operator==(const SEL& a, const SEL& b)
    {
        if (!a.call_ || !b.call_)
            return a.call_ == b.call_;
        return *a.type_ == *b.type_ && std::memcmp(a.method_, b.method_, sizeof(a.method_)) == 0;
    }

    bool isRespondedToBy(const NSObject* target) const
    {
        return call_ && call_(method_, const_cast<NSObject*>(target), nullptr);
    }

    // Calls the method on target with sender; false when target does not respond.
    bool performOn(NSObject* target, const id& sender) const { return call_ && call_(method_, target, &sender); }

private:
    // Answers whether target is a T; calls the method too when a sender is given.
    template <class T, class S>
    static bool callOn(const unsigned char* bytes, NSObject* target, const id* sender)
    {
        auto* object = dynamic_cast<T*>(target);
        if (object && sender) {
            void (T::*method)(const std::shared_ptr<S>&);
            std::memcpy(&method, bytes, sizeof(method));
            (object->*method)(std::dynamic_pointer_cast<S>(*sender));
        }
        return object != nullptr;
    }

    bool (*call_)(const unsigned char*, NSObject*, const id*) = nullptr;
    const std::type_info* type_ = nullptr;
    unsigned char method_[2 * sizeof(void*)] = {};
};

inline bool NSObject::respondsToSelector(const SEL& selector) const
{
    return selector.isRespondedToBy(this);
}

} // namespace quilvaron::foundation
