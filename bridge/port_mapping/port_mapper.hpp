#pragma once
// The host's router mapping over its life: ask at start, renew before the lease ends, ask again when
// the router forgot it, replace what an earlier run of the same host left, try other external ports
// when one is taken, remove it at stop. Time is passed in and the router comes through a seam, so
// every step runs in tests without a network; the calls into the router may block, so the bridge
// runs this on a thread of its own (PortMappingWorker).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/port_mapping/mapping_report.hpp"
#include "platform/port_mapping.hpp"

namespace tirramund::bridge {

inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

struct PortMapperSettings {
    std::uint16_t internal_port = 27820;
    bool enabled = true;            // --port-mapping 1
    bool has_access_code = false;   // an open host never maps
    // The address the host's transport is bound to: one on loopback cannot be reached through a mapping.
    std::string bind_address = "0.0.0.0";
    std::uint32_t lease_seconds = 3600;
    std::string description;        // names this host's mappings on the router (mapping_description)
    int external_port_tries = 8;    // the own port, ports left by earlier runs, then the next ports up
    std::int64_t check_interval_ns = 60 * kNanosecondsPerSecond;   // is the mapping still there?
    std::int64_t retry_interval_ns = 30 * kNanosecondsPerSecond;   // after a failed renewal
    std::int64_t search_interval_ns = 300 * kNanosecondsPerSecond;  // after no router or a refusal
};

// Finds a router: UPnP first, NAT-PMP where UPnP finds none.
using RouterFinder = std::function<platform::RouterFound()>;
RouterFinder search_routers(platform::RouterOptions options);

// The description of this host's mappings: a fixed name and a digest of its identity, so that a
// later run recognises its own mappings without the identity itself showing on the router.
std::string mapping_description(const std::string& identity);

// Never due again.
inline constexpr std::int64_t kNeverDue = INT64_MAX;

class PortMapper {
public:
    PortMapper(PortMapperSettings settings, RouterFinder finder);

    // Does what is due at now and returns when the next step is due.
    std::int64_t step(std::int64_t now_ns);
    // Removes the mapping (if any); later steps do nothing.
    void stop();

    const MappingReport& report() const { return report_; }
    // Log lines since the last call, oldest first.
    std::vector<std::string> take_lines();

private:
    std::int64_t search(std::int64_t now_ns);
    std::int64_t request(std::int64_t now_ns, std::vector<std::uint16_t> left);
    std::int64_t renew(std::int64_t now_ns);
    std::int64_t check(std::int64_t now_ns);
    std::int64_t give_up(std::int64_t now_ns, const std::string& reason, std::int64_t again_ns);
    std::int64_t next_due() const;
    bool router_forgot(std::int64_t now_ns);
    void publish(MappingReport report);

    PortMapperSettings settings_;
    RouterFinder finder_;
    std::unique_ptr<platform::Router> router_;
    MappingReport report_;
    std::vector<std::string> lines_;
    bool stopped_ = false;
    bool started_ = false;
    std::int64_t search_at_ = 0;
    std::int64_t renew_at_ = kNeverDue;
    std::int64_t check_at_ = kNeverDue;
    std::int64_t lease_end_ = kNeverDue;
    // NAT-PMP: the router's epoch at the last answer and when it came.
    std::uint32_t epoch_seconds_ = 0;
    std::int64_t epoch_at_ = 0;
};

}  // namespace tirramund::bridge
