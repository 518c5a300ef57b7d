// The folder a tool writes its files in, checked before any work is done.
#pragma once

#include <string>

// Checks that files can be written in Folder (bytes), making it first when it is missing and
// Create is set. Returns the reason it cannot, naming the folder and giving the system's reason
// (strerror), or an empty string.
std::string PrepareOutputFolder(const std::string& Folder, bool Create);
