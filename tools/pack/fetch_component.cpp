// The entry point of the fetch component (fetch_component.h): the request
// turned into FetchOptions, the outcome copied back. Nothing thrown leaves
// the component.
#include "fetch_component.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "fetch.h"

namespace {

void CopyText(char* to, std::size_t size, const std::string& from) {
    const std::size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VkFetchCollection(
    const VkFetchRequest* request, VkFetchResult* result) {
    if (!result) return int(FetchFailure::Other);
    result->failure = int(FetchFailure::Other);
    result->error[0] = result->setName[0] = 0;
    if (!request || request->size != sizeof(VkFetchRequest)) {
        CopyText(result->error, sizeof result->error, "the fetch component is of another build");
        return result->failure;
    }
    try {
        FetchOptions options;
        if (request->category) options.category = request->category;
        if (request->from) options.from = request->from;
        if (request->out) options.out = request->out;
        options.maxSeconds = request->maxSeconds;
        options.withReference = request->withReference != 0;
        options.print = false;
        if (request->progress) {
            const auto progress = request->progress;
            void* const context = request->context;
            options.progress = [progress, context](FetchStage s, std::int64_t now,
                                                   std::int64_t all) {
                return progress(context, int(s), now, all) != 0;
            };
        }
        const FetchOutcome outcome = FetchCollection(options);
        result->failure = int(outcome.failure);
        CopyText(result->error, sizeof result->error, outcome.error);
        CopyText(result->setName, sizeof result->setName, outcome.setName);
    } catch (const std::exception& e) {
        result->failure = int(FetchFailure::Other);
        CopyText(result->error, sizeof result->error, e.what());
    } catch (...) {
        result->failure = int(FetchFailure::Other);
    }
    return result->failure;
}
