/*
 * Builds the per-member avatar file name: member 7 gives "remote-avatar-7.bin".
 */
#include "exchange/file_names.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::exchange::file_names {

std::string remote_avatar(std::uint32_t member) {
    return "remote-avatar-" + format_u64(member) + ".bin";
}

}  // namespace tirramund::exchange::file_names
