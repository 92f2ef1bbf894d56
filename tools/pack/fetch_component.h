// The fetch library as a component loaded by name: "fetch.dll", built as
// fetch.so into the program's folder. The program loads it only when the
// learner asks for the official tickets, so the libraries of the import
// (archives, pictures, SVG) are mapped then and not at every start. One C
// entry point with plain structures of our own crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// FetchOptions, as plain data. Strings are UTF-8 and end in a zero.
struct VkFetchRequest {
    std::uint32_t size;    // sizeof(VkFetchRequest): a component of another build refuses
    const char* category;  // A_B or C_D
    const char* from;      // address, archive or folder; empty: the public collection
    const char* out;       // the container to write
    long maxSeconds;
    int withReference;
    // FetchOptions::progress: stage is a FetchStage; returns 0 to cancel.
    // May be null. Called on the thread that runs the fetch.
    int (*progress)(void* context, int stage, std::int64_t received, std::int64_t total);
    void* context;
};

// FetchOutcome, as plain data: texts cut to fit, always ended in a zero.
struct VkFetchResult {
    int failure;  // a FetchFailure
    char error[512];
    char setName[256];
};

// Runs FetchCollection with the request's options; returns result->failure.
typedef int (*VkFetchCollectionFn)(const VkFetchRequest* request, VkFetchResult* result);

}  // extern "C"

inline constexpr const char16_t FETCH_COMPONENT_NAME[] = u"fetch.dll";
inline constexpr char FETCH_ENTRY_POINT[] = "VkFetchCollection";
