// The executable: answers --help and --version, registers the program's
// resources and replay lines, then hands over to the platform, which runs
// AppMain.
#include <cstdio>
#include <cstring>

#include "platform/memory_blocks.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "exercise/settings.h"
#include "resources/resources.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    hh::SetUpHeap();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Вирескален %s: a trainer for the Russian driving-theory examination.\n"
                "Training, learning and exam modes over 40 tickets of 20 questions, the exam "
                "under\n"
                "today's rule, work on mistakes, a marathon and topics; statistics per "
                "question.\n\n",
                VK_VERSION);
            hh::PrintPlatformUsage(stdout, argv[0]);
            std::printf(
                "  --help       this text\n  --version    the program's version\n\n"
                "See vireskalen(1); vireskal-pack(1) fetches the official tickets.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vireskalen %s\n", VK_VERSION);
            return 0;
        }
    }
    hh::RegisterModuleResources(nullptr, &ProgramResources());
    RegisterReplayProviders();
    const int status = hh::RunPlatform(argc, argv, &AppMain);
    // What the exit's destructors would put on the disk, flushed here; the
    // rest the system reclaims as the process ends.
    FlushSettings();
    hh::EndProcess(status);
}
