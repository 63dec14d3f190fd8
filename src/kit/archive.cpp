// Archive reader (look-up by folder prefix, keyed names and data).
#include "kit/archive.h"

#include "kit/kit.h"

int SetArchiveExtension(const char*) { return 0; }
int SetArchiveKey(const char*) { return 0; }
int ArchiveLookup(const std::string&, std::vector<unsigned char>*) { return 0; }
