#include "platform/guarded_memory.hpp"

#include <sys/uio.h>
#include <unistd.h>

namespace tirramund::platform {
namespace {

// The kernel copies between address spaces and reports a fault as an error instead of a signal;
// a short count means the range ran into a page that is not there (or not writable).
bool transfer_whole(bool write, std::uintptr_t address, void* local_bytes, std::size_t size) {
    iovec local{local_bytes, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const ssize_t moved = write ? process_vm_writev(getpid(), &local, 1, &remote, 1, 0)
                                : process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return moved >= 0 && static_cast<std::size_t>(moved) == size;
}

}  // namespace

bool guarded_read(std::uintptr_t address, void* out, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    return transfer_whole(false, address, out, size);
}

bool guarded_write(std::uintptr_t address, const void* in, std::size_t size) {
    if (!guarded_range_acceptable(address, size)) return false;
    if (size == 0) return true;
    return transfer_whole(true, address, const_cast<void*>(in), size);
}

}  // namespace tirramund::platform
