#pragma once
// The file worker: the one thread that does all run-directory input and output of the module, so
// the game thread never waits for a disk. Each cycle copies what the game thread wants published out
// of the shared state, reads the bridge's files, publishes what it read, writes what changed, appends
// the presentation log, then pauses.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/worker/shared_state.hpp"

namespace tirramund::native {

// Pause after each cycle's work; the cycle period is the work plus this.
inline constexpr std::chrono::milliseconds kFileWorkerPause{20};
// The two largest inputs are read less often than every cycle.
inline constexpr std::chrono::milliseconds kAnimalStatesReadPeriod{100};
inline constexpr std::chrono::milliseconds kRetiredItemsReadPeriod{1000};

inline constexpr std::string_view kFileWorkerRetryMessage = "TirramundCoopNative: file worker retry.\n";

class FileWorker {
public:
    // Where a failed cycle is reported (the debugger output in the module).
    using RetryReport = void (*)(std::string_view message);

    explicit FileWorker(SharedState& shared, RetryReport report_retry);

    // One cycle at monotonic time now_ns, without the pause. Never throws: a failure is reported
    // and the next cycle starts afresh; what was already published stays published.
    void cycle(std::int64_t now_ns);

private:
    enum Output : std::size_t { pose, status, roster, avatar, presentation, clock, meteor, output_count };

    // A file's bytes as last read and what they decoded to, so that bytes read again unchanged are
    // not decoded again.
    template <class Decoded>
    struct DecodedFile {
        std::string bytes;
        Decoded decoded{};
    };

    void run_cycle(std::int64_t now_ns);
    const std::optional<exchange::BoneSnapshot>& remote_avatar(std::uint32_t member, std::string&& blob);
    const std::vector<exchange::PresentationEvent>& remote_presentation(std::string&& stream);
    void write_if_changed(const std::filesystem::path& directory, Output output, std::string_view file_name,
                          const std::string& content, std::string_view suffix_text);

    SharedState& shared_;
    RetryReport report_retry_;
    // Content last written successfully per output file; a failed write leaves it, so the next
    // cycle tries again.
    std::array<std::string, output_count> last_written_{};
    // The run directory last_written_ belongs to; another one starts with nothing written.
    std::filesystem::path written_directory_;
    // The remote-animal-states.bin last published, and the run it was published to: read again only
    // when any of them differs (a new run starts with no animal states, so it gets the file again).
    std::filesystem::path animal_states_path_;
    std::optional<std::filesystem::file_time_type> animal_states_write_time_;
    std::uint64_t animal_states_generation_ = 0;
    std::int64_t next_animal_states_ns_ = 0;
    // Per member posed in remote-poses.tsv, its remote-avatar file (members no longer posed are
    // forgotten, so this holds at most as many entries as the poses file does).
    std::map<std::uint32_t, DecodedFile<std::optional<exchange::BoneSnapshot>>> remote_avatars_;
    DecodedFile<std::vector<exchange::PresentationEvent>> remote_presentation_;
    std::int64_t next_retired_items_ns_ = 0;
};

// Thread procedure: cycles for the rest of the process.
[[noreturn]] void run_file_worker(SharedState& shared);

}  // namespace tirramund::native
