#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace vellumar {

// The folders the program writes files into: the Vellumar folder in the documents folder, its
// Spaces and Exports folders, and the application data folder.
std::vector<std::filesystem::path> folders_written(const std::filesystem::path& documents,
                                                   const std::filesystem::path& app_data);

// Removes from each of `folders` (not from folders inside them) the temporary files that an
// interrupted atomic write left behind: regular files with exactly the writer's names, last
// changed more than `min_age` ago, so that a write still running keeps its file. Nothing else
// is touched; what cannot be removed is logged.
void remove_stale_temporaries(const std::vector<std::filesystem::path>& folders,
                              std::chrono::minutes min_age);

}  // namespace vellumar
