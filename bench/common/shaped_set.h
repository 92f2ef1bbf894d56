// A synthetic container shaped like the real question set, generated here:
// 40 tickets of 20 questions, a question file of about 400 KB in code page
// 1251 with long hints, and 240 x 89 baseline 4:2:0 JPEG pictures of about
// 7.6 KB on two thirds of the questions. Every answer that is right reads
// "Верный ответ, ..." so that a replay script can find it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vkbench {

struct ShapedSet {
    std::size_t questionFileBytes = 0;
    int pictures = 0;
    std::size_t pictureBytes = 0;  // all pictures together
};

// UTF-8 text in code page 1251, as the question file holds it.
std::string Cp1251(const std::string& utf8);

// Writes the container to path (exits the process when it cannot).
ShapedSet WriteShapedContainer(const std::filesystem::path& path);

}  // namespace vkbench
