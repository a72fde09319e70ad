// The lease logic against a scripted router that keeps a mapping table as a router does.
#include "bridge/port_mapping/port_mapper.hpp"
#include "bridge/port_mapping/port_mapping_worker.hpp"
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace tirramund::bridge {
namespace {

using platform::MappingAnswer;
using platform::MappingHeld;
using platform::MappingProtocol;

constexpr std::int64_t kSecond = kNanosecondsPerSecond;
// The address the fake router gives for this host; a table entry with another client belongs to
// another host.
constexpr char kLocal[] = "192.168.1.20";

struct Entry {
    std::string client;
    std::uint16_t internal_port;
    std::string description;
};

// What the fake router holds and how it behaves; shared with the test after the mapper owns the router.
struct RouterBook {
    MappingProtocol protocol = MappingProtocol::upnp;
    // Keyed by external port, so a port has at most one owner.
    std::map<std::uint16_t, Entry> table;
    std::string external = "44.31.7.1";
    // The router's own running time as NAT-PMP reports it. Tests set it back to play a reboot.
    std::uint32_t epoch = 1000;
    // The longest lease the router grants, whatever is asked for.
    std::uint32_t granted_lease = 3600;
    // Affects only ports that are already in the table; a port not in it can still be mapped.
    bool refuse_renewals = false;
    int map_calls = 0;
};

// Keeps nothing but the pointer to the book. Each search creates a new router on the same book, so
// mappings outlast a single router object, as they do on a real device.
class FakeRouter final : public platform::Router {
public:
    explicit FakeRouter(std::shared_ptr<RouterBook> book) : book_(std::move(book)) {}
    MappingProtocol protocol() const override { return book_->protocol; }
    std::string local_address() const override { return kLocal; }
    platform::ExternalAddress external_address() override {
        platform::ExternalAddress a;
        a.known = true;
        a.address = book_->external;
        a.is_private = platform::is_private_ipv4(a.address);
        a.epoch_seconds = book_->epoch;
        return a;
    }
    MappingAnswer map_udp(std::uint16_t internal, std::uint16_t external, std::uint32_t lease,
                          std::string_view description) override {
        // Counted before any refusal, so the tests see attempts and not only successes.
        ++book_->map_calls;
        MappingAnswer answer;
        if (book_->refuse_renewals && book_->table.count(external) != 0) {
            answer.reason = "router_refused";
            return answer;
        }
        const auto it = book_->table.find(external);
        if (it != book_->table.end() && (it->second.client != kLocal || it->second.internal_port != internal)) {
            answer.reason = "port_taken";
            return answer;
        }
        // A renewal overwrites its own entry, so the table does not grow.
        book_->table[external] = {kLocal, internal, std::string(description)};
        answer.mapped = true;
        answer.external_port = external;
        // Asking for 3600 seconds with granted_lease at 600 yields 600.
        answer.lease_seconds = std::min(lease, book_->granted_lease);
        return answer;
    }
    MappingHeld mapping_held(std::uint16_t external, std::uint16_t internal) override {
        // NAT-PMP has no request that looks up a mapping, so the mapper has to notice a loss by
        // the epoch instead.
        if (book_->protocol == MappingProtocol::natpmp) {
            return MappingHeld::unknown;
        }
        const auto it = book_->table.find(external);
        return it != book_->table.end() && it->second.client == kLocal && it->second.internal_port == internal
                   ? MappingHeld::held
                   : MappingHeld::gone;
    }
    // Client, internal port and description must all match; the ports come back in ascending order
    // because the table is a sorted map.
    std::vector<std::uint16_t> left_mappings(std::uint16_t internal, std::string_view description) override {
        std::vector<std::uint16_t> ports;
        for (const auto& [port, entry] : book_->table) {
            if (entry.client == kLocal && entry.internal_port == internal && entry.description == description) {
                ports.push_back(port);
            }
        }
        return ports;
    }
    // Erasing a port that is not in the table succeeds as well.
    bool unmap_udp(std::uint16_t external, std::uint16_t) override {
        book_->table.erase(external);
        return true;
    }

private:
    std::shared_ptr<RouterBook> book_;
};

// Settings are to be changed before make(). The search function captures this, so the fixture must
// neither move nor go away while the mapper lives; mapper is declared last and is therefore
// destroyed first.
struct Fixture {
    std::shared_ptr<RouterBook> book = std::make_shared<RouterBook>();
    bool router_present = true;
    int searches = 0;
    PortMapperSettings settings;
    std::unique_ptr<PortMapper> mapper;

    explicit Fixture(bool has_code = true, bool enabled = true) {
        settings.has_access_code = has_code;
        settings.enabled = enabled;
        settings.description = mapping_description("0123456789abcdef0123456789abcdef");
    }
    PortMapper& make() {
        // Reads router_present at each search, so a test can let the router appear later.
        mapper = std::make_unique<PortMapper>(settings, [this]() {
            ++searches;
            platform::RouterFound found;
            if (router_present) {
                found.router = std::make_unique<FakeRouter>(book);
            } else {
                found.reason = "no_router";
            }
            return found;
        });
        return *mapper;
    }
};

// Taking the lines also empties the list, so each check sees only what was logged since the last
// one.
std::vector<std::string> lines(PortMapper& mapper) { return mapper.take_lines(); }

// In each case step() gives kNeverDue at once, no search is made, and exactly one line tells the
// reason. When the host is both open and disabled, disabled is the reason given.
TEST(PortMapper, OpenOrDisabledHostNeverAsksTheRouter) {
    struct Case {
        bool has_code;
        bool enabled;
        std::string line;
        std::string bind_address = "0.0.0.0";
    };
    const std::vector<Case> cases{
        {false, true,
         "port_mapping none reason=no_access_code (an open host is never mapped: --code lets players outside this "
         "network join)"},
        {true, false, "port_mapping none reason=disabled"},
        {false, false, "port_mapping none reason=disabled"},
        {true, true, "port_mapping none reason=loopback_only", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        Fixture f(c.has_code, c.enabled);
        f.settings.bind_address = c.bind_address;
        PortMapper& mapper = f.make();
        EXPECT_EQ(mapper.step(0), kNeverDue);
        EXPECT_EQ(mapper.step(1000 * kSecond), kNeverDue);
        // Nothing was mapped, so stopping must not add a removed line.
        mapper.stop();
        EXPECT_EQ(f.searches, 0);
        EXPECT_EQ(lines(mapper), std::vector<std::string>{c.line});
        EXPECT_EQ(mapper.report().state, MappingState::none);
    }
}

TEST(PortMapper, NoRouterSaysSoOnceAndSearchesAgainLater) {
    Fixture f;
    f.router_present = false;
    PortMapper& mapper = f.make();
    // step() returns the time at which it wants to be called next, here one search interval after
    // 0.
    EXPECT_EQ(mapper.step(0), f.settings.search_interval_ns);
    EXPECT_EQ(lines(mapper), std::vector<std::string>{"port_mapping none reason=no_router"});
    // One nanosecond early must not search; the next call, exactly on time, must.
    mapper.step(f.settings.search_interval_ns - 1);
    EXPECT_EQ(f.searches, 1);
    mapper.step(f.settings.search_interval_ns);
    EXPECT_EQ(f.searches, 2);
    EXPECT_TRUE(lines(mapper).empty());  // the same outcome is not logged twice

    f.router_present = true;  // the router came up
    mapper.step(2 * f.settings.search_interval_ns);
    EXPECT_EQ(lines(mapper),
              std::vector<std::string>{"port_mapping protocol=upnp external=44.31.7.1:27820 lease=3600"});
}

// The lease is 3600 seconds, so renewal is due at 1800.
TEST(PortMapper, MapsRenewsAtHalfLeaseAndRemovesAtStop) {
    Fixture f;
    PortMapper& mapper = f.make();
    mapper.step(0);
    ASSERT_EQ(mapper.report().state, MappingState::mapped);
    EXPECT_EQ(mapper.report().external_port, 27820);
    EXPECT_EQ(f.book->table.size(), 1u);
    const int calls = f.book->map_calls;
    // Checks every minute do not renew; renewal comes at half the lease.
    for (std::int64_t t = 60; t < 1800; t += 60) {
        mapper.step(t * kSecond);
    }
    EXPECT_EQ(f.book->map_calls, calls);
    mapper.step(1800 * kSecond);
    EXPECT_EQ(f.book->map_calls, calls + 1);
    // Drops the earlier lines so that only the removal is compared below.
    mapper.take_lines();
    mapper.stop();
    EXPECT_TRUE(f.book->table.empty());
    EXPECT_EQ(lines(mapper),
              std::vector<std::string>{"port_mapping removed protocol=upnp external=44.31.7.1:27820"});
    // After stop() a late step must do nothing, or it would open the port again with nobody left
    // to close it.
    EXPECT_EQ(mapper.step(1900 * kSecond), kNeverDue);
    EXPECT_TRUE(f.book->table.empty());
}

// Each protocol shows the loss in its own way: with UPnP the lookup says the mapping is gone,
// while with NAT-PMP, where the fake lookup says unknown, the epoch has fallen from 1000 to 5.
// Both must map again within the same check.
TEST(PortMapper, AsksAgainWhenTheRouterForgot) {
    for (MappingProtocol protocol : {MappingProtocol::upnp, MappingProtocol::natpmp}) {
        Fixture f;
        f.book->protocol = protocol;
        PortMapper& mapper = f.make();
        mapper.step(0);
        mapper.take_lines();
        // A reboot: the table is gone and the NAT-PMP epoch starts again.
        f.book->table.clear();
        f.book->epoch = 5;
        mapper.step(f.settings.check_interval_ns);
        EXPECT_EQ(f.book->table.size(), 1u) << platform::mapping_protocol_word(protocol);
        const std::vector<std::string> seen = lines(mapper);
        // One line only: mapping again after a loss does not also log a fresh mapping. The
        // assertion guards the access to seen[0].
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], "port_mapping forgotten_by_router external=44.31.7.1:27820");
    }
}

TEST(PortMapper, NatpmpEpochThatKeptPaceIsNoReboot) {
    Fixture f;
    f.book->protocol = MappingProtocol::natpmp;
    PortMapper& mapper = f.make();
    mapper.step(0);
    const int calls = f.book->map_calls;
    // The epoch goes on from 1000 to 1060 instead of falling back, so no new mapping is asked for.
    f.book->epoch += 60;
    mapper.step(f.settings.check_interval_ns);
    EXPECT_EQ(f.book->map_calls, calls);
}

TEST(PortMapper, ReplacesWhatAnEarlierRunLeftInsteadOfDoubling) {
    Fixture f;
    // An earlier run of this host held 27820 and, from a still earlier one, 27823.
    f.book->table[27820] = {kLocal, 27820, f.settings.description};
    // Both entries carry this host's address, internal port and description, which is what
    // left_mappings() looks for. 27820 is taken over and 27823 has to go.
    f.book->table[27823] = {kLocal, 27820, f.settings.description};
    PortMapper& mapper = f.make();
    mapper.step(0);
    EXPECT_EQ(mapper.report().external_port, 27820);
    ASSERT_EQ(f.book->table.size(), 1u);
    EXPECT_EQ(f.book->table.begin()->first, 27820);
    // Runs know each other by the identity's digest, so the description may never change form.
    EXPECT_EQ(f.settings.description, "Tirramund Co-op 3eb1bd439947eb76");
}

TEST(PortMapper, TakenPortsAreSkippedAndAllTakenIsReported) {
    Fixture f;
    f.book->table[27820] = {"192.168.1.30", 27820, "another host"};
    // The same internal port, but another client, so this entry counts as taken too. The mapper
    // moves on from 27820 and 27821 to 27822.
    f.book->table[27821] = {"192.168.1.31", 27820, "another host"};
    PortMapper& mapper = f.make();
    mapper.step(0);
    EXPECT_EQ(mapper.report().external_port, 27822);
    EXPECT_EQ(lines(mapper),
              std::vector<std::string>{"port_mapping protocol=upnp external=44.31.7.1:27822 lease=3600"});

    Fixture full;
    // Fills ten ports, 27820 to 27829, so that every one the mapper tries is taken.
    for (std::uint16_t p = 27820; p < 27830; ++p) {
        full.book->table[p] = {"192.168.1.30", p, "another host"};
    }
    PortMapper& blocked = full.make();
    blocked.step(0);
    EXPECT_EQ(lines(blocked), std::vector<std::string>{"port_mapping none reason=ports_taken"});
    // Each candidate port is asked for once, and the mapper stops at the limit.
    EXPECT_EQ(full.book->map_calls, full.settings.external_port_tries);
}

// With a lease of 600 seconds renewal starts at 300 and the mapping counts as lost at 600. In
// between, refused renewals are retried at the retry interval.
TEST(PortMapper, FailedRenewalsRetryUntilTheLeaseRunsOut) {
    Fixture f;
    f.book->granted_lease = 600;
    PortMapper& mapper = f.make();
    mapper.step(0);
    EXPECT_EQ(mapper.report().lease_seconds, 600u);
    mapper.take_lines();
    f.book->refuse_renewals = true;
    mapper.step(300 * kSecond);
    const int calls = f.book->map_calls;
    mapper.step(300 * kSecond + f.settings.retry_interval_ns - 1);
    EXPECT_EQ(f.book->map_calls, calls);
    mapper.step(300 * kSecond + f.settings.retry_interval_ns);
    EXPECT_EQ(f.book->map_calls, calls + 1);
    EXPECT_EQ(mapper.report().state, MappingState::mapped);  // still held until the lease ends
    for (std::int64_t t = 330; t < 600; t += 30) {
        mapper.step(t * kSecond);
    }
    // Exactly at the end of the lease the state changes. The lease_lost line is the only one since
    // the mapping, so the refused attempts before it were not logged.
    mapper.step(600 * kSecond);
    EXPECT_EQ(lines(mapper), std::vector<std::string>{"port_mapping none reason=lease_lost"});
    f.book->refuse_renewals = false;
    // Plays the router dropping the expired entry.
    f.book->table.clear();
    // The time is still 600 seconds: after a loss a new mapping is tried on the next step, without
    // waiting for an interval.
    mapper.step(600 * kSecond);
    EXPECT_EQ(mapper.report().state, MappingState::mapped);
}

TEST(PortMapper, PrivateExternalAddressIsSaid) {
    Fixture f;
    f.book->external = "100.64.3.9";  // carrier NAT
    PortMapper& mapper = f.make();
    mapper.step(0);
    EXPECT_TRUE(mapper.report().external_private);
    const std::vector<std::string> seen = lines(mapper);
    ASSERT_EQ(seen.size(), 1u);
    // Searching backwards from position 0 makes this a test of how the line starts; whatever
    // follows is left open.
    EXPECT_EQ(seen[0].rfind("port_mapping protocol=upnp external=100.64.3.9:27820 lease=3600 external_private=1", 0),
              0u);
}

TEST(PortMapping, PrivateRanges) {
    for (const char* address : {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.0.1", "100.64.0.1",
                                "127.0.0.1", "169.254.1.1", "0.0.0.0", "224.0.0.1", "255.255.255.255",
                                "198.18.0.1", "not an address", "", "1.2.3.4.5", "203.0.113.1"}) {
        EXPECT_TRUE(platform::is_private_ipv4(address)) << address;
    }
    for (const char* address : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "11.0.0.1", "198.51.99.1"}) {
        EXPECT_FALSE(platform::is_private_ipv4(address)) << address;
    }
}

// Waits (bounded) until the worker's report reaches a state.
bool wait_for_state(PortMappingWorker& worker, MappingState state) {
    // 500 rounds of 10 ms, so about five seconds before giving up.
    for (int i = 0; i < 500; ++i) {
        if (worker.report().state == state) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PortMappingWorker, ReadersNeverWaitOnTheRouterAndStopRemovesTheMapping) {
    auto book = std::make_shared<RouterBook>();
    std::promise<void> release;
    // A shared future can be copied into the search function and waited on more than once.
    std::shared_future<void> released = release.get_future().share();
    PortMapperSettings settings;
    settings.has_access_code = true;
    PortMappingWorker worker(settings, [book, released]() {
        released.wait();  // a router that takes its time to answer
        platform::RouterFound found;
        found.router = std::make_unique<FakeRouter>(book);
        return found;
    }, platform::monotonic_ns);
    worker.start();
    const auto began = std::chrono::steady_clock::now();
    // The search is still blocked, as release is set only after this loop. If report() or
    // take_lines() waited for the router, the test would hang here rather than merely run slowly.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(worker.report().state, MappingState::pending);
        worker.take_lines();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
    release.set_value();
    ASSERT_TRUE(wait_for_state(worker, MappingState::mapped));
    // The step from pending to mapped counts as a single change.
    EXPECT_EQ(worker.report_changes(), 1u);
    EXPECT_EQ(book->table.size(), 1u);
    // The table is checked right after this, so stop() must have removed the mapping by the time
    // it returns.
    worker.stop();
    EXPECT_TRUE(book->table.empty());
    EXPECT_EQ(worker.report().reason, "stopped");
    // Both lines are still there after stop(), in the order in which they happened.
    EXPECT_EQ(worker.take_lines(),
              (std::vector<std::string>{"port_mapping protocol=upnp external=44.31.7.1:27820 lease=3600",
                                        "port_mapping removed protocol=upnp external=44.31.7.1:27820"}));
}

}  // namespace
}  // namespace tirramund::bridge
