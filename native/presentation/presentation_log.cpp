/*
 * Builds a log line by appending to one string: a head shared by every kind, then fields read from
 * the part of the event that its kind selects.
 */
#include "native/presentation/presentation_log.hpp"

#include "exchange/text_fields.hpp"

namespace tirramund::native {
namespace {

using exchange::format_u64;
using Kind = exchange::PresentationKind;

// The stream's default floating-point format.
constexpr int kDefaultSignificantDigits = 6;

}  // namespace

// The status goes in as given, so a tab or line feed inside it would break the columns. A sound
// event with sequence 12 from member 3, sent, gives 12, отправка, примат=3 and звук= with the
// name, joined by tabs.
std::string presentation_log_line(const exchange::PresentationEvent& event, std::string_view status) {
    std::string line = format_u64(event.sequence);
    line += '\t';
    line += status;
    line += "\tпримат=";
    line += format_u64(event.member);
    switch (event.kind) {
        case Kind::sound_cue:
            line += "\tзвук=";
            line += event.sound_name;
            break;
        case Kind::combat_event:
            line += "\tбой=" + format_u64(event.combat.phase);
            line += "\tцель=" + format_u64(event.combat.target);
            line += "\tисход=" + format_u64(event.combat.outcome);
            line += "\tздоровье=" + exchange::format_real(event.combat.health, kDefaultSignificantDigits);
            break;
        case Kind::recruitment_report:
        case Kind::recruitment_confirmation:
            line += "\tвступление=" + format_u64(event.recruitment.recruit);
            line += "\tигрок_примат=" + format_u64(event.recruitment.player);
            break;
        // Any kind without a case above is logged as equipment, so a new kind with other fields
        // needs its own case. Slots count from 0, and one with neither definition nor key still
        // prints its colon.
        default:
            for (std::size_t slot = 0; slot < exchange::kEquipmentSlots; ++slot) {
                const exchange::EquipmentSlot& held = event.equipment.slots[slot];
                line += "\tслот" + format_u64(slot) + "=" + held.item_definition + ":" + held.item_key;
            }
            line += "\tдетёныш_спина=" + format_u64(event.equipment.child_on_back);
            line += "\tдетёныш_спереди=" + format_u64(event.equipment.child_in_front);
            break;
    }
    line += '\n';
    return line;
}

}  // namespace tirramund::native
