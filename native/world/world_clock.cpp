/*
 * Decides from the bridge's control record when the shared sleep runs and when a client's clock is
 * set, and produces the local clock line. A sleep begins in intercept_sleep_request, which only
 * stores the target and a flag; a later clock_step starts it, and note_sleep_end clears both
 * flags. Both of those functions compare their time cycle with the address clock_step stored last.
 * The shared WorldClockState is used without a lock, so calls on it must not overlap.
 */
#include "native/world/world_clock.hpp"

#include "exchange/clock_line.hpp"

namespace tirramund::native {

using exchange::ClockControl;
using exchange::ClockMode;

bool sleep_wanted(const ClockControl& control) {
    switch (control.mode) {
    case ClockMode::host:
        // With sharing off the host never waits for consent; with sharing on, all_consent decides.
        return !(control.sleep_sharing && !control.all_consent);
    case ClockMode::client:
        // A host clock that is no longer fresh counts as not sleeping, so it also ends a client's
        // running sleep.
        return control.host_clock_fresh && control.host_sleeping;
    case ClockMode::none:
        break;
    }
    return false;
}

namespace {

// A client's clock is corrected only on a host clock line it has not applied yet.
bool new_host_clock(const WorldClockState& state, const ClockControl& control) {
    // Compared for difference, not for order, so a sequence that starts again at a lower number is
    // still taken as new.
    return control.mode == ClockMode::client && control.host_clock_fresh && control.control_sequence != 0 &&
           control.control_sequence != state.last_applied_sequence;
}

}  // namespace

std::optional<std::uint32_t> clock_correction(const WorldClockState& state, const ClockControl& control,
                                              std::uint32_t local_value) {
    if (!new_host_clock(state, control)) return std::nullopt;
    const std::uint32_t host = control.host_clock_value;
    // Subtracts the smaller from the larger because unsigned values wrap: host 100 and local 110
    // give 10, not 4294967286.
    const std::uint32_t distance = host > local_value ? host - local_value : local_value - host;
    const bool host_woke_up = state.previous_host_sleeping && !control.host_sleeping;
    // A distance of 10 is within the tolerance of 15 and normally left alone, but right after the
    // host wakes the clock is set to the host's exact value.
    if (distance > kClockToleranceUnits || (host_woke_up && distance != 0)) return host;
    return std::nullopt;
}

bool clock_step_due(WorldClockState& state, std::int64_t now_ns) {
    if (now_ns < state.next_step_ns) return false;
    state.next_step_ns = now_ns + kClockStepPeriodNs;
    return true;
}

std::optional<std::string> clock_step(WorldClockState& state, const TimeCycleGame& game, const ClockControl& control,
                                      std::uintptr_t clan, std::uint32_t local_member) {
    // Stored before the early returns, so interception follows the record even when no time cycle
    // resolves.
    state.sleep_sharing_enabled = control.sleep_sharing;
    // A sleep still active goes on past this point, because mode none no longer wants it and it
    // has to be ended below.
    if (control.mode == ClockMode::none && !state.sleep_active) return std::nullopt;

    const std::uintptr_t time_cycle = game.resolve_time_cycle(clan);
    state.time_cycle = time_cycle;
    if (time_cycle == 0) return std::nullopt;
    std::uint64_t clock = 0;
    std::uint8_t valid = 0;
    if (!game.read_clock(time_cycle, clock, valid) || valid == 0 || clock > kMaxUsableClockValue) return std::nullopt;
    auto local_value = static_cast<std::uint32_t>(clock);

    const bool wanted = sleep_wanted(control);
    if (state.sleep_requested && !state.sleep_active && wanted) {
        // A failed start leaves the request pending for the next period.
        if (game.start_sleep(time_cycle, state.requested_target)) state.sleep_active = true;
    } else if (state.sleep_active && !wanted) {
        // The flag falls only when the call succeeded, so a failed end is tried again next period.
        if (game.end_sleep(time_cycle)) state.sleep_active = false;
    }

    if (control.mode == ClockMode::none) return std::nullopt;
    if (new_host_clock(state, control)) {
        if (const auto corrected = clock_correction(state, control, local_value)) {
            // Taken over so that the line published below already carries the corrected clock.
            if (game.set_clock(time_cycle, *corrected)) local_value = *corrected;
        }
        // Advanced even when no correction was needed, so each host line is judged once. Both
        // updates must follow clock_correction, which needs the old sleeping flag to see the host
        // wake up.
        state.last_applied_sequence = control.control_sequence;
        state.previous_host_sleeping = control.host_sleeping;
    }

    exchange::ClockLine line;
    // Numbered only here, so a period that returned early uses up no sequence number.
    line.sequence = ++state.clock_sequence;
    line.member = local_member;
    line.clock_value = local_value;
    line.sleep_requested = state.sleep_requested;
    line.sleep_active = state.sleep_active;
    return exchange::format_clock_line(line);
}

bool intercept_sleep_request(WorldClockState& state, std::uintptr_t time_cycle,
                             bool from_game_call_site, const SleepTarget* target) {
    if (!state.sleep_sharing_enabled || time_cycle == 0 || time_cycle != state.time_cycle ||
        !from_game_call_site || target == nullptr) {
        return false;
    }
    // Copied, because the sleep starts in a later clock_step and cannot rely on the caller's
    // pointer by then.
    state.requested_target = *target;
    state.sleep_requested = true;
    return true;
}

void note_sleep_end(WorldClockState& state, std::uintptr_t time_cycle) {
    // The end of a time cycle other than the stored one leaves the shared sleep as it is.
    if (time_cycle == 0 || time_cycle != state.time_cycle) return;
    state.sleep_requested = false;
    state.sleep_active = false;
}

}  // namespace tirramund::native
