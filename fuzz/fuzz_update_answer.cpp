// The update check's examination of an answer: never reads beyond the
// bytes it was given, always gives one of the outcomes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "net/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > UPDATE_ANSWER_SIZE) size = UPDATE_ANSWER_SIZE;
    // An exact copy, so that AddressSanitizer sees any read past its end.
    auto copy = std::make_unique<std::uint8_t[]>(size);
    if (size) std::memcpy(copy.get(), data, size);
    const UpdateOutcome outcome = ExamineUpdateAnswer(copy.get(), static_cast<std::int32_t>(size));
    fuzz::Check(outcome == UpdateOutcome::BadAnswer || outcome == UpdateOutcome::Latest ||
                    outcome == UpdateOutcome::NewVersion,
                "an answer is bad, the latest or new");
    const UpdateMessage m = UpdateMessageFor(outcome);
    fuzz::Check(m.text != nullptr && m.caption != nullptr, "every outcome has its box");
    return 0;
}
