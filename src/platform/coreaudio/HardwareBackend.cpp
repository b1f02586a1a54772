/*
 * Selects the backend through one atomic pointer, with the shared HardwareModel standing in while
 * that pointer is null.
 */
#include "coreaudio/HardwareBackend.h"

#include "coreaudio/HardwareModel.h"

#include <atomic>

namespace quilvaron::coreaudio {
namespace {

std::atomic<HardwareBackend*> installedBackend{nullptr};

} // namespace

HardwareBackend& hardwareBackend()
{
    HardwareBackend* backend = installedBackend.load(std::memory_order_acquire);
    return backend ? *backend : HardwareModel::shared();
}

void setHardwareBackend(HardwareBackend* backend)
{
    // Release pairs with the acquire load above, so a thread that sees the pointer also sees the
    // finished object. Ownership stays with the caller.
    installedBackend.store(backend, std::memory_order_release);
}

} // namespace quilvaron::coreaudio
