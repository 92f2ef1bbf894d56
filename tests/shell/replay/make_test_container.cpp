// Writes the replay tests' container: make_test_container OUT [ANSWERS].
#include <cstdlib>
#include <exception>
#include <iostream>

#include "support/replay_session.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_test_container OUT [ANSWERS]\n";
        return 2;
    }
    try {
        replay::WriteTestContainer(argv[1], argc > 2 ? std::atoi(argv[2]) : 3);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
