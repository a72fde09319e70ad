#pragma once
// Runs a PortMapper on a thread of its own, so the bridge's pass never waits on the router: the
// pass reads the latest report and takes the log lines, under a lock held only while copying.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/port_mapping/mapping_report.hpp"
#include "bridge/port_mapping/port_mapper.hpp"

namespace tirramund::bridge {

class PortMappingWorker {
public:
    using Clock = std::function<std::int64_t()>;  // monotonic nanoseconds

    PortMappingWorker(PortMapperSettings settings, RouterFinder finder, Clock clock);
    // Stops (removing the mapping) if stop() was not called.
    ~PortMappingWorker();
    PortMappingWorker(const PortMappingWorker&) = delete;
    PortMappingWorker& operator=(const PortMappingWorker&) = delete;

    void start();
    // Asks the thread to remove the mapping and end, and waits for it: as long as the router call in
    // progress and the removal take (each bounded by the router client's waits).
    void stop();

    // The latest report and a count of its changes (so a reader can tell a new one); never waits on
    // the router.
    MappingReport report() const;
    std::uint64_t report_changes() const;
    std::vector<std::string> take_lines();

private:
    void run();
    void publish();

    PortMapper mapper_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_requested_ = false;
    MappingReport report_;
    std::uint64_t changes_ = 0;
    std::vector<std::string> lines_;
    std::thread thread_;
};

}  // namespace tirramund::bridge
