// Record streams: the records read write back to a stream that reads the same, and whose
// bytes are the input's prefix of complete records.
#include "exchange/record_stream.hpp"
#include "fuzz_check.hpp"

#include <algorithm>

using namespace tirramund::exchange;

#include "presentation_seeds.hpp"

namespace {

void check(std::span<const std::uint8_t> input) {
    const auto records = read_record_stream(input, kRemotePresentationMaxRecords);
    FUZZ_CHECK(records.size() <= kRemotePresentationMaxRecords);
    std::vector<PresentationEvent> events;
    for (const StreamRecord& record : records) events.push_back(record.event);
    const Bytes written = write_record_stream(events);
    FUZZ_CHECK(written.size() <= input.size() && std::equal(written.begin(), written.end(), input.begin()));
    FUZZ_CHECK(read_presentation_events(written, kRemotePresentationMaxRecords) == events);
}

Bytes seed_stream() {
    Bytes stream;
    for (const Bytes& record : presentation_seed_records()) append_record(stream, record);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bytes seed = seed_stream();
    check(fuzz_bytes(data, size));
    check(fuzz_overlay(seed, data, size));
    return 0;
}
