#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <functional>
#include <memory>

namespace quilvaron::coreaudio {

// A property-listener block: a shared, immutable body. Copying a block keeps
// the same block (as retaining one does); two blocks are equal only when one
// is a copy of the other, which is what removal compares.
class AudioObjectPropertyListenerBlock {
public:
    using Body = std::function<void(UInt32 addressCount, const AudioObjectPropertyAddress* addresses)>;

    AudioObjectPropertyListenerBlock() = default;
    explicit AudioObjectPropertyListenerBlock(Body body)
        : body(std::make_shared<const Body>(std::move(body)))
    {
    }

    explicit operator bool() const { return body && *body; }

    void operator()(UInt32 addressCount, const AudioObjectPropertyAddress* addresses) const
    {
        if (*this)
            (*body)(addressCount, addresses);
    }

    friend bool operator==(const AudioObjectPropertyListenerBlock& a, const AudioObjectPropertyListenerBlock& b)
    {
        return a.body == b.body;
    }

private:
    std::shared_ptr<const Body> body;
};

} // namespace quilvaron::coreaudio
