// The folder a tool writes its files in, checked before any work is done.
#pragma once

#include <string>

// Checks that files can be written in Folder (bytes), making it first when it is missing and
// Create is set. Returns the reason it cannot, naming the folder and giving the system's reason
// (strerror), or an empty string.
std::string PrepareOutputFolder(const std::string& Folder, bool Create);

// Why a file could not be written in the folder FolderPath (a trailing '/' allowed), as far as the folder tells: it has gone, is no
// folder, cannot be written in, or its file system is full. An empty string when none of these.
std::string OutputFolderProblem(const std::string& FolderPath);
