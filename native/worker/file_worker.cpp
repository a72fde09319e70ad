/*
 * Moves data between the shared state and the files of the run directory, so that the game thread
 * does no file work for this exchange. A cycle copies the outgoing texts under the lock, reads and
 * parses the incoming files without it, publishes the results under the lock again, and then
 * writes the outputs that changed. Caches kept between cycles avoid decoding or writing the same
 * bytes twice. The generation taken at the start of a cycle is compared again before animal states
 * are published, since a new run may have begun in between.
 */
#include "native/worker/file_worker.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "exchange/assigned_member.hpp"
#include "exchange/bots.hpp"
#include "exchange/file_age.hpp"
#include "exchange/file_names.hpp"
#include "exchange/presentation_ack.hpp"
#include "exchange/remote_owners.hpp"
#include "exchange/run_files.hpp"
#include "platform/clock.hpp"
#include "platform/debug_output.hpp"

namespace tirramund::native {
namespace {

namespace fs = std::filesystem;
namespace names = exchange::file_names;

constexpr std::int64_t to_ns(std::chrono::milliseconds period) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(period).count();
}

// The span owns nothing, so content must outlive it and stay unmodified while it is in use.
std::span<const std::uint8_t> bytes_of(const std::string& content) {
    return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
}

std::string text_of(const exchange::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string read_file(const fs::path& directory, std::string_view name, std::size_t cap) {
    return exchange::read_whole_file(directory / fs::path(name), cap);
}

// Appends first and then trims from the front: with a limit of 4, {1,2,3} plus {4,5,6} grows to
// six, loses the first two and ends as {3,4,5,6}. The limit holds even if more alone exceeds it.
template <class T>
void append_keeping_newest(std::vector<T>& list, std::vector<T>&& more, std::size_t limit) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    if (list.size() > limit) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(limit));
}

// What the game thread handed over in step 1 of a cycle.
struct Outgoing {
    fs::path run_directory;
    std::uint64_t generation = 0;  // of the shared buffers
    std::string pose;
    std::string status;
    std::string roster;
    std::string avatar;
    std::string clock;
    std::string meteor;
    exchange::Bytes events;  // the outgoing queue as a record stream, oldest first
    std::vector<std::string> log_batch;
};

// What the cycle read from the run directory, before publishing.
struct Incoming {
    std::vector<exchange::RemotePose> poses;
    exchange::Nameplates nameplates;
    exchange::MeteorSites meteor_sites;
    // Has no value when the file is too old to be believed, which differs from a fresh file that
    // names nobody.
    std::optional<std::vector<std::uint32_t>> owners;
    std::map<std::uint32_t, exchange::BoneSnapshot> avatars;
    exchange::TestCommand test_command;
    std::uint32_t assigned_member = 0;
    exchange::ClockControl clock_control;
    std::vector<std::uint32_t> bots;
    std::vector<exchange::BotResource> bot_resources;
    std::vector<exchange::PresentationEvent> presentation;
    // Tells a snapshot that was read and held no records from a cycle that read none.
    bool animal_states_read = false;
    std::vector<exchange::PresentationEvent> animal_states;
    fs::path animal_states_path;
    std::optional<fs::file_time_type> animal_states_write_time;
    std::uint64_t acknowledged = 0;
    std::vector<exchange::PresentationEvent> retired_items;
};

}  // namespace

FileWorker::FileWorker(SharedState& shared, RetryReport report_retry)
    : shared_(shared), report_retry_(report_retry) {}

// No exception leaves this function, so one failed cycle does not end the worker's loop. The steps
// after the failure are skipped and the next cycle starts again from step 1.
void FileWorker::cycle(std::int64_t now_ns) {
    try {
        run_cycle(now_ns);
    } catch (...) {
        if (report_retry_ != nullptr) report_retry_(kFileWorkerRetryMessage);
    }
}

void FileWorker::run_cycle(std::int64_t now_ns) {
    // 1. Take what the game thread wants published.
    Outgoing out;
    {
        std::lock_guard lock(shared_.mutex);
        out.run_directory = shared_.run_directory;
        out.generation = shared_.buffers_generation;
        out.pose = shared_.local_pose_text;
        out.status = shared_.status_text;
        out.roster = shared_.clan_roster_text;
        out.avatar = text_of(shared_.local_avatar_blob);
        out.clock = shared_.local_clock_text;
        out.meteor = shared_.local_meteor_text;
        // The events are copied, not taken: they stay queued until acknowledged, so the file
        // written in step 5 repeats the ones still waiting.
        for (const QueuedEvent& queued : shared_.outgoing_events) exchange::append_record(out.events, queued.record);
        // The swap empties the shared queue, so a line is appended to the log at most once.
        out.log_batch.swap(shared_.presentation_log_queue);
    }
    // 2. Nothing to do until a start stored a run directory.
    if (out.run_directory.empty()) return;
    const fs::path& directory = out.run_directory;
    // A new run directory holds none of the old one's files, so every output is written there again.
    if (directory != written_directory_) {
        last_written_ = {};
        written_directory_ = directory;
    }

    // 3. Read the bridge's files, in this order, without the lock.
    Incoming in;
    in.poses = exchange::read_remote_poses(read_file(directory, names::kRemotePoses, exchange::kRemotePosesReadCap));
    in.nameplates =
        exchange::parse_remote_nameplates(read_file(directory, names::kRemoteNameplates, exchange::kNameplatesReadCap));
    in.meteor_sites =
        exchange::parse_meteor_sites(read_file(directory, names::kRemoteMeteorSites, exchange::kMeteorSitesReadCap));
    if (exchange::written_within(directory / fs::path(names::kRemoteOwners), exchange::kRemoteOwnersMaxAge)) {
        in.owners = exchange::parse_remote_owners(
            read_file(directory, names::kRemoteOwners, exchange::kRemoteOwnersReadCap));
    }
    std::set<std::uint32_t> posed;
    for (const exchange::RemotePose& remote : in.poses) {
        const auto member = static_cast<std::uint32_t>(remote.pose.member);  // the reader bounds it to 32 bits
        posed.insert(member);
        std::string blob =
            read_file(directory, exchange::file_names::remote_avatar(member), exchange::kRemoteAvatarReadCap);
        // A missing or empty avatar file leaves the member out of this cycle's avatars, but its
        // cached decoding is kept.
        if (blob.empty()) continue;
        const std::optional<exchange::BoneSnapshot>& snapshot = remote_avatar(member, std::move(blob));
        // The member stored in the snapshot must match the one the file was read for; a snapshot
        // of member 9 in the file of member 7 is dropped.
        if (snapshot && snapshot->member == member) in.avatars[member] = *snapshot;
    }
    // Keeps the cache no larger than the set of members with a pose in this cycle. A member who
    // returns later is decoded afresh.
    std::erase_if(remote_avatars_, [&](const auto& entry) { return !posed.contains(entry.first); });
    // If nothing parses, the default command is published and replaces the one from the cycle
    // before.
    if (auto command = exchange::parse_test_command(
            read_file(directory, names::kTestCommand, exchange::kTestCommandReadCap))) {
        in.test_command = *command;
    }
    in.assigned_member =
        exchange::parse_assigned_member(read_file(directory, names::kAssignedMember, exchange::kAssignedMemberReadCap));
    // An old control file is ignored, and the default control record then replaces the earlier one
    // in step 4.
    if (exchange::written_within(directory / fs::path(names::kClockControl), exchange::kClockControlMaxAge)) {
        in.clock_control = exchange::parse_clock_control(
            read_file(directory, names::kClockControl, exchange::kClockControlReadCap));
    }
    in.bots = exchange::parse_bot_members(read_file(directory, names::kBots, exchange::kBotsReadCap));
    in.bot_resources =
        exchange::parse_bot_resources(read_file(directory, names::kBotResources, exchange::kBotResourcesReadCap));
    {
        // The cached list is copied here, so publishing can move the copy away and leave the cache
        // intact.
        in.presentation = remote_presentation(
            read_file(directory, names::kRemotePresentation, exchange::kRemotePresentationReadCap));
    }
    if (now_ns >= next_animal_states_ns_) {
        // The next due time is set before the read, so a read that throws also waits a full period
        // before it is tried again.
        next_animal_states_ns_ = now_ns + to_ns(kAnimalStatesReadPeriod);
        fs::path path = directory / fs::path(names::kRemoteAnimalStates);
        const std::optional<fs::file_time_type> written = exchange::file_write_time(path);
        // A missing or oversized file is not a snapshot; an unchanged one was already published.
        std::error_code size_error;
        const std::uintmax_t size = fs::file_size(path, size_error);
        // On an error file_size returns the largest possible value, so the error code is checked
        // first; otherwise a failed query would count as oversized.
        const bool oversized = !size_error && size > exchange::kRemoteAnimalStatesReadCap;
        // A difference in path, write time or buffer generation is enough to read again. The
        // generation matters when a new start reuses the directory: the file is unchanged, but the
        // new run has not received it.
        if (written && !oversized &&
            (path != animal_states_path_ || written != animal_states_write_time_ ||
             out.generation != animal_states_generation_)) {
            const std::string stream = exchange::read_whole_file(path, exchange::kRemoteAnimalStatesReadCap);
            in.animal_states =
                exchange::read_presentation_events(bytes_of(stream), exchange::kRemoteAnimalStatesMaxRecords);
            in.animal_states_read = true;
            in.animal_states_path = std::move(path);
            in.animal_states_write_time = written;
        }
    }
    in.acknowledged = exchange::parse_presentation_ack(
        read_file(directory, names::kPresentationAck, exchange::kPresentationAckReadCap));
    // No write time is compared here, so records in an unchanged file are delivered again each
    // time the period has passed.
    if (now_ns >= next_retired_items_ns_) {
        next_retired_items_ns_ = now_ns + to_ns(kRetiredItemsReadPeriod);
        const std::string stream = read_file(directory, names::kRetiredItems, exchange::kRetiredItemsReadCap);
        in.retired_items = exchange::read_presentation_events(bytes_of(stream), exchange::kRetiredItemsMaxRecords);
    }

    // 4. Publish what was read.
    {
        // Everything is published under one lock, so whoever holds it sees the results of a single
        // cycle and not a mixture of two.
        std::lock_guard lock(shared_.mutex);
        shared_.remote_poses = std::move(in.poses);
        shared_.nameplates = std::move(in.nameplates);
        shared_.remote_meteor_sites = std::move(in.meteor_sites);
        // Without a fresh list the previous set stays in place, and the valid flag below tells
        // readers that it is out of date.
        if (in.owners) shared_.remote_owners = std::set<std::uint32_t>(in.owners->begin(), in.owners->end());
        shared_.remote_owners_valid = in.owners.has_value();
        shared_.remote_avatars = std::move(in.avatars);
        shared_.test_command = in.test_command;
        shared_.assigned_member = in.assigned_member;
        shared_.clock_control = in.clock_control;
        shared_.bots = std::move(in.bots);
        shared_.bot_resources = std::move(in.bot_resources);
        shared_.received_presentation = std::move(in.presentation);
        // A start meanwhile (in another run directory or the same) makes these states an earlier run's;
        // the next read takes them again for the new one.
        if (in.animal_states_read && shared_.run_directory == directory &&
            shared_.buffers_generation == out.generation) {
            append_keeping_newest(shared_.received_animal_states, std::move(in.animal_states),
                                  kReceivedAnimalStatesLimit);
            ++shared_.animal_snapshot_count;
            // The file is remembered as published just here, after the generation check. Had this
            // been done at the read, a discarded snapshot would look unchanged and not be read
            // again.
            animal_states_path_ = std::move(in.animal_states_path);
            animal_states_write_time_ = in.animal_states_write_time;
            animal_states_generation_ = out.generation;
        }
        if (!in.retired_items.empty()) {
            append_keeping_newest(shared_.received_retired_items, std::move(in.retired_items),
                                  kReceivedRetiredItemsLimit);
        }
        // Sequences must ascend from the front of the queue: with 10 to 14 queued and 12
        // acknowledged, 13 and 14 remain. This cycle's output was copied earlier and still holds
        // the dropped ones; the next one will not.
        auto& queue = shared_.outgoing_events;
        while (!queue.empty() && queue.front().sequence <= in.acknowledged) queue.pop_front();
    }

    // 5. Write what changed, in this order.
    write_if_changed(directory, pose, names::kLocalPose, out.pose, {});
    // The status text ends without a line feed, so one is added in the file.
    write_if_changed(directory, status, names::kNativeStatus, out.status, "\n");
    write_if_changed(directory, roster, names::kClanRoster, out.roster, {});
    write_if_changed(directory, avatar, names::kLocalAvatar, out.avatar, {});
    write_if_changed(directory, presentation, names::kLocalPresentation, text_of(out.events), {});
    write_if_changed(directory, clock, names::kLocalClock, out.clock, {});
    write_if_changed(directory, meteor, names::kLocalMeteorSites, out.meteor, {});

    // 6. Append the presentation log lines taken in step 1.
    if (!out.log_batch.empty()) {
        // Unlike the outputs above, this file grows by appending. No separator is written, so a
        // line must carry its own ending, and binary mode keeps those bytes as they are.
        std::ofstream log(directory / fs::path(names::kPresentationLog), std::ios::binary | std::ios::app);
        for (const std::string& line : out.log_batch) log.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

// Decodes a member's blob when its bytes differ from the last ones. A failed decoding is cached as
// well, so bad bytes are not tried again until they change. The bytes are stored after decoding
// because the decoder reads from blob, and if it throws, the old bytes remain and the next cycle
// retries. The reference points into the cache, so copy the value before the entry is erased.
const std::optional<exchange::BoneSnapshot>& FileWorker::remote_avatar(std::uint32_t member, std::string&& blob) {
    auto& file = remote_avatars_[member];
    if (file.bytes != blob) {
        file.decoded = exchange::decode_bone_snapshot(bytes_of(blob));
        file.bytes = std::move(blob);
    }
    return file.decoded;
}

// Works like the avatar cache but for a single stream. An empty stream at the start matches the
// empty cache and yields an empty list without decoding.
const std::vector<exchange::PresentationEvent>& FileWorker::remote_presentation(std::string&& stream) {
    if (remote_presentation_.bytes != stream) {
        remote_presentation_.decoded =
            exchange::read_presentation_events(bytes_of(stream), exchange::kRemotePresentationMaxRecords);
        remote_presentation_.bytes = std::move(stream);
    }
    return remote_presentation_.decoded;
}

// Compares without the suffix and remembers the content once the replacement has succeeded, so a
// failed write is tried again next cycle. Since the remembered text starts empty, an empty output
// creates no file in a new directory, yet it does overwrite an earlier non-empty one.
void FileWorker::write_if_changed(const fs::path& directory, Output output, std::string_view file_name,
                                  const std::string& content, std::string_view suffix_text) {
    if (content == last_written_[output]) return;
    std::string file_content = content;
    file_content.append(suffix_text);
    if (exchange::atomic_replace(directory / fs::path(file_name), file_content, exchange::kNativeTempSuffix)) {
        last_written_[output] = content;
    }
}

// Does not return. One worker object, with its caches, serves successive runs and idles in step 2
// until a run directory is set. The pause follows the work, so the time between cycle starts is
// the pause plus the cycle's own duration.
void run_file_worker(SharedState& shared) {
    FileWorker worker(shared, &platform::debug_output);
    for (;;) {
        worker.cycle(platform::monotonic_ns());
        std::this_thread::sleep_for(kFileWorkerPause);
    }
}

}  // namespace tirramund::native
