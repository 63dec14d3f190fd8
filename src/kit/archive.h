// Asset archives: the look-up that lets a ".pack" file stand in for a folder of an asset path.
#pragma once

#include <string>
#include <vector>

// Serves `gamePath` from an archive when one stands in for a folder on its path.
// Returns 1 when an archive served the file, 0 when no archive applies (the caller then reads
// the plain file), -1 when an archive applies but does not hold the file or cannot read it.
int ArchiveLookup(const std::string& gamePath, std::vector<unsigned char>* bytes);
