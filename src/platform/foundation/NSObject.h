#pragma once

// The object root of the AppKit and Core Animation stand-ins. Header-only, so
// that the Core Animation layer can build on it without linking AppKit.
//
// Ownership: every object is made with std::make_shared and held through
// std::shared_ptr. A strong reference is a shared_ptr, a weak one (targets,
// delegates, observers, owners of tracking areas) a weak_ptr; "release" means
// resetting the shared_ptr. Timers and display links are also held by the run
// loop until they are invalidated.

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

    template <class T>
    bool isKindOfClass() const
    {
        return dynamic_cast<const T*>(this) != nullptr;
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

// A selector: a method of a class derived from NSObject that takes the sender,
// e.g. SEL(&Hook::step) for `void Hook::step(const std::shared_ptr<CADisplayLink>&)`.
// Performing it on an object of another class does nothing, as sending an
// unknown message to nil would; a sender of another class arrives as null.
class SEL {
public:
    SEL() = default;

    template <class T, class S>
    SEL(void (T::*method)(const std::shared_ptr<S>& sender))
        : invoke_(&invokeWith<T, S>)
        , accepts_(&acceptedBy<T>)
        , class_(&typeid(T))
        , sender_(&typeid(S))
    {
        static_assert(std::is_base_of_v<NSObject, T>, "a selector names a method of an NSObject class");
        static_assert(sizeof(method) <= sizeof(bytes_), "unexpected member function pointer size");
        std::memcpy(bytes_, &method, sizeof(method));
    }

    explicit operator bool() const { return invoke_ != nullptr; }

    friend bool operator==(const SEL& a, const SEL& b)
    {
        if (!a.invoke_ || !b.invoke_)
            return !a.invoke_ && !b.invoke_;
        return *a.class_ == *b.class_ && *a.sender_ == *b.sender_ && std::memcmp(a.bytes_, b.bytes_, sizeof(a.bytes_)) == 0;
    }

    bool isRespondedToBy(const NSObject* target) const { return accepts_ && target && accepts_(target); }

    // Calls the method on target with sender; false when target does not respond.
    bool performOn(NSObject* target, const id& sender) const
    {
        if (!isRespondedToBy(target))
            return false;
        invoke_(bytes_, target, sender);
        return true;
    }

private:
    using Invoker = void (*)(const unsigned char* bytes, NSObject* target, const id& sender);
    using Acceptor = bool (*)(const NSObject* target);

    template <class T, class S>
    static void invokeWith(const unsigned char* bytes, NSObject* target, const id& sender)
    {
        void (T::*method)(const std::shared_ptr<S>&);
        std::memcpy(&method, bytes, sizeof(method));
        if (auto* object = dynamic_cast<T*>(target))
            (object->*method)(std::dynamic_pointer_cast<S>(sender));
    }

    template <class T>
    static bool acceptedBy(const NSObject* target)
    {
        return dynamic_cast<const T*>(target) != nullptr;
    }

    Invoker invoke_ = nullptr;
    Acceptor accepts_ = nullptr;
    const std::type_info* class_ = nullptr;
    const std::type_info* sender_ = nullptr;
    unsigned char bytes_[2 * sizeof(void*)] = {};
};

inline bool NSObject::respondsToSelector(const SEL& selector) const
{
    return selector.isRespondedToBy(this);
}

} // namespace quilvaron::foundation
