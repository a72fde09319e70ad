/*
 * Works as a state machine driven by step(): without a router it searches, with one it renews or
 * checks, and it returns the time of the next due step. search() leads into request(), which picks
 * an external port and sets the renewal, check and lease-end times; failed attempts end in
 * give_up(), which sets the time of the next search. router_ is set just while a mapping is held
 * or being asked for, and report_ is the outcome last made known. Nothing here locks, so calls on
 * one mapper must not overlap.
 */
#include "bridge/port_mapping/port_mapper.hpp"

#include <algorithm>
#include <utility>

#include "platform/sha256.hpp"

namespace tirramund::bridge {
namespace {

// Hex digits of the identity's digest kept in the description.
constexpr std::size_t kDescriptionDigestDigits = 16;

}  // namespace

RouterFinder search_routers(platform::RouterOptions options) {
    // The options are captured by copy, so the finder can be called long after the caller's own
    // are gone. When neither protocol finds a router, a bad UPnP answer replaces NAT-PMP's reason,
    // so the report still shows that something did answer.
    return [options]() {
        platform::RouterFound upnp = platform::find_upnp_router(options);
        if (upnp.router) {
            return upnp;
        }
        platform::RouterFound natpmp = platform::find_natpmp_router(options);
        if (!natpmp.router && upnp.reason == "bad_answer") {
            natpmp.reason = "bad_answer";
        }
        return natpmp;
    };
}

std::string mapping_description(const std::string& identity) {
    // The system's hash does not fail on bytes in memory; were it to, every such host would share
    // the all-zero description and only replace its own kind.
    const platform::Sha256Digest digest = platform::sha256_bytes(identity).value_or(platform::Sha256Digest{});
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "Tirramund Co-op ";
    // Each digest byte gives two digits, high half first: 0xa7 adds "a7". Eight bytes give the 16
    // digits, which with the 16-character prefix make a text of 32 characters.
    for (std::size_t i = 0; i < kDescriptionDigestDigits / 2; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

PortMapper::PortMapper(PortMapperSettings settings, RouterFinder finder)
    : settings_(std::move(settings)), finder_(std::move(finder)) {}

std::int64_t PortMapper::step(std::int64_t now_ns) {
    if (stopped_) {
        return kNeverDue;
    }
    if (!started_) {
        started_ = true;
        const bool loopback = settings_.bind_address.rfind("127.", 0) == 0 || settings_.bind_address == "localhost";
        if (!settings_.enabled || !settings_.has_access_code || loopback) {
            MappingReport off;
            off.state = MappingState::none;
            off.reason = !settings_.enabled ? "disabled" : !settings_.has_access_code ? "no_access_code" : "loopback_only";
            publish(off);
            // With stopped_ set and no router, a later stop() returns at once, so the report keeps
            // this reason instead of changing to "stopped".
            stopped_ = true;
            return kNeverDue;
        }
    }
    if (!router_) {
        return now_ns >= search_at_ ? search(now_ns) : search_at_;
    }
    // Must come before the renewal test, because renew_at_ may have passed too and a renewal would
    // treat the expired mapping as still held. The wait of 0 makes the new search due at once.
    if (report_.state == MappingState::mapped && now_ns >= lease_end_) {
        // Renewals failed until the lease ran out: start again from the search.
        router_.reset();
        return give_up(now_ns, "lease_lost", 0);
    }
    if (now_ns >= renew_at_) {
        return renew(now_ns);
    }
    if (now_ns >= check_at_) {
        return check(now_ns);
    }
    return next_due();
}

std::int64_t PortMapper::search(std::int64_t now_ns) {
    platform::RouterFound found = finder_();
    if (!found.router) {
        return give_up(now_ns, found.reason.empty() ? "no_router" : found.reason, settings_.search_interval_ns);
    }
    router_ = std::move(found.router);
    // Read before anything is asked for: request() uses these ports as candidates and removes
    // those it does not end up with.
    std::vector<std::uint16_t> left = router_->left_mappings(settings_.internal_port, settings_.description);
    return request(now_ns, std::move(left));
}

std::int64_t PortMapper::request(std::int64_t now_ns, std::vector<std::uint16_t> left) {
    const platform::ExternalAddress external = router_->external_address();
    if (!external.known) {
        // Without a router the next step goes back to search(), so a replaced or restarted router
        // is found afresh.
        router_.reset();
        return give_up(now_ns, external.reason, settings_.search_interval_ns);
    }
    // The base for router_forgot(), which compares the router's clock with the time passed since
    // this answer.
    epoch_seconds_ = external.epoch_seconds;
    epoch_at_ = now_ns;

    // The own port first (the address players expect), then what earlier runs held, then the next
    // ports up.
    std::vector<std::uint16_t> candidates{settings_.internal_port};
    for (std::uint16_t port : left) {
        if (std::find(candidates.begin(), candidates.end(), port) == candidates.end()) {
            candidates.push_back(port);
        }
    }
    // With internal port 27820, left ports 27825 and 27820 and 4 tries, the candidates are 27820,
    // 27825, 27821, 27822. The counter has 32 bits so that it can pass 65535 and end the loop; a
    // 16-bit one would wrap to 0.
    for (std::uint32_t port = settings_.internal_port + 1u;
         static_cast<int>(candidates.size()) < settings_.external_port_tries && port <= 65535; ++port) {
        if (std::find(candidates.begin(), candidates.end(), port) == candidates.end()) {
            candidates.push_back(static_cast<std::uint16_t>(port));
        }
    }
    // The left ports are added without regard to the limit, so the list is cut here. At least the
    // own port remains, even when the setting is 0 or negative.
    if (static_cast<int>(candidates.size()) > settings_.external_port_tries) {
        candidates.resize(static_cast<std::size_t>(std::max(settings_.external_port_tries, 1)));
    }

    platform::MappingAnswer answer;
    for (std::uint16_t port : candidates) {
        answer = router_->map_udp(settings_.internal_port, port, settings_.lease_seconds, settings_.description);
        // Only a taken port moves on to the next candidate; any other refusal ends the loop and
        // becomes the reported reason.
        if (answer.mapped || answer.reason != "port_taken") {
            break;
        }
    }
    if (!answer.mapped) {
        router_.reset();
        return give_up(now_ns, answer.reason == "port_taken" ? "ports_taken" : answer.reason,
                       settings_.search_interval_ns);
    }
    // A mapping an earlier run left on another port would double this one: remove it.
    for (std::uint16_t port : left) {
        if (port != answer.external_port) {
            router_->unmap_udp(port, settings_.internal_port);
        }
    }

    MappingReport mapped;
    mapped.state = MappingState::mapped;
    mapped.protocol = std::string(platform::mapping_protocol_word(router_->protocol()));
    mapped.external_address = external.address;
    mapped.external_port = answer.external_port;
    mapped.lease_seconds = answer.lease_seconds;
    mapped.external_private = external.is_private;
    publish(mapped);

    const std::int64_t lease_ns = static_cast<std::int64_t>(answer.lease_seconds) * kNanosecondsPerSecond;
    // The lease the router granted counts, not the one asked for: 3600 s granted puts the renewal
    // 1800 s from now and the end at 3600 s. A granted lease of 0 is taken as one without end,
    // which leaves only the periodic check due.
    renew_at_ = answer.lease_seconds == 0 ? kNeverDue : now_ns + lease_ns / 2;
    lease_end_ = answer.lease_seconds == 0 ? kNeverDue : now_ns + lease_ns;
    check_at_ = now_ns + settings_.check_interval_ns;
    return next_due();
}

std::int64_t PortMapper::renew(std::int64_t now_ns) {
    const platform::MappingAnswer answer = router_->map_udp(settings_.internal_port, report_.external_port,
                                                            settings_.lease_seconds, settings_.description);
    // A renewal must keep the external port, since that is the one already reported. The same
    // mapping on another port is handled below as a loss.
    if (answer.mapped && answer.external_port == report_.external_port) {
        const std::int64_t lease_ns = static_cast<std::int64_t>(answer.lease_seconds) * kNanosecondsPerSecond;
        renew_at_ = answer.lease_seconds == 0 ? kNeverDue : now_ns + lease_ns / 2;
        lease_end_ = answer.lease_seconds == 0 ? kNeverDue : now_ns + lease_ns;
        // A successful renewal also shows that the mapping is there, so the next check moves a
        // full interval on.
        check_at_ = now_ns + settings_.check_interval_ns;
        if (answer.lease_seconds != report_.lease_seconds) {
            MappingReport renewed = report_;
            renewed.lease_seconds = answer.lease_seconds;
            publish(renewed);
        }
        return next_due();
    }
    if (answer.mapped || answer.reason == "port_taken") {
        // The router moved us or gave the port away meanwhile: ask afresh.
        if (answer.mapped) {
            // Removed first, so that it does not stay on the router beside the mapping request()
            // obtains.
            router_->unmap_udp(answer.external_port, settings_.internal_port);
        }
        lines_.push_back("port_mapping lost external=" + report_.external_address + ":" +
                         std::to_string(report_.external_port));
        return request(now_ns, {});
    }
    // A failed renewal is not yet a loss: the report stays mapped while the lease runs. With the
    // defaults, a renewal due at 1800 s is retried about every 30 s until step() gives the lease
    // up at 3600 s.
    renew_at_ = now_ns + settings_.retry_interval_ns;
    return next_due();
}

bool PortMapper::router_forgot(std::int64_t now_ns) {
    if (router_->protocol() == platform::MappingProtocol::upnp) {
        // Only a definite "gone" counts; any other answer keeps the mapping.
        return router_->mapping_held(report_.external_port, settings_.internal_port) == platform::MappingHeld::gone;
    }
    // NAT-PMP: a router whose epoch grew less than the time passed has restarted and lost its table
    // (the 7/8 and 2 s allowances for clock drift are the protocol's).
    const platform::ExternalAddress external = router_->external_address();
    if (!external.known) {
        return false;
    }
    const std::int64_t elapsed_s = (now_ns - epoch_at_) / kNanosecondsPerSecond;
    // With an epoch of 1000 at the last answer and 60 s passed, 60 * 7 / 8 gives 52 and the least
    // expected value is 1050. An answer of 1058 is the same run of the router; an answer of 12
    // means it restarted.
    const std::int64_t expected = static_cast<std::int64_t>(epoch_seconds_) + elapsed_s * 7 / 8 - 2;
    // Each answer becomes the base of the next comparison, so clock drift does not add up over
    // many checks.
    epoch_seconds_ = external.epoch_seconds;
    epoch_at_ = now_ns;
    return static_cast<std::int64_t>(external.epoch_seconds) < expected;
}

std::int64_t PortMapper::check(std::int64_t now_ns) {
    check_at_ = now_ns + settings_.check_interval_ns;
    if (router_forgot(now_ns)) {
        lines_.push_back("port_mapping forgotten_by_router external=" + report_.external_address + ":" +
                         std::to_string(report_.external_port));
        return request(now_ns, {});
    }
    if (router_->protocol() == platform::MappingProtocol::upnp) {
        const platform::ExternalAddress external = router_->external_address();
        if (external.known && external.address != report_.external_address) {
            MappingReport moved = report_;
            moved.external_address = external.address;
            moved.external_private = external.is_private;
            publish(moved);
        }
    }
    return next_due();
}

// Where failed attempts end. The callers have no router by now, which step() needs in order to
// search again, and the three times of the old mapping are cleared so that none of them outlives
// it.
std::int64_t PortMapper::give_up(std::int64_t now_ns, const std::string& reason, std::int64_t again_ns) {
    MappingReport none;
    none.state = MappingState::none;
    none.reason = reason.empty() ? "no_answer" : reason;
    publish(none);
    renew_at_ = kNeverDue;
    check_at_ = kNeverDue;
    lease_end_ = kNeverDue;
    search_at_ = now_ns + again_ns;
    return search_at_;
}

std::int64_t PortMapper::next_due() const { return std::min({renew_at_, check_at_, lease_end_}); }

void PortMapper::publish(MappingReport report) {
    // One line per change, so a router that keeps failing the same way does not fill the log.
    if (report == report_) {
        return;
    }
    report_ = std::move(report);
    lines_.push_back(mapping_log_line(report_));
}

// Also covers a stop before the first step or between searches, where there is nothing to unmap. A
// second call finds stopped_ set and no router, and returns.
void PortMapper::stop() {
    if (stopped_ && !router_) {
        return;
    }
    stopped_ = true;
    if (router_ && report_.state == MappingState::mapped) {
        const bool removed = router_->unmap_udp(report_.external_port, settings_.internal_port);
        lines_.push_back(std::string(removed ? "port_mapping removed" : "port_mapping remove_failed") +
                         " protocol=" + report_.protocol + " external=" + report_.external_address + ":" +
                         std::to_string(report_.external_port));
        MappingReport gone;
        gone.state = MappingState::none;
        gone.reason = "stopped";
        // Assigned directly rather than through publish(), so the line above is the only one
        // logged. The report says "stopped" even when the router did not confirm the removal.
        report_ = gone;
    }
    router_.reset();
}

std::vector<std::string> PortMapper::take_lines() {
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

}  // namespace tirramund::bridge
