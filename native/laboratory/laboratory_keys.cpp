/*
 * Turns a test character into a call of the game's key input function. key_call finds the key's
 * image offset, has copy_key_value make a copy that holds its own metadata reference, passes that
 * copy to the game and records the outcome in the laboratory state.
 */
#include "native/laboratory/laboratory_keys.hpp"

#include <cstring>
#include <string>

#include "native/game/game_calls.hpp"
#include "platform/game_call.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

using F = layout::GameFunctionId;

bool empty_key(const KeyValue& value) {
    std::uint64_t name = 0;
    // A key counts as empty when its first 8 bytes are zero; memcpy reads them without assuming
    // alignment.
    std::memcpy(&name, value.data(), sizeof name);
    return name == 0;
}

}  // namespace

std::optional<std::uint32_t> test_key_rva(char character) {
    for (const auto& key : layout::kTestKeyValues) {
        if (key.character == character) return key.rva;
    }
    return std::nullopt;
}

KeyCopy copy_key_value(const GameImage& image, std::uint32_t rva, KeyValue& copy) {
    if (!platform::guarded_read(image.address(rva), copy.data(), copy.size()) || empty_key(copy)) {
        return KeyCopy::unreadable;
    }
    std::uintptr_t controller = 0;
    std::memcpy(&controller, copy.data() + layout::kKeyMetadataController, sizeof controller);
    // No metadata is attached, so there is no count to raise.
    if (controller == 0) return KeyCopy::ok;
    // The game takes the key by value and releases the copy: the copy must hold a reference of its own.
    std::int32_t shared = 0;
    // A count of zero or less means the metadata is already released and must not be revived.
    // Otherwise a count of 1 becomes 2, and the game's release of the copy brings it back to 1.
    if (!platform::guarded_read_value(controller + layout::kReferenceSharedCount, shared) || shared <= 0 ||
        !platform::guarded_write_value(controller + layout::kReferenceSharedCount, shared + 1)) {
        return KeyCopy::metadata_dead;
    }
    return KeyCopy::ok;
}

bool key_call(const GameImage& image, LaboratoryState& laboratory, std::uintptr_t controller, char character,
              bool pressed) {
    const std::optional<std::uint32_t> rva = test_key_rva(character);
    KeyValue copy{};
    // A character without a key is handled like an unreadable key and gives the same status.
    const KeyCopy read = rva ? copy_key_value(image, *rva, copy) : KeyCopy::unreadable;
    if (read != KeyCopy::ok) {
        laboratory.input_status = std::string(read == KeyCopy::metadata_dead ? kKeyOwnerRetain : kKeyMetadata);
        return false;
    }
    bool handled = false;
    if (!platform::guarded_call(game_function_as<layout::signatures::InputKey>(image, F::input_key), handled,
                                controller, static_cast<const void*>(copy.data()),
                                pressed ? layout::kInputPressed : layout::kInputReleased, pressed ? 1.0f : 0.0f,
                                false)) {
        laboratory.input_status = std::string(kInputKeyAccessFault);
        return false;
    }
    // A release leaves the flag alone, so the answer to the press stays readable afterwards.
    if (pressed) laboratory.key_handled = handled;
    laboratory.input_status.clear();
    return true;
}

}  // namespace tirramund::native
